#include "ConsoleFixture.h"
#include "FixedClock.h"
#include "TestSupport.h"
#include "XlsFixtures.h"
#include "console/MonitoringTables.h"
#include "controls/SegmentClock.h"
#include "snmp/GridSetUp.h"
#include "snmp/PollWorker.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

class ScheduledReadingTest : public testing::Test, public ConsoleFixture
{
protected:
    void SetUp() override
    {
        SetClocks({"127.0.0.1:1", "127.0.0.1:2"});
        ColumnCatalogue.Count = 1;
        ColumnCatalogue.ItemName[0] = "亮度等级";
        ColumnCatalogue.ObjectId[0] = ".1.3.6.1.4.1.12.807.3.1.1.2.21.0";
        ColumnCatalogue.DisplayFlag[0] = "1.0";
        SetUpGrid(Console.Grid());
        Console.Grid().SetItemText(0, 7, "5"); // what the previous reading left
        ScheduleTable.ExportFolder = folder.Path();
        ScheduleTable.TimeText[0] = "083000";
        ScheduleTable.TimeText[1] = "120000";
        ScheduleTable.Count = 2;
    }
    void TearDown() override
    {
        StopReading(Console);
        EXPECT_TRUE(WaitForStoppedWorkers(std::chrono::steady_clock::now() + std::chrono::seconds(2)));
    }

    TemporaryFolder folder;
    FixedClock clock{LocalTime(2026, 12, 14, 8, 30, 0)};
};

} // namespace

TEST_F(ScheduledReadingTest, WithoutAutoSaveOnlyTheDisplayChanges)
{
    Check(1018, false);
    Console.OnTick();
    EXPECT_EQ(Console.SegmentClock().Text(), "08.30.00");
    EXPECT_FALSE(PollWorkerHandle);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(ScheduledReadingTest, AScheduledSecondStartsAReadingAndSavesThePreviousGrid)
{
    Check(1018, true);
    Console.OnTick();
    EXPECT_TRUE(PollWorkerHandle);
    EXPECT_EQ(Console.ControlText(1017), StopCaption);
    const std::string saved = folder.File("20261214083000.xls");
    ASSERT_TRUE(std::filesystem::exists(saved));
    // The new reading's first change comes after the tick, so the save holds the earlier grid.
    EXPECT_EQ(ReadXls(saved)[0].Rows[1][7], XlsCell("5"));

    clock.Moment += std::chrono::seconds(1); // the next second matches nothing
    std::filesystem::remove(saved);
    Console.OnTick();
    EXPECT_TRUE(PollWorkerHandle);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(ScheduledReadingTest, TwoRowsWithOneTimeStartThenStopTheReading)
{
    ScheduleTable.TimeText[1] = "083000";
    Check(1018, true);
    int saves = 0;
    Console.OnTick();
    for (const auto &entry : std::filesystem::directory_iterator(folder.Path()))
        saves += entry.path().extension() == ".xls";
    EXPECT_EQ(saves, 1); // the same second names the same file, written anew by the second save
    EXPECT_FALSE(PollWorkerHandle);
    EXPECT_EQ(Console.ControlText(1017), ReadCaption);
}

TEST_F(ScheduledReadingTest, ATextThatIsNotATimeOfDayStillConverts)
{
    ScheduleTable.TimeText[0] = "006000"; // sixty minutes: 01:00:00
    clock.Moment = LocalTime(2026, 12, 14, 1, 0, 0);
    Check(1018, true);
    Console.OnTick();
    EXPECT_TRUE(std::filesystem::exists(folder.File("20261214010000.xls")));
}
