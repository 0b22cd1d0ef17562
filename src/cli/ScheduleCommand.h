#pragma once

#include "cli/CliCommand.h"

// "schedule": the daily schedule without a display. At each scheduled time a full reading, then the
// scheduled record of that reading; runs until SIGTERM or SIGINT, finishing the record in progress.
class CScheduleCommand : public CCliCommand
{
public:
    const char *Help() const override;
    void ParseArguments(const std::vector<std::string> &arguments) override;
    int Run(const ClockAdminSettings &settings) override;
};
