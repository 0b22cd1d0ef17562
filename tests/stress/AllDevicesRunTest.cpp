#include "ConsoleFixture.h"
#include "GuiWait.h"
#include "TestSupport.h"
#include "commands/SnmpSetLauncher.h"
#include "platform/Clock.h"
#include "snmp/GridSetUp.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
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
        m_system.Sleep(duration);
    }

private:
    Clock &m_system;
    std::vector<std::string> &m_events;
};

// The real snmpset launcher, with every launch noted in the order of events.
class NotingLauncher : public ProcessLauncher
{
public:
    explicit NotingLauncher(std::vector<std::string> &events)
        : m_events(events)
    {
        InstallLauncher(this);
    }
    ~NotingLauncher() override { InstallLauncher(nullptr); }
    void Launch(const std::vector<std::string> &arguments) override
    {
        m_events.push_back("launch " + arguments.at(2));
        m_real.Launch(arguments);
    }

private:
    SnmpSetProcessLauncher m_real;
    std::vector<std::string> &m_events;
};

std::string FileText(const std::string &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Children of this process that have ended but were not waited for.
int ZombieChildren()
{
    int zombies = 0;
    const std::string self = std::to_string(getpid());
    DIR *proc = opendir("/proc");
    while (dirent *entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const std::string stat = FileText(std::string("/proc/") + entry->d_name + "/stat");
        // The name in parentheses may hold blanks; state and parent follow its closing parenthesis.
        std::istringstream rest(stat.substr(stat.rfind(')') + 1));
        std::string state, parent;
        rest >> state >> parent;
        zombies += parent == self && state == "Z";
    }
    closedir(proc);
    return zombies;
}

} // namespace

TEST(AllDevicesRunTest, FiveHundredClocksAreLaunchedInOrderAndNoneIsLeftAsAZombie)
{
    // A stand-in snmpset first on the PATH: it notes its arguments and ends.
    TemporaryFolder folder;
    const std::string log = folder.File("launches");
    std::ofstream(folder.File("snmpset")) << "#!/bin/sh\necho \"$@\" >> '" << log << "'\n";
    chmod(folder.File("snmpset").c_str(), 0755);
    const std::string path = folder.Path() + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);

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
    std::vector<std::string> logged;
    std::istringstream lines(FileText(log));
    for (std::string line; std::getline(lines, line);)
        logged.push_back(line);
    EXPECT_EQ(logged, expectedLog); // 30 ms apart, the processes end in the order they were started
    EXPECT_EQ(zombies, 0);

    std::printf("all-devices run: %d clocks, launches noted %d, snmpset runs logged %d, total time %.2f s "
                "(waits alone: %d x 30 ms + 1000 ms = %.2f s), zombies: %d\n",
                static_cast<int>(clocks.size()),
                static_cast<int>(std::count_if(events.begin(), events.end(),
                                               [](const std::string &event) { return event.starts_with("launch "); })),
                static_cast<int>(logged.size()), seconds, static_cast<int>(clocks.size()),
                clocks.size() * 0.030 + 1.0, zombies);
}
