#pragma once

#include "cli/CliCommand.h"
#include "metrics/MetricsAddress.h"

#include <optional>

// "watch": the site's one watcher without a display. Reads every clock at each interval, judges the
// reading against the catalogue's health rules, applies the acknowledgements asked for from shells and
// keeps every change in the site's store and log; runs until SIGTERM or SIGINT, or for a given number
// of readings.
class CWatchCommand : public CCliCommand
{
public:
    const char *Help() const override;
    void ParseArguments(const std::vector<std::string> &arguments) override;
    int Run(const ClockAdminSettings &settings) override;

private:
    std::optional<int> m_interval;
    std::optional<int> m_readings;
    std::optional<MetricsAddress> m_metrics;
};
