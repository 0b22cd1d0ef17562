#pragma once

#include "cli/CliCommand.h"

// "probe ADDRESS": every catalogue item from one clock, one request each.
class CProbeCommand : public CCliCommand
{
public:
    const char *Help() const override;
    void ParseArguments(const std::vector<std::string> &arguments) override;
    int Run(const ClockAdminSettings &settings) override;

private:
    std::string m_address;
};
