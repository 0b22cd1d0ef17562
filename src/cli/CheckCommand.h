#pragma once

#include "cli/CliCommand.h"

// "check": loads the four sheets as the console does at start-up and prints what was read and every
// problem, in the console's words.
class CCheckCommand : public CCliCommand
{
public:
    const char *Help() const override;
    void ParseArguments(const std::vector<std::string> &arguments) override;
    int Run(const ClockAdminSettings &settings) override;
};
