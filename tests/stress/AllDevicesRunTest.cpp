#include "ConsoleFixture.h"
#include "GuiWait.h"
#include "TestSupport.h"
#include "snmpset/SnmpSetLauncher.h"
#include "commands/WriteRunner.h"
#include "controls/StatusLine.h"
#include "platform/Clock.h"
#include "reading/GridSetUp.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

// A full fleet of the console as it was first built.
constexpr int FleetSize = 500;

// The system's clock, with every wait noted in the order of events before it is spent for real (on
// the run's thread).
class NotingClock : public Clock
{
public:
    explicit NotingClock(std::vector<std::string> &events)
        : m_system(Clock::Current())
        , m_events(events)
    {
        Clock::Install(this);
    }
    ~NotingClock() override { Clock::Install(nullptr); }
    TimePoint Now() override { return m_system.Now(); }
    void Sleep(std::chrono::milliseconds duration) override
    {
        m_events.push_back("wait " + std::to_string(duration.count()) + " ms");
        const auto start = std::chrono::steady_clock::now();
        m_system.Sleep(duration);
        Spent += std::chrono::steady_clock::now() - start;
    }

    std::chrono::duration<double> Spent{0};

private:
    Clock &m_system;
    std::vector<std::string> &m_events;
};

// The real snmpset launcher, with every launch noted in the order of events. Each process started
// finds its launch number in STRESS_LAUNCH, so that its log line says which launch it was, whatever
// order the processes run in.
class NotingLauncher : public ProcessLauncher
{
public:
    NotingLauncher(std::vector<std::string> &events, const std::atomic<int> &ticks)
        : m_events(events)
        , m_ticks(ticks)
    {
        InstallLauncher(this);
    }
    ~NotingLauncher() override
    {
        InstallLauncher(nullptr);
        unsetenv("STRESS_LAUNCH");
    }
    void Launch(const std::vector<std::string> &arguments, const std::string &community, OutcomeReport report) override
    {
        setenv("STRESS_LAUNCH", std::to_string(m_launches++).c_str(), 1);
        m_events.push_back("launch " + arguments.at(2));
        TicksAtLaunch.push_back(m_ticks.load());
        const auto start = std::chrono::steady_clock::now();
        m_real.Launch(arguments, community, std::move(report));
        Spent += std::chrono::steady_clock::now() - start;
    }

    std::chrono::duration<double> Spent{0};
    // How often the user-interface thread's timer had ticked at each launch.
    std::vector<int> TicksAtLaunch;

private:
    SnmpSetProcessLauncher m_real;
    std::vector<std::string> &m_events;
    const std::atomic<int> &m_ticks;
    int m_launches = 0;
};


} // namespace

TEST(AllDevicesRunTest, FiveHundredClocksAreLaunchedInOrderAndNoneIsLeftAsAZombie)
{
    // A stand-in snmpset first on the PATH: it notes its launch number and arguments, and ends.
    TemporaryFolder folder;
    const std::string logPath = folder.File("launches");
    PutFakeSnmpSetOnPath(folder, "echo \"$STRESS_LAUNCH $@\" >> '" + logPath + "'");

    ConsoleFixture fixture;
    std::vector<std::string> clocks;
    for (int i = 0; i < FleetSize; ++i)
        clocks.push_back("127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
    fixture.SetClocks(clocks);
    SetUpGrid(fixture.Console.Grid(), fixture.CurrentSite());
    fixture.SetCommand(0, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7");
    fixture.Console.SetControlText(1001, QString::fromUtf8("亮度七"));
    fixture.Select(0);
    fixture.Check(1019, true); // "全部设备"

    // A timer on the user-interface thread: it ticks on while the run goes on.
    std::atomic<int> ticks = 0;
    auto lastTick = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longestGap{};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        ++ticks;
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });

    std::vector<std::string> events;
    NotingClock clock(events);
    NotingLauncher launcher(events, ticks);
    timer.start(10);
    const auto start = std::chrono::steady_clock::now();
    lastTick = start;
    fixture.Press(1001);
    EXPECT_EQ(fixture.Caption(1001), BusyCaption);
    ASSERT_TRUE(WaitUntil([&] { return !fixture.Console.Writes().IsRunning(); }, std::chrono::minutes(5)));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    timer.stop();

    std::vector<std::string> expectedEvents, expectedLog;
    for (const std::string &address : clocks) {
        expectedEvents.push_back("wait 30 ms");
        expectedEvents.push_back("launch " + address);
        expectedLog.push_back("-v1 -- " + address + " 1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7");
    }
    expectedEvents.push_back("wait 1000 ms");
    EXPECT_EQ(events, expectedEvents);
    EXPECT_EQ(fixture.Caption(1001), QString::fromUtf8("亮度七"));
    EXPECT_EQ(fixture.Console.StatusLine().Text(), QString::fromUtf8("发送完成：500 台，成功 500，失败 0"));
    EXPECT_EQ(fixture.Console.Writes().ResultWindow(), nullptr);
    // The user-interface thread ran between the first launch and the last.
    ASSERT_EQ(launcher.TicksAtLaunch.size(), clocks.size());
    EXPECT_GT(launcher.TicksAtLaunch.back(), launcher.TicksAtLaunch.front());

    ASSERT_TRUE(WaitUntil([] { return SnmpSetProcessLauncher::RunningCount() == 0; }));
    const int zombies = ZombieChildren();
    // The processes run side by side, so their lines may be appended in another order than launched.
    std::vector<std::string> logged(clocks.size());
    int lines = 0, appendedOutOfOrder = 0;
    std::istringstream log(FileText(logPath));
    for (std::string line; std::getline(log, line); ++lines) {
        const size_t blank = line.find(' ');
        const size_t launch = std::stoul(line.substr(0, blank));
        ASSERT_LT(launch, logged.size()) << line;
        EXPECT_TRUE(logged[launch].empty()) << "launch " << launch << " logged twice";
        logged[launch] = line.substr(blank + 1);
        appendedOutOfOrder += launch != static_cast<size_t>(lines);
    }
    EXPECT_EQ(lines, static_cast<int>(clocks.size()));
    EXPECT_EQ(logged, expectedLog);
    EXPECT_EQ(zombies, 0);

    std::printf("all-devices run: %d clocks, launches %d, snmpset runs logged %d (%d of them appended out of launch "
                "order, as the processes run side by side), total time %.2f s, of which %.2f s in the waits (%d x 30 "
                "ms + 1000 ms asked for) and %.2f s in the launches, all off the user-interface thread, whose 10 ms "
                "timer ticked %d times with a longest gap of %.0f ms; zombies: %d\n",
                static_cast<int>(clocks.size()),
                static_cast<int>(std::count_if(events.begin(), events.end(),
                                               [](const std::string &event) { return event.starts_with("launch "); })),
                lines, appendedOutOfOrder, seconds, clock.Spent.count(), static_cast<int>(clocks.size()),
                launcher.Spent.count(), ticks.load(), std::chrono::duration<double, std::milli>(longestGap).count(),
                zombies);
}
