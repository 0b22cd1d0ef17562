// One full reading of S simulated clocks x M items through the polling worker and the grid (offscreen),
// and the same S x M reads with SnmpGetValue in a plain loop. Prints both times, their ratio, the
// longest time the user-interface thread spent on one grid change, and the peak memory.
//
//   sweep [S] [M] [--shared]     defaults S = 50, M = 10; --shared serves all clocks from one agent

#include "SimClockFleet.h"
#include "console/MonitoringTables.h"
#include "controls/ColorListCtrl.h"
#include "snmp/GridSetUp.h"
#include "snmp/PollWorker.h"
#include "snmp/ReadingHost.h"
#include "snmp/SnmpGetValue.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

class SweepConsole : public ReadingHost
{
public:
    SweepConsole()
        : Grid(20)
    {
        Grid.resize(1200, 600);
        Grid.show();
    }
    CColorListCtrl *ReadingGrid() override { return &Grid; }
    void SetReadButtonCaption(const QString &) override {}
    CColorListCtrl Grid;
};

// The objects of the standard clock that render as text, as the catalogue would name them.
const int ReadableObjects[] = {1, 2, 3, 4, 6, 8, 9, 18, 19, 21, 24};

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    int clocks = 50, items = 10;
    bool shared = false;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--shared") == 0)
            shared = true;
        else
            numbers.push_back(std::atoi(argv[i]));
    }
    if (numbers.size() > 0)
        clocks = numbers[0];
    if (numbers.size() > 1)
        items = numbers[1];
    if (clocks < 1 || clocks > DeviceInventoryCapacity || items < 1) {
        std::fprintf(stderr, "usage: sweep [clocks 1..500] [items] [--shared]\n");
        return 2;
    }

    SimClockFleet fleet;
    std::vector<std::string> peers;
    if (shared)
        peers = fleet.StartShared(StandardClockValues(0), clocks);
    else
        peers = fleet.StartStandard(clocks);
    for (int i = 0; i < clocks; ++i) {
        DeviceInventory.IpText[i] = peers[i];
        DeviceInventory.Number[i] = std::to_string(i + 1);
    }
    DeviceInventory.Count = clocks;
    for (int j = 0; j < items; ++j) {
        const int object = ReadableObjects[j % std::size(ReadableObjects)];
        ColumnCatalogue.ItemName[j] = "item" + std::to_string(j);
        ColumnCatalogue.ObjectId[j] = ClockOid(object);
        ColumnCatalogue.DisplayFlag[j] = "1.0";
        ColumnCatalogue.DisplayWidth[j] = 5;
    }
    ColumnCatalogue.Count = items;

    SweepConsole console;
    SetUpGrid(console.Grid);
    QApplication::processEvents();
    char warmUp[SnmpValueBufferSize] = {}; // the library's one-time set-up is nobody's cost
    SnmpGetValue(peers[0].c_str(), ColumnCatalogue.ObjectId[0].c_str(), warmUp);

    auto start = std::chrono::steady_clock::now();
    ToggleReading(console);
    // The user-interface thread idles in its event loop, as the console's would.
    QEventLoop waiting;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&waiting] {
        if (!PollWorkerHandle)
            waiting.quit();
    });
    poll.start(5);
    waiting.exec();
    const double worker = Seconds(std::chrono::steady_clock::now() - start);
    int unknown = 0;
    for (int row = 0; row < console.Grid.RowCount(); ++row)
        unknown += console.Grid.GetItemText(row, 7 + items - 1).isEmpty();

    int failures = 0;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < clocks; ++i) {
        for (int j = 0; j < items; ++j) {
            char value[SnmpValueBufferSize] = {};
            failures += !SnmpGetValue(peers[i].c_str(), ColumnCatalogue.ObjectId[j].c_str(), value);
        }
    }
    const double loop = Seconds(std::chrono::steady_clock::now() - start);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("clocks x items:                 %d x %d (%s)\n", clocks, items,
                shared ? "one shared agent" : "one agent per clock");
    std::printf("reading through the worker:     %.3f s (%d rows, %d incomplete)\n", worker, console.Grid.RowCount(),
                unknown);
    std::printf("plain SnmpGetValue loop:        %.3f s (%d failed reads)\n", loop, failures);
    std::printf("ratio worker / loop:            %.2f\n", worker / loop);
    std::printf("longest grid change on UI:      %.3f ms\n",
                std::chrono::duration<double, std::milli>(LongestGridChange).count());
    std::printf("peak memory (this process):     %.1f MiB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
