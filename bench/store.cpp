// Times the site's store on a fleet's worth of alarms, in a temporary folder on this machine's disk:
// one watcher cycle that records R raised and R cleared events, the restart that loads A active alarms,
// and the listing of all of them.
//
//   store [A] [R] [H]     A active alarms (default 5000), R of each kind a cycle (500), H cleared
//                         alarms of earlier history in the store (20000)

#include "store/AlarmRecords.h"
#include "StoreBench.h"
#include "store/HistoryStore.h"
#include "watch/Alarm.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;


Alarm BenchAlarm(int64_t id)
{
    Alarm alarm;
    alarm.Id = id;
    alarm.ClockIp = "10.1." + std::to_string(id / 250 % 250) + "." + std::to_string(id % 250);
    alarm.ClockNumber = std::to_string(id % 5000 + 1);
    alarm.ClockLocation = "A座大厅" + std::to_string(id % 5000 + 1);
    alarm.Item = id % 7 ? "同步状态" : LostContactItem;
    alarm.Value = id % 7 ? "未同步" : "";
    alarm.Rule = id % 7 ? "=同步" : "";
    alarm.Since = std::chrono::system_clock::now();
    return alarm;
}

} // namespace

// Sets the store up in one call, runs the cycles against it, then loads and lists through a second
// store on the same file. The load also checks the result, since its count decides the exit
// status.
int main(int argc, char **argv)
{
    const int64_t active = argc > 1 ? std::atoll(argv[1]) : 5000;
    const int64_t perKind = argc > 2 ? std::atoll(argv[2]) : 500;
    const int64_t history = argc > 3 ? std::atoll(argv[3]) : 20000;
    // With A at least R, a cycle clears only alarms that stood before it began, never one it has
    // just raised. Text that is not a number reads as 0, which fails for A and R but is a valid
    // empty history.
    if (active < perKind || perKind < 1 || history < 0) {
        std::fprintf(stderr, "usage: store [ACTIVE >= R] [R >= 1] [HISTORY]\n");
        return 2;
    }
    char folder[] = "/tmp/clockadmin-bench-store-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string path = std::string(folder) + "/" + HistoryFileName;
    int status = 0;
    {
        // Both stores are local to this block, so they are destroyed before the folder is removed
        // below.
        CHistoryStore store;
        std::string error;
        if (!Check(store.Open(path, HistoryAccess::ReadWrite, error), error))
            return 1;
        const auto now = std::chrono::system_clock::now();
        // One counter numbers every alarm, so no id is used twice: with the defaults, history
        // takes 1 to 20000, the active alarms 20001 to 25000, and the cycles go on from 25001.
        int64_t next = 1;
        // The earlier history: alarms raised and cleared long ago.
        std::vector<AlarmEvent> events;
        for (; next <= history; ++next) {
            const Alarm alarm = BenchAlarm(next);
            events.push_back({AlarmEvent::Kind::Raised, alarm, now});
            events.push_back({AlarmEvent::Kind::Cleared, alarm, now});
        }
        std::vector<Alarm> standing;
        for (int64_t n = 0; n < active; ++n, ++next) {
            standing.push_back(BenchAlarm(next));
            // With the defaults the set-up comes to 2 x 20000 + 5000 = 45000 events.
            events.push_back({AlarmEvent::Kind::Raised, standing.back(), now});
        }
        auto start = Steady::now();
        if (!Check(RecordAlarmEvents(store, events, error), error))
            return 1;
        std::printf("store set up: %lld cleared alarms of history and %lld active, %zu events in %.1f ms\n",
                    static_cast<long long>(history), static_cast<long long>(active), events.size(),
                    MillisecondsSince(start));

        constexpr int Cycles = 10;
        std::vector<double> cycles;
        // Index of the longest-standing active alarm. Cleared alarms stay in the vector and this
        // index moves past them, so the active ones are those from here to the end.
        size_t oldest = 0;
        for (int cycle = 0; cycle < Cycles; ++cycle) {
            events.clear();
            for (int64_t n = 0; n < perKind; ++n) {
                events.push_back({AlarmEvent::Kind::Cleared, standing[oldest++], now});
                standing.push_back(BenchAlarm(next++));
                events.push_back({AlarmEvent::Kind::Raised, standing.back(), now});
            }
            // Started after the events are built, so a cycle's time is that of recording them.
            start = Steady::now();
            if (!Check(RecordAlarmEvents(store, events, error), error))
                return 1;
            cycles.push_back(MillisecondsSince(start));
        }
        std::sort(cycles.begin(), cycles.end());
        // The median is element 5 of ten sorted times, the upper of the two middle ones.
        std::printf("one cycle, %lld raised + %lld cleared in one transaction (%d cycles): median %.1f ms, "
                    "min %.1f, max %.1f\n",
                    static_cast<long long>(perKind), static_cast<long long>(perKind), Cycles, cycles[Cycles / 2],
                    cycles.front(), cycles.back());

        // Opened while the first store is still open. Opening is not part of the load times below.
        CHistoryStore reopened;
        if (!Check(reopened.Open(path, HistoryAccess::ReadWrite, error), error))
            return 1;
        ActiveAlarms loaded;
        std::vector<double> loads;
        for (int load = 0; load < Cycles; ++load) {
            start = Steady::now();
            if (!Check(LoadActiveAlarms(reopened, loaded, error), error))
                return 1;
            loads.push_back(MillisecondsSince(start));
        }
        std::sort(loads.begin(), loads.end());
        std::printf("restart: load %zu active alarms and the highest id (%lld) (%d loads): median %.1f ms, min %.1f, "
                    "max %.1f\n",
                    loaded.Alarms.size(), static_cast<long long>(loaded.HighestId), Cycles, loads[Cycles / 2],
                    loads.front(), loads.back());

        std::vector<StoredAlarm> all;
        start = Steady::now();
        if (!Check(ListAlarms(reopened, AlarmListing::All, all, error), error))
            return 1;
        std::printf("listing --all: %zu alarms in %.1f ms\n", all.size(), MillisecondsSince(start));
        std::printf("store file: %ju bytes, its -wal %ju bytes\n",
                    static_cast<uintmax_t>(std::filesystem::file_size(path)),
                    static_cast<uintmax_t>(std::filesystem::file_size(path + "-wal")));
        // Each cycle raises as many alarms as it clears, so the number active must still be A; any
        // other count makes the run fail.
        status = loaded.Alarms.size() == static_cast<size_t>(active) ? 0 : 1;
    }
    std::filesystem::remove_all(folder);
    return status;
}
