#include "cli/FullReading.h"

#include "snmp/ReadingEngine.h"
#include "snmp/SiteReadingPlan.h"
#include "snmp/RecordRow.h"

#include <condition_variable>
#include <mutex>

FullReading ReadEveryClock(const Site &site, int concurrency, const ReadingProgress &progress)
{
    SiteReadingPlan planned = PlanReadingOf(site);
    ReadingPlan plan = std::move(planned.Plan);
    FullReading reading;
    reading.Rows = std::move(planned.InventoryTexts);
    const size_t items = plan.ObjectIds.size();
    plan.Concurrency = concurrency;
    const int total = static_cast<int>(plan.Peers.size());

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int rowsIn = 0;
    // Declared last, so that it is stopped and gone before what its sinks touch.
    CReadingEngine engine(
        std::move(plan),
        [&](ClockValues &&row) {
            std::lock_guard lock(mutex);
            std::vector<std::string> &texts = reading.Rows[static_cast<size_t>(row.Clock)];
            texts = MakeRecordRow(std::move(texts), row.Texts, row.FailedItem(), items);
            reading.UnknownClocks += row.Unknown;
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
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] { return done; });
    return reading;
}
