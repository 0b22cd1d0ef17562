// The console keeps every reading that ends in the site's store, on a thread of its own: by hand, stopped,
// and a store that will not take it; a silent clock's cells say when it last answered.
#include "GuiWait.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "WatchedSite.h"
#include "console/ClockAdminDlg.h"
#include "controls/ColorListCtrl.h"
#include "controls/MessageBox.h"
#include "controls/StatusLine.h"
#include "platform/Clock.h"
#include "reading/ReadingController.h"
#include "resources/ControlIds.h"
#include "site/Site.h"
#include "store/ClockHistory.h"
#include "store/HistoryListing.h"
#include "store/HistoryStore.h"

#include <QAbstractButton>

#include <filesystem>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A fixture whose members depend on their order: each is built after those above it and destroyed
// before them, so the console goes first, while the simulated clocks and the site folder still
// exist.
class ConsoleRecordingTest : public testing::Test
{
protected:
    // The workbooks must be in the current folder before the dialog is initialised from them. The
    // peers' order becomes the inventory's, so peers[1] is grid row 1 in the tests below.
    void StartConsole(const std::vector<std::string> &peers)
    {
        WriteWatchedSite(peers);
        console = std::make_unique<CClockAdminDlg>();
        console->OnInitDialog();
        ASSERT_FALSE(console->CloseRequested());
        console->show();
    }
    // Returns once the reading has ended, which says nothing yet about the store. A test that
    // looks into the store goes on with WaitForReadings.
    void Read()
    {
        qobject_cast<QAbstractButton *>(console->Control(ReadButton))->click();
        ASSERT_TRUE(WaitUntil([this] { return !console->Reading().IsRunning(); }));
    }
    std::string StorePath() const { return folder.File(HistoryFileName); }
    // The readings and the changes that the store holds, once it holds this many readings.
    bool WaitForReadings(int64_t count)
    {
        // Each poll opens the store afresh, and a failed open counts as "not yet", as before the
        // first reading has made the file. The latest id stands in for the number of readings, so
        // the test relies on ids that run 1, 2, 3.
        return WaitUntil([&] {
            CHistoryStore store;
            std::string error;
            int64_t latest = 0;
            return store.Open(StorePath(), HistoryAccess::ReadOnly, error) && LatestReadingId(store, latest, error)
                && latest >= count;
        });
    }
    // A failure here is reported but does not end the test, and the list may then be empty. A
    // caller checks for that before it uses back().
    std::vector<HistoryLine> Changes()
    {
        CHistoryStore store;
        std::string error;
        std::vector<HistoryLine> lines;
        EXPECT_TRUE(store.Open(StorePath(), HistoryAccess::ReadOnly, error)) << error;
        EXPECT_TRUE(ListHistoryChanges(store, {}, lines, error)) << error;
        return lines;
    }
    QString ToolTip(int row, int column) const
    {
        // As the grid shows it when the pointer rests on the cell.
        return console->Grid().CellToolTip(row, column);
    }

    // Declared first and so destroyed last: boxes are recorded for as long as the console lives.
    MessageBox::Recording boxes;
    TemporaryFolder folder;
    // Takes its path from the folder, which must therefore stay declared above it.
    CurrentDirectory here{folder.Path()};
    SimClockFleet fleet;
    std::unique_ptr<CClockAdminDlg> console;
};

} // namespace

TEST_F(ConsoleRecordingTest, EveryReadingByHandIsRecordedAndASilentClockSaysWhenItLastAnswered)
{
    const std::vector<std::string> peers = fleet.StartStandard(2);
    StartConsole(peers);
    // The tool tip gives the time to the minute only. A reading that begins at 10:59 and ends at
    // 11:00 may show either, so both moments are kept and either text is accepted.
    const Clock::TimePoint before = Clock::Current().Now();
    Read();
    const Clock::TimePoint after = Clock::Current().Now();
    // The first answer has to be in the store before the clock falls silent, or there would be no
    // last answer to name.
    ASSERT_TRUE(WaitForReadings(1));
    EXPECT_TRUE(ToolTip(1, 7).isEmpty());

    fleet.SetSilent(peers[1], true);
    Read();
    ASSERT_EQ(console->Grid().GetItemText(1, 7), "未知");
    // The cell's text is there when the reading ends, but the tool tip comes later, so it is
    // waited for.
    ASSERT_TRUE(WaitUntil([this] { return !ToolTip(1, 7).isEmpty(); }));
    // Since the first reading, in the grid's words; on each of its value cells, not on the answering clock.
    const QString since = ToolTip(1, 7);
    const auto shown = [](Clock::TimePoint moment) {
        return QString::fromStdString("未知（最后应答 " + FormatLocalTime(moment, "%m-%d %H:%M") + "）");
    };
    EXPECT_TRUE(since == shown(before) || since == shown(after)) << since.toStdString();
    EXPECT_EQ(ToolTip(1, 8), since);
    EXPECT_TRUE(ToolTip(1, 0).isEmpty());
    EXPECT_TRUE(ToolTip(0, 7).isEmpty());

    // The store has both readings, and of the second only the silence.
    const std::vector<HistoryLine> changes = Changes();
    ASSERT_FALSE(changes.empty());
    const HistoryLine &last = changes.back();
    EXPECT_EQ(last.Number, console->CurrentSite()->DeviceInventory[1].Number);
    EXPECT_FALSE(last.Item);
    EXPECT_EQ(last.Answer, AnswerState::Silent);
    // Three lines concern a clock as a whole: one for each of the two clocks at the first reading,
    // then the silence of the second clock. The first clock answered both times and adds none.
    EXPECT_EQ(std::count_if(changes.begin(), changes.end(), [](const HistoryLine &line) { return !line.Item; }), 3);

    // Answering again, the clock's cells say nothing more.
    fleet.SetSilent(peers[1], false);
    Read();
    ASSERT_TRUE(WaitForReadings(3));
    // The wait above watches the store, not the console. These 50 ms let a late update reach the
    // grid, so that a tool tip set by it would be seen.
    ProcessEventsFor(50ms);
    EXPECT_TRUE(ToolTip(1, 7).isEmpty());
}

TEST_F(ConsoleRecordingTest, AStoppedReadingIsRecordedWithTheClocksItReached)
{
    // The first clock answers without delay and the other three after 3 seconds, which leaves
    // ample time to stop the reading between the first and second answers.
    std::vector<std::string> peers = {fleet.Start(StandardClockValues(0))};
    for (int i = 1; i < 4; ++i)
        peers.push_back(fleet.Start(StandardClockValues(i), {"--delay", "3000"}));
    StartConsole(peers);
    // Appended, so that the settings already in the file stay; the reload makes the running
    // console take them. One clock at a time keeps the later ones from being reached early, and
    // the 5 s timeout exceeds the 3 s delay.
    std::ofstream("clockadmin.ini", std::ios::app) << "ReadingConcurrency=1\nReadTimeoutMs=5000\n";
    console->ReloadWorkbooks();
    qobject_cast<QAbstractButton *>(console->Control(ReadButton))->click();
    ASSERT_TRUE(WaitUntil([this] { return !console->Grid().GetItemText(0, 7).isEmpty(); }));
    qobject_cast<QAbstractButton *>(console->Control(ReadButton))->click(); // 停　止
    // Checked without a wait: the reading has to be over when the second click returns.
    ASSERT_FALSE(console->Reading().IsRunning());
    ASSERT_TRUE(WaitForReadings(1));
    CHistoryStore store;
    std::string error;
    ASSERT_TRUE(store.Open(StorePath(), HistoryAccess::ReadOnly, error)) << error;
    std::vector<ClockSummary> clocks;
    ASSERT_TRUE(SummarizeHistory(store, {}, clocks, error)) << error;
    ASSERT_EQ(clocks.size(), 1u) << "only the clock the reading got to";
    EXPECT_EQ(clocks[0].Number, console->CurrentSite()->DeviceInventory[0].Number);
    EXPECT_EQ(clocks[0].Readings, 0) << "a stopped reading is no complete one";
}

TEST_F(ConsoleRecordingTest, AStoreThatWillNotTakeTheReadingIsNamedOnTheStatusLineAndInTheSiteLog)
{
    StartConsole(fleet.StartStandard(1));
    // A folder at the store's path keeps a database file from being opened or made there.
    std::filesystem::create_directory(StorePath());
    Read();
    // The failed recording leaves the reading itself untouched: its value still reaches the grid.
    EXPECT_EQ(console->Grid().GetItemText(0, 7), "0");
    ASSERT_TRUE(WaitUntil([this] { return console->StatusLine().IsFailure(StatusKind::Notice); }));
    const std::string shown = console->StatusLine().Text(StatusKind::Notice).toStdString();
    // With position 0, rfind matches at the very start only, so this tests a prefix.
    EXPECT_EQ(shown.rfind("读取没能记入历史数据库：", 0), 0u) << shown;
    EXPECT_NE(shown.find(StorePath()), std::string::npos) << shown;
    EXPECT_NE(FileText(folder.File("clockadmin.log")).find(shown), std::string::npos);
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty()) << "no box: the operator's reading goes on";
}
