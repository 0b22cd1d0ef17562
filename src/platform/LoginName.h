#pragma once

#include <string>

// The login name of the user this program runs as, as the password database has it; "uid 1000" when it
// has none. An acknowledgement carries it.
std::string LoginName();
