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
#include "store/HistoryStore.h"
#include "store/WatchLock.h"
#include "watching/WatchController.h"

#include <QAbstractButton>
#include <QCheckBox>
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
        MessageBox::TakeRecorded();
        peers = fleet.StartStandard(2);
        fleet.SetValue(peers[1], ClockOid(21), "31");
        WriteWatchedSite(peers);
        console = StartConsole();
    }
    void TearDown() override { EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty()); }

    static std::unique_ptr<CClockAdminDlg> StartConsole()
    {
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
        QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box.height() / 2));
    }

    std::string StorePath() const { return folder.File(HistoryFileName); }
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
    ASSERT_TRUE(WaitUntil([this] { return console->Watch().ActiveAlarms().size() == 1; }));
    EXPECT_TRUE(std::filesystem::exists(StorePath()));

    ClickWatchBox(*console);
    EXPECT_FALSE(WatchBoxOf(*console).isChecked());
    EXPECT_FALSE(console->Watch().IsWatching());
    EXPECT_FALSE(console->Control(AlarmButton)->isEnabled());
    ASSERT_TRUE(console->Watch().WaitForStopped(std::chrono::steady_clock::now() + 10s));
    EXPECT_TRUE(LockIsFree());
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
    EXPECT_TRUE(second->StatusLine()
                    .Text(StatusKind::Watching)
                    .contains(QString::fromUtf8("上的 clockadmin（进程 %1）监视").arg(getpid())))
        << second->StatusLine().Text(StatusKind::Watching).toStdString();
}

TEST_F(ConsoleWatchTest, ClosingTheConsoleAsksFirstAndEndsTheWatchAndItsLock)
{
    ClickWatchBox(*console);
    ASSERT_TRUE(console->Watch().IsWatching());
    ASSERT_TRUE(WaitUntil([this] { return !console->Reading().IsRunning(); }));
    EXPECT_EQ(console->CloseQuestion(), QString::fromUtf8("退出后连续监视将停止。确定退出？"));
    console->done(QDialog::Rejected);
    EXPECT_FALSE(console->Watch().IsWatching());
    console.reset();
    EXPECT_TRUE(LockIsFree());
    EXPECT_NE(FileText(folder.File("clockadmin.log")).find("连续监视停止"), std::string::npos);
}

TEST_F(ConsoleWatchTest, WithWatchingOffAReadingIsNotJudgedAndNothingIsKept)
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
    EXPECT_FALSE(std::filesystem::exists(StorePath()));
    EXPECT_FALSE(std::filesystem::exists(WatchLockPath(StorePath())));
    EXPECT_EQ(FileText(folder.File("clockadmin.log")).find("告警"), std::string::npos);
}

TEST_F(ConsoleWatchTest, WhileWatchedTheBrokenCellIsInAlarmColoursAndTheTitleAndStatusLineSumTheAlarmsUp)
{
    ClickWatchBox(*console);
    const QString summary = QString::fromUtf8("告警 1 台（未确认 1）");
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
