#pragma once

#include "platform/Settings.h"

#include <string>
#include <vector>

// One command of clockadmin-cli.
class CCliCommand
{
public:
    virtual ~CCliCommand() = default;

    // Its help text, for "--help".
    virtual const char *Help() const = 0;
    // Reads the arguments after the command's name, before the program enters the site folder (so that
    // file names are taken against the caller's folder); throws CUsageError.
    virtual void ParseArguments(const std::vector<std::string> &arguments) = 0;
    // Runs in the site folder with the site's settings; returns the exit status.
    virtual int Run(const ClockAdminSettings &settings) = 0;
};
