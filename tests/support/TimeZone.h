#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

// Runs with a time zone of its own (a TZ value, "CET-1CEST,M3.5.0,M10.5.0/3" or "Asia/Shanghai"), so a
// test does not depend on the machine's; the earlier one comes back with it.
class TimeZone
{
public:
    explicit TimeZone(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }
    TimeZone(const TimeZone &) = delete;
    TimeZone &operator=(const TimeZone &) = delete;

private:
    std::string m_old;
};
