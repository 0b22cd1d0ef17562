/*
 * Turns the engine's callbacks into one blocking call. ReadEveryClock starts an engine on the
 * planned reading and sleeps on a condition variable, while the sinks file each row under its
 * clock and set done at the end or on a local failure. The mutex guards the result, the row count
 * and done.
 */
#include "cli/FullReading.h"

#include "platform/Clock.h"
#include "snmp/ReadingEngine.h"
#include "snmp/SiteReadingPlan.h"

#include <condition_variable>
#include <mutex>

namespace {

constexpr std::chrono::milliseconds StopCheck(50);

} // namespace

FullReading ReadEveryClock(const Site &site, int concurrency, const ReadingProgress &progress, const ReadingStop &stop,
                           const SiteReading *previous)
{
    SiteReadingPlan planned = PlanReadingOf(site, previous);
    ReadingPlan plan = std::move(planned.Plan);
    FullReading reading;
    // Counted before the plan is moved into the engine below.
    const int total = static_cast<int>(plan.Peers.size());
    reading.Found.Started = Clock::Current().Now();
    reading.Found.Clocks.resize(static_cast<size_t>(total));
    plan.Concurrency = concurrency;

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int rowsIn = 0;
    // Declared last, so that it is stopped and gone before what its sinks touch.
    CReadingEngine engine(
        std::move(plan),
        [&](ClockValues &&row) {
            std::lock_guard lock(mutex);
            // FailedItem has to be looked at before the next statement moves the row's contents
            // away.
            reading.UnknownClocks += row.Found.FailedItem ? 1 : 0;
            reading.Found.Clocks[static_cast<size_t>(row.Clock)] = std::move(row.Found);
            ++rowsIn;
            if (progress)
                progress(rowsIn, total);
        },
        [&] {
            std::lock_guard lock(mutex);
            done = true;
            ended.notify_all();
        },
        [&](const std::string &why) {
            std::lock_guard lock(mutex);
            reading.LocalFailure = why;
            done = true;
            ended.notify_all();
        });
    // Declared after the engine, so it is unlocked before the engine is destroyed and a sink
    // waiting for the mutex can still finish.
    std::unique_lock lock(mutex);
    if (!stop) {
        ended.wait(lock, [&] { return done; });
        return reading;
    }
    // done is tested before stop is asked, so a reading that has already ended is returned as
    // complete, not as Stopped.
    while (!ended.wait_for(lock, StopCheck, [&] { return done; })) {
        if (stop()) {
            // Returning ends the engine, which drops the requests under way.
            reading.Stopped = true;
            return reading;
        }
    }
    return reading;
}
