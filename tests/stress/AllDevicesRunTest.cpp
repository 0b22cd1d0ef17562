#include "ConsoleFixture.h"
#include "GuiWait.h"
#include "TestSupport.h"
#include "commands/SnmpSetLauncher.h"
#include "platform/Clock.h"
#include "snmp/GridSetUp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

// The system's clock, with every wait noted in the order of events before it is spent for real.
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
    explicit NotingLauncher(std::vector<std::string> &events)
        : m_events(events)
    {
        InstallLauncher(this);
    }
    ~NotingLauncher() override
    {
        InstallLauncher(nullptr);
        unsetenv("STRESS_LAUNCH");
    }
    void Launch(const std::vector<std::string> &arguments) override
    {
        setenv("STRESS_LAUNCH", std::to_string(m_launches++).c_str(), 1);
        m_events.push_back("launch " + arguments.at(2));
        const auto start = std::chrono::steady_clock::now();
        m_real.Launch(arguments);
        Spent += std::chrono::steady_clock::now() - start;
    }

    std::chrono::duration<double> Spent{0};

private:
    SnmpSetProcessLauncher m_real;
    std::vector<std::string> &m_events;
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
    for (int i = 0; i < DeviceInventoryCapacity; ++i)
        clocks.push_back("127.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
    fixture.SetClocks(clocks);
    SetUpGrid(fixture.Console.Grid());
    CommandButtonTable.CommandText[0] = "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7";
    fixture.Console.SetControlText(1001, QString::fromUtf8("亮度七"));
    fixture.Select(0);
    fixture.Check(1019, true); // "全部设备"

    std::vector<std::string> events;
    NotingClock clock(events);
    NotingLauncher launcher(events);
    const auto start = std::chrono::steady_clock::now();
    fixture.Press(1001);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::vector<std::string> expectedEvents, expectedLog;
    for (const std::string &address : clocks) {
        expectedEvents.push_back("wait 30 ms");
        expectedEvents.push_back("launch " + address);
        expectedLog.push_back("-v1 -- " + address + " 1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7");
    }
    expectedEvents.push_back("wait 1000 ms");
    EXPECT_EQ(events, expectedEvents);
    EXPECT_EQ(fixture.Caption(1001), QString::fromUtf8("亮度七"));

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
                "ms + 1000 ms asked for) and %.2f s in the launches, zombies: %d\n",
                static_cast<int>(clocks.size()),
                static_cast<int>(std::count_if(events.begin(), events.end(),
                                               [](const std::string &event) { return event.starts_with("launch "); })),
                lines, appendedOutOfOrder, seconds, clock.Spent.count(), static_cast<int>(clocks.size()),
                launcher.Spent.count(), zombies);
}
