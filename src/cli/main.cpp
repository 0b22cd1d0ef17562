/*
 * Passes the command-line arguments, without the program name, to RunClockAdminCli and returns its
 * result as the exit status.
 */
#include "cli/CliMain.h"

#include <string>
#include <vector>

int main(int argc, char **argv)
{
    return RunClockAdminCli(std::vector<std::string>(argv + 1, argv + argc));
}
