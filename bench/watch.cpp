// Watching a fleet as the console would: N simulated clocks x M items (one fleet agent serves them all,
// D of them silent), read again and again through the console's reading controller and grid model
// (offscreen), each finished reading judged by the alarm book against the catalogue's rules and its
// events recorded in a store of its own (clockadmin-history.db in a temporary folder). Between cycles a
// share of the clocks that answer break a rule (亮度等级 31) or mend it, so that every cycle raises or
// clears alarms. Prints, per cycle, the reading time, the judging and the storing time, the events, the
// longest stretch of the user-interface thread during the reading, the processor time, the reading
// threads and the resident memory; at the end the worst of each and the memory's trend.
//
//   watch [N] [M] [--dead D] [--cycles C] [--concurrency K] [--churn X] [--interval S]
//               [--timeout MS] [--retries R] [--agent-nice A] [--reader-nice T] [--without-grid]
//               [--inventory-order]
//     N = 5000 clocks, M = 10 items (the first three with rules: 时钟时间 时差±2, 同步状态 =已同步|同步中,
//     亮度等级 0..20), D = 500 silent clocks spread through the inventory, C = 10 cycles, K = the setting
//     ReadingConcurrency's default (up to 65535 here, beyond the setting's bound, to try larger ones),
//     X = a tenth of the clocks that answer break or mend a rule every cycle, S = 0 seconds from the start
//     of one cycle to the start of the next (at once when a cycle takes longer), MS and K for
//     ReadTimeoutMs and ReadRetries, A = 0 the fleet agent's niceness, T = 0 the reading threads' (above 0:
//     below the user-interface thread, to try what that does to its stretches). --without-grid reads with the
//     reading engine alone, rows in inventory order, as clockadmin-cli watch does (no user-interface
//     thread to time then). From the second cycle on, each reading asks first the clocks that answered
//     nothing in the one before, as the console and clockadmin-cli watch do; --inventory-order takes the
//     clocks in inventory order every cycle instead, to compare.

#include "FleetAgent.h"
#include "ReadingBench.h"
#include "SimClockFleet.h"
#include "platform/Settings.h"
#include "reading/GridSetUp.h"
#include "site/HealthRule.h"
#include "site/Site.h"
#include "snmp/ReadingEngine.h"
#include "snmp/SiteReadingPlan.h"
#include "store/AlarmRecords.h"
#include "store/HistoryStore.h"
#include "watch/AlarmBook.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int TimeObject = 1, SyncObject = 10, BrightnessObject = 21;

struct Item
{
    const char *Name;
    int Object;
    const char *Rule;
};

// The catalogue, in order; M items take the first M, round again past the end.
const Item Items[] = {
    {"时钟时间", TimeObject, "时差±2"},
    {"同步状态", SyncObject, "=已同步|同步中"},
    {"亮度等级", BrightnessObject, "0..20"},
    {"主服务器", 8, ""},
    {"备服务器", 9, ""},
    {"子网掩码", 3, ""},
    {"同步周期", 18, ""},
    {"IP地址", 2, ""},
    {"网关", 4, ""},
    {"升级服务器", 6, ""},
    {"亮度时段", 19, ""},
    {"版面调匀", 24, ""},
};

// A clock of the fleet: the standard clock's objects, with its own time and its synchronisation.
std::string WatchedClockValues(int index)
{
    std::string values = StandardClockValues(index);
    const auto replace = [&values](int object, const std::string &line) {
        const std::string prefix = ClockOid(object) + " ";
        const size_t at = values.find(prefix);
        if (at != std::string::npos)
            values.erase(at, values.find('\n', at) + 1 - at);
        values += line + "\n";
    };
    replace(TimeObject, ClockOid(TimeObject) + " d ro");
    replace(SyncObject, ClockOid(SyncObject) + " s rw 已同步");
    return values;
}

struct Cycle
{
    TimedReading Reading;
    double Judge = 0, Store = 0; // milliseconds
    size_t Events = 0, Active = 0;
    int Unknown = 0, LiveUnknown = 0;
    double Resident = 0; // MiB after the cycle
};

// One reading with the reading engine alone, as clockadmin-cli watch reads: into found, which holds the
// reading before (the clocks that answered nothing in it are asked first), or nothing.
TimedReading ReadWithoutGrid(const Site &site, ThreadCount &threads, const std::function<double()> &clocksCpu,
                             SiteReading &found)
{
    TimedReading timed;
    threads.Forget();
    const double cpuBefore = ProcessCpuSeconds(), clocksCpuBefore = clocksCpu();
    const auto start = BenchClock::now();
    ReadingPlan plan = PlanReadingOf(site, &found).Plan;
    plan.Concurrency = site.Settings.ReadingConcurrency;
    plan.StartThread = [&threads](std::function<void()> body) { return threads.Start(std::move(body)); };
    found = {std::chrono::system_clock::now(), std::vector<std::optional<ClockReading>>(site.DeviceInventory.size())};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    {
        CReadingEngine engine(
            std::move(plan),
            [&](ClockValues &&row) {
                std::lock_guard lock(mutex);
                found.Clocks[static_cast<size_t>(row.Clock)] = std::move(row.Found);
            },
            [&] {
                std::lock_guard lock(mutex);
                done = true;
                ended.notify_all();
            },
            [&](const std::string &why) {
                std::fprintf(stderr, "watch: %s\n", why.c_str());
                std::exit(1);
            });
        std::unique_lock lock(mutex);
        ended.wait(lock, [&] { return done; });
    }
    timed.Seconds = Seconds(BenchClock::now() - start);
    timed.Cpu = ProcessCpuSeconds() - cpuBefore;
    timed.ClocksCpu = clocksCpu() - clocksCpuBefore;
    timed.Threads = threads.Most();
    return timed;
}

// The least-squares slope of y over x.
double Slope(const std::vector<double> &x, const std::vector<double> &y)
{
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TimingApplication application(argc, argv);
    int clocks = 5000, items = 10, dead = 500, cycles = 10, concurrency = 0, churn = -1, interval = 0, agentNice = 0;
    int readerNice = 0;
    bool withoutGrid = false, inventoryOrder = false;
    ClockAdminSettings settings;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        const auto value = [&](int &target) { target = i + 1 < argc ? std::atoi(argv[++i]) : -2; };
        if (std::strcmp(argv[i], "--without-grid") == 0)
            withoutGrid = true;
        else if (std::strcmp(argv[i], "--inventory-order") == 0)
            inventoryOrder = true;
        else if (std::strcmp(argv[i], "--dead") == 0)
            value(dead);
        else if (std::strcmp(argv[i], "--cycles") == 0)
            value(cycles);
        else if (std::strcmp(argv[i], "--concurrency") == 0)
            value(concurrency);
        else if (std::strcmp(argv[i], "--churn") == 0)
            value(churn);
        else if (std::strcmp(argv[i], "--interval") == 0)
            value(interval);
        else if (std::strcmp(argv[i], "--timeout") == 0)
            value(settings.ReadTimeoutMs);
        else if (std::strcmp(argv[i], "--retries") == 0)
            value(settings.ReadRetries);
        else if (std::strcmp(argv[i], "--agent-nice") == 0)
            value(agentNice);
        else if (std::strcmp(argv[i], "--reader-nice") == 0)
            value(readerNice);
        else
            numbers.push_back(std::atoi(argv[i]));
    }
    if (numbers.size() > 0)
        clocks = numbers[0];
    if (numbers.size() > 1)
        items = numbers[1];
    if (churn == -1)
        churn = (clocks - dead) / 10;
    if (concurrency == 0)
        concurrency = settings.ReadingConcurrency;
    if (clocks < 1 || clocks > RecordSheetClockCapacity || items < 1 || dead < 0 || dead >= clocks || cycles < 1
        || concurrency < 1 || concurrency > 65535 || churn < 0 || churn > clocks - dead || interval < 0
        || settings.ReadTimeoutMs < 1 || settings.ReadRetries < 0 || agentNice < 0 || agentNice > 19 || readerNice < 0
        || readerNice > 19) {
        std::fprintf(stderr,
                     "usage: watch [clocks 1..65535] [items] [--dead D] [--cycles C] "
                     "[--concurrency 1..65535] [--churn X] [--interval S] [--timeout MS] [--retries R] "
                     "[--agent-nice 0..19] [--reader-nice 0..19] [--without-grid] [--inventory-order]\n");
        return 2;
    }

    // The silent clocks stand evenly spread through the inventory; the clocks that break and mend a rule
    // are spread through the others.
    std::vector<bool> silent(static_cast<size_t>(clocks), false);
    for (int k = 0; k < dead; ++k)
        silent[static_cast<size_t>(static_cast<long>(k) * clocks / dead)] = true;
    std::vector<int> answering, silenced, flapping;
    for (int i = 0; i < clocks; ++i)
        (silent[static_cast<size_t>(i)] ? silenced : answering).push_back(i);
    for (int k = 0; k < churn; ++k)
        flapping.push_back(answering[static_cast<size_t>(static_cast<long>(k) * answering.size() / churn)]);

    std::vector<std::string> values;
    for (int a = 0; a < 21; ++a) // brightness index mod 21: every level of the rule's range
        values.push_back(WatchedClockValues(a));
    FleetAgent agent(clocks, values, agentNice);
    agent.SetSilent(silenced, true);

    auto site = std::make_shared<Site>();
    site->Settings = settings;
    site->Settings.ReadingConcurrency = concurrency;
    for (int i = 0; i < clocks; ++i) {
        site->DeviceInventory.push_back({agent.Peers()[static_cast<size_t>(i)], std::to_string(1000 + i),
                                         "楼" + std::to_string(i / 100), "1", "", "数显", "SW1"});
    }
    int rules = 0;
    for (int j = 0; j < items; ++j) {
        const Item &item = Items[static_cast<size_t>(j) % std::size(Items)];
        CatalogueItem entry{j < static_cast<int>(std::size(Items)) ? item.Name : item.Name + std::to_string(j),
                            ClockOid(item.Object), "1.0", 5};
        if (*item.Rule) {
            entry.Rule = ParseHealthRule(item.Rule).Rule;
            ++rules;
        }
        site->ColumnCatalogue.push_back(entry);
    }

    // The store, in a folder of its own.
    char folderTemplate[] = "/tmp/benchwatch-XXXXXX";
    const char *folder = mkdtemp(folderTemplate);
    if (!folder) {
        std::fprintf(stderr, "watch: cannot make a temporary folder\n");
        return 1;
    }
    const std::string storePath = std::string(folder) + "/" + HistoryFileName;
    CHistoryStore store;
    std::string error;
    if (!store.Open(storePath, HistoryAccess::ReadWrite, error)) {
        std::fprintf(stderr, "watch: %s\n", error.c_str());
        return 1;
    }
    CAlarmBook book;

    BenchConsole console;
    console.Tables = site;
    console.Threads.Niceness = readerNice;
    SetUpGrid(console.Grid, site);
    QApplication::processEvents();
    const std::function<double()> agentCpu = [&agent] { return agent.CpuSeconds(); };

    std::printf("watching %d clocks x %d items (%d with rules), %d silent, %d at once, one fleet agent (niceness %d), "
                "per try %d ms, %d retries; %d clocks break or mend 亮度等级 every cycle; %s, its threads at niceness "
                "%d; %s; store %s\n",
                clocks, items, rules, dead, concurrency, agentNice, settings.ReadTimeoutMs, settings.ReadRetries, churn,
                withoutGrid ? "the reading engine alone" : "the console's reading and grid", readerNice,
                inventoryOrder ? "clocks taken in inventory order"
                               : "the clocks that answered nothing in a cycle are read first in the next",
                storePath.c_str());
    std::fflush(stdout);
    std::vector<Cycle> done;
    std::vector<double> cycleNumbers, residents;
    // The reading engine's reading of the cycle before, read again by the next.
    SiteReading engineReading;
    const SiteReading noneBefore{std::chrono::system_clock::now(),
                                 std::vector<std::optional<ClockReading>>(static_cast<size_t>(clocks))};
    for (int c = 1; c <= cycles; ++c) {
        const auto started = BenchClock::now();
        Cycle cycle;
        // The console reads first the clocks that answered nothing in the reading it shows.
        if (inventoryOrder) {
            engineReading = noneBefore;
            console.Poll.SetShownReading(noneBefore);
        }
        const SiteReading &before = withoutGrid ? engineReading : console.Poll.ShownReading();
        const int readFirst = before.Clocks.size() == static_cast<size_t>(clocks)
            ? static_cast<int>(PlanReadingOf(*site, &before).Plan.ReadFirst.size())
            : 0;
        cycle.Reading = withoutGrid ? ReadWithoutGrid(*site, console.Threads, agentCpu, engineReading)
                                    : ReadTimed(console, agentCpu);
        const SiteReading &reading = withoutGrid ? engineReading : console.Poll.ShownReading();
        for (size_t clock = 0; clock < reading.Clocks.size(); ++clock) {
            if (reading.Clocks[clock] && reading.Clocks[clock]->FailedItem) {
                ++cycle.Unknown;
                cycle.LiveUnknown += silent[clock] ? 0 : 1;
            }
        }
        // The judging and the storing run on the user-interface thread once the reading has ended.
        const auto judging = BenchClock::now();
        const std::vector<AlarmEvent> events = book.Judge(*site, reading, std::chrono::system_clock::now());
        const auto storing = BenchClock::now();
        if (!RecordAlarmEvents(store, events, error)) {
            std::fprintf(stderr, "watch: cycle %d: %s\n", c, error.c_str());
            return 1;
        }
        const auto stored = BenchClock::now();
        cycle.Judge = Milliseconds(storing - judging);
        cycle.Store = Milliseconds(stored - storing);
        cycle.Events = events.size();
        cycle.Active = book.ActiveAlarms().size();

        // The next cycle's breaks and mends.
        std::vector<std::string> changes;
        for (const int clock : flapping) {
            changes.push_back(agent.Peers()[static_cast<size_t>(clock)].substr(10) + " set "
                              + ClockOid(BrightnessObject) + " " + (c % 2 == 1 ? "31" : std::to_string(clock % 21)));
        }
        agent.Change(changes);
        QApplication::processEvents();
        cycle.Resident = ResidentMiB();
        std::printf(
            "cycle %d: reading %.3f s (%d clocks read first; %d 未知, %d of them answering clocks), judging %.1f ms, storing %.1f ms "
            "(%zu events, %zu active alarms), longest UI stretch %.1f ms (the thread ran %.1f ms of it; rows "
            "%.1f ms), processor %.2f s, the clocks' %.2f s, %d reading threads at most, resident %.1f MiB\n",
            c, cycle.Reading.Seconds, readFirst, cycle.Unknown, cycle.LiveUnknown, cycle.Judge, cycle.Store,
            cycle.Events, cycle.Active, cycle.Reading.LongestGap, cycle.Reading.LongestGapCpu,
            cycle.Reading.LongestStretch, cycle.Reading.Cpu, cycle.Reading.ClocksCpu, cycle.Reading.Threads,
            cycle.Resident);
        std::fflush(stdout);
        done.push_back(cycle);
        cycleNumbers.push_back(c);
        residents.push_back(cycle.Resident);
        std::this_thread::sleep_until(started + std::chrono::seconds(interval));
    }

    const auto worst = [&](auto member) {
        return std::max_element(done.begin(), done.end(),
                                [&](const Cycle &a, const Cycle &b) { return member(a) < member(b); });
    };
    const auto slowest = worst([](const Cycle &c) { return c.Reading.Seconds; });
    const auto judge = worst([](const Cycle &c) { return c.Judge + c.Store; });
    const auto stretch = worst([](const Cycle &c) { return c.Reading.LongestGap; });
    const auto unknown = worst([](const Cycle &c) { return c.LiveUnknown; });
    std::printf("slowest reading:       %.3f s (cycle %td)\n", slowest->Reading.Seconds, slowest - done.begin() + 1);
    std::printf("slowest judge + store: %.1f ms (judging %.1f, storing %.1f, %zu events; cycle %td)\n",
                judge->Judge + judge->Store, judge->Judge, judge->Store, judge->Events, judge - done.begin() + 1);
    std::printf("longest UI stretch:    %.1f ms (cycle %td)\n", stretch->Reading.LongestGap,
                stretch - done.begin() + 1);
    std::printf("answering clocks 未知: %d at most (cycle %td)\n", unknown->LiveUnknown, unknown - done.begin() + 1);
    // The trend leaves out the first tenth of the cycles, in which the alarms and the caches fill.
    const size_t from = done.size() / 10;
    const std::vector<double> x(cycleNumbers.begin() + static_cast<long>(from), cycleNumbers.end());
    const std::vector<double> y(residents.begin() + static_cast<long>(from), residents.end());
    std::printf("resident memory:       %.1f MiB after cycle 1, %.1f MiB after cycle %zu, %.1f MiB after the last, "
                "at most %.1f MiB; trend from cycle %zu on %+.3f MiB per 100 cycles; peak %.1f MiB\n",
                residents.front(), residents[from], from + 1, residents.back(),
                *std::max_element(residents.begin(), residents.end()), from + 1, Slope(x, y) * 100, PeakResidentMiB());
    store.Close();
    std::filesystem::remove_all(folder);
    return 0;
}
