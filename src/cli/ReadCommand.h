#pragma once

#include "cli/CliCommand.h"

#include <optional>

// "read": one full reading, printed as a table or as CSV, and saved as the console's "保存记录" would.
class CReadCommand : public CCliCommand
{
public:
    const char *Help() const override;
    void ParseArguments(const std::vector<std::string> &arguments) override;
    int Run(const ClockAdminSettings &settings) override;

private:
    std::string m_exportPath;
    std::string m_csvPath;
    std::optional<int> m_concurrency;
};
