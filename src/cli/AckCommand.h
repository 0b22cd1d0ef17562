#pragma once

#include "cli/CliCommand.h"

#include <cstdint>
#include <optional>

// "ack": acknowledges an alarm, or every one not yet acknowledged, from a shell. While a watcher holds
// the site's watch lock, the acknowledgement goes to it as a request that it applies at its next
// reading; otherwise this command takes the lock and applies it at once.
class CAckCommand : public CCliCommand
{
public:
    const char *Help() const override;
    void ParseArguments(const std::vector<std::string> &arguments) override;
    int Run(const ClockAdminSettings &settings) override;

private:
    std::optional<int64_t> m_id;
    bool m_all = false;
    std::string m_comment;
};
