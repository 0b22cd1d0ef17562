#pragma once

#include <chrono>
#include <stop_token>
#include <string>

// Every "now" and every wait of the console goes through the current clock, so that tests can check
// pacing and the schedule without spending real seconds.
class Clock
{
public:
    using TimePoint = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint Now() = 0;
    // Blocks the calling thread; nothing waits on the user-interface thread.
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
    // Sleep for a worker thread that must end promptly: returns early, with false, once stop is
    // requested. A clock that does not really wait may keep this default, which calls Sleep.
    virtual bool SleepUnlessStopped(std::chrono::milliseconds duration, std::stop_token stop);

    // The clock in use: the system's, unless a test installed its own.
    static Clock &Current();
    // Installs clock (not owned) until it is replaced; nullptr goes back to the system's clock.
    static void Install(Clock *clock);
};

// The local time of a moment formatted with strftime, for example "%H.%M.%S".
std::string FormatLocalTime(Clock::TimePoint moment, const char *format);
