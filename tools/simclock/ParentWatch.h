#pragma once

// --exit-with-parent: the system sends this process SIGTERM when its parent ends. False when the parent
// has ended already, and the process should end at once.
bool EndWithParent();
