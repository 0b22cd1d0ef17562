// The console beside clockadmin-cli watch: it shows the service's readings and alarms from the store,
// acknowledges through the service, reads by hand as always, and lets go when the service ends.
#include "CliProcess.h"
#include "GuiWait.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "WatchedSite.h"
#include "console/ClockAdminDlg.h"
#include "controls/ColorListCtrl.h"
#include "controls/MessageBox.h"
#include "controls/StatusLine.h"
#include "reading/ClockGridModel.h"
#include "reading/ReadingController.h"
#include "resources/ControlIds.h"
#include "store/ClockHistory.h"
#include "store/HistoryListing.h"
#include "store/HistoryStore.h"
#include "watching/ServiceViewer.h"
#include "watching/WatchController.h"

#include <QAbstractButton>

#include <csignal>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

CellAlarm AlarmOfCell(CClockAdminDlg &console, int row, int column)
{
    return static_cast<CellAlarm>(console.Grid().model()->index(row, column).data(CellAlarmRole).toInt());
}

std::vector<HistoryLine> ReadingsBy(const std::string &storePath)
{
    CHistoryStore store;
    std::string error;
    std::vector<HistoryLine> lines;
    EXPECT_TRUE(store.Open(storePath, HistoryAccess::ReadOnly, error)) << error;
    EXPECT_TRUE(ListHistoryChanges(store, {}, lines, error)) << error;
    return lines;
}

} // namespace

TEST(ServiceViewer, TheConsoleShowsTheServicesReadingsAndAlarmsAcknowledgesThroughItAndLetsGoWhenItEnds)
{
    MessageBox::Recording boxes;
    TemporaryFolder folder;
    CurrentDirectory here(folder.Path());
    SimClockFleet fleet;
    const std::vector<std::string> peers = fleet.StartStandard(2);
    fleet.SetValue(peers[1], ClockOid(21), "31");
    WriteWatchedSite(peers);

    auto console = std::make_unique<CClockAdminDlg>();
    console->Viewer().PollInterval = 100ms;
    console->OnInitDialog();
    ASSERT_FALSE(console->CloseRequested());
    console->show();
    EXPECT_FALSE(console->Viewer().IsViewing());

    CCliProcess service({"watch"}, folder.Path());
    // The service's first reading, with its alarm on clock 2's 亮度等级, in the console's grid.
    ASSERT_TRUE(WaitUntil([&] { return console->Grid().GetItemText(1, 7) == "31"; }, 30s)) << service.Err();
    ASSERT_TRUE(console->Viewer().IsViewing());
    EXPECT_FALSE(console->Reading().IsRunning()) << "the console reads nothing of its own";
    ASSERT_TRUE(WaitUntil([&] { return AlarmOfCell(*console, 1, 7) == CellAlarm::Unacknowledged; }));
    // The status line says whose alarms they are.
    EXPECT_EQ(console->StatusLine().Text(StatusKind::Alarms),
              ServiceViewText(*console->Viewer().Service()) + QString::fromUtf8("：告警 1 台（未确认 1）"));
    EXPECT_TRUE(console->StatusLine()
                    .Text(StatusKind::Alarms)
                    .contains(QString::fromUtf8("clockadmin-cli watch（进程 %1）").arg(service.Pid())));
    EXPECT_EQ(AlarmOfCell(*console, 0, 7), CellAlarm::None);
    EXPECT_EQ(console->windowTitle(), QString::fromUtf8("告警 1 台（未确认 1） - NTP子钟管理软件"));
    EXPECT_TRUE(console->Control(AlarmButton)->isEnabled());
    // The console cannot watch beside it.
    qobject_cast<QAbstractButton *>(console->Control(WatchBox))->click();
    EXPECT_FALSE(console->Watch().IsWatching());

    // Acknowledged from the console: the service applies the request at its next reading.
    ASSERT_EQ(console->Viewer().ActiveAlarms().size(), 1u);
    console->Viewer().Acknowledge({console->Viewer().ActiveAlarms()[0].Id}, QString::fromUtf8("已派人"));
    ASSERT_TRUE(WaitUntil([&] { return console->StatusLine().Text(StatusKind::Watching).contains("已交给监视程序"); }));
    ASSERT_TRUE(WaitUntil([&] { return AlarmOfCell(*console, 1, 7) == CellAlarm::Acknowledged; }, 40s))
        << service.Out() << service.Err();
    ASSERT_TRUE(console->Viewer().ActiveAlarms()[0].Acknowledged);
    EXPECT_EQ(console->Viewer().ActiveAlarms()[0].Acknowledged->Remark, "已派人");

    // Reading by hand works as always, and goes into the store as the console's.
    fleet.SetValue(peers[0], ClockOid(21), "7");
    qobject_cast<QAbstractButton *>(console->Control(ReadButton))->click();
    ASSERT_TRUE(console->Reading().IsRunning());
    ASSERT_TRUE(WaitUntil([&] { return !console->Reading().IsRunning(); }));
    EXPECT_EQ(console->Grid().GetItemText(0, 7), "7");

    // Once the service has ended, the console lets go of its readings and alarms.
    service.Signal(SIGTERM);
    EXPECT_EQ(service.Wait(), 0) << service.Err();
    ASSERT_TRUE(WaitUntil([&] { return !console->Viewer().IsViewing(); }));
    EXPECT_EQ(AlarmOfCell(*console, 1, 7), CellAlarm::None);
    EXPECT_EQ(console->windowTitle(), QString::fromUtf8("NTP子钟管理软件"));
    EXPECT_TRUE(console->StatusLine().Text(StatusKind::Alarms).isEmpty());
    EXPECT_FALSE(console->Control(AlarmButton)->isEnabled());
    const std::vector<HistoryLine> changes = ReadingsBy(folder.File(HistoryFileName));
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(),
                            [](const HistoryLine &line) { return line.Item == "亮度等级" && line.Value == "7"; }));
    console->done(QDialog::Rejected);
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
}
