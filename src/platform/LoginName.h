#pragma once

#include <string>

// Who acknowledges an alarm: the name of the user the program runs as, from the system's user database
// (what `id -un` prints), so that sudo and su name the user they switch to. A user without an entry there
// is named by number ("uid 1000").
std::string LoginName();
