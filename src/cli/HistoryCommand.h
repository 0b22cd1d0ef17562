#pragma once

#include "cli/CliCommand.h"
#include "store/HistoryListing.h"

// "history": what the site's store remembers of its clocks, every change of a value and of whether a clock
// answers, or per clock a summary; as a table or as CSV. Reads the store only.
class CHistoryCommand : public CCliCommand
{
public:
    const char *Help() const override;
    void ParseArguments(const std::vector<std::string> &arguments) override;
    int Run(const ClockAdminSettings &settings) override;

private:
    HistoryFilter m_filter;
    bool m_summary = false;
    std::string m_csvPath;
};

// "7d" (days back from now) or "2026-12-01" (that day's start, local time); none for anything else.
std::optional<std::chrono::system_clock::time_point> HistorySince(const std::string &text,
                                                                  std::chrono::system_clock::time_point now);
