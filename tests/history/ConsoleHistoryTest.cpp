#include "ConsoleFixture.h"
#include "GuiWait.h"
#include "HistoryTestSite.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "WatchedSite.h"
#include "history/HistoryCharts.h"
#include "history/HistoryDlg.h"
#include "history/HistoryWindows.h"
#include "resources/ControlIds.h"
#include "store/HistoryStore.h"
#include "store/ReadingHistory.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineSeries>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {

// What a widget gets of a double click on a grid row: press, release, double click, release.
void DoubleClickRow(CClockAdminDlg &console, int row)
{
    QWidget *viewport = console.Grid().viewport();
    const QPoint centre = console.Grid().visualRect(console.Grid().model()->index(row, 0)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, centre);
}

// A console on three clocks in a site folder of its own, whose store has one reading of them: clock i's
// 亮度 was 5 + i.
class ConsoleHistoryTest : public testing::Test, public ConsoleFixture
{
protected:
    void SetUp() override
    {
        SetClocks({"127.0.0.10", "127.0.0.11", "127.0.0.12"});
        EditSite(Console, [](Site &site) { site.ColumnCatalogue = HistorySite(1).ColumnCatalogue; });
        CHistoryStore store;
        std::string error;
        ASSERT_TRUE(store.Open(folder.File(HistoryFileName), HistoryAccess::ReadWrite, error)) << error;
        CReadingHistory history(store);
        SiteReading reading{read, {AnsweredClock(read, "5"), AnsweredClock(read, "6"), AnsweredClock(read, "7")}};
        RecordedReading recorded;
        ASSERT_TRUE(history.Record(CurrentSite(), reading,
                                   {ReadingProgram::Console, ReadingPurpose::Read, ReadingOutcome::Complete, read},
                                   recorded, error))
            << error;
    }

    QPoint RowCentre(int row)
    {
        CColorListCtrl &grid = Console.Grid();
        return grid.visualRect(grid.model()->index(row, 0)).center();
    }
    void DoubleClick(int row) { DoubleClickRow(Console, row); }
    // The window of the clock with this IP text and 编号, once it has loaded; nullptr when there is none.
    CHistoryDlg *WindowOf(const std::string &ip, const std::string &number)
    {
        CHistoryDlg *window = CHistoryWindows::Of(Console).Find({ip, number});
        if (window) {
            EXPECT_TRUE(WaitUntil([window] { return !window->IsLoading(); }));
        }
        return window;
    }
    static double Brightness(const CHistoryDlg &window)
    {
        const QLineSeries *line = window.Charts().LineOf(CHistoryCharts::Kind::Plot, "亮度");
        return line && line->count() > 0 ? line->at(0).y() : -1;
    }
    // Opens the grid's context menu at a row, as a right click there does, and hands the menu to choose.
    void OpenGridMenuAt(int row, const std::function<void(QMenu &)> &choose)
    {
        CColorListCtrl &grid = Console.Grid();
        QTest::mouseClick(grid.viewport(), Qt::RightButton, Qt::NoModifier, RowCentre(row));
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            shown = true;
            choose(*menu);
            if (menu->isVisible())
                menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, RowCentre(row), grid.viewport()->mapToGlobal(RowCentre(row)));
        QApplication::sendEvent(grid.viewport(), &event);
        EXPECT_TRUE(shown);
    }

    TemporaryFolder folder;
    CurrentDirectory here{folder.Path()};
    const system_clock::time_point read = time_point_cast<seconds>(system_clock::now()) - minutes(5);
};

} // namespace

TEST_F(ConsoleHistoryTest, ADoubleClickOnAGridRowOpensThatClocksHistoryOnce)
{
    EXPECT_EQ(WindowOf("127.0.0.11", "2"), nullptr);
    DoubleClick(1);
    CHistoryDlg *window = WindowOf("127.0.0.11", "2");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("历史记录：编号 2，127.0.0.11"));
    EXPECT_EQ(Brightness(*window), 6);

    // Again: the same window, raised.
    DoubleClick(1);
    EXPECT_EQ(WindowOf("127.0.0.11", "2"), window);
    EXPECT_EQ(CHistoryWindows::Of(Console).Windows().size(), 1u);
    DoubleClick(0);
    ASSERT_NE(WindowOf("127.0.0.10", "1"), nullptr);
    EXPECT_EQ(Brightness(*WindowOf("127.0.0.10", "1")), 5);
    EXPECT_EQ(CHistoryWindows::Of(Console).Windows().size(), 2u);
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
}

TEST_F(ConsoleHistoryTest, TheGridsMenuEndsWithHistoryWhichOpensTheHighlightedClocksWindow)
{
    QStringList items;
    OpenGridMenuAt(2, [&](QMenu &menu) {
        for (QAction *action : menu.actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QAction *history = menu.actions().back();
        EXPECT_TRUE(history->isEnabled());
        menu.setActiveAction(history);
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    EXPECT_EQ(items,
              QStringList({"-", QString::fromUtf8("IP  地址"), QString::fromUtf8("子网掩码"), "-",
                           QString::fromUtf8("网关地址"), "-", QString::fromUtf8("MAC 地址"), "-",
                           QString::fromUtf8("历史记录")}));
    CHistoryDlg *window = WindowOf("127.0.0.12", "3");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Brightness(*window), 7);
    EXPECT_EQ(CHistoryWindows::Of(Console).Windows().size(), 1u);
}

namespace {

double LastValue(const CHistoryDlg &window, const std::string &item)
{
    const QLineSeries *line = window.Charts().LineOf(CHistoryCharts::Kind::Plot, item);
    return line && line->count() > 0 ? line->points().back().y() : -1;
}

} // namespace

// The console started in a site folder on two simulated clocks: each reading it records reaches the open
// history windows at once (their own look for readings is off here).
TEST(ConsoleHistoryReadings, AReadingTheConsoleRecordsReachesTheOpenWindow)
{
    MessageBox::Recording boxes;
    TemporaryFolder folder;
    CurrentDirectory here(folder.Path());
    SimClockFleet fleet;
    const std::vector<std::string> peers = fleet.StartStandard(2);
    WriteWatchedSite(peers);
    CClockAdminDlg console;
    console.OnInitDialog();
    ASSERT_FALSE(console.CloseRequested());
    console.show();
    const auto read = [&console] {
        qobject_cast<QAbstractButton *>(console.Control(ReadButton))->click();
        ASSERT_TRUE(WaitUntil([&console] { return !console.Reading().IsRunning(); }));
    };
    read();
    DoubleClickRow(console, 1);
    const InventoryClock &clock = console.CurrentSite()->DeviceInventory.at(1);
    CHistoryDlg *window = CHistoryWindows::Of(console).Find({clock.IpText, clock.Number});
    ASSERT_NE(window, nullptr);
    window->LookForReadingsEvery(milliseconds(0));
    // The first reading reaches the window at its opening, or right after it if it was still being recorded.
    ASSERT_TRUE(WaitUntil([&] { return LastValue(*window, "亮度等级") == 1; }));

    fleet.SetValue(peers[1], ClockOid(21), "15");
    read();
    ASSERT_TRUE(WaitUntil([&] { return LastValue(*window, "亮度等级") == 15; }));
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
}
