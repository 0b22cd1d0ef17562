/*
 * Serves the time and all waits through one replaceable pointer, with a static system clock
 * standing in while it is null. The system clock's stoppable wait can be interrupted midway,
 * whereas the base version checks for a stop only before and after Sleep.
 */
#include "platform/Clock.h"

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

namespace {

class SystemClock : public Clock
{
public:
    TimePoint Now() override { return std::chrono::system_clock::now(); }

    void Sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }

    bool SleepUnlessStopped(std::chrono::milliseconds duration, std::stop_token stop) override
    {
        std::mutex mutex;
        std::condition_variable_any woken;
        std::unique_lock lock(mutex);
        // The predicate is never true, so a spurious wake-up resumes waiting and just the timeout
        // or a stop request ends it.
        woken.wait_for(lock, stop, duration, [] { return false; });
        return !stop.stop_requested();
    }
};

SystemClock TheSystemClock;
Clock *Installed = nullptr;

} // namespace

bool Clock::SleepUnlessStopped(std::chrono::milliseconds duration, std::stop_token stop)
{
    if (stop.stop_requested())
        return false;
    Sleep(duration);
    return !stop.stop_requested();
}

Clock &Clock::Current()
{
    return Installed ? *Installed : TheSystemClock;
}

void Clock::Install(Clock *clock)
{
    Installed = clock;
}

std::string FormatLocalTime(Clock::TimePoint moment, const char *format)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    // A result that does not fit in text gives length 0, hence an empty string.
    const size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}
