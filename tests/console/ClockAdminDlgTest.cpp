/*
 * Drives the clock console through its own controls and reads back what an operator would see:
 * grid cells, captions, the status line, recorded message boxes and pixels. Fixture tests write a
 * small site of workbooks into a temporary current directory, build the console there and call
 * OnInitDialog, which loads those workbooks. The simulated clocks have to be started before the
 * site is written, because their addresses go into the inventory. Readings run in the background,
 * so the tests wait for a condition or process events before they look at results. The layout
 * tests mostly skip OnInitDialog and check the bare dialog, which needs no workbooks.
 */
#include "GridCells.h"
#include "GuiWait.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "XlsFixtures.h"
#include "console/ClockAdminDlg.h"
#include "site/Site.h"
#include "controls/ColorListCtrl.h"
#include "controls/StatusLine.h"
#include "controls/IPAddressCtrl.h"
#include "controls/SegmentClock.h"
#include "controls/FileDialog.h"
#include "controls/MessageBox.h"
#include "platform/SiteLog.h"
#include "resources/DialogBuilder.h"
#include "reading/ReadingController.h"
#include "workbook/driver/InstalledDrivers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSizeGrip>
#include <QHeaderView>
#include <QStyle>
#include <QTimer>

#include <gtest/gtest.h>
#include <fstream>
#include <map>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Writes the two workbooks of a site into the current directory.
void WriteSite(const std::vector<std::string> &clockAddresses, bool withInventory = true)
{
    // The first row holds the headings and each later row is one item. The second item has 0 under
    // "显示", so the tests also cover an item that is in the catalogue but not shown.
    XlsSheet catalogue{"Sheet1", {{"序号", "项目", "oid全", "显示", "显示宽度"}}};
    catalogue.Rows.push_back({1, "亮度等级", "1.3.6.1.4.1.12.807.3.1.1.2.21.0", 1, 10});
    catalogue.Rows.push_back({2, "同步周期", "1.3.6.1.4.1.12.807.3.1.1.2.18.0", 0, 10});
    catalogue.Rows.push_back({3, "主服务器", "1.3.6.1.4.1.12.807.3.1.1.2.8.0", 1, 12});
    // Rows of this sheet fill the command buttons in order from 1001: "重启" lands on 1001 and "测试"
    // on 1002.
    XlsSheet buttons{"Sheet2", {{"序号", "项目", "OID", "显示"}}};
    buttons.Rows.push_back({1, "重启", "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1", 1});
    buttons.Rows.push_back({2, "测试", "x", 1});
    WriteXls("ZZ.dat", {catalogue, buttons});
    // Leaving here still leaves a complete ZZ.dat behind, so only the loaders that need the
    // inventory workbook can fail.
    if (!withInventory)
        return;
    WriteInventoryWorkbook(clockAddresses);
}

// Gives each test its own folder, driver list and message record. The console is left null,
// because a test has to write its workbooks before it builds one.
class ConsoleStartTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Taking the messages also empties the record, so a test counts only its own.
        MessageBox::TakeRecorded();
        InstalledDrivers::Restore();
    }
    void TearDown() override
    {
        // One test replaces the driver list, which outlives the fixture, so it is put back here
        // for tests outside this class too.
        InstalledDrivers::Restore();
    }

    MessageBox::Recording boxes;

    // The order of these members matters: the current directory needs the folder's path when it is
    // built. Destruction runs in reverse, so the console goes first, while its working directory
    // still exists.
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
    EXPECT_EQ(grid.FirstSelectedRow(), -1); // no clock until the operator picks one
    // The grid keeps its own SelectedRow beside the view's selection. With no row picked it holds
    // 10000 while FirstSelectedRow gives -1, so both are checked.
    EXPECT_EQ(grid.SelectedRow, 10000);
    EXPECT_FALSE(console->IsChecked(1018));
    EXPECT_FALSE(console->IsChecked(1019));
    for (int edit : {1021, 1022, 1023, 1026})
        EXPECT_EQ(Text(*console, edit), "0") << edit;
    EXPECT_EQ(Text(*console, 1017), QString::fromUtf8("读  取"));
    EXPECT_FALSE(console->Reading().IsRunning());
    EXPECT_EQ(Text(*console, 1001), QString::fromUtf8("重启"));
    EXPECT_FALSE(console->Control(1002)->isEnabled()); // its command text is too short
    // The site has only two button rows. A button without a row stays enabled; a row with an
    // unusable command is what disables 1002.
    EXPECT_TRUE(console->Control(1003)->isEnabled());
}

TEST_F(ConsoleStartTest, ClashingItemNamesAreAWarningOnTheStatusLineAndInTheLogNotAReasonToClose)
{
    XlsSheet catalogue{"Sheet1", {{"序号", "项目", "oid全", "显示", "显示宽度"}}};
    catalogue.Rows.push_back({1, "状态", "1.3.6.1.4.1.12.807.3.1.1.2.21.0", 1, 10});
    catalogue.Rows.push_back({2, "状态", "1.3.6.1.4.1.12.807.3.1.1.2.18.0", 1, 10});
    // Differs from the record's own column "IP地址" in letter case alone, which shows that names are
    // compared without regard to case.
    catalogue.Rows.push_back({3, "ip地址", "1.3.6.1.4.1.12.807.3.1.1.2.8.0", 1, 12});
    WriteSite({"127.0.0.10"});
    // Replaces the ZZ.dat that WriteSite has just written, so it has to come second; the inventory
    // from WriteSite stays.
    WriteXls("ZZ.dat", {catalogue, {"Sheet2", {{"序号", "项目", "OID", "显示"}}}});
    const QString first = QString::fromUtf8("ZZ.dat Sheet1 第 2 项“状态”与第 1 项“状态”重名，记录中写作“状态_2”");
    const QString second =
        QString::fromUtf8("ZZ.dat Sheet1 第 3 项“ip地址”与记录的列“IP地址”重名，记录中写作“ip地址_2”");

    console = std::make_unique<CClockAdminDlg>();
    console->OnInitDialog();
    EXPECT_FALSE(console->CloseRequested());
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
    EXPECT_EQ(console->StatusLine().Text(), QString::fromUtf8("项目重名：") + first + QString::fromUtf8("；") + second);
    const QString log = QString::fromStdString(ReadBytes(SiteLog::FileName));
    EXPECT_TRUE(log.contains(first) && log.contains(second)) << log.toStdString();

    // 新  建 finds them again.
    console->StatusLine().ShowText("");
    // The line was emptied just before, so the text found below can only come from this reload and
    // not from OnInitDialog.
    console->ReloadWorkbooks();
    EXPECT_TRUE(console->StatusLine().Text().contains(second));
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
    // Three, not two: the item with 0 under "显示" is kept in the catalogue as well.
    EXPECT_EQ(console->CurrentSite()->ColumnCatalogue.size(), 3u); // the configuration loaders still ran
    EXPECT_EQ(Text(*console, 1001), QString::fromUtf8("重启"));
    EXPECT_FALSE(console->isVisible());
}

TEST_F(ConsoleStartTest, WithoutAnyDriverEveryLoaderSaysSo)
{
    WriteSite({"127.0.0.10"});
    // The list is a run of names, each ended by a zero byte, with one more zero byte at the end.
    // The length must be given, since a string built from the literal alone would stop after "SQL
    // Server". It is 10 + 1 + 18 + 1 + 1 = 31.
    InstalledDrivers::SetListForTesting(std::string("SQL Server\0PostgreSQL Unicode\0\0", 31));
    console = std::make_unique<CClockAdminDlg>();
    console->DoModal();
    // One identical message for each of the four loaders, so a failing loader does not keep the
    // next from running.
    EXPECT_EQ(MessageBox::TakeRecorded(), QStringList(4, QString::fromUtf8("没有安装Excel驱动!")));
    EXPECT_TRUE(console->CloseRequested());
}

TEST_F(ConsoleStartTest, ReloadUnchecksAutoSaveAndListsTheClocksWithoutValuesUntilTheNextReading)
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
    // Makes sure the setting was really on; otherwise finding the boxes unchecked after the reload
    // would prove nothing.
    ASSERT_TRUE(console->Fields().AutoSave);

    qobject_cast<QPushButton *>(console->Control(1016))->click();
    EXPECT_FALSE(console->IsChecked(1018));
    EXPECT_FALSE(console->IsChecked(1019));
    EXPECT_EQ(FilledRows(console->Grid()), 0);
    // The rows are back although none is filled: the reload lists the clocks from the inventory
    // without asking them anything.
    EXPECT_EQ(console->Grid().RowCount(), 2); // the reloaded clocks, with nothing read
    EXPECT_EQ(console->Grid().GetItemText(1, 0), QString::fromStdString(peers[1]));
    EXPECT_EQ(console->Grid().GetItemText(1, 7), "");
    EXPECT_EQ(console->Grid().SelectedRow, 10000);
    // Still two: a reload that added to the old inventory instead of replacing it would give four.
    EXPECT_EQ(console->CurrentSite()->DeviceInventory.size(), 2u);

    qobject_cast<QPushButton *>(console->Control(1017))->click();
    // The reading goes on after the click returns. The wait is an assertion because the cells
    // below mean nothing until it has ended.
    ASSERT_TRUE(WaitUntil([this] { return !console->Reading().IsRunning(); }));
    ASSERT_EQ(console->Grid().RowCount(), 2);
    EXPECT_EQ(console->Grid().GetItemText(1, 7), "2");
    // Catalogue items start at column 7, so the third one is at 7 + 2 = 9. The item that is not
    // shown still takes up column 8.
    EXPECT_EQ(console->Grid().GetItemText(1, 9), "198.51.100.1");
    EXPECT_EQ(Text(*console, 1017), ReadCaption);
}

TEST_F(ConsoleStartTest, ReloadDuringAReadingStopsItFirst)
{
    SimClockFleet fleet;
    // The live clock fills one row while the dead one keeps the reading from finishing, so the
    // reload below falls in the middle of it.
    WriteSite({fleet.Start(StandardClockValues(1)), SimClockFleet::DeadPeer()});
    console = std::make_unique<CClockAdminDlg>();
    console->OnInitDialog();
    ToggleReading(*console);
    ASSERT_TRUE(WaitUntil([this] { return FilledRows(console->Grid()) == 1; }));
    console->ReloadWorkbooks();
    EXPECT_FALSE(console->Reading().IsRunning());
    EXPECT_EQ(Text(*console, 1017), ReadCaption);
    // Takes a point in time, not a duration. IsRunning is already false here, but the background
    // work may need a moment more to end.
    EXPECT_TRUE(console->Reading().WaitForStopped(std::chrono::steady_clock::now() + 1s));
    // Gives results that were already queued the chance to be delivered, so a late one would show
    // up in the next check.
    ProcessEventsFor(50ms);
    EXPECT_EQ(FilledRows(console->Grid()), 0); // nothing of the stopped reading arrives afterwards
    EXPECT_EQ(console->Grid().GetItemText(0, 7), "");
}

TEST_F(ConsoleStartTest, TheFieldExchangeChecksNumbersAndRanges)
{
    WriteSite({"127.0.0.10"});
    console = std::make_unique<CClockAdminDlg>();
    console->OnInitDialog();
    // A hidden window cannot hold the keyboard focus, and the focus is checked below.
    console->show();
    auto edit = [this](int id) { return qobject_cast<QLineEdit *>(console->Control(id)); };

    // Sets Position to a known value first, so that a later exchange that stops early can be told
    // from one that stores the new number.
    edit(1022)->setText("7");
    ASSERT_EQ(console->ReadFields(), 0);
    ASSERT_EQ(console->Fields().Position, 7u);

    edit(1021)->setText("25");
    edit(1022)->setText("9");
    // ReadFields returns 0 on success and otherwise the id of the control that failed, where it
    // stops. Here 25 is above the limit of 20 in 1021, so the 9 in 1022 is not read and Position
    // stays 7.
    EXPECT_EQ(console->ReadFields(), 1021);
    EXPECT_EQ(MessageBox::TakeRecorded(), QStringList{QString::fromUtf8("请输入一个介于 0 和 20 之间的整数。")});
    EXPECT_EQ(console->Fields().BrightnessLevel, 25u); // stored all the same
    EXPECT_EQ(console->Fields().Position, 7u);         // later fields keep their values
    EXPECT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == edit(1021); }, 2s));

    edit(1021)->setText("abc");
    EXPECT_EQ(console->ReadFields(), 1021);
    EXPECT_EQ(MessageBox::TakeRecorded(), QStringList{QString::fromUtf8("请输入一个正整数。")});
    // Text that is no number leaves the field as it was, unlike a number out of range, which is
    // stored before the message appears.
    EXPECT_EQ(console->Fields().BrightnessLevel, 25u);

    // The timer's quiet reading skips a bad field, says nothing and goes on.
    edit(1021)->setText("-3");
    edit(1023)->setText("61");
    edit(1026)->setText("200");
    console->ReadFieldsQuietly();
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
    EXPECT_EQ(console->Fields().BrightnessLevel, 25u);
    // The 9 typed earlier arrives now, because the bad 1021 no longer stops the exchange.
    EXPECT_EQ(console->Fields().Position, 9u);
    // The quiet reading does not store the 61 at all, whereas ReadFields kept the rejected 25.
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

    // Esc stops a reading first and leaves the console open; with nothing running, it closes at once.
    ToggleReading(*console);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns and does not take ownership, so the event can
    // live on the stack and its effect can be checked at once.
    QApplication::sendEvent(console.get(), &escape);
    EXPECT_FALSE(console->Reading().IsRunning());
    EXPECT_TRUE(console->isVisible());
    // A fresh event, since the first one carries the accepted state its handling left in it.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(console.get(), &again);
    EXPECT_FALSE(console->isVisible());
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty()); // nothing to ask about
}

TEST_F(ConsoleStartTest, ReloadClearsWhatTheStatusLineSaidOfTheReading)
{
    SimClockFleet fleet;
    WriteSite({fleet.Start(StandardClockValues(1))});
    console = std::make_unique<CClockAdminDlg>();
    console->OnInitDialog();
    console->show();
    qobject_cast<QPushButton *>(console->Control(1017))->click();
    ASSERT_TRUE(WaitUntil([this] { return !console->Reading().IsRunning(); }));
    // Lets updates still in the event queue reach the status line before its text is read.
    QCoreApplication::processEvents();
    ASSERT_TRUE(console->StatusLine().ReadingText().startsWith(QString::fromUtf8("读取完成"))) << console->StatusLine().ReadingText().toStdString();

    qobject_cast<QPushButton *>(console->Control(1016))->click();
    // Without this wait a message of the finished reading that arrived late, after the reload,
    // would go unnoticed.
    ProcessEventsFor(50ms);
    EXPECT_TRUE(console->StatusLine().ReadingText().isEmpty()) << console->StatusLine().ReadingText().toStdString();
}

TEST(ConsoleDialog, EveryControlOfTheResourceIsInPlace)
{
    // Dialog 102 as the console's layout gives it: id, caption, rectangle in dialog units, tab stop.
    const struct
    {
        int Id;
        // Null leaves the text unchecked. An empty string demands an empty text, as on 1001, whose
        // caption comes from a workbook that this test does not load.
        const char *Caption;
        int X, Y, Width, Height;
        bool TabStop;
    } expected[] = {
        {1016, "新  建", 14, 407, 50, 14, true},    {1017, "读  取", 75, 407, 50, 14, true},
        {1000, nullptr, 7, 7, 565, 230, true},       {1001, "", 14, 258, 50, 14, true},
        {1002, "", 14, 283, 50, 14, true},           {1003, "", 83, 258, 50, 14, true},
        {1004, "", 83, 283, 50, 14, true},           {1005, "", 149, 258, 50, 14, true},
        {1006, "", 149, 283, 50, 14, true},          {1007, "", 215, 257, 50, 14, true},
        {1008, "", 215, 283, 50, 14, true},          {1009, "", 281, 258, 50, 14, true},
        {1010, "", 281, 283, 50, 14, true},          {1011, "排表下行", 309, 407, 50, 14, true},
        {1013, "退出软件", 522, 407, 50, 14, true},  {1014, "保存记录", 366, 407, 50, 14, true},
        {1015, "隐  藏", 466, 407, 50, 14, true},    {1018, "自动保存", 418, 407, 46, 14, true},
        {1019, "全部设备", 210, 407, 46, 14, true},  {1020, "亮度等级", 66, 316, 50, 14, true},
        {1021, "0", 14, 316, 49, 14, true},          {1022, "0", 168, 316, 40, 14, true},
        {1023, "0", 230, 316, 40, 14, true},         {1024, "版面调匀", 281, 316, 50, 14, true},
        {1026, "0", 14, 376, 85, 14, true},          {1027, "同步周期", 106, 376, 58, 14, true},
        {1029, "主服务器地址", 111, 345, 58, 14, true}, {1031, "备服务器地址", 273, 346, 58, 14, true},
        {1033, "升级服务器地址", 273, 376, 58, 14, true}, {1034, "倒计时", 500, 332, 57, 43, true},
        {1035, "当天", 362, 349, 31, 10, true},      {1037, "", 398, 346, 96, 14, true},
        {1044, "格式:2012-01-20 19:00:00", 397, 330, 96, 8, false},
        {1040, nullptr, 409, 270, 163, 13, false},  {1041, nullptr, 14, 344, 95, 15, true},
        {1042, nullptr, 175, 345, 95, 15, true},    {1043, nullptr, 174, 376, 95, 15, true},
    };
    CClockAdminDlg console;
    // Puts the initial field values into the edits, which is where the "0" captions in the table
    // come from; OnInitDialog is not called here.
    console.ShowFields();
    EXPECT_EQ(console.windowTitle(), QString::fromUtf8("NTP子钟管理软件"));
    // Resizable, with a close box and the boxes that make it larger and smaller.
    EXPECT_TRUE(console.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(console.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_LT(console.minimumHeight(), console.height());
    // QWIDGETSIZE_MAX is Qt's value for a widget without an upper size limit.
    EXPECT_EQ(console.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_FALSE(console.windowIcon().isNull());
    EXPECT_EQ(console.font().pointSize(), 10);
    // Dialog units depend on the font: one is a quarter of the base width across and an eighth of
    // the base height down. With a base of 8 by 16, x = 14 would be 28 pixels and y = 407 would be
    // 814.
    const QSize base = DialogBaseUnits(console.font());
    // The resource's area, and the status line below it across the whole width.
    const QSize resourceSize = DialogUnitsToPixels(base, 0, 0, 579, 433).size();
    const QRect statusLine = console.StatusLine().geometry();
    EXPECT_EQ(statusLine.topLeft(), QPoint(0, resourceSize.height()));
    EXPECT_EQ(statusLine.width(), resourceSize.width());
    EXPECT_GT(statusLine.height(), console.fontMetrics().height());
    EXPECT_EQ(console.size(), QSize(resourceSize.width(), resourceSize.height() + statusLine.height()));

    const struct
    {
        int X, Y, Width, Height;
    } groupBoxes[] = {{9, 242, 563, 66}, {7, 310, 565, 87}, {7, 399, 565, 27}};
    // findChildren also goes into nested widgets, so only boxes placed directly on the console are
    // kept. They are compared without regard to order.
    QList<QRect> boxes;
    for (QGroupBox *box : console.findChildren<QGroupBox *>())
        if (box->parent() == &console)
            boxes << box->geometry();
    ASSERT_EQ(boxes.size(), 3);
    for (const auto &box : groupBoxes)
        EXPECT_TRUE(boxes.contains(DialogUnitsToPixels(base, box.X, box.Y, box.Width, box.Height))) << box.Y;
    QStringList labels;
    for (QLabel *label : console.findChildren<QLabel *>())
        if (label->parent() == &console)
            labels << label->text();
    EXPECT_TRUE(labels.contains(QString::fromUtf8("位置")));
    EXPECT_TRUE(labels.contains(QString::fromUtf8("亮度")));

    for (const auto &control : expected) {
        QWidget *widget = console.Control(control.Id);
        ASSERT_NE(widget, nullptr) << control.Id;
        QRect rect = DialogUnitsToPixels(base, control.X, control.Y, control.Width, control.Height);
        // The segment clock takes its position from the table but not its size. Eight cells are
        // enough for a text such as "88.88.88".
        if (control.Id == 1040)
            rect.setSize(QSize(CSegmentClock::WidthOf(8), CSegmentClock::CellHeight)); // as large as its cells
        EXPECT_EQ(widget->geometry(), rect) << control.Id;
        // A widget made of several parts can hand its focus to an inner one, and then the inner
        // widget's policy is the one that counts.
        const QWidget *focusTaker = widget->focusProxy() ? widget->focusProxy() : widget;
        EXPECT_EQ(focusTaker->focusPolicy() != Qt::NoFocus, control.TabStop) << control.Id;
        if (control.Caption) {
            EXPECT_EQ(console.ControlText(control.Id), QString::fromUtf8(control.Caption)) << control.Id;
        }
    }
    // A plain widget could pass the checks on place and text, so the classes are checked as well.
    EXPECT_NE(qobject_cast<CColorListCtrl *>(console.Control(1000)), nullptr);
    EXPECT_NE(qobject_cast<CSegmentClock *>(console.Control(1040)), nullptr);
    for (int id : {1041, 1042, 1043})
        EXPECT_NE(qobject_cast<CIPAddressCtrl *>(console.Control(id)), nullptr) << id;
    for (int id : {1018, 1019, 1035})
        EXPECT_NE(qobject_cast<QCheckBox *>(console.Control(id)), nullptr) << id;
    // Enter presses the default button.
    EXPECT_TRUE(qobject_cast<QPushButton *>(console.Control(1016))->isDefault());
}

TEST(ConsoleDialog, ScreenshotWithAFilledGrid)
{
    TemporaryFolder folder;
    CurrentDirectory here(folder.Path());
    SimClockFleet fleet;
    std::vector<std::string> peers = fleet.StartStandard(4);
    // Added last, so the dead clock is row 4 in the checks below.
    peers.push_back(SimClockFleet::DeadPeer());
    WriteSite(peers);
    MessageBox::Recording boxes;
    CClockAdminDlg console;
    console.OnInitDialog();
    console.show();
    // Has to be set before the reading starts; it shortens the time spent on the dead clock.
    console.Reading().RetryPause = 100ms;
    ToggleReading(console);
    ASSERT_TRUE(WaitUntil([&] { return !console.Reading().IsRunning(); }));
    // Called directly, so that the segment clock shows the time without waiting for the timer.
    console.OnTick();
    ProcessEventsFor(100ms);
    const QImage picture = console.grab().toImage();
    const QString path = QStringLiteral(SCREENSHOT_FOLDER "/console.png");
    ASSERT_TRUE(picture.save(path));
    std::printf("console screenshot: %s\n", qPrintable(path));

    // What the picture must show: five clock rows in their colours; the live clocks with both shown
    // values, the dead one with "未知" in its first value cell and nothing after it; the time.
    CColorListCtrl &grid = console.Grid();
    ASSERT_EQ(grid.RowCount(), 5);
    // Cell rectangles are relative to the grid's viewport while the picture shows the whole
    // console, so they are moved over. Using widget coordinates as pixel positions needs a device
    // pixel ratio of 1.
    const auto cell = [&](int row, int column) {
        const QRect inner = grid.GetCellRect(row, column, false);
        return QRect(grid.viewport()->mapTo(&console, inner.topLeft()), inner.size());
    };
    // True as soon as one pixel differs from the background. QRect's bottom and right are the last
    // pixels inside, hence the loops with <=; an empty area gives false.
    const auto hasInk = [&](const QRect &area, const QColor &background) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (picture.pixelColor(x, y) != background)
                    return true;
        return false;
    };
    const QColor grey = GetPaletteColor(LIGHTGRAY), blue = GetPaletteColor(LIGHTBLUE);
    // -1 when nothing is selected, which matches no row, so all five are then checked.
    const int selected = grid.FirstSelectedRow();
    for (int row = 0; row < 5; ++row) {
        if (row == selected)
            continue; // drawn in the selection's look
        EXPECT_EQ(picture.pixelColor(cell(row, 0).topLeft()), grey) << row;
        EXPECT_EQ(picture.pixelColor(cell(row, 7).topLeft()), blue) << row;
        EXPECT_TRUE(hasInk(cell(row, 0), grey)) << row;  // the IP address
        EXPECT_TRUE(hasInk(cell(row, 7), blue)) << row;  // a value, or "未知"
        // Works in both directions: rows 0 to 3 must show something here, and row 4 must be blank.
        EXPECT_EQ(hasInk(cell(row, 9), blue), row != 4) << row; // the dead clock's row ends at "未知"
    }
    EXPECT_EQ(grid.GetItemText(4, 7), QString::fromUtf8("未知"));
    const QRect clockArea = console.SegmentClock().geometry();
    int lit = 0;
    for (int y = clockArea.top(); y <= clockArea.bottom(); ++y)
        for (int x = clockArea.left(); x <= clockArea.right(); ++x)
            lit += picture.pixelColor(x, y) == console.SegmentClock().SegmentColor;
    EXPECT_GT(lit, 100);
}

TEST(ConsoleDialog, TheClockShowsItsCellsWhole)
{
    CClockAdminDlg console;
    console.show();
    CSegmentClock &clock = console.SegmentClock();
    // An 8 lights all seven segments, so the lower ones must be lit whatever the time is.
    clock.SetText("88.88.88");
    const QImage picture = console.grab().toImage();
    const QPoint origin = clock.geometry().topLeft();
    // The lower segments of the first cell, on the console as shown: d, e and c.
    for (const QPoint &lower : {QPoint(13, 40), QPoint(4, 33), QPoint(20, 33), QPoint(13, 42)})
        EXPECT_EQ(picture.pixelColor(origin + lower), clock.SegmentColor) << lower.x() << "," << lower.y();
    // The very last pixel row of the cell, which would show another colour if the clock were cut
    // off at the bottom.
    EXPECT_EQ(picture.pixelColor(origin + QPoint(1, CSegmentClock::CellHeight - 1)), clock.CellColor);
}

namespace {

// The places of controls, by id, relative to the top-left corner of "新  建".
std::map<int, QRect> PlacesBelowTheGrid(const CClockAdminDlg &console)
{
    // Subtracting this corner leaves only the arrangement: moving all the controls by the same
    // amount gives an equal map, while moving one against the others does not.
    const QPoint origin = console.Control(1016)->geometry().topLeft();
    std::map<int, QRect> places;
    for (int id : {1001, 1010, 1013, 1014, 1017, 1018, 1020, 1034, 1037, 1040, 1041, 1043, 1044})
        places[id] = console.Control(id)->geometry().translated(-origin);
    return places;
}

// Every control inside the console and clear of the status line, the grid above all others.
void ExpectEveryControlShown(const CClockAdminDlg &console, const char *screen)
{
    // StatusLine is called through a cast because the console is const here; only its address and
    // geometry are used.
    const QRect statusLine = const_cast<CClockAdminDlg &>(console).StatusLine().geometry();
    // QRect's bottom is top + height - 1, so a line that ends flush with the console has height()
    // - 1.
    EXPECT_EQ(statusLine.bottom(), console.height() - 1) << screen;
    EXPECT_EQ(statusLine.width(), console.width()) << screen;
    const QRect grid = console.Control(1000)->geometry();
    // Direct children only, because a widget's geometry is relative to its parent and could not be
    // compared with the console's area further down.
    for (QWidget *child : console.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || child == &const_cast<CClockAdminDlg &>(console).StatusLine() || child->isHidden()
            || qobject_cast<QSizeGrip *>(child))
            continue;
        const QRect place = child->geometry();
        EXPECT_TRUE(console.rect().contains(place)) << screen << " " << child->objectName().toStdString();
        // Strictly less, since both are pixel rows that belong to their widgets; equal values
        // would mean an overlap of one row.
        EXPECT_LT(place.bottom(), statusLine.top()) << screen << " " << child->objectName().toStdString();
        if (child != console.Control(1000)) {
            EXPECT_GT(place.top(), grid.bottom()) << screen << " " << child->objectName().toStdString();
        }
    }
}

} // namespace

TEST(ConsoleDialog, FitsA1366x768ScreenAndTheGridTakesTheSpaceOfALargerOne)
{
    CClockAdminDlg console;
    console.show();
    // Size, grid and arrangement are taken before the first FitToScreen, as the measure for both
    // screens below.
    const QSize resource = console.size();
    const QRect resourceGrid = console.Control(1000)->geometry();
    const std::map<int, QRect> arrangement = PlacesBelowTheGrid(console);
    const int titleBar = console.style()->pixelMetric(QStyle::PM_TitleBarHeight);

    // A 1366 x 768 screen with a 40-pixel panel: the console is lower, the grid gives up the height.
    const QRect small(0, 0, 1366, 768 - 40);
    console.FitToScreen(small);
    QCoreApplication::processEvents();
    // height() leaves out the window frame, so the title bar is added before comparing with the
    // 728 pixels available.
    EXPECT_LE(console.height() + titleBar, small.height());
    EXPECT_LE(console.width(), small.width());
    const QRect grid = console.Control(1000)->geometry();
    // The grid alone pays for the lost height: a console 100 pixels lower has a grid 100 pixels
    // lower.
    EXPECT_EQ(grid.height(), resourceGrid.height() - (resource.height() - console.height()));
    EXPECT_GE(grid.height(), 120);
    EXPECT_EQ(PlacesBelowTheGrid(console), arrangement);
    ExpectEveryControlShown(console, "1366x768");

    // On 1920 x 1080 it opens at the resource's size, and an operator who makes it larger gives the grid
    // the space; the controls below keep their arrangement, centred under it, and so do the columns.
    console.FitToScreen(QRect(0, 0, 1920, 1080 - 40));
    EXPECT_EQ(console.size(), resource);
    const QStringList headings{"IP地址", "编号"};
    const std::vector<uint8_t> percents{40, 30};
    // The console has loaded no workbook, so the grid needs columns of its own before their widths
    // can be followed through a resize.
    ASSERT_EQ(console.Grid().InsertColumns(&headings, &percents), 0);
    int columnsBefore = 0;
    for (int column = 0; column < console.Grid().columnCount(); ++column)
        columnsBefore += console.Grid().header()->sectionSize(column);
    console.resize(1900, 1000);
    QCoreApplication::processEvents();
    const QRect large = console.Control(1000)->geometry();
    // The grid gets the whole gain in both directions, with nothing left over for the controls
    // below.
    EXPECT_EQ(large.size(), resourceGrid.size() + (QSize(1900, 1000) - resource));
    EXPECT_EQ(large.topLeft(), resourceGrid.topLeft());
    EXPECT_EQ(PlacesBelowTheGrid(console), arrangement);
    // The expected shift is half of the added width, measured from the 14 units the resource gives
    // this button. One pixel is allowed for rounding.
    EXPECT_NEAR(console.Control(1016)->geometry().left() - DialogUnitsToPixels(DialogBaseUnits(console.font()), 14, 0, 0, 0).left(),
                (1900 - resource.width()) / 2, 1);
    ExpectEveryControlShown(console, "1920x1080");
    int columnsAfter = 0;
    for (int column = 0; column < console.Grid().columnCount(); ++column)
        columnsAfter += console.Grid().header()->sectionSize(column);
    // The columns widen in proportion to the grid. Multiplying first keeps the integer division
    // from losing the ratio, and two pixels are allowed for rounding.
    EXPECT_NEAR(columnsAfter, columnsBefore * large.width() / resourceGrid.width(), 2);
}

TEST(ConsoleDialog, TheClockKeepsOffTheBorderOfItsGroupBox)
{
    CClockAdminDlg console;
    console.show();
    console.SegmentClock().SetText("88.88.88");
    QCoreApplication::processEvents();
    const QImage picture = console.grab().toImage();
    const QRect clock = console.SegmentClock().geometry();
    QGroupBox *frame = nullptr;
    // The group box is found by position, as the one whose area holds the clock's centre, not by
    // an id.
    for (QGroupBox *box : console.findChildren<QGroupBox *>())
        if (box->geometry().contains(clock.center()))
            frame = box;
    ASSERT_NE(frame, nullptr);
    // Leaves at least two pixels on each side between the clock and the edge of its box.
    EXPECT_TRUE(frame->geometry().adjusted(2, 2, -2, -2).contains(clock)) << "the clock reaches the box's border";
    // The border's pixels beside the clock are those of the border further down, where nothing covers it.
    bool onTheBorder = false;
    for (const int x : {frame->geometry().right(), frame->geometry().right() - 1}) {
        const QColor free = picture.pixelColor(x, frame->geometry().bottom() - 6);
        // A guard for the comparison below: if both columns showed the plain window colour, they
        // would miss the border and the equal pixels would prove nothing. One of the two has to
        // differ.
        onTheBorder = onTheBorder || free != console.palette().color(QPalette::Window);
        for (int y = clock.top(); y <= clock.bottom(); y += 5)
            EXPECT_EQ(picture.pixelColor(x, y), free) << x << "," << y;
    }
    EXPECT_TRUE(onTheBorder);
}

TEST_F(ConsoleStartTest, AFailedSaveSaysWhyInChinese)
{
    WriteSite({"127.0.0.10"});
    console = std::make_unique<CClockAdminDlg>();
    console->OnInitDialog();
    // The temporary stream is closed at the end of this statement, so the file exists before the
    // save is tried.
    std::ofstream(folder.File("文件")) << "x"; // a file where a folder would have to be
    const struct
    {
        const char *Name;
        std::string Folder;
        const char *Reason;
    } cases[] = {
        {"a missing folder", folder.File("没有"), "文件夹不存在"},
        {"a file in place of the folder", folder.File("文件"), "路径中有一项不是文件夹"},
    };
    for (const auto &c : cases) {
        // Has to come before the click: it is the file name the save dialog will answer with.
        FileDialog::SetNextFileName(QString::fromStdString(c.Folder + "/记录.xls"));
        qobject_cast<QPushButton *>(console->Control(1014))->click();
        // Taking the messages empties the record, so the second case does not see the message of
        // the first.
        const QStringList messages = MessageBox::TakeRecorded();
        ASSERT_EQ(messages.size(), 1) << c.Name;
        const std::string message = messages[0].toStdString();
        // rfind from position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(message.rfind("保存记录失败: ", 0), 0u) << message;
        EXPECT_NE(message.find("无法在文件夹“" + c.Folder + "”中建立文件：" + c.Reason), std::string::npos) << message;
        // Nothing English besides the paths.
        QString rest = messages[0];
        // The full path has to go before the folder. Removing the folder first would leave
        // "/记录.xls" behind, and its letters would fail the check for English.
        rest.remove(QString::fromStdString(c.Folder + "/记录.xls"));
        rest.remove(QString::fromStdString(c.Folder));
        EXPECT_FALSE(rest.contains(QRegularExpression("[A-Za-z]"))) << c.Name << ": " << rest.toStdString();
    }
}
