// Times the alarm book's judgement of whole readings: S clocks x M items (default 5000 x 10), every item
// with a rule (one of texts, a range, 时差 in turn), in rounds of a quiet fleet, a fleet where a tenth of
// the clocks break or mend an item every round, and a fleet where a tenth never answers.
//
//   build/bench/judge [S] [M] [--rounds R]

#include "site/HealthRule.h"
#include "platform/Clock.h"
#include "site/Reading.h"
#include "site/Site.h"
#include "watch/AlarmBook.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

const char *const Rules[] = {"=已同步|同步中", "1..20", "时差±2"};

Site MakeSite(int clocks, int items)
{
    Site site;
    for (int clock = 0; clock < clocks; ++clock) {
        site.DeviceInventory.push_back({"127.0.0." + std::to_string(1 + clock / 60000) + ":"
                                            + std::to_string(1024 + clock % 60000),
                                        std::to_string(1000 + clock), "楼" + std::to_string(clock / 100), "1", "",
                                        "数显", "SW1"});
    }
    for (int item = 0; item < items; ++item) {
        CatalogueItem entry{"项目" + std::to_string(item), ".1.3.6.1.4.1.12.807.3.1.1.2.20.0", "1.0", 10};
        entry.Rule = ParseHealthRule(Rules[item % 3]).Rule;
        site.ColumnCatalogue.push_back(entry);
    }
    return site;
}

std::string LocalText(std::chrono::system_clock::time_point moment)
{
    return FormatLocalTime(moment, "%Y-%m-%d %H:%M:%S");
}

// Round r of the fleet: which clocks break an item (every tenth clock on odd rounds when flapping) and
// which never answer (every tenth when silent).
SiteReading MakeReading(const Site &site, int round, bool flapping, bool silent,
                        std::chrono::system_clock::time_point at)
{
    SiteReading reading{at, {}};
    const std::string now = LocalText(at);
    const size_t items = site.ColumnCatalogue.size();
    reading.Clocks.reserve(site.DeviceInventory.size());
    for (size_t clock = 0; clock < site.DeviceInventory.size(); ++clock) {
        ClockReading found;
        found.ReadAt = at;
        if (silent && clock % 10 == 3) {
            found.FailedItem = 0;
            reading.Clocks.emplace_back(std::move(found));
            continue;
        }
        const bool broken = flapping && clock % 10 == 5 && round % 2 == 1;
        for (size_t item = 0; item < items; ++item) {
            switch (item % 3) {
            case 0:
                found.Values.push_back(broken && item == 0 ? "未同步" : "已同步");
                break;
            case 1:
                found.Values.push_back(std::to_string(broken ? 31 : 8));
                break;
            default:
                found.Values.push_back(now);
                break;
            }
            found.Timings.push_back({at, std::chrono::microseconds(1500)});
        }
        reading.Clocks.emplace_back(std::move(found));
    }
    return reading;
}

} // namespace

int main(int argc, char **argv)
{
    int clocks = 5000, items = 10, rounds = 10;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else
            numbers.push_back(std::atoi(argv[i]));
    }
    if (!numbers.empty())
        clocks = numbers[0];
    if (numbers.size() > 1)
        items = numbers[1];
    if (clocks < 1 || items < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: watch [clocks] [items] [--rounds R]\n");
        return 2;
    }
    const Site site = MakeSite(clocks, items);
    std::printf("%d clocks x %d items, a rule on every item, %d rounds each\n", clocks, items, rounds);
    const struct
    {
        const char *Name;
        bool Flapping;
        bool Silent;
    } fleets[] = {{"quiet", false, false}, {"a tenth breaks and mends", true, false}, {"a tenth silent", false, true}};
    for (const auto &fleet : fleets) {
        CAlarmBook book;
        std::vector<double> times;
        size_t events = 0;
        for (int round = 0; round < rounds; ++round) {
            const auto at = std::chrono::system_clock::now();
            const SiteReading reading = MakeReading(site, round, fleet.Flapping, fleet.Silent, at);
            const auto start = Steady::now();
            events += book.Judge(site, reading, at).size();
            times.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        std::printf(
            "%-26s judge: fastest %.2f ms, median %.2f ms, slowest %.2f ms; %zu events, %zu active at the end\n",
            fleet.Name, times.front(), times[times.size() / 2], times.back(), events, book.ActiveAlarms().size());
    }
    return 0;
}
