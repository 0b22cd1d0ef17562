/*
 * Starts the demo site's simulated clocks on loopback ports and reads them over SNMP, to see one
 * run late, one give no answer, one lose its synchronisation and the others keep the time. A test
 * calls StartFleet first: it writes the site, which fills clocks with ports and options, and
 * starts each clock except the silent one. Read and TimeWithin then address a clock by its index
 * in that list.
 */
#include "ClockValues.h"
#include "DemoSite.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "platform/TextCodec.h"
#include "snmp/ReadAccess.h"
#include "snmp/SnmpGetValue.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr int TimeObject = 1, SyncStateObject = 10;
// These are indexes from zero, so Late = 5 is the sixth clock and failure messages call it clock
// 6.
constexpr int Late = 5;      // 2201, 90 s late
constexpr int Silent = 6;    // 2202, never started
constexpr int LosesSync = 8; // 3101

std::time_t Now()
{
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

// The demo site in a folder of its own (its current folder, in which the clock's files are named), its
// clocks started as run-console.sh starts them.
class DemoFleetTest : public testing::Test
{
protected:
    void StartFleet(const DemoFleetTiming &timing)
    {
        std::string error;
        const int basePort = FindFreeBasePort(DemoClockCount());
        ASSERT_NE(basePort, 0);
        ASSERT_TRUE(WriteDemoSite(site.Path(), basePort, clocks, error, timing)) << error;
        // Taken before the first clock starts, so the time measured from here is at least as long
        // as any clock has been running. The check against the three-second delay rests on this.
        started = std::chrono::steady_clock::now();
        for (size_t i = 0; i < clocks.size(); ++i)
            if (static_cast<int>(i) != Silent)
                fleet.StartFile(site.File(clocks[i].ValuesFile), clocks[i].Port, clocks[i].Options);
    }

    // The answer arrives in GBK and is converted, so that it compares equal to the UTF-8 literals
    // in the tests. A failed request gives a fixed text instead of an error.
    std::string Read(int clock, int object)
    {
        char value[SnmpValueBufferSize] = {};
        const std::string peer = "127.0.0.1:" + std::to_string(clocks[clock].Port);
        return SnmpGetValue(peer.c_str(), ClockOid(object).c_str(), value, ReadAccessOf({}))
            ? ClockTextToUtf8(value, "GBK")
            : "(no answer)";
    }

    // The clock's time, read now, lies within this computer's local time before and after the read,
    // moved by lowest and highest offset.
    ::testing::AssertionResult TimeWithin(int clock, long long lowest, long long highest)
    {
        const std::time_t before = Now();
        const std::string served = Read(clock, TimeObject);
        const std::time_t after = Now();
        // With both offsets at -90 and a read lasting from 12:00:00 to 12:00:01, times from
        // 11:58:30 to 11:58:31 are accepted. The bounds are compared as texts, so the text order
        // of ClockTimeText has to follow the order of time.
        const std::string earliest = ClockTimeText(before + lowest), latest = ClockTimeText(after + highest);
        if (served >= earliest && served <= latest)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "clock " << clock + 1 << " says " << served << ", expected " << earliest << " to " << latest;
    }

    // The order matters: here is built from the path of site, and members are destroyed in
    // reverse, so the fleet goes before the folder that holds its files.
    TemporaryFolder site;
    CurrentDirectory here{site.Path()};
    SimClockFleet fleet;
    std::vector<DemoClockEndpoint> clocks;
    std::chrono::steady_clock::time_point started;
};

TEST_F(DemoFleetTest, OneClockRunsNinetySecondsLateAndTheOthersKeepTheTime)
{
    StartFleet({});
    for (int clock = 0; clock < DemoClockCount(); ++clock) {
        if (clock == Silent)
            EXPECT_EQ(Read(clock, TimeObject), "(no answer)");
        else if (clock == Late)
            EXPECT_TRUE(TimeWithin(clock, -90, -90));
        else
            EXPECT_TRUE(TimeWithin(clock, -1, 1)) << "well inside the rule 时差±2";
    }
}

TEST_F(DemoFleetTest, OneClockLosesItsSynchronisationAfterTheMakersDelay)
{
    StartFleet({.SyncLossAfterSeconds = 3});
    EXPECT_TRUE(WaitFor([&] { return Read(LosesSync, SyncStateObject) == "未同步"; }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 3s) << "not before its delay";
    for (int clock = 0; clock < DemoClockCount(); ++clock) {
        // One clock gives no answer and the other has just changed its state, so neither can show
        // a synchronised state here.
        if (clock == Silent || clock == LosesSync)
            continue;
        const std::string state = Read(clock, SyncStateObject);
        EXPECT_TRUE(state == "已同步" || state == "同步中") << clock + 1 << ": " << state;
    }
}

} // namespace
