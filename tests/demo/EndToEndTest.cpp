/*
 * Drives the console dialog through its controls against simulated SNMP clocks on loopback ports,
 * then checks the grid, the status line, the message boxes and the saved workbooks. The fixture
 * writes a demo site, starts its clocks and only then opens the console on it. The tests press
 * buttons by control id and wait, with a time limit, for a reading or the writes to end. What the
 * grid shows is compared with what the agents answer directly, with an earlier state of the grid,
 * or with the saved file. One clock stays silent throughout, which brings the timeout paths into
 * the same runs.
 */
#include "DemoSite.h"
#include "FixedClock.h"
#include "GuiWait.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "XlsFixtures.h"
#include "commands/WriteResultDlg.h"
#include "commands/WriteRunner.h"
#include "console/ClockAdminDlg.h"
#include "site/Site.h"
#include "controls/ColorListCtrl.h"
#include "controls/IPAddressCtrl.h"
#include "controls/StatusLine.h"
#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "platform/Settings.h"
#include "reading/ReadingController.h"
#include "snmp/ReadAccess.h"
#include "snmp/SnmpGetValue.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The demo site in a folder of its own, its clocks running but for the one that never answers (in the
// site folder, where their options name their files), and the console started in it as the program
// starts it.
class EndToEndTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Discards the messages recorded before this test, so that the check at the end of SetUp
        // sees only those of this start.
        MessageBox::TakeRecorded();
        std::string error;
        const int basePort = FindFreeBasePort(DemoClockCount());
        ASSERT_NE(basePort, 0);
        ASSERT_TRUE(WriteDemoSite(site.Path(), basePort, clocks, error)) << error;
        // WriteDemoSite has filled clocks by now. The index in it is also the clock's row in the
        // grid, which the tests rely on when they compare the two.
        for (size_t i = 0; i < clocks.size(); ++i) {
            if (static_cast<int>(i) == Silent)
                continue;
            fleet.StartFile(site.File(clocks[i].ValuesFile), clocks[i].Port, clocks[i].Options);
        }
        console.OnInitDialog();
        console.show();
        ASSERT_FALSE(console.CloseRequested());
        ASSERT_TRUE(MessageBox::TakeRecorded().isEmpty());
    }
    void TearDown() override
    {
        // This runs after a failed test too, and a test may end with a reading still in progress,
        // as the schedule's does. The reading is told to stop first, then gets one second to do so
        // before the members are destroyed.
        StopReading(console);
        EXPECT_TRUE(console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 1s));
    }

    // The id must be that of a button, since the cast gives null for any other widget. click() has
    // no effect on a disabled button.
    void Press(int id) { qobject_cast<QAbstractButton *>(console.Control(id))->click(); }

    // One whole reading, as the operator starts it with "读  取"; returns how long it took.
    double ReadAll()
    {
        const auto start = std::chrono::steady_clock::now();
        Press(1017);
        // Running into the limit records a failure but does not end the test, so the elapsed time
        // is returned either way.
        EXPECT_TRUE(WaitUntil([&] { return !console.Reading().IsRunning(); }, 60s));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    int Column(const char *heading)
    {
        for (int column = 0; column < console.Grid().columnCount(); ++column)
            if (console.Grid().HeadingText(column) == QString::fromUtf8(heading))
                return column;
        return -1;
    }

    // Goes past the console and asks the agent itself. A failed request gives "(no answer)", so a
    // comparison fails with a readable text, and a WaitUntil around the call tries again.
    std::string AgentValue(int clock, int object)
    {
        char value[SnmpValueBufferSize] = {};
        const std::string peer = "127.0.0.1:" + std::to_string(clocks[clock].Port);
        return SnmpGetValue(peer.c_str(), ClockOid(object).c_str(), value, ReadAccessOf({})) ? value : "(no answer)";
    }

    static constexpr int Silent = 6; // clock-07 is never started

    // The order of these members matters: the folder exists before the others use it, and
    // destruction runs in reverse, so the console goes before the fleet and the folder goes last.
    TemporaryFolder site;
    CurrentDirectory here{site.Path()};
    SimClockFleet fleet;
    std::vector<DemoClockEndpoint> clocks;
    CClockAdminDlg console;
};

} // namespace

TEST_F(EndToEndTest, AReadingShowsWhatTheClocksHold)
{
    ASSERT_EQ(console.Grid().RowCount(), DemoClockCount());
    const double seconds = ReadAll();
    std::printf("demo fleet: full reading of %d clocks x %d items took %.2f s\n", DemoClockCount(),
                static_cast<int>(console.CurrentSite()->ColumnCatalogue.size()), seconds);

    ASSERT_EQ(console.Grid().RowCount(), DemoClockCount());
    const int brightness = Column("亮度等级");
    const int mainServer = Column("主服务器");
    // At least 7 rules out both the -1 of a missing heading and the fixed columns 0 to 6 that
    // stand before the items.
    ASSERT_GE(brightness, 7);
    ASSERT_GE(mainServer, 7);
    for (int clock = 0; clock < DemoClockCount(); ++clock) {
        if (clock == Silent) {
            // Column 7 is the first item column; a clock that did not answer shows the text for
            // unknown there.
            EXPECT_EQ(console.Grid().GetItemText(clock, 7), QString::fromUtf8("未知"));
            continue;
        }
        EXPECT_EQ(console.Grid().GetItemText(clock, brightness).toStdString(), AgentValue(clock, 21)) << clock;
        EXPECT_EQ(console.Grid().GetItemText(clock, mainServer).toStdString(), AgentValue(clock, 8)) << clock;
    }
}

TEST_F(EndToEndTest, AWriteReachesTheSelectedClockOnly)
{
    ReadAll();
    const int mainServer = Column("主服务器");
    // The silent clock's row is kept as well: its text must also be the same after the second
    // reading.
    std::vector<QString> before;
    for (int clock = 0; clock < DemoClockCount(); ++clock)
        before.push_back(console.Grid().GetItemText(clock, mainServer));

    console.Grid().HighlightRow(2); // the operator's click on row 2
    const char *fields[] = {"10", "1", "2", "3"};
    for (int i = 0; i < 4; ++i)
        console.AddressControl(1041).Field(i)->setText(fields[i]);
    Press(1029);
    // Waits on the agent and not on the console, so the second reading starts only when the clock
    // holds the new address.
    ASSERT_TRUE(WaitUntil([&] { return AgentValue(2, 8) == "10.1.2.3"; }, 20s));

    ReadAll();
    for (int clock = 0; clock < DemoClockCount(); ++clock) {
        const QString expected = clock == 2 ? QStringLiteral("10.1.2.3") : before[clock];
        EXPECT_EQ(console.Grid().GetItemText(clock, mainServer), expected) << clock;
    }
}

TEST_F(EndToEndTest, ACommandButtonSendsToEveryClock)
{
    int entry = -1;
    // A button's command reads "<oid> i <level>", with the OID lacking the first character that
    // ClockOid gives. What follows this prefix is therefore the level, as text, ready to compare
    // with AgentValue.
    const std::string brightnessOid = ClockOid(21).substr(1) + " i ";
    const std::vector<CommandButtonEntry> &buttons = console.CurrentSite()->CommandButtonTable;
    for (int i = 0; i < static_cast<int>(buttons.size()) && entry < 0; ++i)
        if (buttons[i].CommandText.starts_with(brightnessOid))
            entry = i;
    ASSERT_GE(entry, 0) << "the demo has a brightness button";
    const std::string level = buttons[entry].CommandText.substr(brightnessOid.size());

    // Only row 0 is highlighted, so it is the checked control 1019 that has to widen the send to
    // every clock.
    console.Grid().HighlightRow(0);
    qobject_cast<QAbstractButton *>(console.Control(1019))->setChecked(true);
    // The command buttons have consecutive ids in table order: entry 0 is 1001, entry 3 is 1004.
    Press(1001 + entry);
    for (int clock = 0; clock < DemoClockCount(); ++clock) {
        if (clock == Silent)
            continue;
        EXPECT_TRUE(WaitUntil([&] { return AgentValue(clock, 21) == level; }, 20s)) << clock;
    }

    // Once the silent clock's snmpset has given up, the run says which clock did not take it.
    ASSERT_TRUE(WaitUntil([&] { return !console.Writes().IsRunning(); }, 60s));
    EXPECT_EQ(console.StatusLine().Text(),
              QString::fromUtf8("发送完成：%1 台，成功 %2，失败 1").arg(DemoClockCount()).arg(DemoClockCount() - 1));
    ASSERT_NE(console.Writes().ResultWindow(), nullptr);
    // The result window lists only the clock that failed, with its address in column 0 and the
    // reason in column 6.
    const std::vector<QStringList> rows = console.Writes().ResultWindow()->Rows();
    ASSERT_EQ(rows.size(), 1u);
    const QString silentPeer = QString::fromStdString(console.CurrentSite()->DeviceInventory[Silent].IpText);
    EXPECT_EQ(rows[0][0], silentPeer);
    EXPECT_EQ(rows[0][6], QString::fromUtf8("超时：时钟无应答"));
}

TEST_F(EndToEndTest, SavedRecordsHoldEveryGridValue)
{
    ReadAll();
    const std::string path = site.File("记录.xls");
    // The file name has to be set before the press, because the save asks the file dialog for it.
    FileDialog::SetNextFileName(QString::fromStdString(path));
    Press(1014);
    ASSERT_TRUE(MessageBox::TakeRecorded().isEmpty());
    const std::vector<XlsSheet> sheets = ReadXls(path);
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].Rows.size(), static_cast<size_t>(DemoClockCount() + 1));
    // Seven fixed columns, then one for each catalogue item, whether the grid shows it or not.
    const size_t columns = 7 + console.CurrentSite()->ColumnCatalogue.size();
    ASSERT_EQ(sheets[0].Rows[0].size(), columns);
    for (int row = 0; row < DemoClockCount(); ++row) {
        for (size_t column = 0; column < columns; ++column) {
            const std::string text = console.Grid().GetItemText(row, static_cast<int>(column)).toStdString();
            const XlsCell &cell = sheets[0].Rows[row + 1][column];
            if (column == 1) {
                EXPECT_EQ(cell, XlsCell(std::stoi(text))) << "编号 of row " << row; // a number in a manual save
            } else {
                // An empty grid text is expected back as a default-constructed cell, not as a cell
                // holding an empty string.
                EXPECT_EQ(cell, text.empty() ? XlsCell() : XlsCell(text)) << row << "," << column;
            }
        }
    }
}

TEST_F(EndToEndTest, TheScheduleSavesARecordNamedByItsTime)
{
    FixedClock clock(LocalTime(2026, 12, 14, 8, 29, 58));
    qobject_cast<QAbstractButton *>(console.Control(1018))->setChecked(true);
    const std::string records = site.File("records");
    // The ticks fall at 08:29:58, 08:29:59 and 08:30:00, so the third is the one that meets the
    // scheduled time and gives the file its name.
    for (int tick = 0; tick < 3; ++tick) {
        console.OnTick();
        clock.Moment += 1s;
    }
    EXPECT_TRUE(std::filesystem::exists(records + "/20261214083000.xls"));
    // Exactly one file: the two ticks before the time saved nothing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(records), {}), 1);
    EXPECT_TRUE(console.Reading().IsRunning()); // the scheduled time started a reading as well
    EXPECT_EQ(ReadXls(records + "/20261214083000.xls")[0].Rows.size(), static_cast<size_t>(DemoClockCount() + 1));
}

TEST_F(EndToEndTest, EveryShownColumnIsWideEnoughForItsTexts)
{
    // The widths are checked against texts from a real reading, the silent clock's included.
    ReadAll();
    CColorListCtrl &grid = console.Grid();
    const QFontMetrics metrics(grid.font());
    for (int column = 0; column < grid.columnCount(); ++column) {
        if (grid.isColumnHidden(column))
            continue;
        // The text of a cell is drawn inside the cell less a pixel on each side.
        const int room = grid.GetCellRect(0, column, false).width();
        for (int row = 0; row < grid.RowCount(); ++row) {
            const QString text = grid.GetItemText(row, column);
            EXPECT_LE(metrics.horizontalAdvance(text), room)
                << qPrintable(grid.HeadingText(column)) << ": " << qPrintable(text);
        }
    }
}
