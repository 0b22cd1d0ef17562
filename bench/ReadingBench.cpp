/*
 * Measures one reading as the user-interface thread sees it. ReadTimed clears the earlier maxima,
 * starts the reading and waits in a local event loop. Meanwhile notify keeps the longest event,
 * ThreadCount::Start the peak number of threads, and a timer shows how long the loop was held up.
 * Processor times are differences of samples taken before and after. The application instance must
 * be a TimingApplication, since ReadTimed casts it to that type.
 */
#include "ReadingBench.h"

#include <QEventLoop>
#include <QTimer>

#include <ctime>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The processor time that the calling thread has used.
double ThreadCpuMilliseconds()
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

} // namespace

bool TimingApplication::notify(QObject *receiver, QEvent *event)
{
    // An event delivered from inside another already counts in the outer one's time, so only the
    // outermost is measured.
    if (m_depth > 0)
        return QApplication::notify(receiver, event);
    ++m_depth;
    const BenchClock::time_point start = BenchClock::now();
    const QEvent::Type type = event->type();
    // Taken before delivery, because the handler may delete the receiver.
    const char *name = receiver->metaObject()->className();
    const bool handled = QApplication::notify(receiver, event);
    const BenchClock::duration took = BenchClock::now() - start;
    --m_depth;
    if (took > Longest) {
        Longest = took;
        LongestType = type;
        LongestReceiver = name;
    }
    return handled;
}

std::jthread ThreadCount::Start(std::function<void()> body)
{
    return std::jthread([this, body = std::move(body)] {
        // Linux applies a niceness set for a thread id to that thread alone, so the new thread
        // sets its own.
        if (Niceness > 0)
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), Niceness);
        const int alive = ++m_alive;
        // Raises the peak unless another thread has stored as much. A failed exchange reloads
        // most: with alive at 3 and most at 2, a thread that then finds 4 stops without writing.
        for (int most = m_most; alive > most && !m_most.compare_exchange_weak(most, alive);) {
        }
        body();
        --m_alive;
    });
}

BenchConsole::BenchConsole()
    : Grid(20)
{
    Grid.resize(1200, 600);
    Grid.show();
    Poll.StartThread = [this](std::function<void()> body) { return Threads.Start(std::move(body)); };
}

TimedReading ReadTimed(BenchConsole &console, const std::function<double()> &clocksCpu)
{
    TimedReading reading;
    console.Poll.LongestStretch = {};
    console.Threads.Forget();
    auto &application = *static_cast<TimingApplication *>(QCoreApplication::instance());
    application.Forget();
    const double cpuBefore = ProcessCpuSeconds(), clocksCpuBefore = clocksCpu();
    QEventLoop waiting;
    QTimer ticks;
    BenchClock::time_point lastTick = BenchClock::now();
    BenchClock::duration longestGap{};
    double lastCpu = ThreadCpuMilliseconds(), longestGapCpu = 0;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const BenchClock::time_point now = BenchClock::now();
        const double cpu = ThreadCpuMilliseconds();
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestGapCpu = cpu - lastCpu;
        }
        lastTick = now;
        lastCpu = cpu;
        // The end is noticed only at a tick, so Seconds includes the wait for that tick.
        if (!console.Poll.IsRunning())
            waiting.quit();
    });
    const BenchClock::time_point start = BenchClock::now();
    ToggleReading(console);
    // Set again here so that the time ToggleReading takes counts in Seconds but not as a gap
    // between ticks.
    lastTick = BenchClock::now();
    lastCpu = ThreadCpuMilliseconds();
    ticks.start(5);
    waiting.exec();
    reading.Seconds = Seconds(BenchClock::now() - start);
    reading.Cpu = ProcessCpuSeconds() - cpuBefore;
    reading.ClocksCpu = clocksCpu() - clocksCpuBefore;
    reading.Threads = console.Threads.Most();
    // Ticks are due 5 ms apart, so only the excess is delay: a gap of 47 ms gives 42.
    reading.LongestGap = Milliseconds(longestGap) - 5;
    reading.LongestGapCpu = longestGapCpu;
    reading.LongestStretch = Milliseconds(console.Poll.LongestStretch);
    reading.LongestEvent = Milliseconds(application.Longest);
    reading.LongestEventType = application.LongestType;
    reading.LongestEventReceiver = application.LongestReceiver;
    return reading;
}

double Seconds(BenchClock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Milliseconds(BenchClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ResidentMiB()
{
    // The second field of /proc/self/statm: resident pages.
    std::ifstream statm("/proc/self/statm");
    // Both stay 0 if the file cannot be read. With pages of 4096 bytes, 25600 resident pages give
    // 100 MiB.
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, so one division gives MiB.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
