#include "ConsoleFixture.h"
#include "FixedClock.h"
#include "GridCells.h"
#include "GuiWait.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "XlsFixtures.h"
#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "controls/StatusLine.h"
#include "reading/GridSetUp.h"
#include "reading/ReadingController.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A clock's values with one object left out, so that the clock stops answering there.
std::string WithoutObject(std::string values, int object)
{
    const size_t line = values.find(ClockOid(object) + " ");
    values.erase(line, values.find('\n', line) + 1 - line);
    return values;
}

// What the console's records hold after real readings of simulated clocks: the reading that the grid
// shows, saved by "保存记录" and by the schedule.
class ShownReadingRecordTest : public testing::Test, public ConsoleFixture
{
protected:
    static void SetCatalogue(Site &site)
    {
        // 主服务器 is hidden: a clock that fails there shows "未知" under 亮度等级 as well.
        const struct
        {
            const char *Name;
            int Object;
            const char *Flag;
        } items[] = {{"时钟名称", 1, "1.0"}, {"主服务器", 8, "0"}, {"亮度等级", 21, "1.0"}};
        site.ColumnCatalogue.clear();
        for (const auto &item : items)
            site.ColumnCatalogue.push_back({item.Name, ClockOid(item.Object), item.Flag, 10});
    }

    void SetFleet(const std::vector<std::string> &peers)
    {
        SetClocks(peers);
        EditSite(Console, [&](Site &site) {
            for (size_t clock = 0; clock < peers.size(); ++clock) {
                site.DeviceInventory[clock].Location = "位置" + std::to_string(clock);
                site.DeviceInventory[clock].SwitchNumber = "SW-" + std::to_string(clock);
            }
            SetCatalogue(site);
            site.ScheduleTable.ExportFolder = scheduled.Path();
            site.ScheduleTable.TimeText = {"083000"};
        });
        Console.Grid().DeleteAllRows();
        SetUpGrid(Console.Grid(), CurrentSite());
    }

    // The seven inventory cells of clock i as a record holds them.
    XlsRow InventoryCells(int clock) const
    {
        return {CurrentSite().DeviceInventory[clock].IpText,
                clock + 1,
                "位置" + std::to_string(clock),
                XlsCell(),
                XlsCell(),
                XlsCell(),
                "SW-" + std::to_string(clock)};
    }

    XlsRow Row(int clock, const std::vector<XlsCell> &values)
    {
        XlsRow row = InventoryCells(clock);
        row.insert(row.end(), values.begin(), values.end());
        return row;
    }

    // The manual save ("保存记录") and the scheduled save of the console's reading now, as read by xlrd.
    std::vector<std::pair<std::string, std::vector<XlsRow>>> SavedRecords()
    {
        const std::string manual = folder.File("manual.xls");
        FileDialog::SetNextFileName(QString::fromStdString(manual));
        Press(1014);
        EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
        {
            FixedClock clock(LocalTime(2026, 12, 14, 8, 30, 0));
            Check(1018, true);
            Console.OnTick();
            Check(1018, false);
            // The tick starts a reading too; its first change comes after the save.
            StopReading(Console);
            EXPECT_TRUE(Console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 30s));
        }
        EXPECT_FALSE(Console.StatusLine().IsFailure(StatusKind::Saving))
            << Console.StatusLine().Text(StatusKind::Saving).toStdString();
        const std::string automatic = scheduled.File("20261214083000.xls");
        return {{"manual", ReadXls(manual)[0].Rows}, {"scheduled", ReadXls(automatic)[0].Rows}};
    }

    SimClockFleet fleet;
    TemporaryFolder folder, scheduled, site;
    CurrentDirectory here{site.Path()}; // the site log goes here
};

} // namespace

TEST_F(ShownReadingRecordTest, TheGridRepeatsAHiddenItemsUnknownWhileTheRecordsHoldItOnce)
{
    std::string answersUnknown = StandardClockValues(0);
    const std::string nameLine = ClockOid(1) + " s ro 一号楼大厅时钟0";
    answersUnknown.replace(answersUnknown.find(nameLine), nameLine.size(), ClockOid(1) + " s ro 未知");
    SetFleet({fleet.Start(answersUnknown), fleet.Start(WithoutObject(StandardClockValues(1), 8))});
    Console.Reading().RetryPause = 10ms;
    Press(1017);
    ASSERT_TRUE(WaitUntil([this] { return !Console.Reading().IsRunning(); }));
    ASSERT_EQ(Console.Grid().RowCount(), 2);
    // The grid repeats the hidden item's "未知" under the next shown item; a record holds it once.
    ASSERT_EQ(Console.Grid().GetItemText(1, 9), QString::fromUtf8("未知"));

    for (const auto &[kind, rows] : SavedRecords()) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1], Row(0, {"未知", "198.51.100.1", "0"}));
        EXPECT_EQ(rows[2], Row(1, {"一号楼大厅时钟1", "未知", XlsCell()}));
    }
}

TEST_F(ShownReadingRecordTest, AfterAStoppedReadingTheRecordsHoldWhatItFound)
{
    // One clock at a time: the silent second clock holds the reading up, and it is stopped there.
    SetFleet({fleet.Start(StandardClockValues(0)), SimClockFleet::DeadPeer(), fleet.Start(StandardClockValues(2)),
              fleet.Start(StandardClockValues(3))});
    Console.Reading().Concurrency = 1;
    Press(1017);
    ASSERT_TRUE(WaitUntil([this] { return FilledRows(Console.Grid()) == 1; }));
    StopReading(Console);
    ASSERT_TRUE(Console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 30s));
    ASSERT_EQ(FilledRows(Console.Grid()), 1);

    for (const auto &[kind, rows] : SavedRecords()) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(rows.size(), 5u);
        EXPECT_EQ(rows[1], Row(0, {"一号楼大厅时钟0", "198.51.100.1", "0"}));
        for (int clock = 1; clock < 4; ++clock)
            EXPECT_EQ(rows[clock + 1], Row(clock, {XlsCell(), XlsCell(), XlsCell()})) << "clock " << clock;
    }
}

TEST_F(ShownReadingRecordTest, AfterAResetRecordsHoldNoValueOfTheEarlierReading)
{
    SetFleet({fleet.Start(StandardClockValues(0)), fleet.Start(StandardClockValues(1))});
    Press(1017);
    ASSERT_TRUE(WaitUntil([this] { return !Console.Reading().IsRunning(); }));
    const std::shared_ptr<const Site> loaded = Console.CurrentSite();
    Console.ResetConsole(); // as "新  建" does before it loads the workbooks again
    Console.ReplaceSite(loaded);

    for (const auto &[kind, rows] : SavedRecords()) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(rows.size(), 3u);
        for (int clock = 0; clock < 2; ++clock)
            EXPECT_EQ(rows[clock + 1], Row(clock, {XlsCell(), XlsCell(), XlsCell()})) << "clock " << clock;
    }
}
