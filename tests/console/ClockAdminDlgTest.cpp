#include "GuiWait.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "XlsFixtures.h"
#include "console/ClockAdminDlg.h"
#include "console/MonitoringTables.h"
#include "controls/ColorListCtrl.h"
#include "controls/StatusLine.h"
#include "platform/MessageBox.h"
#include "resources/DialogBuilder.h"
#include "snmp/PollWorker.h"
#include "workbook/InstalledDrivers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Writes the two workbooks of a site into the current directory.
void WriteSite(const std::vector<std::string> &clockAddresses, bool withInventory = true)
{
    XlsSheet catalogue{"Sheet1", {{"序号", "项目", "oid全", "显示", "显示宽度"}}};
    catalogue.Rows.push_back({1, "亮度等级", "1.3.6.1.4.1.12.807.3.1.1.2.21.0", 1, 10});
    catalogue.Rows.push_back({2, "同步周期", "1.3.6.1.4.1.12.807.3.1.1.2.18.0", 0, 10});
    catalogue.Rows.push_back({3, "主服务器", "1.3.6.1.4.1.12.807.3.1.1.2.8.0", 1, 12});
    XlsSheet buttons{"Sheet2", {{"序号", "项目", "OID", "显示"}}};
    buttons.Rows.push_back({1, "重启", "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1", 1});
    buttons.Rows.push_back({2, "测试", "x", 1});
    WriteXls("ZZ.dat", {catalogue, buttons});
    if (!withInventory)
        return;
    XlsSheet clocks{"Sheet1", {{"序号", "ip地址", "编号", "位置", "楼层", "时钟描述", "类型", "交换机编号"}}};
    for (size_t i = 0; i < clockAddresses.size(); ++i)
        clocks.Rows.push_back({static_cast<int>(i + 1), clockAddresses[i], static_cast<int>(i + 1), "一号楼", "3", "大厅",
                               "数显", "SW1"});
    XlsSheet schedule{"Sheet2", {{"序号", "时间", "路径"}, {1, "083000", "records"}}};
    WriteXls("基表.xls", {clocks, schedule});
}

class ConsoleStartTest : public testing::Test
{
protected:
    void SetUp() override
    {
        MessageBox::SetRecording(true);
        MessageBox::TakeRecorded();
        InstalledDrivers::Restore();
    }
    void TearDown() override
    {
        InstalledDrivers::Restore();
        MessageBox::SetRecording(false);
    }

    TemporaryFolder folder;
    CurrentDirectory here{folder.Path()};
    std::unique_ptr<CClockAdminDlg> console;
};

QString Text(CClockAdminDlg &console, int id)
{
    return console.ControlText(id);
}

} // namespace

TEST_F(ConsoleStartTest, StartsWithEveryClockAndNothingRunning)
{
    WriteSite({"127.0.0.10", "127.0.0.11", "127.0.0.12"});
    console = std::make_unique<CClockAdminDlg>();
    console->OnInitDialog();
    EXPECT_FALSE(console->CloseRequested());
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());

    CColorListCtrl &grid = console->Grid();
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.GetItemText(2, 0), "127.0.0.12");
    EXPECT_EQ(grid.GetItemText(2, 1), "3.0"); // a numeric cell reads as the driver renders it
    EXPECT_EQ(grid.GetItemText(0, 7), "");
    EXPECT_EQ(grid.FirstSelectedRow(), 0);
    EXPECT_EQ(grid.SelectedRow, 10000);
    EXPECT_FALSE(console->IsChecked(1018));
    EXPECT_FALSE(console->IsChecked(1019));
    for (int edit : {1021, 1022, 1023, 1026})
        EXPECT_EQ(Text(*console, edit), "0") << edit;
    EXPECT_EQ(Text(*console, 1017), QString::fromUtf8("读  取"));
    EXPECT_FALSE(PollWorkerHandle);
    EXPECT_EQ(Text(*console, 1001), QString::fromUtf8("重启"));
    EXPECT_FALSE(console->Control(1002)->isEnabled()); // its command text is too short
    EXPECT_TRUE(console->Control(1003)->isEnabled());
}

TEST_F(ConsoleStartTest, AMissingInventoryClosesTheConsoleAfterEveryLoaderRan)
{
    WriteSite({}, false);
    console = std::make_unique<CClockAdminDlg>();
    EXPECT_EQ(console->DoModal(), QDialog::Rejected); // returns at once, taking no input
    EXPECT_TRUE(console->CloseRequested());
    const QStringList messages = MessageBox::TakeRecorded();
    ASSERT_EQ(messages.size(), 2); // the schedule and the inventory
    for (const QString &message : messages)
        EXPECT_TRUE(message.startsWith(QString::fromUtf8("数据库错误: "))) << message.toStdString();
    EXPECT_EQ(ColumnCatalogue.Count, 3); // the configuration loaders still ran
    EXPECT_EQ(Text(*console, 1001), QString::fromUtf8("重启"));
    EXPECT_FALSE(console->isVisible());
}

TEST_F(ConsoleStartTest, WithoutAnyDriverEveryLoaderSaysSo)
{
    WriteSite({"127.0.0.10"});
    InstalledDrivers::SetListForTesting(std::string("SQL Server\0PostgreSQL Unicode\0\0", 31));
    console = std::make_unique<CClockAdminDlg>();
    console->DoModal();
    EXPECT_EQ(MessageBox::TakeRecorded(), QStringList(4, QString::fromUtf8("没有安装Excel驱动!")));
    EXPECT_TRUE(console->CloseRequested());
}

TEST_F(ConsoleStartTest, ReloadUnchecksAutoSaveAndEmptiesTheGridUntilTheNextReading)
{
    SimClockFleet fleet;
    const std::vector<std::string> peers = {fleet.Start(StandardClockValues(1)), fleet.Start(StandardClockValues(2))};
    WriteSite(peers);
    console = std::make_unique<CClockAdminDlg>();
    console->OnInitDialog();
    console->show();
    qobject_cast<QCheckBox *>(console->Control(1018))->setChecked(true);
    qobject_cast<QCheckBox *>(console->Control(1019))->setChecked(true);
    console->ReadFields();
    ASSERT_TRUE(console->Fields().AutoSave);

    qobject_cast<QPushButton *>(console->Control(1016))->click();
    EXPECT_FALSE(console->IsChecked(1018));
    EXPECT_FALSE(console->IsChecked(1019));
    EXPECT_EQ(console->Grid().RowCount(), 0);
    EXPECT_EQ(console->Grid().SelectedRow, 10000);
    EXPECT_EQ(DeviceInventory.Count, 2);

    qobject_cast<QPushButton *>(console->Control(1017))->click();
    ASSERT_TRUE(WaitUntil([] { return !PollWorkerHandle; }));
    ASSERT_EQ(console->Grid().RowCount(), 2);
    EXPECT_EQ(console->Grid().GetItemText(1, 7), "2");
    EXPECT_EQ(console->Grid().GetItemText(1, 9), "198.51.100.1");
    EXPECT_EQ(Text(*console, 1017), ReadCaption);
}

TEST_F(ConsoleStartTest, ReloadDuringAReadingStopsItFirst)
{
    SimClockFleet fleet;
    WriteSite({fleet.Start(StandardClockValues(1)), SimClockFleet::DeadPeer()});
    console = std::make_unique<CClockAdminDlg>();
    console->OnInitDialog();
    PollRetryPause = 3000ms;
    ToggleReading(*console);
    ASSERT_TRUE(WaitUntil([this] { return console->Grid().RowCount() == 1; }));
    console->ReloadWorkbooks();
    EXPECT_FALSE(PollWorkerHandle);
    EXPECT_EQ(Text(*console, 1017), ReadCaption);
    EXPECT_TRUE(WaitForStoppedWorkers(std::chrono::steady_clock::now() + 1s));
    ProcessEventsFor(50ms);
    EXPECT_EQ(console->Grid().RowCount(), 0); // nothing of the stopped reading arrives afterwards
}

TEST_F(ConsoleStartTest, TheFieldExchangeChecksNumbersAndRanges)
{
    WriteSite({"127.0.0.10"});
    console = std::make_unique<CClockAdminDlg>();
    console->OnInitDialog();
    console->show();
    auto edit = [this](int id) { return qobject_cast<QLineEdit *>(console->Control(id)); };

    edit(1022)->setText("7");
    ASSERT_EQ(console->ReadFields(), 0);
    ASSERT_EQ(console->Fields().Position, 7u);

    edit(1021)->setText("25");
    edit(1022)->setText("9");
    EXPECT_EQ(console->ReadFields(), 1021);
    EXPECT_EQ(MessageBox::TakeRecorded(), QStringList{QString::fromUtf8("请输入一个介于 0 和 20 之间的整数。")});
    EXPECT_EQ(console->Fields().BrightnessLevel, 25u); // stored all the same
    EXPECT_EQ(console->Fields().Position, 7u);         // later fields keep their values
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == edit(1021); }, 2s));

    edit(1021)->setText("abc");
    EXPECT_EQ(console->ReadFields(), 1021);
    EXPECT_EQ(MessageBox::TakeRecorded(), QStringList{QString::fromUtf8("请输入一个正整数。")});
    EXPECT_EQ(console->Fields().BrightnessLevel, 25u);

    // The timer's quiet reading skips a bad field, says nothing and goes on.
    edit(1021)->setText("-3");
    edit(1023)->setText("61");
    edit(1026)->setText("200");
    console->ReadFieldsQuietly();
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
    EXPECT_EQ(console->Fields().BrightnessLevel, 25u);
    EXPECT_EQ(console->Fields().Position, 9u);
    EXPECT_EQ(console->Fields().Brightness, 0u);
    EXPECT_EQ(console->Fields().SyncPeriod, 200u);
}

TEST_F(ConsoleStartTest, InertButtonsDoNothingAndEscapeCloses)
{
    WriteSite({"127.0.0.10"});
    console = std::make_unique<CClockAdminDlg>();
    console->OnInitDialog();
    console->show();
    const int rows = console->Grid().RowCount();
    for (int id : {1011, 1015})
        qobject_cast<QPushButton *>(console->Control(id))->click();
    EXPECT_EQ(console->Grid().RowCount(), rows);
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
    EXPECT_TRUE(console->isVisible());

    ToggleReading(*console);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(console.get(), &escape);
    EXPECT_FALSE(console->isVisible());
    EXPECT_FALSE(PollWorkerHandle); // the reading was stopped first
}

TEST(ConsoleDialog, EveryControlOfTheResourceIsInPlace)
{
    CClockAdminDlg console;
    const DialogTemplate &dialog = ConsoleDialogTemplate();
    EXPECT_EQ(console.windowTitle(), QString::fromUtf8("NTP子钟管理软件"));
    EXPECT_FALSE(console.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(console.windowFlags() & Qt::WindowMinMaxButtonsHint);
    EXPECT_FALSE(console.windowIcon().isNull());
    const QSize base = DialogBaseUnits(console.font());
    // The resource's area, and the status line below it across the whole width.
    const QSize resourceSize = DialogUnitsToPixels(base, 0, 0, 579, 433).size();
    const QRect statusLine = console.StatusLine().geometry();
    EXPECT_EQ(statusLine.topLeft(), QPoint(0, resourceSize.height()));
    EXPECT_EQ(statusLine.width(), resourceSize.width());
    EXPECT_GT(statusLine.height(), console.fontMetrics().height());
    EXPECT_EQ(console.size(), QSize(resourceSize.width(), resourceSize.height() + statusLine.height()));

    int groupBoxes = 0;
    for (QGroupBox *box : console.findChildren<QGroupBox *>())
        groupBoxes += box->parent() == &console;
    EXPECT_EQ(groupBoxes, 3);

    for (const ControlTemplate &control : dialog.Controls) {
        if (control.Id == NoControlId)
            continue;
        QWidget *widget = console.Control(control.Id);
        ASSERT_NE(widget, nullptr) << control.Id;
        EXPECT_EQ(widget->geometry(), DialogUnitsToPixels(base, control.X, control.Y, control.Width, control.Height))
            << control.Id;
        const QWidget *focusTaker = widget->focusProxy() ? widget->focusProxy() : widget;
        EXPECT_EQ(focusTaker->focusPolicy() != Qt::NoFocus, control.TabStop()) << control.Id;
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLabel *>(widget)) {
            EXPECT_EQ(console.ControlText(control.Id), QString::fromUtf8(control.Caption)) << control.Id;
        }
    }
    EXPECT_TRUE(qobject_cast<QPushButton *>(console.Control(1016))->isDefault());
    EXPECT_EQ(console.ControlText(1016), QString::fromUtf8("新  建"));
    EXPECT_EQ(console.ControlText(1044), QString::fromUtf8("格式:2012-01-20 19:00:00"));
}

TEST(ConsoleDialog, ScreenshotWithAFilledGrid)
{
    TemporaryFolder folder;
    CurrentDirectory here(folder.Path());
    SimClockFleet fleet;
    std::vector<std::string> peers = fleet.StartStandard(4);
    peers.push_back(SimClockFleet::DeadPeer());
    WriteSite(peers);
    MessageBox::SetRecording(true);
    CClockAdminDlg console;
    console.OnInitDialog();
    console.show();
    PollRetryPause = 100ms;
    ToggleReading(console);
    ASSERT_TRUE(WaitUntil([] { return !PollWorkerHandle; }));
    PollRetryPause = 3000ms;
    console.OnTick();
    ProcessEventsFor(100ms);
    const QString path = QStringLiteral(SCREENSHOT_FOLDER "/console.png");
    ASSERT_TRUE(console.grab().save(path));
    std::printf("console screenshot: %s\n", qPrintable(path));
    MessageBox::SetRecording(false);
}
