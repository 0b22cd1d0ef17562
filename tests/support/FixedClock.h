#pragma once

#include "platform/Clock.h"

#include <ctime>

// A clock that stands at one moment and moves only by the waits it is asked for, without waiting.
// Installed for as long as it lives.
class FixedClock : public Clock
{
public:
    explicit FixedClock(TimePoint now)
        : Moment(now)
    {
        Clock::Install(this);
    }
    ~FixedClock() override { Clock::Install(nullptr); }
    TimePoint Now() override { return Moment; }
    void Sleep(std::chrono::milliseconds duration) override { Moment += duration; }

    TimePoint Moment;
};

// A moment given in local time, daylight-saving time decided by the system.
inline Clock::TimePoint LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}
