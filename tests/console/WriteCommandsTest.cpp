/*
 * Checks what the console sends, when and to which clock, with a recorder in place of snmpset and
 * of the waits between launches. The recorder notes launches and waits in order and gives them as
 * a short text: "w30 L w1000" is a wait of 30 ms, a launch and the final second. A test fills
 * fields and picks a row, presses a button or runs a menu command, waits for the run, and compares
 * the events, the status line, the result window and any dialogs. Modal dialogs are answered by a
 * timer queued before the call that opens them. Other tests cover the guards that stop a command,
 * the stopping and closing of a run, and which row counts as picked.
 */
#include "CommandRecorder.h"
#include "ConsoleFixture.h"
#include "TestSupport.h"
#include "GuiWait.h"
#include "KeyTyping.h"
#include "commands/AddressDlg.h"
#include "commands/AddressMenu.h"
#include "commands/CommandButtons.h"
#include "commands/SettingsPanel.h"
#include "commands/WriteCommand.h"
#include "commands/WriteResultDlg.h"
#include "commands/WriteRunner.h"
#include "controls/StatusLine.h"
#include "platform/SiteLog.h"
#include "snmp/ClockReader.h"
#include "reading/GridSetUp.h"
#include "reading/ReadingController.h"
#include "platform/TextCodec.h"
#include "DemoSite.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>

using Arguments = std::vector<std::string>;

namespace {

Arguments Write(const std::string &address, int object, const char *type, const std::string &value)
{
    return {"-v1", "--", address, "1.3.6.1.4.1.12.807.3.1.1.2." + std::to_string(object) + ".0", type, value};
}

class WriteCommandsTest : public testing::Test, public ConsoleFixture
{
protected:
    void SetUp() override
    {
        SetClocks({"127.0.0.10", "127.0.0.11", "127.0.0.12"});
        Select(1);
    }
    // A run still going (a test that stopped early) ends before the recorder goes.
    void TearDown() override
    {
        // Released first, so that a run held in a wait can go on while it is being stopped.
        recorder.Release();
        Console.Writes().Stop();
    }

    // A catalogue of one shown item, 亮度, that every clock answers with 1.
    void ReadEveryClockAsOne()
    {
        struct AnswersOne : ClockReader
        {
            // Gives the same answer for every object asked for; the zero byte ends the text in the
            // caller's buffer.
            bool Read(int, char (&value)[SnmpValueBufferSize]) override
            {
                value[0] = '1';
                value[1] = '\0';
                return true;
            }
        };
        // Two steps: the outer function is called for the inventory and gives an opener, and the
        // opener makes one reader for each address. No network is touched.
        Console.Reading().Readers = [](const std::vector<std::string> &, const ReadAccess &) -> OpenClockReader {
            return [](const std::string &) -> std::unique_ptr<ClockReader> { return std::make_unique<AnswersOne>(); };
        };
        EditSite(Console, [](Site &site) {
            site.ColumnCatalogue = {{"亮度", ".1.3.6.1.4.1.12.807.3.1.1.2.21.0", "1.0", 0}};
        });
    }

    // Records what the button showed during each wait.
    void Watch(int buttonId)
    {
        // Runs at each wait of the recorder, so the caption is taken in the middle of a run and
        // not after it.
        recorder.WatchedCaption = [this, buttonId] { return Caption(buttonId); };
    }

    // Destroyed before the console in the ConsoleFixture base, because members of a derived class
    // go before its bases. That is why no run may outlast TearDown.
    CommandRecorder recorder;
};

} // namespace

TEST_F(WriteCommandsTest, SettingsButtonsSendTheirValueToTheSelectedClock)
{
    Check(1019, true); // only the backup-server button and the command buttons make all-devices runs
    Type(1021, "20");
    // Fields 1022 and 1023 belong to one button, 1024, which sends them as a single argument, "5
    // 30".
    Type(1022, "5");
    Type(1023, "30");
    Type(1026, "120");
    Type(1037, "19:00:00");
    TypeAddress(1041, {"10", "1", "2", "3"});
    TypeAddress(1043, {"10", "0", "0", "0"});
    const struct
    {
        int Button;
        const char *Caption;
        Arguments Expected;
    } cases[] = {
        {1020, "亮度等级", Write("127.0.0.11", 21, "i", "20")},
        {1024, "版面调匀", Write("127.0.0.11", 19, "s", "5 30")},
        {1027, "同步周期", Write("127.0.0.11", 18, "i", "120")},
        {1029, "主服务器地址", Write("127.0.0.11", 8, "a", "10.1.2.3")},
        {1033, "升级服务器地址", Write("127.0.0.11", 6, "a", "10.0.0.0")},
        {1034, "倒计时", Write("127.0.0.11", 20, "s", "19:00:00")},
    };
    for (const auto &c : cases) {
        // Each case starts with an empty record, so that positions 0 and 1 below are its own
        // launch and its own wait.
        recorder.Events.clear();
        Watch(c.Button);
        const QString caption = Caption(c.Button);
        // Returns while the run is going on. The busy caption is checked here, again during the
        // wait, and the old caption after the end.
        Press(c.Button);
        EXPECT_EQ(Caption(c.Button), BusyCaption) << c.Button;
        WaitForWrites();
        // A settings button that writes to the selected clock launches at once; the 30 ms wait in
        // front of a launch belongs to the command-button runs over all clocks and to the
        // backup-server button.
        ASSERT_EQ(recorder.Pattern(), "L w1000") << c.Button;
        EXPECT_EQ(recorder.Events[0].Arguments, c.Expected) << c.Button;
        EXPECT_EQ(recorder.Events[1].CaptionDuringWait, BusyCaption) << c.Button;
        EXPECT_EQ(Caption(c.Button), caption) << c.Button;
        // "全部设备" is checked, and the status line says that this write went to the selected clock alone.
        EXPECT_EQ(Console.StatusLine().Text(),
                  QString::fromUtf8("发送完成：1 台，成功 1，失败 0（%1只发送到所选时钟，不受“全部设备”影响）")
                      .arg(QString::fromUtf8(c.Caption)))
            << c.Button;
    }
    // All the fields hold valid values, so no button may complain about any of them.
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
}

namespace {

// A fresh console, as after start-up: no row highlighted, nobody clicked.
class GuardFixture : public ConsoleFixture
{
public:
    // A real left click on the grid at this point of its viewport.
    void ClickGrid(QPoint where)
    {
        // visualRect gives positions inside the viewport, so the click has to go to the viewport
        // as well and not to the grid around it.
        QTest::mouseClick(Console.Grid().viewport(), Qt::LeftButton, Qt::NoModifier, where);
    }
    QPoint RowCentre(int row)
    {
        CColorListCtrl &grid = Console.Grid();
        return grid.visualRect(grid.model()->index(row, 0)).center();
    }

    CommandRecorder recorder;
};

// One situation in which there is no clock to write to, with the message that the operator should
// then see.
struct GuardCase
{
    const char *Name;
    std::vector<std::string> Clocks; // the inventory, shown on the grid
    // Brings the console into the case's state the way the operator (or the workbooks) would.
    void (*Prepare)(GuardFixture &test);
    QString Reason; // what the status line says
};

// GoogleTest finds this by its parameter type and prints the case's name in place of the raw bytes
// of the struct.
void PrintTo(const GuardCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Stands before the table because namespace-scope objects of one source file are initialised in
// order, and the table copies this list.
const std::vector<std::string> ThreeClocks = {"127.0.0.10", "127.0.0.11", "127.0.0.12"};

// SelectedRow, the memory of the last left click, is 10000 before any click and -1 after a click
// beside the rows; both count as no clock. The text "1.2.3" has five characters, one too few for
// the length check on addresses.
const GuardCase GuardCases[] = {
    {"nothing-selected", ThreeClocks, [](GuardFixture &test) { EXPECT_EQ(test.Console.Grid().SelectedRow, 10000); },
     NoClockSelectedMessage},
    {"click-beside-the-rows", ThreeClocks,
     [](GuardFixture &test) {
         // Picks a row first, so that the click beside the rows has a highlight to clear.
         CColorListCtrl &grid = test.Console.Grid();
         test.ClickGrid(test.RowCentre(1));
         ASSERT_EQ(grid.FirstSelectedRow(), 1);
         const QPoint blank(test.RowCentre(2).x(), grid.visualRect(grid.model()->index(2, 0)).bottom() + 40);
         // If the point lay outside the viewport, the click would not test the blank space of the
         // grid.
         ASSERT_LT(blank.y(), grid.viewport()->height());
         test.ClickGrid(blank);
         EXPECT_EQ(grid.SelectedRow, -1);
     },
     NoClockSelectedMessage},
    // The highlighted row shows a clock that the inventory no longer holds.
    {"past-the-inventory", ThreeClocks,
     [](GuardFixture &test) {
         // Row 2 stays highlighted while the inventory shrinks to two clocks with the indexes 0
         // and 1, so the row points past its end.
         test.ClickGrid(test.RowCentre(2));
         ASSERT_EQ(test.Console.Grid().FirstSelectedRow(), 2);
         EditSite(test.Console, [](Site &site) { site.DeviceInventory.resize(2); });
     },
     NoClockSelectedMessage},
    {"five-byte-address",
     {"127.0.0.10", "1.2.3", "127.0.0.12"},
     [](GuardFixture &test) { test.ClickGrid(test.RowCentre(1)); },
     NoClockAddressMessage},
    {"empty-address",
     {"127.0.0.10", "", "127.0.0.12"},
     [](GuardFixture &test) { test.ClickGrid(test.RowCentre(1)); },
     NoClockAddressMessage},
};

// Runs the same test once for each entry of the table, on a console where the test itself sets the
// clocks and no row is picked beforehand.
class SelectedClockGuardTest : public testing::TestWithParam<GuardCase>, public GuardFixture
{
protected:
    // A run still going (a test that stopped early) ends before the recorder goes.
    void TearDown() override
    {
        recorder.Release();
        Console.Writes().Stop();
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Cases, SelectedClockGuardTest, testing::ValuesIn(GuardCases),
                         [](const testing::TestParamInfo<GuardCase> &info) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so "nothing-selected" becomes "nothing_selected".
                             std::string name = info.param.Name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST_P(SelectedClockGuardTest, StopsEveryCommandWithoutAClock)
{
    const GuardCase &c = GetParam();
    SetClocks(c.Clocks);
    // The starting point for every case: three rows, none highlighted. Whatever is picked later
    // was picked by the case's own preparation.
    ASSERT_EQ(Console.Grid().RowCount(), 3);
    ASSERT_EQ(Console.Grid().FirstSelectedRow(), -1);
    // All the fields are valid, so a command that sends nothing was stopped by the missing clock
    // and not by a bad value.
    Type(1021, "3");
    Type(1037, "19:00:00");
    TypeAddress(1042, {"10", "0", "0", "1"});
    SetCommand(0, "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1");
    Check(1019, true);
    // A failed ASSERT in the preparation leaves just that function; this wrapper makes it end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(c.Prepare(*this));
    for (int button : {1020, 1031, 1034}) {
        recorder.Events.clear();
        // Emptied for each button, so that the message of the one before cannot pass for this
        // one's.
        Console.ShowStatus(QString());
        Send(button);
        // An empty record means neither a launch nor a wait, so the button did not go busy either.
        EXPECT_EQ(recorder.Pattern(), "") << button;
        EXPECT_EQ(Console.StatusLine().Text(), c.Reason) << button;
    }
    // A command button shows its busy caption for the second all the same.
    recorder.Events.clear();
    recorder.WatchedCaption = [this] { return Caption(1001); };
    Send(1001);
    ASSERT_EQ(recorder.Pattern(), "w1000");
    EXPECT_EQ(recorder.Events[0].CaptionDuringWait, BusyCaption);
}

TEST_F(WriteCommandsTest, AnAddressOfSixBytesOrMorePassesTheGuardValidOrNot)
{
    // "1.2.34" has six characters, the shortest text that passes. It is no valid address, which
    // shows that the guard looks at the length and leaves the rest to snmpset.
    for (const std::string address : {"127.0.0.11", "1.2.34"}) {
        SetClocks({"127.0.0.10", address});
        // Picked again for each address, because the clocks have just been set anew.
        Select(1);
        recorder.Events.clear();
        Send(1020);
        ASSERT_EQ(recorder.Pattern(), "L w1000") << address;
        EXPECT_EQ(recorder.Events[0].Arguments.at(2), address);
    }
}

TEST_F(WriteCommandsTest, CommandButtonsGoToTheSelectedClockOrToEveryClock)
{
    // Index 2 is button 1003. The command is written in UTF-8, and the expected value below is
    // GBK: two bytes for each of the four characters and the blank between the words.
    SetCommand(2, "1.3.6.1.4.1.12.807.3.1.1.2.25.0 s \"测试 图案\"");
    const Arguments tail = {"1.3.6.1.4.1.12.807.3.1.1.2.25.0", "s", "\xB2\xE2\xCA\xD4 \xCD\xBC\xB0\xB8"};
    // Everything but the address is the same for each clock, so the expected lists differ in one
    // place.
    auto expected = [&tail](const std::string &address) {
        Arguments arguments = {"-v1", "--", address};
        arguments.insert(arguments.end(), tail.begin(), tail.end());
        return arguments;
    };

    Send(1003);
    ASSERT_EQ(recorder.Pattern(), "L w1000");
    EXPECT_EQ(recorder.Events[0].Arguments, expected("127.0.0.11"));

    Select(0);
    Check(1019, true);
    recorder.Events.clear();
    Send(1003);
    // One wait of 30 ms in front of each of the three launches, then the final second, which comes
    // once for the run and not for each clock.
    ASSERT_EQ(recorder.Pattern(), "w30 L w30 L w30 L w1000");
    const std::vector<CommandRecorder::Event> launches = recorder.Launches();
    // The launches follow the order of the inventory, starting from the first clock although the
    // run could have been given from any picked row.
    for (int clock = 0; clock < 3; ++clock)
        EXPECT_EQ(launches[clock].Arguments, expected("127.0.0.1" + std::to_string(clock)));
}

TEST_F(WriteCommandsTest, AClockWithoutAnAddressFailsWithoutALaunch)
{
    TemporaryFolder site;
    CurrentDirectory here(site.Path());
    // snmpset would send to this machine, with the write community, for an empty or blank address.
    SetClocks({"127.0.0.10", "", "  ", "127.0.0.13"});
    SetCommand(2, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 4");
    Select(0);
    Check(1019, true);
    Send(1003);
    // The two clocks without an address keep their 30 ms waits but have no launch: after the first
    // "L" come the waits of clocks 2, 3 and 4 in a row.
    EXPECT_EQ(recorder.Pattern(), "w30 L w30 w30 w30 L w1000");
    const std::vector<CommandRecorder::Event> launches = recorder.Launches();
    // Checked before the entries are used, since a shorter list would be read past its end.
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0].Arguments.at(2), "127.0.0.10");
    EXPECT_EQ(launches[1].Arguments.at(2), "127.0.0.13");

    EXPECT_EQ(Console.StatusLine().Text(), QString::fromUtf8("发送完成：4 台，成功 2，失败 2"));
    CWriteResultDlg *window = Console.Writes().ResultWindow();
    ASSERT_NE(window, nullptr);
    const std::vector<QStringList> rows = window->Rows();
    ASSERT_EQ(rows.size(), 2u);
    // Rows 0 and 1 are the second and third clocks, so their numbers are 2 and 3. An address of
    // blanks is reported in the same way as an empty one.
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(rows[row][1], QString::number(row + 2));
        EXPECT_EQ(rows[row].last(), QString::fromUtf8("IP地址为空"));
    }
    const std::string log = FileText(site.File(SiteLog::FileName));
    EXPECT_NE(log.find("写入 （编号 2）1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 4：IP地址为空\n"), std::string::npos) << log;
    EXPECT_NE(log.find("（编号 3）1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 4：IP地址为空\n"), std::string::npos) << log;
}

TEST_F(WriteCommandsTest, BackupServerWritesAlternateWithTheSideFile)
{
    // The side file is looked for in the current directory. In this new folder it does not exist
    // yet, so the first send has the address alone.
    TemporaryFolder folder;
    CurrentDirectory here(folder.Path());
    TypeAddress(1042, {"10", "2", "0", "9"});
    const Arguments backup11 = Write("127.0.0.11", 9, "a", "10.2.0.9");

    Send(1031);
    // This button waits 30 ms before its launch even for a single clock, so the launch is event 1
    // and not event 0.
    ASSERT_EQ(recorder.Pattern(), "w30 L w1000");
    EXPECT_EQ(recorder.Events[1].Arguments, backup11);

    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the button is pressed.
    std::ofstream("jkh.dll") << "7";
    recorder.Events.clear();
    Send(1031);
    ASSERT_EQ(recorder.Pattern(), "w30 L w30 L w1000");
    // The events are wait, launch, wait, launch, final second; number 3 is the launch of the side
    // file's value.
    EXPECT_EQ(recorder.Events[3].Arguments, Write("127.0.0.11", 24, "i", "7"));

    Check(1019, true);
    recorder.Events.clear();
    Send(1031);
    // Three clocks with two writes each make six launches, each after its own wait.
    ASSERT_EQ(recorder.Pattern(), "w30 L w30 L w30 L w30 L w30 L w30 L w1000");
    const std::vector<CommandRecorder::Event> launches = recorder.Launches();
    for (int clock = 0; clock < 3; ++clock) {
        const std::string address = "127.0.0.1" + std::to_string(clock);
        // The two writes of a clock stay together: clock 1 has the launches 2 and 3, the address
        // first and then the side file's value.
        EXPECT_EQ(launches[2 * clock].Arguments, Write(address, 9, "a", "10.2.0.9"));
        EXPECT_EQ(launches[2 * clock + 1].Arguments, Write(address, 24, "i", "7"));
    }

    // Only the first 23 bytes of a longer file count, and only up to a zero byte.
    std::ofstream("jkh.dll") << std::string(40, '9');
    EXPECT_EQ(ReadSideFile().Value, std::string(23, '9'));
    // The literal is split after "\0", because "\034" would be read as one octal character. The
    // length of 5 keeps the zero byte and the "34" behind it in the file.
    std::ofstream("jkh.dll") << std::string("12\0" "34", 5);
    EXPECT_EQ(ReadSideFile().Value, "12");
    std::ofstream("jkh.dll", std::ios::trunc).close();
    // An empty file is not the same as no file: it exists and has an empty value.
    EXPECT_TRUE(ReadSideFile().Exists);
    EXPECT_EQ(ReadSideFile().Value, "");
}

TEST_F(WriteCommandsTest, CountdownIsOneArgumentAndTakesTodaysDateWhenAsked)
{
    // Noon on 20 January 2012, local time. tm counts years from 1900 and months from 0, and -1
    // leaves it to mktime whether summer time applies.
    std::tm day{};
    day.tm_year = 2012 - 1900;
    day.tm_mon = 0;
    day.tm_mday = 20;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    // The date put in front of the countdown comes from this clock, so the expected text does not
    // depend on the day the test runs.
    recorder.CurrentTime = std::chrono::system_clock::from_time_t(std::mktime(&day));

    Type(1037, "");
    Send(1034);
    EXPECT_EQ(recorder.Pattern(), ""); // nothing at all, not even the busy caption

    // Quotes, a semicolon and shell substitutions stay ordinary characters: the text has to arrive
    // as one argument, changed in nothing but its encoding to GBK.
    const QString hostile = QString::fromUtf8("19:00 \"a b\"; $(reboot) `id` 倒计时");
    Type(1037, hostile);
    Send(1034);
    ASSERT_EQ(recorder.Launches().size(), 1u);
    EXPECT_EQ(recorder.Launches()[0].Arguments, Write("127.0.0.11", 20, "s", Utf8ToClockText(hostile.toStdString(), "GBK")));

    Press(1035); // "当天" on
    // The label shows the format the field now expects. With the date supplied by the console, the
    // operator types just the time.
    EXPECT_EQ(Caption(1044), QString::fromUtf8("格式:19:00:00"));
    Type(1037, "19:00:00");
    recorder.Events.clear();
    Send(1034);
    // The date and one blank are put before what was typed: "19:00:00" becomes "2012-01-20
    // 19:00:00".
    EXPECT_EQ(recorder.Launches()[0].Arguments, Write("127.0.0.11", 20, "s", "2012-01-20 19:00:00"));
    Press(1035);
    EXPECT_EQ(Caption(1044), QString::fromUtf8("格式:2012-01-20 19:00:00"));
}

TEST_F(WriteCommandsTest, OnlyTheButtonsOwnFieldsStopIt)
{
    // One above the upper end of the range, which is 0 to 20.
    Type(1021, "21");
    Send(1020);
    EXPECT_EQ(recorder.Pattern(), "");
    // Taking the recorded messages also empties the list, so the next check counts just the
    // messages that come after this.
    EXPECT_EQ(MessageBox::TakeRecorded(), QStringList{QString::fromUtf8("请输入一个介于 0 和 20 之间的整数。")});

    // Edit 1021 is still out of range: its message shows, but the sync period goes out.
    Type(1026, "200");
    Send(1027);
    EXPECT_EQ(MessageBox::TakeRecorded().size(), 1);
    ASSERT_EQ(recorder.Launches().size(), 1u);
    EXPECT_EQ(recorder.Launches()[0].Arguments, Write("127.0.0.11", 18, "i", "200"));

    recorder.Events.clear();
    // Not a number, and this field does belong to button 1024, so here the write is stopped.
    Type(1022, "x5");
    Send(1024);
    EXPECT_EQ(recorder.Pattern(), "");

    recorder.Events.clear();
    TypeAddress(1041, {});
    Send(1029);
    EXPECT_EQ(recorder.Pattern(), ""); // an empty address control sends nothing
}

TEST_F(WriteCommandsTest, AddressMenuSendsOnlyAfterAConfirmedAddress)
{
    Console.Grid().clearSelection();
    int dialogs = 0;
    // Queues an answer for the next dialog and counts it. If no dialog is open when the timer
    // fires, the count stays as it is.
    auto answer = [&dialogs](bool confirm) {
        QTimer::singleShot(0, [&dialogs, confirm] {
            auto *dialog = qobject_cast<CAddressDlg *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ++dialogs;
            EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("参数"));
            for (int part = 0; part < 4; ++part)
                dialog->Address().Field(part)->setText(part == 0 ? "10" : "0");
            confirm ? dialog->OnOK() : dialog->reject();
        });
    };

    // No selected row: no dialog, nothing sent, and the status line says why.
    answer(true);
    RunAddressCommand(Console, 32771);
    // Lets the queued answer fire now and find no dialog. Left in the queue, it would answer the
    // next dialog in place of the answer meant for it.
    ProcessEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(recorder.Pattern(), "");
    EXPECT_EQ(Console.StatusLine().Text(), NoClockSelectedMessage);

    // The highlight is on the third clock from here on, so the writes below go to 127.0.0.12.
    Console.Grid().SelectRow(2, 1);
    answer(false);
    RunAddressCommand(Console, 32771);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(recorder.Pattern(), ""); // "取 消": no launch and no wait

    answer(true);
    RunAddressCommand(Console, 32771);
    WaitForWrites();
    ASSERT_EQ(recorder.Pattern(), "L w1000");
    EXPECT_EQ(recorder.Events[0].Arguments, Write("127.0.0.12", 2, "a", "10.0.0.0"));

    recorder.Events.clear();
    RunAddressCommand(Console, 32773); // "MAC 地址" is inert
    EXPECT_EQ(recorder.Pattern(), "");
}

TEST_F(WriteCommandsTest, TypedAddressesAreSentAsTheOperatorTypedThem)
{
    // Each case is typed or pasted, and Sent is what has to go out. In the second case a part is
    // full after three digits and the dot follows anyway; the address must arrive whole, with no
    // part skipped. A part above 255 is sent as 255.
    const struct
    {
        const char *Name;
        QString Keys;
        QString Pasted;
        std::string Sent;
    } cases[] = {
        {"mask", "255.255.0.0", "", "255.255.0.0"},
        {"dot right after three digits", "192.168.100.200", "", "192.168.100.200"},
        {"above 255", "300.1.1.1", "", "255.1.1.1"},
        {"pasted", "", "10.20.30.40", "10.20.30.40"},
    };
    // One of the two texts is empty in every case, so this either types or pastes.
    auto enter = [](const auto &c) {
        TypeKeys(c.Keys);
        if (!c.Pasted.isEmpty())
            PasteKeys(c.Pasted);
    };
    Select(2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Offscreen has no window manager to give the console back its activation after the dialog.
        Console.activateWindow();
        // Keys go to the widget that has the focus, and a window that is not active gives the
        // focus to none.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Console));
        // The main server field of the console, sent with button 1029 to the highlighted clock.
        CIPAddressCtrl &server = Console.AddressControl(1041);
        // Removes what the previous case left in the field.
        server.ClearAddress();
        QTest::mouseClick(server.Field(0), Qt::LeftButton);
        ASSERT_TRUE(server.Field(0)->hasFocus());
        enter(c);
        recorder.Events.clear();
        Send(1029);
        ASSERT_EQ(recorder.Pattern(), "L w1000");
        EXPECT_EQ(recorder.Events[0].Arguments, Write("127.0.0.12", 8, "a", c.Sent));

        // The mask through the address menu's dialog, typed into its own field and confirmed with Enter.
        recorder.Events.clear();
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<CAddressDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // The ASSERT inside leaves just this inner function, so the lines after it still run
            // and close a dialog that stayed open. Otherwise its event loop would go on and the
            // test would hang.
            [&] {
                // The dialog has just been opened, and keys typed before its first field has the
                // focus would be lost.
                ASSERT_TRUE(WaitUntil([dialog] { return dialog->Address().Field(0)->hasFocus(); }));
                enter(c);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }();
            if (dialog->isVisible())
                dialog->reject();
        });
        RunAddressCommand(Console, 32772);
        // The dialog has closed by now, but the run it started may still be going.
        WaitForWrites();
        ASSERT_EQ(recorder.Pattern(), "L w1000");
        EXPECT_EQ(recorder.Events[0].Arguments, Write("127.0.0.12", 3, "a", c.Sent));
    }
}

TEST_F(WriteCommandsTest, AddressMenuHoldsItsItemsAndSeparators)
{
    QStringList seen;
    // The menu runs its own event loop, so it is read and closed from inside that loop;
    // ShowAddressMenu returns after the close.
    QTimer::singleShot(0, [&seen] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions())
            seen << (action->isSeparator() ? QStringLiteral("-") : action->text());
        menu->close();
    });
    ShowAddressMenu(Console, Console.Grid().mapToGlobal(QPoint(20, 40)));
    // The separators are compared as well, including the ones at both ends of the menu.
    EXPECT_EQ(seen, QStringList({"-", QString::fromUtf8("IP  地址"), QString::fromUtf8("子网掩码"), "-",
                                 QString::fromUtf8("网关地址"), "-", QString::fromUtf8("MAC 地址"), "-"}));
}

namespace {

// Notes the text of a button at each of its paints.
class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(QAbstractButton *button)
        : m_button(button)
    {
        // The watcher sees each event before the button does. Qt drops the filter by itself when
        // the watcher is destroyed.
        button->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_button && event->type() == QEvent::Paint)
            Painted << m_button->text();
        // False lets the event go on to the button, which then paints as usual.
        return false;
    }
    QStringList Painted;

private:
    QAbstractButton *m_button;
};

// Reports every launch as a success at once and counts it. It serves the console from its
// construction to its destruction, so it must not outlive the test that declares it. Unlike the
// recorder, it leaves the waits as they are.
class RecordingLauncher : public ProcessLauncher
{
public:
    RecordingLauncher() { InstallLauncher(this); }
    ~RecordingLauncher() override { InstallLauncher(nullptr); }
    void Launch(const std::vector<std::string> &, const std::string &, OutcomeReport report) override
    {
        ++Launches;
        // Called before Launch returns, so the console has to cope with an outcome that arrives
        // during the launch itself.
        report({true, {}, {}});
    }
    // Atomic, so that a launch made off the user-interface thread can be counted there and read
    // here.
    std::atomic<int> Launches = 0;
};

} // namespace

TEST(BusyCaption, IsPaintedWhileTheRealClockWaits)
{
    // Declared first and so destroyed last: the launcher, the watcher and the timer below are gone
    // before the console is.
    ConsoleFixture fixture;
    fixture.SetClocks({"127.0.0.10"});
    fixture.Select(0);
    fixture.Console.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return fixture.Console.isActiveWindow() || fixture.Console.isVisible(); }));
    // Lets the first paints of the window pass before the watcher is attached, so that the list
    // starts with those of the run.
    ProcessEventsFor(std::chrono::milliseconds(50));
    RecordingLauncher launcher;
    PaintWatcher watcher(qobject_cast<QAbstractButton *>(fixture.Console.Control(1020)));
    // A free thread has room for about 100 ticks of 10 ms in the final second; the check at the
    // end asks for 10.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);

    // The final second passes on the system clock, off the user-interface thread.
    fixture.Press(1020);
    EXPECT_TRUE(fixture.Console.Writes().IsRunning());
    fixture.WaitForWrites();
    EXPECT_EQ(launcher.Launches, 1);
    // It is not enough that the caption was set: it has to have been painted while the run went
    // on, or the operator would not have seen it.
    EXPECT_TRUE(watcher.Painted.contains(BusyCaption)) << watcher.Painted.join('|').toStdString();
    EXPECT_EQ(fixture.Caption(1020), QString::fromUtf8("亮度等级"));
    // Had the second blocked this thread, its timer would have ticked once at most.
    EXPECT_GE(ticks, 10);
}

TEST_F(WriteCommandsTest, WritesGoToTheHighlightedRowHoweverItWasHighlighted)
{
    CColorListCtrl &grid = Console.Grid();
    grid.SetContextMenuHandler({}); // a right click only highlights here; the menu has tests of its own
    grid.setFocus();
    Type(1021, "4");
    // Sends the brightness and gives the address it went to. No launch, or more than one, gives
    // "none", so a write to several clocks cannot pass for a write to one.
    const auto pressAndTarget = [this] {
        recorder.Events.clear();
        Send(1020);
        const std::vector<CommandRecorder::Event> launches = recorder.Launches();
        return launches.size() == 1 ? launches[0].Arguments.at(2) : std::string("none");
    };
    const auto rowCentre = [&grid](int row) { return grid.visualRect(grid.model()->index(row, 0)).center(); };

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(2));
    EXPECT_EQ(pressAndTarget(), "127.0.0.12");
    // The two kinds of pick part here: the right click moves the highlight to row 0, while the
    // click memory stays at 2. The write follows the highlight.
    QTest::mouseClick(grid.viewport(), Qt::RightButton, Qt::NoModifier, rowCentre(0));
    EXPECT_EQ(grid.SelectedRow, 2); // the click memory keeps the last left click
    EXPECT_EQ(pressAndTarget(), "127.0.0.10");
    // The key moves on from the highlighted row 0, not from the remembered click on row 2.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(pressAndTarget(), "127.0.0.11");
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(pressAndTarget(), "127.0.0.12");
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(pressAndTarget(), "127.0.0.11");

    // The click memory still names row 2, yet without a highlight nothing is sent.
    grid.clearSelection();
    Console.ShowStatus(QString());
    EXPECT_EQ(pressAndTarget(), "none");
    EXPECT_EQ(Console.StatusLine().Text(), NoClockSelectedMessage);
}

TEST_F(WriteCommandsTest, TheHighlightStaysOnTheSameClockAcrossANewReading)
{
    ReadEveryClockAsOne();
    Select(1);
    ToggleReading(Console);
    ASSERT_TRUE(WaitUntil([this] { return !Console.Reading().IsRunning(); }));
    // Lets events that the reading left in the queue run before the grid is looked at.
    ProcessEventsFor(std::chrono::milliseconds(20));

    CColorListCtrl &grid = Console.Grid();
    ASSERT_EQ(grid.RowCount(), 3);
    // Column 7 shows the one catalogue item, and its value comes from the reader that answers 1
    // everywhere.
    EXPECT_EQ(grid.GetItemText(1, 7), "1"); // the rows were built anew
    EXPECT_EQ(grid.FirstSelectedRow(), 1);
    Type(1021, "6");
    Send(1020);
    ASSERT_EQ(recorder.Launches().size(), 1u);
    EXPECT_EQ(recorder.Launches()[0].Arguments, Write("127.0.0.11", 21, "i", "6"));
}

TEST_F(WriteCommandsTest, OneRunAtATimeWhileTheOtherWriteButtonsRest)
{
    // Two commands that differ in their value, so that the launches show which of them was sent.
    SetCommand(0, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7");
    SetCommand(1, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 8");
    Console.SetButtonCaption(1001, "亮度七");
    Console.DisableButton(1010); // a button that the configuration left without a command
    Check(1019, true);
    // Events count from 0: the first wait, the first launch, then the held wait. The run stands
    // still with one clock done and two to go.
    recorder.HoldFrom(2); // the wait before the second clock's launch
    Press(1001);
    ASSERT_TRUE(WaitUntil([this] { return recorder.Holding(); }));
    EXPECT_TRUE(Console.Writes().IsRunning());
    EXPECT_EQ(Caption(1001), BusyCaption);
    // The busy button stays enabled while the others rest, since a second press on it stops the
    // run.
    EXPECT_TRUE(Console.Control(1001)->isEnabled());
    for (int id : {1002, 1010, 1020, 1024, 1027, 1029, 1031, 1033, 1034})
        EXPECT_FALSE(Console.Control(id)->isEnabled()) << id;
    // Waited for, because the first clock's result may reach the status line a little after the
    // run has been held.
    EXPECT_TRUE(WaitUntil([this] {
        return Console.StatusLine().Text() == QString::fromUtf8("正在发送：3 台，已完成 1，成功 1，失败 0");
    })) << Console.StatusLine().Text().toStdString();
    EXPECT_TRUE(Console.StatusLine().ProgressShown());
    EXPECT_EQ(Console.StatusLine().ProgressValue(), 1);

    // Nothing starts a second run: another command, the address menu.
    int dialogs = 0;
    // Counts and closes a dialog if one should open after all, so that the test fails by its count
    // and does not hang.
    QTimer::singleShot(0, [&dialogs] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            ++dialogs;
            dialog->close();
        }
    });
    // Called directly and not through the buttons, which are disabled: the refusal of a second run
    // must not depend on the buttons alone.
    SendCommandButton(Console, 1);
    SendBrightnessLevel(Console);
    Console.Grid().SelectRow(2, 1);
    RunAddressCommand(Console, 32771);
    ProcessEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(dialogs, 0);
    // Still the one launch from before the hold.
    EXPECT_EQ(recorder.Launches().size(), 1u);

    // A reload meanwhile gives the busy button a new caption and leaves another one without a command.
    Console.SetButtonCaption(1001, "亮度八");
    Console.DisableButton(1002);
    // The new caption is kept for later; shown now, it would hide that the button stops the run.
    EXPECT_EQ(Caption(1001), BusyCaption);

    recorder.Release();
    WaitForWrites();
    EXPECT_EQ(recorder.Pattern(), "w30 L w30 L w30 L w1000");
    // The run ends with the command it started with: all three launches carry 7, not the 8 of the
    // other button.
    for (const CommandRecorder::Event &launch : recorder.Launches())
        EXPECT_EQ(launch.Arguments.back(), "7");
    EXPECT_EQ(Caption(1001), QString::fromUtf8("亮度八"));
    // The end of a run does not simply enable every button. 1010 had no command before the run,
    // and 1002 lost its command during it.
    for (int id : {1002, 1010})
        EXPECT_FALSE(Console.Control(id)->isEnabled()) << id;
    for (int id : {1001, 1003, 1020, 1024, 1027, 1029, 1031, 1033, 1034})
        EXPECT_TRUE(Console.Control(id)->isEnabled()) << id;
    EXPECT_EQ(Console.StatusLine().Text(), QString::fromUtf8("发送完成：3 台，成功 3，失败 0"));
    EXPECT_FALSE(Console.StatusLine().ProgressShown());
    EXPECT_EQ(Console.Writes().ResultWindow(), nullptr); // nothing opens for a run without failures
}

TEST_F(WriteCommandsTest, ClosingDuringARunDropsTheLaunchesNotYetMade)
{
    TemporaryFolder site;
    CurrentDirectory here(site.Path());
    SetCommand(0, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7");
    Check(1019, true);
    // One launch has been made and reported, and the run waits before the second clock.
    recorder.HoldFrom(2);
    Press(1001);
    ASSERT_TRUE(WaitUntil([this] { return recorder.Holding(); }));

    Press(1013); // "退出软件"
    EXPECT_FALSE(Console.Writes().IsRunning()); // ended with the close, not after it
    EXPECT_FALSE(Console.isVisible());
    // The held wait was noted when it began, and no launch follows it.
    EXPECT_EQ(recorder.Pattern(), "w30 L w30");
    const std::string log = FileText(site.File(SiteLog::FileName));
    EXPECT_NE(log.find("写入 127.0.0.10（编号 1）1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7：成功"), std::string::npos) << log;
    // Three clocks less the one already written leave two writes not sent. The first clock's
    // result had arrived, so none was still awaited.
    EXPECT_NE(log.find("发送中止：2 次写入未发出，0 次写入的结果未等到"), std::string::npos) << log;
    EXPECT_EQ(log.find("127.0.0.11"), std::string::npos) << log;
}

TEST_F(WriteCommandsTest, TheStatusLineSumsUpARunAndTheResultWindowListsItsFailures)
{
    TemporaryFolder site;
    CurrentDirectory here(site.Path());
    // Each clock gets its own location, so the result row shows that it took the text of the right
    // one.
    for (int clock = 0; clock < 3; ++clock)
        EditSite(Console,
                 [&](Site &edited) { edited.DeviceInventory[clock].Location = "大厅" + std::to_string(clock + 1); });
    // With the side file present, each clock gets two writes, six for the run.
    std::ofstream("jkh.dll") << "7";
    const std::string refusal = "Error in packet. Reason: (badValue) The value given has the wrong type or length.";
    // The second clock takes the address but refuses the side file's value: that clock has failed.
    recorder.Outcome = [&refusal](const Arguments &arguments) {
        // Argument 2 is the address and argument 3 the object, so this picks one write of the six.
        const bool refused = arguments.at(2) == "127.0.0.11" && arguments.at(3).ends_with(".24.0");
        return refused ? LaunchOutcome{false, refusal, {}} : LaunchOutcome{true, {}, {}};
    };
    TypeAddress(1042, {"10", "0", "0", "9"});
    Check(1019, true);
    Send(1031);

    // The summary counts clocks and not writes: the second clock took one of its two values and
    // still counts as failed.
    const QString summary = QString::fromUtf8("发送完成：3 台，成功 2，失败 1");
    EXPECT_EQ(Console.StatusLine().Text(), summary);
    CWriteResultDlg *window = Console.Writes().ResultWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("发送结果"));
    EXPECT_EQ(window->Summary(), summary);
    // The row is for the refused write alone; the address that the same clock accepted is not
    // listed.
    EXPECT_EQ(window->Rows(),
              (std::vector<QStringList>{{"127.0.0.11", "2", QString::fromUtf8("大厅2"),
                                         QString::fromUtf8("备服务器地址"), "1.3.6.1.4.1.12.807.3.1.1.2.24.0", "7",
                                         QString::fromStdString(refusal)}}));
    const std::string log = FileText(site.File(SiteLog::FileName));
    for (const std::string line : {"发送开始：3 台，6 次写入",
                                   "写入 127.0.0.10（编号 1）1.3.6.1.4.1.12.807.3.1.1.2.9.0 a 10.0.0.9：成功",
                                   "写入 127.0.0.11（编号 2）1.3.6.1.4.1.12.807.3.1.1.2.24.0 i 7：Error in packet.",
                                   "写入 127.0.0.12（编号 3）1.3.6.1.4.1.12.807.3.1.1.2.24.0 i 7：成功",
                                   "发送完成：3 台，成功 2，失败 1"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    // A run without failures opens nothing; a click on its summary shows the window, without rows.
    window->close();
    // Without a function of its own the recorder answers with success again.
    recorder.Outcome = nullptr;
    // Keeps the remark about the all-devices box out of the summary compared below.
    Check(1019, false);
    Type(1021, "4");
    Send(1020);
    const QString clean = QString::fromUtf8("发送完成：1 台，成功 1，失败 0");
    EXPECT_EQ(Console.StatusLine().Text(), clean);
    EXPECT_FALSE(window->isVisible());
    CStatusLine &line = Console.StatusLine();
    // The status line shows several events side by side, so the click has to hit the part that
    // belongs to the writes.
    QTest::mouseClick(&line, Qt::LeftButton, Qt::NoModifier, line.EventRect(StatusKind::Writing).center());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Summary(), clean);
    // The rows of the earlier failing run are gone, although the window is the same object.
    EXPECT_TRUE(window->Rows().empty());

    // Newer events stand beside the summary, which stays clickable until the next run; a click on
    // another event is not about the writes.
    window->close();
    Console.ShowStatus(NoClockSelectedMessage);
    // Now three kinds of event share the line. The clicks that follow tell their areas apart.
    Console.ShowReadingStatus(QString::fromUtf8("读取中 1/3 台，未知 0"), 1, 3);
    EXPECT_EQ(line.Text(StatusKind::Writing), clean);
    QTest::mouseClick(&line, Qt::LeftButton, Qt::NoModifier, line.EventRect(StatusKind::Notice).center());
    EXPECT_FALSE(window->isVisible());
    QTest::mouseClick(&line, Qt::LeftButton, Qt::NoModifier, line.EventRect(StatusKind::Writing).center());
    EXPECT_TRUE(window->isVisible());
}

// Builds a console on its own and not through the fixture, so that nothing has been picked,
// clicked or set before the test begins.
TEST(StartUp, AnUntouchedConsoleSendsNothingUntilTheOperatorPicksAClock)
{
    TemporaryFolder site;
    std::vector<DemoClockEndpoint> endpoints;
    std::string error;
    // Nothing listens on these ports: the recorder takes every launch.
    ASSERT_TRUE(WriteDemoSite(site.Path(), 16100, endpoints, error)) << error;
    // Entered before the console is made, so that the console starts in the demo site's folder.
    CurrentDirectory here(site.Path());
    // Message boxes are recorded and not shown; a shown one would wait for a click.
    MessageBox::Recording boxes;
    CommandRecorder recorder;
    CClockAdminDlg console;
    console.OnInitDialog();
    console.show();
    // The start-up may ask for the console to be closed again; the rest makes sense just for one
    // that stays open.
    ASSERT_FALSE(console.CloseRequested());
    const auto press = [&console](int id) {
        qobject_cast<QAbstractButton *>(console.Control(id))->click();
        ASSERT_TRUE(WaitUntil([&console] { return !console.Writes().IsRunning(); }));
    };

    CColorListCtrl &grid = console.Grid();
    ASSERT_EQ(grid.RowCount(), DemoClockCount());
    EXPECT_EQ(grid.FirstSelectedRow(), -1);
    // The fields are given valid values, so that the missing pick is the one thing that can stop
    // the buttons.
    qobject_cast<QLineEdit *>(console.Control(1021))->setText("12");
    const char *backupServer[] = {"10", "2", "2", "2"};
    for (int part = 0; part < 4; ++part)
        console.AddressControl(1042).Field(part)->setText(backupServer[part]);
    // Both states of the box matter: even a command to all clocks waits for a picked row.
    for (const bool allDevices : {false, true}) {
        qobject_cast<QAbstractButton *>(console.Control(1019))->setChecked(allDevices);
        for (const int button : {1020, 1031, 1001}) {
            console.ShowStatus(QString());
            press(button);
            EXPECT_TRUE(recorder.Launches().empty()) << button << " all devices " << allDevices;
            EXPECT_EQ(console.StatusLine().Text(), NoClockSelectedMessage) << button << " all devices " << allDevices;
        }
    }

    // The operator picks the first clock with the arrow key.
    qobject_cast<QAbstractButton *>(console.Control(1019))->setChecked(false);
    // With nothing highlighted, the first press of the key goes to row 0 and does not skip it.
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.FirstSelectedRow(), 0);
    press(1020);
    ASSERT_EQ(recorder.Launches().size(), 1u);
    EXPECT_EQ(recorder.Launches()[0].Arguments.at(2), console.CurrentSite()->DeviceInventory[0].IpText);
    // Ends the dialog the way a user would, while the recorder and the site folder still exist.
    console.done(QDialog::Rejected);
}

TEST_F(WriteCommandsTest, ThePickIsTheOperatorsAndAClickBesideTheRowsClearsIt)
{
    CColorListCtrl &grid = Console.Grid();
    Console.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Console));
    Type(1021, "4");
    SetCommand(0, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7");
    const auto rowCentre = [&grid](int row) { return grid.visualRect(grid.model()->index(row, 0)).center(); };
    // Gives the addresses of all launches, so an empty list means that nothing was sent, and a
    // write to several clocks would be seen as such.
    const auto sentTo = [this](int button) {
        recorder.Events.clear();
        Console.ShowStatus(QString());
        Send(button);
        std::vector<std::string> addresses;
        for (const CommandRecorder::Event &launch : recorder.Launches())
            addresses.push_back(launch.Arguments.at(2));
        return addresses;
    };

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(2));
    EXPECT_EQ(sentTo(1020), std::vector<std::string>{"127.0.0.12"});

    // Blank grid space below the last row.
    const QPoint blank(rowCentre(2).x(), grid.visualRect(grid.model()->index(2, 0)).bottom() + 40);
    // Makes sure the point is still inside the visible grid, so that the click reaches it.
    ASSERT_LT(blank.y(), grid.viewport()->height());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, blank);
    // The click clears both kinds of pick, the click memory and the highlight.
    EXPECT_EQ(grid.SelectedRow, -1);
    EXPECT_EQ(grid.FirstSelectedRow(), -1);
    EXPECT_TRUE(sentTo(1020).empty());
    EXPECT_EQ(Console.StatusLine().Text(), NoClockSelectedMessage);
    Check(1019, true);
    EXPECT_TRUE(sentTo(1001).empty()); // not to all clocks either
    EXPECT_EQ(Console.StatusLine().Text(), NoClockSelectedMessage);
    Check(1019, false);

    // Tabbing into the grid picks nothing, nor shows a row as picked; the arrow key then picks the first.
    Console.Control(1021)->setFocus();
    // The focus has to be somewhere else first, or the grid would not receive it anew below.
    ASSERT_TRUE(WaitUntil([this] { return Console.Control(1021)->hasFocus(); }));
    grid.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&grid] { return grid.hasFocus(); }));
    // The grid has the focus but no current row, so a write still finds no clock.
    EXPECT_FALSE(grid.currentIndex().isValid());
    const QImage picture = grid.viewport()->grab().toImage();
    // Two pixels in from the corner of the first cell shows its background. It has the ordinary
    // colour of a row, so the first row does not look picked.
    EXPECT_EQ(picture.pixelColor(grid.GetCellRect(0, 0, true).topLeft() + QPoint(2, 2)), GetPaletteColor(LIGHTGRAY));
    EXPECT_TRUE(sentTo(1020).empty());
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(sentTo(1020), std::vector<std::string>{"127.0.0.10"});
}

// While a message or dialog is open the event loop goes on, and the grid can be emptied, refilled
// or picked anew. The target must therefore be fixed before anything opens, and these cases change
// the grid at just that moment.
TEST_F(WriteCommandsTest, AWriteGoesToTheClockPickedAtThePressWhateverHappensWhileAMessageIsOpen)
{
    TemporaryFolder site;
    CurrentDirectory here(site.Path());
    ReadEveryClockAsOne();
    SetCommand(0, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7");
    Type(1021, "25"); // out of range: reading the console's fields opens the range message
    Type(1026, "60");
    Type(1037, "19:00:00");
    TypeAddress(1042, {"10", "0", "0", "9"});

    CColorListCtrl &grid = Console.Grid();
    const std::function<void()> emptyTheGrid = [&grid] { grid.DeleteAllRows(); };
    // A whole reading, started and finished while the message is still open.
    const std::function<void()> readAgain = [this] {
        ToggleReading(Console);
        ASSERT_TRUE(WaitUntil([this] { return !Console.Reading().IsRunning(); }));
    };
    const std::function<void()> pickAnother = [&grid] { grid.HighlightRow(2); };
    const std::vector<std::string> selected = {"127.0.0.11"}, all = {"127.0.0.10", "127.0.0.11", "127.0.0.12"};
    // WhileOpen and Expected are references to the locals above, which therefore have to live as
    // long as the table.
    const struct
    {
        const char *Name;
        int Button;
        bool AllDevices;
        const std::function<void()> &WhileOpen;
        const std::vector<std::string> &Expected;
    } cases[] = {
        {"command button, grid emptied", 1001, false, emptyTheGrid, selected},
        {"command button, a reading", 1001, false, readAgain, selected},
        {"command button, another row picked", 1001, false, pickAnother, selected},
        {"command button to all clocks, grid emptied", 1001, true, emptyTheGrid, all},
        {"sync period, grid emptied", 1027, false, emptyTheGrid, selected},
        {"backup server, grid emptied", 1031, false, emptyTheGrid, selected},
        {"countdown, another row picked", 1034, false, pickAnother, selected},
    };
    // From here on the range message is a real modal box, since a recorded one would leave no time
    // in which to change the grid.
    MessageBox::Recording realBoxes(false); // the real box, with its own event loop
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The case before may have emptied the grid or moved the highlight, so both are set anew.
        SetClocks({"127.0.0.10", "127.0.0.11", "127.0.0.12"});
        Select(1);
        Check(1019, c.AllDevices);
        recorder.Events.clear();
        QString shown;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // Kept for the check after the run: were no box opened, the case would prove nothing
            // about changes during it.
            shown = box->text();
            c.WhileOpen();
            // The change is made first and the box closed after it, so the command goes on with
            // the grid already altered.
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        // Comes back after the box has been closed, because the box's event loop runs inside the
        // press.
        Press(c.Button);
        WaitForWrites();
        EXPECT_EQ(shown, QString::fromUtf8("请输入一个介于 0 和 20 之间的整数。"));
        std::vector<std::string> addresses;
        for (const CommandRecorder::Event &launch : recorder.Launches())
            addresses.push_back(launch.Arguments.at(2));
        EXPECT_EQ(addresses, c.Expected);
    }

    // The address dialog likewise: the row picked when the command was given.
    SetClocks({"127.0.0.10", "127.0.0.11", "127.0.0.12"});
    Select(1);
    recorder.Events.clear();
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<CAddressDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The row is gone before the address is confirmed, and the write must still go to the
        // clock it stood for.
        grid.DeleteAllRows();
        dialog->Address().SetAddress({255, 255, 0, 0});
        dialog->OnOK();
    });
    RunAddressCommand(Console, 32772);
    WaitForWrites();
    ASSERT_EQ(recorder.Launches().size(), 1u);
    EXPECT_EQ(recorder.Launches()[0].Arguments, Write("127.0.0.11", 3, "a", "255.255.0.0"));
}

TEST_F(WriteCommandsTest, AnAddressWithABlankPartIsRefused)
{
    const struct
    {
        const char *Name;
        QString Keys;
        // The part that should have the focus after the refusal, counted from 0: "10.1" fills the
        // parts 0 and 1, so it is 2.
        int FirstBlank;
    } typed[] = {
        {"one part", "255", 1},
        {"two parts", "10.1", 2},
        {"three parts", "10.1.2", 3},
        {"nothing", "", 0},
    };
    // Each send button with the address control it reads.
    const struct
    {
        int Button;
        int Field;
    } buttons[] = {{1029, 1041}, {1031, 1042}, {1033, 1043}};
    Select(2);
    // The box must make no difference: a half-typed address is refused for one clock and for all.
    Check(1019, true);
    for (const auto &button : buttons) {
        for (const auto &t : typed) {
            SCOPED_TRACE(std::string(t.Name) + " in " + std::to_string(button.Field));
            Console.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&Console));
            CIPAddressCtrl &field = Console.AddressControl(button.Field);
            // Emptied each time, so that the blank parts are really blank and not left over from
            // the case before.
            field.ClearAddress();
            QTest::mouseClick(field.Field(0), Qt::LeftButton);
            ASSERT_TRUE(field.Field(0)->hasFocus());
            TypeKeys(t.Keys);
            recorder.Events.clear();
            Console.ShowStatus(QString());
            Send(button.Button);
            // Refused before anything starts: no launch, no wait, no busy caption.
            EXPECT_EQ(recorder.Pattern(), "");
            EXPECT_EQ(Console.StatusLine().Text(), IncompleteAddressMessage);
            EXPECT_TRUE(field.Field(t.FirstBlank)->hasFocus()); // ready for the missing part
        }
    }

    // The address dialog says so too, and stays open until the address is whole.
    for (const auto &t : typed) {
        SCOPED_TRACE(std::string("dialog, ") + t.Name);
        recorder.Events.clear();
        QStringList messages;
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<CAddressDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // Typing has to wait for the focus, or the first keys would go nowhere.
            ASSERT_TRUE(WaitUntil([dialog] { return dialog->Address().Field(0)->hasFocus(); }));
            TypeKeys(t.Keys);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // Taken between the two confirmations, so it holds what the first one said.
            messages = MessageBox::TakeRecorded();
            stayedOpen = dialog->isVisible();
            EXPECT_TRUE(dialog->Address().Field(t.FirstBlank)->hasFocus());
            // Completed where the focus now is: the blank parts become 7.
            for (int part = t.FirstBlank; part < 4; ++part)
                TypeKeys(part < 3 ? "7." : "7");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // If the second confirmation was refused as well, the dialog is closed here, so that
            // the test fails on its checks and does not hang.
            if (dialog->isVisible())
                dialog->reject();
        });
        RunAddressCommand(Console, 32774);
        WaitForWrites();
        EXPECT_EQ(messages, QStringList{IncompleteAddressMessage});
        EXPECT_TRUE(stayedOpen);
        ASSERT_EQ(recorder.Launches().size(), 1u);
        const std::string sent = recorder.Launches()[0].Arguments.at(5);
        // Whatever was typed first, the last part was blank and became 7, so one check fits all
        // four cases.
        EXPECT_EQ(sent.substr(sent.size() - 1), "7");
        EXPECT_EQ(recorder.Launches()[0].Arguments.at(2), "127.0.0.12");
    }
}

TEST_F(WriteCommandsTest, TheBusyButtonStopsItsRun)
{
    TemporaryFolder site;
    CurrentDirectory here(site.Path());
    SetCommand(0, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7");
    Console.SetButtonCaption(1001, "亮度七");
    Check(1019, true);
    recorder.HoldFrom(2); // the wait before the second clock's launch
    Press(1001);
    ASSERT_TRUE(WaitUntil([this] { return recorder.Holding(); }));
    // The busy caption itself says what a press will now do.
    EXPECT_EQ(Caption(1001), QString::fromUtf8("停止发送"));

    Press(1001);
    EXPECT_FALSE(Console.Writes().IsRunning()); // at once, not after the held wait
    // The same events as before the press: the held wait is given up and no launch comes after it.
    EXPECT_EQ(recorder.Pattern(), "w30 L w30");
    EXPECT_EQ(Caption(1001), QString::fromUtf8("亮度七"));
    for (int id : {1002, 1020, 1031, 1034})
        EXPECT_TRUE(Console.Control(id)->isEnabled()) << id;
    // One clock was written; the two that were not reached count as unfinished and not as failed.
    EXPECT_EQ(Console.StatusLine().Text(), QString::fromUtf8("发送已停止：3 台，成功 1，失败 0，未完成 2"));
    const std::string log = FileText(site.File(SiteLog::FileName));
    EXPECT_NE(log.find("发送中止：2 次写入未发出，0 次写入的结果未等到"), std::string::npos) << log;
    EXPECT_EQ(log.find("127.0.0.11"), std::string::npos) << log;

    // The entry point that Esc also uses; without a run it does nothing.
    recorder.Events.clear();
    // The record was emptied, so 2 again means the wait before the second clock of the new run.
    recorder.HoldFrom(2);
    Press(1001);
    ASSERT_TRUE(WaitUntil([this] { return recorder.Holding(); }));
    // The result tells whether there was a run to stop: true here, false for the second call.
    EXPECT_TRUE(Console.Writes().StopRun());
    EXPECT_FALSE(Console.Writes().IsRunning());
    EXPECT_FALSE(Console.Writes().StopRun());
    EXPECT_EQ(recorder.Launches().size(), 1u);
    // A press of another button starts its own run again.
    recorder.Release();
    recorder.Events.clear();
    Type(1021, "5");
    Send(1020);
    EXPECT_EQ(recorder.Pattern(), "L w1000");
}

TEST_F(WriteCommandsTest, TheResultWindowNamesTheItemOfEachFailedWrite)
{
    // Every launch fails, since only failed writes have a row that can be looked at.
    recorder.Outcome = [](const Arguments &) { return LaunchOutcome{false, "超时：时钟无应答", {}}; };
    SetCommand(2, "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1");
    Console.SetButtonCaption(1003, "夜间图案");
    Type(1021, "3");
    TypeAddress(1041, {"10", "1", "2", "3"});
    // Runs one send and gives column 3, the item, of its single row. No window, or another number
    // of rows, gives "(none)" and fails the comparison.
    const auto itemOf = [this](const std::function<void()> &send) {
        send();
        WaitForWrites();
        CWriteResultDlg *window = Console.Writes().ResultWindow();
        return window && window->Rows().size() == 1 ? window->Rows()[0][3] : QString("(none)");
    };
    // Makes a function that presses one button later, so that buttons and the address menu fit
    // into the same table.
    const auto press = [this](int id) { return [this, id] { Press(id); }; };
    const struct
    {
        const char *Name;
        std::function<void()> Send;
        QString Item;
    } cases[] = {
        {"settings-panel button", press(1020), QString::fromUtf8("亮度等级")},
        {"settings-panel address", press(1029), QString::fromUtf8("主服务器地址")},
        {"command button", press(1003), QString::fromUtf8("夜间图案")},
        {"address menu",
         [this] {
             // The answer is queued inside the case, just before its command, so that it cannot
             // meet a dialog of another case.
             Console.Grid().SelectRow(1, 1);
             QTimer::singleShot(0, [] {
                 if (auto *dialog = qobject_cast<CAddressDlg *>(QApplication::activeModalWidget())) {
                     const char *mask[] = {"255", "255", "0", "0"};
                     for (int part = 0; part < 4; ++part)
                         dialog->Address().Field(part)->setText(mask[part]);
                     dialog->OnOK();
                 }
             });
             RunAddressCommand(Console, 32772);
         },
         QString::fromUtf8("子网掩码")},
    };
    // Button names come from the captions, for a command button the one just set, and the menu's
    // from its entry.
    for (const auto &c : cases)
        EXPECT_EQ(itemOf(c.Send), c.Item) << c.Name;

    // An object that the catalogue reads takes the catalogue's name, whatever sent it.
    EditSite(Console, [](Site &site) {
        // The catalogue writes the object with a dot in front and the launch writes it without;
        // the two still have to be taken for the same object.
        site.ColumnCatalogue = {{"亮度", ".1.3.6.1.4.1.12.807.3.1.1.2.21.0", "1.0", 0}};
    });
    EXPECT_EQ(itemOf(press(1020)), QString::fromUtf8("亮度"));
}

TEST_F(WriteCommandsTest, TextsTheClocksCannotHoldAreRefusedBeforeAnythingIsSent)
{
    // The two Chinese characters exist in GBK and the last character does not. One such character
    // stops the whole text; nothing is replaced or cut.
    Type(1037, QString::fromUtf8("19:00 除夕😀"));
    Send(1034);
    EXPECT_EQ(recorder.Pattern(), "");
    EXPECT_EQ(Caption(1034), QString::fromUtf8("倒计时"));
    EXPECT_EQ(Console.StatusLine().Text(),
              QString::fromUtf8("“倒计时”的文字含有时钟编码 GBK 不能表示的字符：😀，没有发送"));

    // The snowman occurs twice but is named once in the message, and the characters are listed in
    // the order they appear.
    SetCommand(4, "1.3.6.1.4.1.12.807.3.1.1.2.19.0 s \"早安 ☃ 😀 ☃\"");
    Console.SetButtonCaption(1005, "问候");
    Check(1019, true);
    Send(1005);
    // Checked once for the whole run, so no clock gets the text, not even the first.
    EXPECT_EQ(recorder.Pattern(), "");
    EXPECT_EQ(Console.StatusLine().Text(),
              QString::fromUtf8("“问候”的文字含有时钟编码 GBK 不能表示的字符：☃😀，没有发送"));

    // Texts that GBK holds go out.
    Type(1037, QString::fromUtf8("19:00 除夕"));
    Send(1034);
    // The same field without the last character is sent, so the refusal was about that character
    // and not about Chinese text as such.
    EXPECT_EQ(recorder.Pattern(), "L w1000");
}
