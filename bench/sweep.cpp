// Full readings of S clocks x M items through the console's reading, its grid model and grid (offscreen),
// some of the clocks silent, and in the same run the plain SnmpGetValue loop over the clocks that answer.
// Each round does both, the reading first; several rounds alternate them, so that neither is measured
// on agents that have just started. Prints, for every round and for the worst one, the times, the rows,
// the rows with "未知" and how many of them are clocks that answer, the longest stretch of the
// user-interface thread, the processor time of the benchmark and of the simulated clocks, the most
// reading threads at once, and the peak memory. The worst round is the one with the most answering
// clocks shown "未知", the slowest of those: a setting is only as good as its worst round. Last, the time
// of a scroll across the grid's rows.
//
//   sweep [S] [M] [--dead N] [--concurrency C] [--shared | --fleet] [--rounds R] [--timeout MS]
//         [--retries K] [--reading-only] [--agent-nice A]
//     S = 50 clocks, M = 10 items, N = 0 silent clocks spread through the inventory, C = 64 clocks at
//     once (1 reads one clock after another; up to 65535 here, beyond the setting's bound, to try larger
//     ones), R = 2 rounds; --shared serves the clocks that answer from eight agents instead of one agent
//     per clock; --fleet serves every clock, the silent ones too, from one fleet agent
//     (tools/fleetagent); MS and K stand for the settings ReadTimeoutMs and ReadRetries (their defaults
//     otherwise); --reading-only leaves the plain loop out, for trying settings; A is the niceness of the
//     simulated clocks, 19 unless given (0 for the fleet agent): thousands of agents on this machine
//     would otherwise take the processor from the console, which clocks on the network do not.

#include "FleetAgent.h"
#include "ReadingBench.h"
#include "SimClockFleet.h"
#include "platform/Settings.h"
#include "reading/GridSetUp.h"
#include "site/Site.h"
#include "snmp/SnmpGetValue.h"

#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = BenchClock;

// The objects of the standard clock that render as text, as the catalogue would name them.
const int ReadableObjects[] = {1, 2, 3, 4, 6, 8, 9, 18, 19, 21, 24};

struct Round
{
    TimedReading Reading;
    double Loop = 0;
    int Rows = 0, UnknownRows = 0, LiveUnknown = 0, LoopFailures = 0;
};

// One reading, and the rows it filled: those with "未知", and how many of them are clocks that answer.
Round ReadOnce(BenchConsole &console, const std::vector<bool> &silent, const std::function<double()> &agentCpu)
{
    Round round;
    round.Reading = ReadTimed(console, agentCpu);
    // The grid lists every clock; the rows counted are those the reading filled.
    const std::vector<std::optional<ClockReading>> &clocks = console.Poll.ShownReading().Clocks;
    for (size_t clock = 0; clock < clocks.size(); ++clock) {
        round.Rows += clocks[clock] ? 1 : 0;
        if (clocks[clock] && clocks[clock]->FailedItem) {
            ++round.UnknownRows;
            round.LiveUnknown += silent[clock] ? 0 : 1;
        }
    }
    return round;
}

struct Scroll
{
    int Steps = 0;
    double Longest = 0, Total = 0;
};

// Scrolls the grid from its first row to its last a page at a time, and back a row at a time over the
// last hundred pages, each step painted at once as a wheel turn would have it.
Scroll ScrollAcross(CColorListCtrl &grid)
{
    Scroll scroll;
    QScrollBar *bar = grid.verticalScrollBar();
    const auto step = [&](int value) {
        const Clock::time_point start = Clock::now();
        bar->setValue(value);
        grid.viewport()->repaint();
        QApplication::processEvents();
        const double ms = Milliseconds(Clock::now() - start);
        scroll.Longest = std::max(scroll.Longest, ms);
        scroll.Total += ms;
        ++scroll.Steps;
    };
    bar->setValue(0);
    QApplication::processEvents();
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep())
        step(value);
    step(bar->maximum());
    for (int value = bar->maximum(); value >= std::max(bar->maximum() - 100 * bar->pageStep(), 0);
         value -= bar->singleStep() * 3)
        step(value);
    return scroll;
}

void LoopOnce(const Site &site, const std::vector<std::string> &live, int items, Round &round)
{
    const Clock::time_point start = Clock::now();
    for (const std::string &peer : live) {
        for (int j = 0; j < items; ++j) {
            char value[SnmpValueBufferSize] = {};
            round.LoopFailures += !SnmpGetValue(peer.c_str(), site.ColumnCatalogue[j].ObjectId.c_str(), value,
                                                ReadAccessOf(site.Settings));
        }
    }
    round.Loop = Seconds(Clock::now() - start);
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TimingApplication application(argc, argv);
    int clocks = 50, items = 10, dead = 0, concurrency = 64, rounds = 2;
    bool shared = false, readingOnly = false, fleetAgent = false;
    ClockAdminSettings settings;
    int agentNice = -1;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        const auto value = [&](int &target) { target = i + 1 < argc ? std::atoi(argv[++i]) : -1; };
        if (std::strcmp(argv[i], "--shared") == 0)
            shared = true;
        else if (std::strcmp(argv[i], "--fleet") == 0)
            fleetAgent = true;
        else if (std::strcmp(argv[i], "--reading-only") == 0)
            readingOnly = true;
        else if (std::strcmp(argv[i], "--dead") == 0)
            value(dead);
        else if (std::strcmp(argv[i], "--concurrency") == 0)
            value(concurrency);
        else if (std::strcmp(argv[i], "--rounds") == 0)
            value(rounds);
        else if (std::strcmp(argv[i], "--agent-nice") == 0)
            value(agentNice);
        else if (std::strcmp(argv[i], "--timeout") == 0)
            value(settings.ReadTimeoutMs);
        else if (std::strcmp(argv[i], "--retries") == 0)
            value(settings.ReadRetries);
        else
            numbers.push_back(std::atoi(argv[i]));
    }
    if (numbers.size() > 0)
        clocks = numbers[0];
    if (numbers.size() > 1)
        items = numbers[1];
    if (agentNice == -1)
        agentNice = fleetAgent ? 0 : 19;
    if (clocks < 1 || clocks > RecordSheetClockCapacity || items < 1 || dead < 0 || dead >= clocks || concurrency < 1
        || concurrency > 65535 || rounds < 1 || settings.ReadTimeoutMs < 1 || settings.ReadRetries < 0 || agentNice < 0
        || agentNice > 19 || (shared && fleetAgent)) {
        std::fprintf(stderr,
                     "usage: sweep [clocks 1..65535] [items] [--dead N] [--concurrency 1..65535] [--shared | --fleet] "
                     "[--rounds R] [--timeout MS] [--retries K] [--reading-only] [--agent-nice 0..19]\n");
        return 2;
    }

    // The silent clocks stand evenly spread through the inventory.
    std::vector<bool> silent(static_cast<size_t>(clocks), false);
    for (int k = 0; k < dead; ++k)
        silent[static_cast<size_t>(static_cast<long>(k) * clocks / dead)] = true;
    SimClockFleet fleet;
    fleet.SetNiceness(agentNice);
    std::unique_ptr<FleetAgent> agent;
    const int answering = clocks - dead;
    std::vector<std::string> live;
    auto site = std::make_shared<Site>();
    site->Settings = settings;
    if (fleetAgent) {
        std::vector<std::string> values;
        for (int a = 0; a < 8; ++a)
            values.push_back(StandardClockValues(a));
        agent = std::make_unique<FleetAgent>(clocks, values, agentNice);
        std::vector<int> silenced;
        for (int i = 0; i < clocks; ++i) {
            if (silent[static_cast<size_t>(i)])
                silenced.push_back(i);
            else
                live.push_back(agent->Peers()[static_cast<size_t>(i)]);
            site->DeviceInventory.push_back({agent->Peers()[static_cast<size_t>(i)], std::to_string(i + 1), "", "", "",
                                             "", ""});
        }
        agent->SetSilent(silenced, true);
    } else {
        if (shared) {
            constexpr int Agents = 8;
            for (int a = 0; a < Agents; ++a) {
                const int count = answering * (a + 1) / Agents - answering * a / Agents;
                if (count > 0) {
                    const std::vector<std::string> peers = fleet.StartShared(StandardClockValues(a), count);
                    live.insert(live.end(), peers.begin(), peers.end());
                }
            }
        } else {
            live = fleet.StartStandard(answering);
        }
        for (int i = 0, next = 0; i < clocks; ++i) {
            const std::string peer = silent[static_cast<size_t>(i)] ? SimClockFleet::DeadPeer()
                                                                    : live[static_cast<size_t>(next++)];
            site->DeviceInventory.push_back({peer, std::to_string(i + 1), "", "", "", "", ""});
        }
    }
    const std::function<double()> agentCpu = [&] { return agent ? agent->CpuSeconds() : fleet.CpuSeconds(); };
    for (int j = 0; j < items; ++j) {
        const int object = ReadableObjects[j % std::size(ReadableObjects)];
        site->ColumnCatalogue.push_back({"item" + std::to_string(j), ClockOid(object), "1.0", 5});
    }

    BenchConsole console;
    console.Tables = site;
    console.Poll.Concurrency = concurrency;
    // The grid lays out a copy of the site first, as after a reload, and is then given the site that the
    // readings read, as the console does.
    const Clock::time_point layOut = Clock::now();
    SetUpGrid(console.Grid, *site);
    QApplication::processEvents();
    const double reloadLayOut = Milliseconds(Clock::now() - layOut);
    SetUpGrid(console.Grid, site);
    QApplication::processEvents();
    char warmUp[SnmpValueBufferSize] = {}; // the library's one-time set-up is nobody's cost
    SnmpGetValue(live[0].c_str(), site->ColumnCatalogue[0].ObjectId.c_str(), warmUp, ReadAccessOf(site->Settings));

    std::printf("clocks x items:     %d x %d, %d silent, %d at once (%s, niceness %d), per try %d ms, %d retries\n",
                clocks, items, dead, concurrency,
                fleetAgent   ? "one fleet agent"
                    : shared ? "eight shared agents"
                             : "one agent per clock",
                agentNice, settings.ReadTimeoutMs, settings.ReadRetries);
    std::printf("grid laid out anew:  %.1f ms (a reload's new site, painted)\n", reloadLayOut);
    Round worst;
    for (int r = 0; r < rounds; ++r) {
        Round round = ReadOnce(console, silent, agentCpu);
        const TimedReading &reading = round.Reading;
        if (!readingOnly)
            LoopOnce(*site, live, items, round);
        std::printf("round %d:            reading %.3f s (%d rows, %d with 未知, %d of them answering clocks), "
                    "longest UI stretch %.1f ms (the thread ran %.1f ms of it; rows %.1f ms; longest event %.1f ms, "
                    "type %d to %s); processor %.2f s, the clocks' %.2f s; %d reading threads at most",
                    r + 1, reading.Seconds, round.Rows, round.UnknownRows, round.LiveUnknown, reading.LongestGap,
                    reading.LongestGapCpu, reading.LongestStretch, reading.LongestEvent, reading.LongestEventType,
                    reading.LongestEventReceiver, reading.Cpu, reading.ClocksCpu, reading.Threads);
        if (!readingOnly) {
            std::printf(", plain loop over the %zu live clocks %.3f s (%d failed reads), ratio %.2f", live.size(),
                        round.Loop, round.LoopFailures, reading.Seconds / round.Loop);
        }
        std::printf("\n");
        std::fflush(stdout);
        if (r == 0 || round.LiveUnknown > worst.LiveUnknown
            || (round.LiveUnknown == worst.LiveUnknown && reading.Seconds > worst.Reading.Seconds))
            worst = round;
    }
    std::printf("worst reading:      %.3f s (%d rows, %d with 未知, %d of them answering clocks)\n",
                worst.Reading.Seconds, worst.Rows, worst.UnknownRows, worst.LiveUnknown);
    if (!readingOnly)
        std::printf("its plain loop:     %.3f s; ratio reading / loop %.2f\n", worst.Loop,
                    worst.Reading.Seconds / worst.Loop);
    std::printf("longest UI stretch: %.1f ms\n", worst.Reading.LongestGap);
    std::printf("verdict:            %s\n",
                worst.LiveUnknown == 0 ? "no answering clock shown 未知" : "answering clocks shown 未知");
    const Scroll scroll = ScrollAcross(console.Grid);
    std::printf("scrolling the grid: %d rows, %d steps, longest step %.1f ms, all %.3f s\n", console.Grid.RowCount(),
                scroll.Steps, scroll.Longest, scroll.Total / 1000);
    std::printf("peak memory:        %.1f MiB (this process)\n", PeakResidentMiB());
    return 0;
}
