#pragma once

#include <string>
#include <vector>

// The whole of clockadmin-cli: reads the command line (the arguments after the program's name),
// enters the site folder, loads the settings and runs the command. Returns the exit status.
int RunClockAdminCli(const std::vector<std::string> &arguments);
