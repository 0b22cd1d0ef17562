// Times the reading history of the site's store in a temporary folder on this machine's disk, and sizes it:
//   1. a reading of C clocks × I items recorded in one transaction: the first (every value new), readings
//      where 1 % of the clocks changed one value, and one where every value changed;
//   2. a site of S clocks watched every 60 s for D days (simulated: S × I values per reading, the time
//      item's offset drifting, now and then a changed value and a clock falling silent and coming back),
//      the store's size after it, one clock's D-day story loaded (LoadClockHistory) and the summary of every
//      clock (`clockadmin-cli history --summary`).
//
//   history [C] [I] [S] [D]     defaults: 5000 clocks, 10 items, 500 clocks, 30 days
//
// The simulated month writes with PRAGMA synchronous = OFF, so that 43 200 readings do not wait for 43 200
// flushes to disk: what is written, and so the size, is the same.

#include "site/Site.h"
#include "store/ClockHistory.h"
#include "store/HistoryListing.h"
#include "StoreBench.h"
#include "store/HistoryStore.h"
#include "store/ReadingHistory.h"
#include "store/SqlStatement.h"

#include <algorithm>
#include <sqlite3.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::system_clock;

Site BenchSite(int clocks, int items)
{
    Site site;
    for (int i = 0; i < clocks; ++i)
        site.DeviceInventory.push_back({"10." + std::to_string(i / 62500) + "." + std::to_string(i / 250 % 250) + "."
                                            + std::to_string(i % 250 + 1),
                                        std::to_string(1001 + i), "A座" + std::to_string(i / 40 + 1) + "层大厅",
                                        std::to_string(i / 40 + 1) + "F", "", "", ""});
    const char *names[] = {"时钟名称", "时间",     "同步状态", "亮度等级", "同步周期",
                           "时区",     "主服务器", "备服务器", "版本",     "温度"};
    // Items past the ten names get a numbered one. Item 1 alone carries a health rule, because
    // ClockValues puts the clock's time at that index.
    for (int j = 0; j < items; ++j)
        site.ColumnCatalogue.push_back({j < 10 ? names[j] : "项目" + std::to_string(j),
                                        ".1.3.6.1.4.1.99." + std::to_string(j + 1), "1.0", 10,
                                        j == 1 ? ParseHealthRule("时差±2").Rule : std::nullopt});
    return site;
}

std::string ClockTime(system_clock::time_point at, double offsetSeconds)
{
    // The offset is rounded to milliseconds and added before the time is cut to whole seconds, so
    // a small offset shows only when it crosses a second: 12:00:00.900 with 0.2 s ahead gives
    // 12:00:01, while 12:00:00.500 stays 12:00:00.
    const std::time_t seconds =
        system_clock::to_time_t(at + std::chrono::milliseconds(std::llround(offsetSeconds * 1000)));
    std::tm local = {};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// The values clock i answers: item 1 is its time (offset ahead), the rest texts and numbers.
std::vector<std::string> ClockValues(int clock, int items, system_clock::time_point at, double offset, int variant)
{
    std::vector<std::string> values;
    // A step of variant flips item 2 between its two texts and moves the numbers of items 3 and up
    // by one, wrapping at 20: item 3 of clock 5 goes from 8 to 9. Item 0 stays as it is, and item
    // 1 follows only the time and the offset.
    for (int j = 0; j < items; ++j) {
        if (j == 1)
            values.push_back(ClockTime(at, offset));
        else if (j == 2)
            values.push_back(variant % 2 ? "同步中" : "已同步");
        else if (j == 0)
            values.push_back("大厅钟" + std::to_string(clock));
        else
            values.push_back(std::to_string((clock + j + variant) % 20));
    }
    return values;
}

// Takes a copy, since sorting would disturb the caller's order. With an even count it gives the
// upper of the two middle values: of 20 it is the eleventh smallest.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Adds up the database file and SQLite's two companion files. The error_code form of file_size
// doesn't throw when a companion is absent; that file then adds nothing.
uintmax_t StoreBytes(const std::string &path)
{
    std::error_code error;
    uintmax_t bytes = 0;
    for (const char *suffix : {"", "-wal", "-shm"})
        if (const uintmax_t size = std::filesystem::file_size(path + suffix, error); !error)
            bytes += size;
    return bytes;
}

// Uses a store of its own, so that the first reading meets an empty history. The same variants
// vector lives through all the readings, and a clock whose variant isn't touched repeats its
// values, apart from the time.
bool TimeOneReading(const std::string &folder, int clocks, int items)
{
    const std::string path = folder + "/one.db";
    CHistoryStore store;
    std::string error;
    if (!Check(store.Open(path, HistoryAccess::ReadWrite, error), error))
        return false;
    const Site site = BenchSite(clocks, items);
    CReadingHistory history(store);
    std::vector<int> variants(clocks, 0);
    system_clock::time_point at = system_clock::now();
    // Building the values happens before the timer starts, so ms holds the cost of Record alone.
    // Each call moves the time on by 60 s, which keeps the readings in order of time, as a watch
    // would deliver them.
    const auto record = [&](double &ms) {
        SiteReading reading{at, {}};
        for (int i = 0; i < clocks; ++i)
            reading.Clocks.push_back(ClockReading{ClockValues(i, items, at, 0.2, variants[i]), std::nullopt, at, {}});
        RecordedReading recorded;
        const Steady::time_point start = Steady::now();
        const bool ok = history.Record(site, reading,
                                       {ReadingProgram::Cli, ReadingPurpose::Watch, ReadingOutcome::Complete, at},
                                       recorded, error);
        ms = MillisecondsSince(start);
        at += std::chrono::seconds(60);
        return Check(ok, error);
    };
    double first = 0;
    if (!record(first))
        return false;
    std::vector<double> typical;
    // The seed is fixed, so that two runs with the same arguments change the same clocks and their
    // times can be compared.
    std::mt19937 random(7);
    for (int n = 0; n < 20; ++n) {
        // With 5000 clocks this makes 50 draws. A clock may be drawn twice, so 1 % is the upper
        // limit; main's minimum of 100 clocks ensures at least one draw.
        for (int k = 0; k < clocks / 100; ++k)
            ++variants[random() % clocks];
        double ms = 0;
        if (!record(ms))
            return false;
        typical.push_back(ms);
    }
    for (int &variant : variants)
        variant += 1;
    double all = 0;
    if (!record(all))
        return false;
    std::printf("one reading of %d clocks x %d items, one transaction (goal <= 100 ms):\n", clocks, items);
    std::printf("  first, every value new:             %8.1f ms\n", first);
    std::printf("  1 %% of the clocks changed (median of 20): %3.1f ms  (min %.1f, max %.1f)\n", Median(typical),
                *std::min_element(typical.begin(), typical.end()), *std::max_element(typical.begin(), typical.end()));
    std::printf("  every clock changed half its values: %8.1f ms\n", all);
    return true;
}

bool SimulateMonth(const std::string &folder, int clocks, int items, int days)
{
    const std::string path = folder + "/month.db";
    CHistoryStore store;
    std::string error;
    if (!Check(store.Open(path, HistoryAccess::ReadWrite, error), error))
        return false;
    // SQLite keeps this setting per connection, so it has to follow Open and come before the first
    // reading.
    ExecuteSql(store.Handle(), "PRAGMA synchronous = OFF");
    const Site site = BenchSite(clocks, items);
    CReadingHistory history(store);
    // One reading a minute, to match the 60 s step below: 30 days give 43200.
    const int cycles = days * 24 * 60;
    std::mt19937 random(11);
    std::vector<int> variants(clocks, 0);
    std::vector<double> offsets(clocks, 0);
    // The last cycle in which the clock stays silent; -1 lets it answer from cycle 0.
    std::vector<int> silentUntil(clocks, -1);
    // Starting the given number of days back puts the last simulated reading one minute before
    // now.
    const system_clock::time_point begin = system_clock::now() - std::chrono::hours(24) * days;
    const Steady::time_point start = Steady::now();
    double slowest = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const system_clock::time_point at = begin + std::chrono::seconds(60) * cycle;
        SiteReading reading{at, {}};
        for (int i = 0; i < clocks; ++i) {
            // Each clock drifts 2 ms a minute; one in 200 changes a value; one in 5000 falls silent for ten
            // minutes.
            offsets[i] += 0.002 * (i % 3 == 0 ? -1 : 1);
            // Drift and changes go on while a clock is silent, so it comes back with a time and
            // values that have moved on.
            if (random() % 200 == 0)
                ++variants[i];
            // The end of the silence is inclusive: one drawn in cycle 100 covers cycles 100 to
            // 110. No new silence is drawn while one is running, so they don't extend each other.
            if (silentUntil[i] < cycle && random() % 5000 == 0)
                silentUntil[i] = cycle + 10;
            // A silent clock is a reading without values that failed at item 0; nullopt in the
            // same place marks a clock that answered every item.
            if (silentUntil[i] >= cycle)
                reading.Clocks.push_back(ClockReading{{}, size_t{0}, at, {}});
            else
                reading.Clocks.push_back(ClockReading{
                    ClockValues(i, items, at, offsets[i], variants[i]), std::nullopt, at, {}});
        }
        RecordedReading recorded;
        // The slowest reading takes in the pruning as well as the recording, since a watch would
        // wait for both.
        const Steady::time_point one = Steady::now();
        if (!Check(history.Record(site, reading,
                                  {ReadingProgram::Cli, ReadingPurpose::Watch, ReadingOutcome::Complete, at}, recorded,
                                  error),
                   error))
            return false;
        // Pruning gets the simulated time of the reading, so that it goes by the simulated
        // calendar and not today's.
        if (!Check(history.PruneWhenDue(400, at, error), error))
            return false;
        slowest = std::max(slowest, MillisecondsSince(one));
    }
    const double seconds = MillisecondsSince(start) / 1000;
    // Moves the write-ahead log into the database file and cuts the log to nothing, so that the
    // size below doesn't count pages twice. The elapsed time is taken before this step and leaves
    // it out.
    ExecuteSql(store.Handle(), "PRAGMA wal_checkpoint(TRUNCATE)");
    std::printf("%d clocks x %d items read every 60 s for %d days (%d readings) in %.0f s, slowest reading %.1f ms:\n",
                clocks, items, days, cycles, seconds, slowest);
    std::printf("  store size %.1f MB (goal <= 200 MB)\n", static_cast<double>(StoreBytes(path)) / 1e6);
    // Two subqueries in one SELECT give a single row with both counts, so one Step is enough.
    CSqlStatement rows(store.Handle(),
                       "SELECT (SELECT count(*) FROM value_changes), (SELECT count(*) FROM answer_changes)");
    if (rows.Step() == SQLITE_ROW)
        std::printf("  %lld value changes, %lld answer changes\n", static_cast<long long>(rows.Integer(0)),
                    static_cast<long long>(rows.Integer(1)));

    // Loading goes through a second, read-only connection, while the writer's is still open.
    CHistoryStore reader;
    if (!Check(reader.Open(path, HistoryAccess::ReadOnly, error), error))
        return false;
    std::vector<double> loads;
    size_t changes = 0;
    for (int n = 0; n < 5; ++n) {
        // The factor spreads the samples over the site: with 500 clocks they are 0, 97, 194, 291
        // and 388. A small site may give the same clock more than once.
        const InventoryClock &clock = site.DeviceInventory[static_cast<size_t>(n * 97 % clocks)];
        ClockHistory story;
        const Steady::time_point load = Steady::now();
        if (!Check(LoadClockHistory(reader, {clock.IpText, clock.Number}, begin, story, error), error))
            return false;
        loads.push_back(MillisecondsSince(load));
        // Overwritten each time, so the count printed is that of the last clock loaded.
        changes = story.Changes.size();
    }
    std::printf("  one clock's %d-day story from the store: median %.1f ms of 5 (%zu value changes each)\n", days,
                Median(loads), changes);
    std::vector<ClockSummary> summary;
    const Steady::time_point sum = Steady::now();
    if (!Check(SummarizeHistory(reader, {}, summary, error), error))
        return false;
    std::printf("  the summary of all %zu clocks (history --summary): %.0f ms\n", summary.size(),
                MillisecondsSince(sum));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const int clocks = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int items = argc > 2 ? std::atoi(argv[2]) : 10;
    const int siteClocks = argc > 3 ? std::atoi(argv[3]) : 500;
    const int days = argc > 4 ? std::atoi(argv[4]) : 30;
    // atoi gives 0 for text that isn't a number, which these limits also turn away. Three items
    // are the least that hold the name, the time and the status.
    if (clocks < 100 || items < 3 || siteClocks < 1 || days < 1) {
        std::fprintf(stderr, "usage: history [CLOCKS >= 100] [ITEMS >= 3] [SITE CLOCKS] [DAYS]\n");
        return 2;
    }
    // mkdtemp writes the folder's real name over the X's, so the pattern must be a writable array.
    char pattern[] = "/var/tmp/bench-history-XXXXXX";
    const char *folder = mkdtemp(pattern);
    if (!folder) {
        std::perror("mkdtemp");
        return 1;
    }
    // The month is simulated only when the first part succeeded. Both functions close their stores
    // on returning, before the folder is removed, and that removal happens after a failure too.
    const bool ok = TimeOneReading(folder, clocks, items) && SimulateMonth(folder, siteClocks, items, days);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return ok ? 0 : 1;
}
