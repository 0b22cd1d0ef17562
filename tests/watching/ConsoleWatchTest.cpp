#include "GridCells.h"
#include "GuiWait.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "WatchedSite.h"
#include "console/ClockAdminDlg.h"
#include "controls/ColorListCtrl.h"
#include "controls/MessageBox.h"
#include "controls/StatusLine.h"
#include "reading/ReadingController.h"
#include "resources/ControlIds.h"
#include "store/AlarmRecords.h"
#include "store/ClockHistory.h"
#include "store/HistoryStore.h"
#include "store/WatchLock.h"
#include "watching/AlarmDlg.h"
#include "watching/ServiceViewer.h"
#include "watching/WatchController.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A console started in a site folder of its own on two simulated clocks; clock 2 breaks its rule.
class ConsoleWatchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // What is taken here is not looked at. TearDown takes again and expects nothing, so a
        // message box left over at the end of a test fails it.
        MessageBox::TakeRecorded();
        peers = fleet.StartStandard(2);
        // Set before the console starts, so that the first reading already finds the break: the
        // site's rule for this item is 0..20.
        fleet.SetValue(peers[1], ClockOid(21), "31");
        WriteWatchedSite(peers);
        console = StartConsole();
    }
    void TearDown() override { EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty()); }

    static std::unique_ptr<CClockAdminDlg> StartConsole()
    {
        // No folder is passed in: the console works in the current directory, which the fixture
        // has set to the temporary folder.
        auto started = std::make_unique<CClockAdminDlg>();
        started->OnInitDialog();
        EXPECT_FALSE(started->CloseRequested());
        started->show();
        return started;
    }

    static QCheckBox &WatchBoxOf(CClockAdminDlg &console)
    {
        return *qobject_cast<QCheckBox *>(console.Control(WatchBox));
    }
    // A click on "连续监视", as the operator's.
    static void ClickWatchBox(CClockAdminDlg &console)
    {
        QCheckBox &box = WatchBoxOf(console);
        // A check box answers clicks on its indicator or label only, and the middle of a wide one
        // can lie beyond the label. The click therefore goes near the left edge, at half height.
        QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box.height() / 2));
    }

    std::string StorePath() const { return folder.File(HistoryFileName); }
    // How many readings the site's store holds (0 without a store).
    int64_t StoredReadings() const
    {
        CHistoryStore store;
        std::string error;
        int64_t latest = 0;
        return store.Open(StorePath(), HistoryAccess::ReadOnly, error) && LatestReadingId(store, latest, error) ? latest : 0;
    }
    // Whether another watcher could take the site's lock now.
    bool LockIsFree() const
    {
        CWatchLock lock;
        WatchLockHolder holder;
        std::string error;
        return lock.Take(StorePath(), "clockadmin-cli watch", holder, error) == CWatchLock::Outcome::Taken;
    }

    MessageBox::Recording boxes;
    TemporaryFolder folder;
    CurrentDirectory here{folder.Path()};
    SimClockFleet fleet;
    std::vector<std::string> peers;
    // Declared last and so destroyed first, while the simulated clocks and the site folder it
    // works with still exist.
    std::unique_ptr<CClockAdminDlg> console;
};

} // namespace

TEST_F(ConsoleWatchTest, TheBoxTakesTheSitesWatchLockReadsAtOnceAndLetsTheLockGoWhenUnchecked)
{
    EXPECT_FALSE(WatchBoxOf(*console).isChecked());
    EXPECT_FALSE(console->Control(AlarmButton)->isEnabled());
    ClickWatchBox(*console);
    EXPECT_TRUE(WatchBoxOf(*console).isChecked());
    EXPECT_TRUE(console->Watch().IsWatching());
    EXPECT_TRUE(console->Control(AlarmButton)->isEnabled());
    EXPECT_TRUE(console->Reading().IsRunning()); // the first reading at once
    EXPECT_FALSE(LockIsFree());
    EXPECT_FALSE(console->Viewer().IsLooking()) << "no other watcher to look out for meanwhile";
    ASSERT_TRUE(WaitUntil([this] { return console->Watch().ActiveAlarms().size() == 1; }));
    EXPECT_TRUE(std::filesystem::exists(StorePath()));

    ClickWatchBox(*console);
    EXPECT_FALSE(WatchBoxOf(*console).isChecked());
    EXPECT_FALSE(console->Watch().IsWatching());
    EXPECT_FALSE(console->Control(AlarmButton)->isEnabled());
    EXPECT_TRUE(console->Viewer().IsLooking());
    // The lock goes by itself once the watch's thread has ended, for clockadmin-cli watch to take.
    EXPECT_TRUE(WaitUntil([this] { return LockIsFree(); }, 10s));
}

TEST_F(ConsoleWatchTest, WhileAnotherWatcherHoldsTheLockTheBoxStaysOffAndTheStatusLineSaysWho)
{
    CWatchLock shell;
    WatchLockHolder holder;
    std::string error;
    ASSERT_EQ(shell.Take(StorePath(), "clockadmin-cli watch", holder, error), CWatchLock::Outcome::Taken) << error;

    ClickWatchBox(*console);
    EXPECT_FALSE(WatchBoxOf(*console).isChecked());
    EXPECT_FALSE(console->Watch().IsWatching());
    EXPECT_FALSE(console->Control(AlarmButton)->isEnabled());
    EXPECT_FALSE(console->Reading().IsRunning());
    // Taking the lock filled holder with the particulars of shell itself, and the console has to
    // name the same ones in its refusal.
    EXPECT_EQ(console->StatusLine().Text(StatusKind::Watching).toStdString(), WatchLockRefusalText(holder));
    EXPECT_TRUE(console->StatusLine().IsFailure(StatusKind::Watching));
    EXPECT_FALSE(std::filesystem::exists(StorePath())); // nothing is written

    // Once the other watcher has gone, the box takes the lock and the old refusal goes.
    shell.Release();
    ClickWatchBox(*console);
    EXPECT_TRUE(console->Watch().IsWatching());
    EXPECT_TRUE(console->StatusLine().Text(StatusKind::Watching).isEmpty());

    // A second console on the same site, in this process, is refused in turn.
    std::unique_ptr<CClockAdminDlg> second = StartConsole();
    ClickWatchBox(*second);
    EXPECT_FALSE(WatchBoxOf(*second).isChecked());
    // The holder is the first console, which runs in this very process, so the refusal names our
    // own process id, and clockadmin instead of the shell's command.
    EXPECT_TRUE(second->StatusLine()
                    .Text(StatusKind::Watching)
                    .contains(QString::fromUtf8("上的 clockadmin（进程 %1）监视").arg(getpid())))
        << second->StatusLine().Text(StatusKind::Watching).toStdString();
}

TEST_F(ConsoleWatchTest, ClosingTheConsoleAsksFirstAndEndsTheWatchAndItsLock)
{
    ClickWatchBox(*console);
    ASSERT_TRUE(console->Watch().IsWatching());
    // Lets the first reading end, so that the closing meets a console that is watching but not
    // reading.
    ASSERT_TRUE(WaitUntil([this] { return !console->Reading().IsRunning(); }));
    EXPECT_EQ(console->CloseQuestion(), QString::fromUtf8("退出后连续监视将停止。确定退出？"));
    // Closes the dialog directly. The question above is only fetched and compared, never put to
    // anyone.
    console->done(QDialog::Rejected);
    EXPECT_FALSE(console->Watch().IsWatching());
    // Destroying the console comes before the lock and the log are looked at, as this test does
    // not wait for the watch to stop by itself.
    console.reset();
    EXPECT_TRUE(LockIsFree());
    EXPECT_NE(FileText(folder.File("clockadmin.log")).find("连续监视停止"), std::string::npos);
}

TEST_F(ConsoleWatchTest, WithWatchingOffAReadingIsRecordedButNotJudged)
{
    qobject_cast<QAbstractButton *>(console->Control(ReadButton))->click();
    ASSERT_TRUE(WaitUntil([this] { return !console->Reading().IsRunning(); }));
    ASSERT_EQ(console->Grid().GetItemText(1, 7), "31");
    ProcessEventsFor(100ms);
    EXPECT_EQ(console->windowTitle(), QString::fromUtf8("NTP子钟管理软件"));
    EXPECT_EQ(ShownRowColours(console->Grid(), 1)->BackColors[7], LIGHTBLUE);
    EXPECT_EQ(ShownRowColours(console->Grid(), 1)->TextColors[0], BLUE);
    EXPECT_TRUE(console->StatusLine().Text(StatusKind::Alarms).isEmpty());
    EXPECT_TRUE(console->CloseQuestion().isEmpty());
    // The reading is in the store, as every reading is; no alarm, and no watch lock taken.
    ASSERT_TRUE(WaitUntil([this] { return StoredReadings() == 1; }));
    CHistoryStore store;
    std::string error;
    ASSERT_TRUE(store.Open(StorePath(), HistoryAccess::ReadOnly, error)) << error;
    std::vector<StoredAlarm> alarms;
    ASSERT_TRUE(ListAlarms(store, AlarmListing::All, alarms, error)) << error;
    EXPECT_TRUE(alarms.empty());
    EXPECT_FALSE(std::filesystem::exists(WatchLockPath(StorePath())));
    EXPECT_EQ(FileText(folder.File("clockadmin.log")).find("告警"), std::string::npos);
}

TEST_F(ConsoleWatchTest, WhileWatchedTheBrokenCellIsInAlarmColoursAndTheTitleAndStatusLineSumTheAlarmsUp)
{
    ClickWatchBox(*console);
    const QString summary = QString::fromUtf8("告警 1 台（未确认 1）");
    // Only the title is waited for. The status line and the colours are checked straight after it,
    // so they must be up to date by the time the title changes.
    ASSERT_TRUE(WaitUntil([&] { return console->windowTitle() == summary + QString::fromUtf8(" - NTP子钟管理软件"); }))
        << console->windowTitle().toStdString();
    EXPECT_EQ(console->StatusLine().Text(StatusKind::Alarms), summary);
    const std::unique_ptr<RowColors> broken = ShownRowColours(console->Grid(), 1);
    EXPECT_EQ(broken->BackColors[7], RED);
    EXPECT_EQ(broken->TextColors[7], WHITE);
    EXPECT_EQ(broken->TextColors[0], RED); // the clock's row is marked
    EXPECT_EQ(broken->BackColors[8], LIGHTBLUE);
    const std::unique_ptr<RowColors> well = ShownRowColours(console->Grid(), 0);
    EXPECT_EQ(well->BackColors[7], LIGHTBLUE);
    EXPECT_EQ(well->TextColors[0], BLACK);

    // And drawn so, beside the text.
    QCoreApplication::processEvents();
    // The colours held for a row could be right and the painting still wrong, so the pixels of the
    // drawn grid are compared too.
    const QImage picture = console->Grid().viewport()->grab().toImage();
    const auto besideText = [this](int row) {
        const QRect cell = console->Grid().GetCellRect(row, 7, true);
        return QPoint(cell.left() + 3, cell.center().y());
    };
    EXPECT_EQ(picture.pixelColor(besideText(1)), QColor(255, 0, 0));
    EXPECT_EQ(picture.pixelColor(besideText(0)), GetPaletteColor(LIGHTBLUE));

    // Unchecked, the console is as it was.
    ClickWatchBox(*console);
    EXPECT_EQ(console->windowTitle(), QString::fromUtf8("NTP子钟管理软件"));
    EXPECT_TRUE(console->StatusLine().Text(StatusKind::Alarms).isEmpty());
    EXPECT_EQ(ShownRowColours(console->Grid(), 1)->BackColors[7], LIGHTBLUE);
    EXPECT_EQ(ShownRowColours(console->Grid(), 1)->TextColors[0], BLUE);
}

namespace {

// The window "告警" as the operator sees it.
struct AlarmWindowRows
{
    std::vector<QStringList> Rows; // the eight columns of each row
    QStringList Numbers;           // "#12" beside each row
};

// Copies what the table's model holds at the moment of the call, so it has to be called again
// after each change. Asking the model also reaches rows that are scrolled out of view.
AlarmWindowRows RowsOf(const CAlarmDlg &window)
{
    AlarmWindowRows shown;
    const QAbstractItemModel &model = *window.Table().model();
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.index(row, column).data().toString();
        shown.Rows.push_back(cells);
        shown.Numbers << model.headerData(row, Qt::Vertical).toString();
    }
    return shown;
}

void ClickRow(CAlarmDlg &window, int row, bool twice = false)
{
    QTableView &table = window.Table();
    // visualRect answers in coordinates of the viewport, so the clicks must go to the viewport;
    // sent to the table itself they would be shifted by its headers.
    const QPoint where = table.visualRect(table.model()->index(row, 0)).center();
    // A double click is a click and then the second press, as the window system tells them.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, where);
    if (twice)
        QTest::mouseDClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, where);
}

} // namespace

TEST_F(ConsoleWatchTest, RaiseAcknowledgeInTheWindowClearAndARestartRestoresWhatIsStillActive)
{
    const QString title = QString::fromUtf8(" - NTP子钟管理软件");
    ClickWatchBox(*console);
    ASSERT_TRUE(WaitUntil([&] {
        return console->windowTitle() == QString::fromUtf8("告警 1 台（未确认 1）") + title;
    }));
    EXPECT_EQ(ShownRowColours(console->Grid(), 1)->BackColors[7], RED);

    // "告警" opens the window with the alarm.
    QTest::mouseClick(console->Control(AlarmButton), Qt::LeftButton);
    CAlarmDlg *window = console->AlarmWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("告警"));
    AlarmWindowRows shown = RowsOf(*window);
    ASSERT_EQ(shown.Rows.size(), 1u);
    EXPECT_EQ(shown.Numbers, QStringList{"#1"});
    QStringList headings;
    for (int column = 0; column < window->Table().model()->columnCount(); ++column)
        headings << window->Table().model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headings, QString::fromUtf8("编号,位置,IP,项目,值,条件,开始时间,确认人/确认时间").split(','));
    const QStringList expectedStart = {
        "2.0",  QString::fromUtf8("一号楼"), QString::fromStdString(peers[1]), QString::fromUtf8("亮度等级"), "31",
        "0..20"};
    // These six columns are fixed by the site and the simulated value. The start time depends on
    // when the test runs, so only its form is checked.
    EXPECT_EQ(shown.Rows[0].mid(0, 6), expectedStart);
    EXPECT_TRUE(QDateTime::fromString(shown.Rows[0][6], "yyyy-MM-dd HH:mm:ss").isValid())
        << shown.Rows[0][6].toStdString();
    EXPECT_EQ(shown.Rows[0][7], "");
    EXPECT_FALSE(window->AcknowledgeButton().isEnabled()); // nothing selected yet
    EXPECT_TRUE(window->AcknowledgeAllButton().isEnabled());

    // "确认" with the selected alarm and a remark.
    ClickRow(*window, 0);
    ASSERT_TRUE(window->AcknowledgeButton().isEnabled());
    // Typed as an input method hands over a text: QTest's key clicks know ASCII keys only.
    window->RemarkEdit().setFocus();
    QTest::sendKeyEvent(QTest::Click, &window->RemarkEdit(), Qt::Key_unknown, QString::fromUtf8("已通知机房"),
                        Qt::NoModifier);
    QTest::mouseClick(&window->AcknowledgeButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
        return console->windowTitle() == QString::fromUtf8("告警 1 台（未确认 0）") + title;
    }));
    EXPECT_TRUE(window->RemarkEdit().text().isEmpty());
    shown = RowsOf(*window);
    ASSERT_EQ(shown.Rows.size(), 1u);
    // The name depends on who runs the test, so it is read from the alarm. The cell is then
    // checked at both ends, name first and remark last, and the moment between them is left out.
    const std::string by = console->Watch().ActiveAlarms()[0].Acknowledged->By;
    EXPECT_TRUE(shown.Rows[0][7].startsWith(QString::fromStdString(by + " "))) << shown.Rows[0][7].toStdString();
    EXPECT_TRUE(shown.Rows[0][7].endsWith(QString::fromUtf8("：已通知机房"))) << shown.Rows[0][7].toStdString();
    EXPECT_FALSE(window->AcknowledgeButton().isEnabled());
    EXPECT_FALSE(window->AcknowledgeAllButton().isEnabled());
    // Red stands for a break nobody has acknowledged; the value is still 31, so acknowledging
    // turns the cell yellow and not back to its usual colour.
    EXPECT_EQ(ShownRowColours(console->Grid(), 1)->BackColors[7], YELLOW);
    EXPECT_EQ(console->StatusLine().Text(StatusKind::Alarms), QString::fromUtf8("告警 1 台（未确认 0）"));

    // A double click picks the clock in the grid, as a click on its row would.
    ClickRow(*window, 0, true);
    // The alarm is in row 0 of its window but its clock in row 1 of the grid, so the row has to be
    // found by the clock and not by position.
    EXPECT_EQ(console->Grid().FirstSelectedRow(), 1);
    EXPECT_EQ(console->Grid().SelectedRow, 1);

    // Set back, the value clears the alarm at the next reading.
    fleet.SetValue(peers[1], ClockOid(21), "1");
    // 1 lies within 0..20. No click starts this reading, since the watch repeats them by itself,
    // and while it is on the title says 无告警 where it would otherwise show no summary.
    ASSERT_TRUE(WaitUntil([&] { return console->windowTitle() == QString::fromUtf8("无告警") + title; }));
    EXPECT_TRUE(RowsOf(*window).Rows.empty());
    EXPECT_EQ(ShownRowColours(console->Grid(), 1)->BackColors[7], LIGHTBLUE);
    EXPECT_EQ(ShownRowColours(console->Grid(), 1)->TextColors[0], BLUE);

    // Broken again, it is a new alarm; it is still active when the console closes.
    fleet.SetValue(peers[1], ClockOid(21), "32");
    ASSERT_TRUE(WaitUntil([&] { return console->Watch().ActiveAlarms().size() == 1; }));
    // A copy, because the console is destroyed below and the restored alarm is compared with this
    // one afterwards.
    const Alarm active = console->Watch().ActiveAlarms()[0];
    EXPECT_EQ(active.Id, 2);
    console->done(QDialog::Rejected);
    // The old console must be gone before the next one is started and asks for the same lock.
    console.reset();

    // A new console restores nothing until watching is on; then the book starts from the store.
    fleet.SetValue(peers[0], ClockOid(21), "50");
    console = StartConsole();
    ProcessEventsFor(100ms);
    EXPECT_EQ(console->windowTitle(), QString::fromUtf8("NTP子钟管理软件"));
    EXPECT_TRUE(console->Watch().ActiveAlarms().empty());
    EXPECT_EQ(ShownRowColours(console->Grid(), 1)->BackColors[7], LIGHTBLUE);
    ClickWatchBox(*console);
    // Restoring comes before the first judgement, so #2 has to be there as soon as this holds,
    // without waiting for a reading.
    ASSERT_TRUE(WaitUntil([this] { return console->Watch().IsRestored(); }));
    ASSERT_FALSE(console->Watch().ActiveAlarms().empty());
    EXPECT_EQ(console->Watch().ActiveAlarms()[0].Id, 2);
    // The store keeps moments to the millisecond.
    EXPECT_EQ(console->Watch().ActiveAlarms()[0].Since, std::chrono::floor<std::chrono::milliseconds>(active.Since));
    // The first reading judges it afresh (it stays), and a new alarm takes the number after the highest.
    ASSERT_TRUE(WaitUntil([this] { return console->Watch().ActiveAlarms().size() == 2; }));
    EXPECT_EQ(console->Watch().ActiveAlarms()[0].Id, 2);
    EXPECT_EQ(console->Watch().ActiveAlarms()[1].Id, 3);
    // The 50 set on the first clock while no console was running breaks 0..20, so the second alarm
    // belongs to that clock.
    EXPECT_EQ(console->Watch().ActiveAlarms()[1].ClockIp, peers[0]);
    EXPECT_EQ(console->windowTitle(), QString::fromUtf8("告警 2 台（未确认 2）") + title);

    // "全部确认" acknowledges both, with an empty remark.
    QTest::mouseClick(console->Control(AlarmButton), Qt::LeftButton);
    // This is the new console's own window; the pointer from before the restart must not be used
    // any more.
    ASSERT_NE(console->AlarmWindow(), nullptr);
    EXPECT_EQ(RowsOf(*console->AlarmWindow()).Numbers, (QStringList{"#2", "#3"}));
    QTest::mouseClick(&console->AlarmWindow()->AcknowledgeAllButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] {
        return console->windowTitle() == QString::fromUtf8("告警 2 台（未确认 0）") + title;
    }));
    for (const Alarm &alarm : console->Watch().ActiveAlarms())
        EXPECT_EQ(alarm.Acknowledged->Remark, "") << alarm.Id;
}
