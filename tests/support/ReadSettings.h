#pragma once

#include "platform/Settings.h"

// Sets the read time-out and retries of the settings in force for one test, and puts the old ones back.
class ScopedReadSettings
{
public:
    explicit ScopedReadSettings(int timeoutMs, int retries = Settings.ReadRetries)
        : m_timeoutMs(Settings.ReadTimeoutMs)
        , m_retries(Settings.ReadRetries)
    {
        Settings.ReadTimeoutMs = timeoutMs;
        Settings.ReadRetries = retries;
    }
    ~ScopedReadSettings()
    {
        Settings.ReadTimeoutMs = m_timeoutMs;
        Settings.ReadRetries = m_retries;
    }
    ScopedReadSettings(const ScopedReadSettings &) = delete;
    ScopedReadSettings &operator=(const ScopedReadSettings &) = delete;

private:
    int m_timeoutMs;
    int m_retries;
};

// How late a clock must answer for a read with the default settings to give up on it.
inline int LaterThanTheDefaultReadMs()
{
    const ClockAdminSettings defaults;
    return defaults.ReadTimeoutMs * (defaults.ReadRetries + 1) + 300;
}
