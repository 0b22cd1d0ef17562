#pragma once

#include "cli/CliCommand.h"

// "alarms": the site's alarms as its store holds them, the active ones or all, as a table or as CSV.
// Reads the store only; a watcher goes on meanwhile.
class CAlarmsCommand : public CCliCommand
{
public:
    const char *Help() const override;
    void ParseArguments(const std::vector<std::string> &arguments) override;
    int Run(const ClockAdminSettings &settings) override;

private:
    bool m_all = false;
    std::string m_csvPath;
};
