// An all-clocks write run with the real snmpset against N simulated clocks (one agent answering on N
// ports), D of them silent, started in the console as the operator starts it: command button 1001
// with "全部设备". Prints the total time against N x 30 ms + 1 s + the silent clocks' snmpset time-out,
// the outcomes counted, and the longest stretch the user-interface thread spent away from a 10 ms timer.
//
//   writes [N] [--dead D]     defaults N = 200, D = 0

#include "SimClockFleet.h"
#include "commands/WriteResultDlg.h"
#include "commands/WriteRunner.h"
#include "console/ClockAdminDlg.h"
#include "platform/Settings.h"
#include "site/Site.h"
#include "controls/ColorListCtrl.h"
#include "controls/StatusLine.h"
#include "reading/GridSetUp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// snmpset's own defaults for a clock that does not answer: 1 s, and 5 retries after the first try.
constexpr double SilentClockTimeout = 6.0;

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    int clocks = 200, dead = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dead") == 0 && i + 1 < argc)
            dead = std::atoi(argv[++i]);
        else
            clocks = std::atoi(argv[i]);
    }
    if (clocks < 1 || clocks > RecordSheetClockCapacity || dead < 0 || dead > clocks) {
        std::fprintf(stderr, "usage: writes [clocks 1..65535] [--dead D, at most the clocks]\n");
        return 2;
    }

    // The site log goes into a folder of the run's own.
    char site[] = "/tmp/bench-writes-XXXXXX";
    if (!mkdtemp(site) || chdir(site) != 0) {
        std::fprintf(stderr, "writes: cannot make a folder for the site log\n");
        return 1;
    }

    SimClockFleet fleet;
    std::vector<std::string> peers = clocks > dead ? fleet.StartShared(StandardClockValues(0), clocks - dead)
                                                   : std::vector<std::string>();
    // The silent clocks spread evenly over the inventory.
    std::vector<bool> silent(clocks, false);
    for (int k = 0; k < dead; ++k)
        silent[static_cast<int>((k + 0.5) * clocks / dead)] = true;
    auto tables = std::make_shared<Site>();
    for (int i = 0, next = 0; i < clocks; ++i)
        tables->DeviceInventory.push_back(
            {silent[i] ? SimClockFleet::DeadPeer() : peers[next++], std::to_string(i + 1), "", "", "", "", ""});
    tables->CommandButtonTable = {{"", "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7"}};

    CClockAdminDlg console;
    console.ReplaceSite(tables);
    console.ShowFields();
    console.show();
    SetUpGrid(console.Grid(), *tables);
    console.Grid().HighlightRow(0);
    qobject_cast<QAbstractButton *>(console.Control(1019))->setChecked(true);
    QApplication::processEvents();

    // Every event the user-interface thread handles during the run holds this timer back.
    auto lastTick = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longestGap{};
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        ++ticks;
    });
    timer.start(10);

    const auto start = std::chrono::steady_clock::now();
    lastTick = start;
    qobject_cast<QAbstractButton *>(console.Control(1001))->click();
    const auto clicked = std::chrono::steady_clock::now();
    QEventLoop waiting;
    QObject::connect(&console.Writes(), &CWriteRunner::RunEnded, &waiting, &QEventLoop::quit);
    if (console.Writes().IsRunning())
        waiting.exec();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // What the end of the run costs the thread (the summary, the result window) shows at the next tick.
    QEventLoop settling;
    QTimer::singleShot(50, &settling, &QEventLoop::quit);
    settling.exec();
    timer.stop();

    std::map<std::string, int> reasons;
    if (CWriteResultDlg *window = console.Writes().ResultWindow()) {
        for (const QStringList &row : window->Rows()) {
            std::string reason = row.last().toStdString();
            const std::string address = row.first().toStdString();
            if (const size_t at = reason.find(address); !address.empty() && at != std::string::npos)
                reason.replace(at, address.size(), "<clock>");
            ++reasons[reason];
        }
    }

    const double expected = clocks * 0.030 + 1.0 + (dead > 0 ? SilentClockTimeout : 0.0);
    std::printf("clocks:                          %d (%d silent), one shared agent\n", clocks, dead);
    std::printf("total time of the run:           %.2f s (N x 30 ms + 1 s%s = %.2f s)\n", seconds,
                dead > 0 ? " + 6 s snmpset time-out" : "", expected);
    std::printf("outcome:                         %s\n", console.StatusLine().Text().toStdString().c_str());
    for (const auto &[reason, count] : reasons)
        std::printf("  %4d x %s\n", count, reason.c_str());
    std::printf("the click's own handler:         %.1f ms\n", Milliseconds(clicked - start));
    std::printf("longest user-interface stretch:  %.1f ms (longest gap between ticks of a 10 ms timer, %d ticks)\n",
                Milliseconds(longestGap), ticks);
    std::filesystem::remove_all(site);
    return 0;
}
