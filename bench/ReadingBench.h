#pragma once

// What the benchmarks of the console's reading share: an application that times every event of the
// user-interface thread, a console of the grid and the reading controller offscreen, one reading timed
// with the longest stretch of that thread, the reading threads counted, and this process's processor
// time and memory.

#include "controls/ColorListCtrl.h"
#include "reading/ReadingController.h"
#include "reading/ReadingHost.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

struct Site;

using BenchClock = std::chrono::steady_clock;

// Times every event the user-interface thread handles from its event loop, so that a long stretch can
// be traced to what took it: the longest one, its type and its receiver.
class TimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override;
    void Forget() { Longest = {}; }

    BenchClock::duration Longest{};
    QEvent::Type LongestType = QEvent::None;
    const char *LongestReceiver = "";

private:
    int m_depth = 0;
};

// Starts the reading's threads, and counts the most of them alive at once. With a niceness above 0 each
// thread runs at it, below the user-interface thread, which keeps the process's own.
class ThreadCount
{
public:
    std::jthread Start(std::function<void()> body);
    void Forget() { m_most = 0; }
    int Most() const { return m_most; }
    int Niceness = 0;

private:
    std::atomic<int> m_alive{0};
    std::atomic<int> m_most{0};
};

// The console's grid (shown, offscreen) and its reading controller, reading the site in Tables.
class BenchConsole : public ReadingHost
{
public:
    BenchConsole();
    CColorListCtrl *ReadingGrid() override { return &Grid; }
    void SetReadButtonCaption(const QString &) override {}
    void ShowReadingStatus(const QString &, int, int) override {}
    CReadingController &Reading() override { return Poll; }
    std::shared_ptr<const Site> CurrentSite() const override { return Tables; }

    std::shared_ptr<const Site> Tables;
    CColorListCtrl Grid;
    CReadingController Poll{*this};
    ThreadCount Threads;
};

// One reading as the console does it, with the user-interface thread idling in its event loop; a 5 ms
// timer on that thread tells the longest time it was kept from its events.
struct TimedReading
{
    double Seconds = 0;
    // Milliseconds: the longest stretch of the user-interface thread, and how much of it the thread ran
    // itself (far less means it waited for a processor); the longest stretch of the grid's changes; the
    // longest event, its type and its receiver.
    double LongestGap = 0, LongestGapCpu = 0, LongestStretch = 0, LongestEvent = 0;
    int LongestEventType = 0;
    const char *LongestEventReceiver = "";
    // Seconds of processor time during the reading: this process's, and the simulated clocks'.
    double Cpu = 0, ClocksCpu = 0;
    int Threads = 0; // the most reading threads at once
};
TimedReading ReadTimed(BenchConsole &console, const std::function<double()> &clocksCpu);

double Seconds(BenchClock::duration d);
double Milliseconds(BenchClock::duration d);
// The processor time that this process has used, in seconds.
double ProcessCpuSeconds();
// This process's resident memory now, and at its peak, in MiB.
double ResidentMiB();
double PeakResidentMiB();
