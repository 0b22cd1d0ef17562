/*
 * Checks which SNMP writes the console's buttons and address menu send, to which clocks, in what
 * order and with what waits, without starting a process. In most tests a CommandRecorder stands in
 * for both clock and launcher: a press starts a run, the run's waits and launches land in one
 * event list, and the test compares that list as a pattern such as "w30 L w1000". The later tests
 * hold a run halfway to look at disabled buttons, closing and progress, or make launches fail to
 * check the status line, log and result window. One test keeps the system clock to show that the
 * window stays alive during the wait.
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
#include "snmp/PollWorker.h"
#include "snmp/GridSetUp.h"
#include "platform/TextCodec.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>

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
        // A wait held by HoldFrom is let go first; then the run is stopped while the recorder is
        // still installed as clock and launcher.
        recorder.Release();
        Console.Writes().Stop();
    }

    // Records what the button showed during each wait.
    void Watch(int buttonId)
    {
        recorder.WatchedCaption = [this, buttonId] { return Caption(buttonId); };
    }

    CommandRecorder recorder;
};

} // namespace

TEST_F(WriteCommandsTest, SettingsButtonsSendTheirValueToTheSelectedClock)
{
    Check(1019, true); // only the backup-server button and the command buttons make all-devices runs
    Type(1021, "20");
    Type(1022, "5");
    Type(1023, "30");
    Type(1026, "120");
    TypeAddress(1041, {"10", "1", "2", "3"});
    TypeAddress(1043, {"10"});
    // Button 1024 joins two edits into one string, 5 and 30 becoming "5 30". Button 1033 has just
    // its first field filled, and the empty ones go out as 0.
    const struct
    {
        int Button;
        Arguments Expected;
    } cases[] = {
        {1020, Write("127.0.0.11", 21, "i", "20")},
        {1024, Write("127.0.0.11", 19, "s", "5 30")},
        {1027, Write("127.0.0.11", 18, "i", "120")},
        {1029, Write("127.0.0.11", 8, "a", "10.1.2.3")},
        {1033, Write("127.0.0.11", 6, "a", "10.0.0.0")},
    };
    for (const auto &c : cases) {
        recorder.Events.clear();
        Watch(c.Button);
        // The caption has to be taken before the press, since the press replaces it and the end of
        // the run must bring this same text back.
        const QString caption = Caption(c.Button);
        Press(c.Button);
        EXPECT_EQ(Caption(c.Button), BusyCaption) << c.Button;
        WaitForWrites();
        ASSERT_EQ(recorder.Pattern(), "L w1000") << c.Button;
        EXPECT_EQ(recorder.Events[0].Arguments, c.Expected) << c.Button;
        EXPECT_EQ(recorder.Events[1].CaptionDuringWait, BusyCaption) << c.Button;
        EXPECT_EQ(Caption(c.Button), caption) << c.Button;
    }
    EXPECT_TRUE(MessageBox::TakeRecorded().isEmpty());
}

TEST_F(WriteCommandsTest, TheGuardStopsEveryCommandWithoutAClock)
{
    // Rows 10000, -1 and 500 name no clock in the inventory of three. The two cases with row 1
    // have a clock whose address is too short, which gives the other message.
    const struct
    {
        const char *Name;
        int SelectedRow;
        std::string Address;
    } cases[] = {
        {"nothing-selected", 10000, "127.0.0.11"},
        {"click-beside-the-rows", -1, "127.0.0.11"},
        {"five-byte-address", 1, "1.2.3"},
        {"empty-address", 1, ""},
        {"past-the-inventory", 500, "127.0.0.11"},
    };
    Type(1021, "3");
    Type(1037, "19:00:00");
    TypeAddress(1042, {"10", "0", "0", "1"});
    CommandButtonTable.CommandText[0] = "1.3.6.1.4.1.12.807.3.1.1.2.25.0 i 1";
    // With the all-devices box on, button 1031 would write to every clock, yet a missing selection
    // or a short address in the selected row still stops it.
    Check(1019, true);
    for (const auto &c : cases) {
        DeviceInventory.IpText[1] = c.Address;
        Select(c.SelectedRow);
        const QString reason = c.SelectedRow == 1 ? NoClockAddressMessage : NoClockSelectedMessage;
        for (int button : {1020, 1031, 1034}) {
            recorder.Events.clear();
            // Clearing the line first keeps a message left by the previous button from passing for
            // this one's.
            Console.ShowStatus(QString());
            Send(button);
            EXPECT_EQ(recorder.Pattern(), "") << c.Name << " " << button;
            EXPECT_EQ(Console.StatusLine().Text(), reason) << c.Name << " " << button;
        }
        // A command button shows its busy caption for the second all the same.
        recorder.Events.clear();
        Watch(1001);
        Send(1001);
        ASSERT_EQ(recorder.Pattern(), "w1000") << c.Name;
        EXPECT_EQ(recorder.Events[0].CaptionDuringWait, BusyCaption) << c.Name;
    }
    // The fields are still filled in, so a good address and a valid row are all it takes for the
    // same button to send. This shows that the guard, not an empty field, stopped the earlier
    // presses.
    DeviceInventory.IpText[1] = "127.0.0.11";
    Select(1);
    recorder.Events.clear();
    Send(1020);
    EXPECT_EQ(recorder.Pattern(), "L w1000"); // six bytes or more pass, valid address or not
}

TEST_F(WriteCommandsTest, CommandButtonsGoToTheSelectedClockOrToEveryClock)
{
    CommandButtonTable.CommandText[2] = "1.3.6.1.4.1.12.807.3.1.1.2.25.0 s \"测试 图案\"";
    // The clock's encoding takes two bytes for each Chinese character, so the text is nine bytes
    // with its blank, against thirteen in UTF-8. The quotes of the command text are gone.
    const Arguments tail = {"1.3.6.1.4.1.12.807.3.1.1.2.25.0", "s", "\xB2\xE2\xCA\xD4 \xCD\xBC\xB0\xB8"};
    auto expected = [&tail](const std::string &address) {
        Arguments arguments = {"-v1", "--", address};
        arguments.insert(arguments.end(), tail.begin(), tail.end());
        return arguments;
    };

    Send(1003);
    ASSERT_EQ(recorder.Pattern(), "L w1000");
    EXPECT_EQ(recorder.Events[0].Arguments, expected("127.0.0.11"));

    // The short address would stop the command if row 1 were selected, so row 0 is selected below;
    // the guard looks at the selected row, and the run then covers the other entries unchecked.
    DeviceInventory.IpText[1] = ""; // every inventory entry gets the command, whatever its address
    Select(0);
    Check(1019, true);
    recorder.Events.clear();
    Send(1003);
    // In an all-devices run a 30 ms wait comes before each launch, and the closing second comes
    // once, after the last clock. A command to a single clock has no 30 ms wait.
    ASSERT_EQ(recorder.Pattern(), "w30 L w30 L w30 L w1000");
    const std::vector<CommandRecorder::Event> launches = recorder.Launches();
    EXPECT_EQ(launches[0].Arguments, expected("127.0.0.10"));
    EXPECT_EQ(launches[1].Arguments, expected(""));
    EXPECT_EQ(launches[2].Arguments, expected("127.0.0.12"));
}

TEST_F(WriteCommandsTest, BackupServerWritesAlternateWithTheSideFile)
{
    TemporaryFolder folder;
    // The side file is looked up in the current directory, so the test moves to an empty folder.
    // The folder is declared first and therefore outlives the change of directory.
    CurrentDirectory here(folder.Path());
    TypeAddress(1042, {"10", "2", "", "9"});
    const Arguments backup11 = Write("127.0.0.11", 9, "a", "10.2.0.9");

    Send(1031);
    // Unlike the other settings buttons, this one waits 30 ms even for a single clock, so the
    // launch is event 1, not event 0.
    ASSERT_EQ(recorder.Pattern(), "w30 L w1000");
    EXPECT_EQ(recorder.Events[1].Arguments, backup11);

    std::ofstream("jkh.dll") << "7";
    recorder.Events.clear();
    Send(1031);
    ASSERT_EQ(recorder.Pattern(), "w30 L w30 L w1000");
    EXPECT_EQ(recorder.Events[3].Arguments, Write("127.0.0.11", 24, "i", "7"));

    Check(1019, true);
    recorder.Events.clear();
    Send(1031);
    // Three clocks with two writes each make six pairs of wait and launch. Both writes go to one
    // clock before the next has its turn, so clock n owns launches 2n and 2n + 1.
    ASSERT_EQ(recorder.Pattern(), "w30 L w30 L w30 L w30 L w30 L w30 L w1000");
    const std::vector<CommandRecorder::Event> launches = recorder.Launches();
    for (int clock = 0; clock < 3; ++clock) {
        const std::string address = "127.0.0.1" + std::to_string(clock);
        EXPECT_EQ(launches[2 * clock].Arguments, Write(address, 9, "a", "10.2.0.9"));
        EXPECT_EQ(launches[2 * clock + 1].Arguments, Write(address, 24, "i", "7"));
    }

    // Only the first 23 bytes of a longer file count, and only up to a zero byte.
    std::ofstream("jkh.dll") << std::string(40, '9');
    EXPECT_EQ(ReadSideFile().Value, std::string(23, '9'));
    // The literal is split so that the zero byte is not read together with the 3 and 4 as one
    // octal escape. The length 5 keeps the bytes behind the zero in the file, and reading has to
    // stop at "12".
    std::ofstream("jkh.dll") << std::string("12\0" "34", 5);
    EXPECT_EQ(ReadSideFile().Value, "12");
    std::ofstream("jkh.dll", std::ios::trunc).close();
    // An empty file still counts as existing, with an empty value; that differs from having no
    // file, where the second write is left out.
    EXPECT_TRUE(ReadSideFile().Exists);
    EXPECT_EQ(ReadSideFile().Value, "");
}

TEST_F(WriteCommandsTest, CountdownIsOneArgumentAndTakesTodaysDateWhenAsked)
{
    // The date is fixed through the recorder's clock so that the expected text does not depend on
    // the day of the test. Noon in local time leaves hours on both sides, so the recorded waits
    // cannot move it to another date. With tm_isdst at -1, mktime works out daylight saving
    // itself.
    std::tm day{};
    day.tm_year = 2012 - 1900;
    day.tm_mon = 0;
    day.tm_mday = 20;
    day.tm_hour = 12;
    day.tm_isdst = -1;
    recorder.CurrentTime = std::chrono::system_clock::from_time_t(std::mktime(&day));

    Type(1037, "");
    Send(1034);
    EXPECT_EQ(recorder.Pattern(), ""); // nothing at all, not even the busy caption

    // Shell characters, quotes and blanks must arrive unchanged in one argument. The quotes are
    // kept here, whereas in a command button's text they mark an argument and are removed.
    const QString hostile = QString::fromUtf8("19:00 \"a b\"; $(reboot) `id` 倒计时");
    Type(1037, hostile);
    Send(1034);
    ASSERT_EQ(recorder.Launches().size(), 1u);
    EXPECT_EQ(recorder.Launches()[0].Arguments, Write("127.0.0.11", 20, "s", Utf8ToClockText(hostile.toStdString())));

    // This button is a toggle: while it is on, the recorder's current date is put before the typed
    // time and the format hint shows a time alone. The second press below restores the hint with
    // the date.
    Press(1035); // "当天" on
    EXPECT_EQ(Caption(1044), QString::fromUtf8("格式:19:00:00"));
    Type(1037, "19:00:00");
    recorder.Events.clear();
    Send(1034);
    EXPECT_EQ(recorder.Launches()[0].Arguments, Write("127.0.0.11", 20, "s", "2012-01-20 19:00:00"));
    Press(1035);
    EXPECT_EQ(Caption(1044), QString::fromUtf8("格式:2012-01-20 19:00:00"));
}

TEST_F(WriteCommandsTest, OnlyTheButtonsOwnFieldsStopIt)
{
    Type(1021, "21");
    Send(1020);
    EXPECT_EQ(recorder.Pattern(), "");
    // TakeRecorded also empties the list, so the next check counts just the messages that came
    // after this one.
    EXPECT_EQ(MessageBox::TakeRecorded(), QStringList{QString::fromUtf8("请输入一个介于 0 和 20 之间的整数。")});

    // Edit 1021 is still out of range: its message shows, but the sync period goes out.
    Type(1026, "200");
    Send(1027);
    EXPECT_EQ(MessageBox::TakeRecorded().size(), 1);
    ASSERT_EQ(recorder.Launches().size(), 1u);
    EXPECT_EQ(recorder.Launches()[0].Arguments, Write("127.0.0.11", 18, "i", "200"));

    recorder.Events.clear();
    Type(1022, "x5");
    Send(1024);
    EXPECT_EQ(recorder.Pattern(), "");

    recorder.Events.clear();
    // All four fields empty means no address, so nothing is sent. One filled field would be
    // enough, with the rest taken as 0.
    TypeAddress(1041, {});
    Send(1029);
    EXPECT_EQ(recorder.Pattern(), ""); // an empty address control sends nothing
}

TEST_F(WriteCommandsTest, AddressMenuSendsOnlyAfterAConfirmedAddress)
{
    Console.Grid().clearSelection();
    int dialogs = 0;
    // Queue an answer before the command, because the dialog blocks until it is closed. When no
    // dialog is open the timer returns without counting, so dialogs tells how many really
    // appeared.
    auto answer = [&dialogs](bool confirm) {
        QTimer::singleShot(0, [&dialogs, confirm] {
            auto *dialog = qobject_cast<CAddressDlg *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ++dialogs;
            EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("参数"));
            dialog->Address().Field(0)->setText("10");
            confirm ? dialog->OnOK() : dialog->reject();
        });
    };

    // No selected row: no dialog, nothing sent, and the status line says why.
    answer(true);
    RunAddressCommand(Console, 32771);
    // No dialog opened, so the queued answer has not run yet. It has to run now and find nothing;
    // left in the queue, it would confirm the dialog of the next step.
    ProcessEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(recorder.Pattern(), "");
    EXPECT_EQ(Console.StatusLine().Text(), NoClockSelectedMessage);

    Console.Grid().SelectRow(2, 1);
    answer(false);
    RunAddressCommand(Console, 32771);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(recorder.Pattern(), ""); // "取 消": no launch and no wait

    answer(true);
    RunAddressCommand(Console, 32771);
    WaitForWrites();
    ASSERT_EQ(recorder.Pattern(), "L w1000");
    // The dialog's lone 10 goes to object 2 of the highlighted row 2, padded with zeros, and a
    // menu command has no 30 ms wait.
    EXPECT_EQ(recorder.Events[0].Arguments, Write("127.0.0.12", 2, "a", "10.0.0.0"));

    recorder.Events.clear();
    RunAddressCommand(Console, 32773); // "MAC 地址" is inert
    EXPECT_EQ(recorder.Pattern(), "");
}

TEST_F(WriteCommandsTest, TypedAddressesAreSentAsTheOperatorTypedThem)
{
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
        {"first field only", "10", "", "10.0.0.0"},
        {"pasted", "", "10.20.30.40", "10.20.30.40"},
    };
    // Keys go to whichever field has the focus, so the focus is checked before each call.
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
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Console));
        // The main server field of the console, sent with button 1029 to the highlighted clock.
        CIPAddressCtrl &server = Console.AddressControl(1041);
        // The field still holds the address of the previous case, which would mix with the new
        // keys.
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
            // A failed ASSERT returns from the innermost function alone. The inner lambda confines
            // that return, so the code below still closes the dialog; otherwise RunAddressCommand
            // would not come back and the test would hang.
            [&] {
                ASSERT_TRUE(WaitUntil([dialog] { return dialog->Address().Field(0)->hasFocus(); }));
                enter(c);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }();
            if (dialog->isVisible())
                dialog->reject();
        });
        RunAddressCommand(Console, 32772);
        WaitForWrites();
        ASSERT_EQ(recorder.Pattern(), "L w1000");
        EXPECT_EQ(recorder.Events[0].Arguments, Write("127.0.0.12", 3, "a", c.Sent));
    }
}

TEST_F(WriteCommandsTest, AddressMenuHoldsItsItemsAndSeparators)
{
    QStringList seen;
    // The menu runs its own event loop, so it is read and closed from a timer set beforehand.
    // Separators are noted as "-" to check their places along with the item texts.
    QTimer::singleShot(0, [&seen] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        for (QAction *action : menu->actions())
            seen << (action->isSeparator() ? QStringLiteral("-") : action->text());
        menu->close();
    });
    ShowAddressMenu(Console, Console.Grid().mapToGlobal(QPoint(20, 40)));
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
        // The filter sees each event before the button does. Returning false passes it on, so the
        // button still paints itself.
        button->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_button && event->type() == QEvent::Paint)
            Painted << m_button->text();
        return false;
    }
    QStringList Painted;

private:
    QAbstractButton *m_button;
};

// Replaces the launcher but not the clock, so the waits take real time. Each launch is reported as
// a success at once. The counter is atomic because a launch can come from the run's own thread
// while the test reads it.
class RecordingLauncher : public ProcessLauncher
{
public:
    RecordingLauncher() { InstallLauncher(this); }
    ~RecordingLauncher() override { InstallLauncher(nullptr); }
    void Launch(const std::vector<std::string> &, OutcomeReport report) override
    {
        ++Launches;
        report({true, {}});
    }
    std::atomic<int> Launches = 0;
};

} // namespace

TEST(BusyCaption, IsPaintedWhileTheRealClockWaits)
{
    ConsoleFixture fixture;
    fixture.SetClocks({"127.0.0.10"});
    fixture.Select(0);
    fixture.Console.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return fixture.Console.isActiveWindow() || fixture.Console.isVisible(); }));
    ProcessEventsFor(std::chrono::milliseconds(50));
    RecordingLauncher launcher;
    PaintWatcher watcher(qobject_cast<QAbstractButton *>(fixture.Console.Control(1020)));
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    // A free thread gets about 100 ticks of 10 ms in the one-second wait. Asking for 10 leaves
    // room for a slow machine and still rules out a blocked thread.
    timer.start(10);

    // The final second passes on the system clock, off the user-interface thread.
    fixture.Press(1020);
    EXPECT_TRUE(fixture.Console.Writes().IsRunning());
    fixture.WaitForWrites();
    EXPECT_EQ(launcher.Launches, 1);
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
    // Sends the brightness and returns the address it went to, at index 2 of the arguments.
    // Anything but exactly one launch gives "none", so a missing write and a doubled one both fail
    // the comparison.
    const auto pressAndTarget = [this] {
        recorder.Events.clear();
        Send(1020);
        const std::vector<CommandRecorder::Event> launches = recorder.Launches();
        return launches.size() == 1 ? launches[0].Arguments.at(2) : std::string("none");
    };
    const auto rowCentre = [&grid](int row) { return grid.visualRect(grid.model()->index(row, 0)).center(); };

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(2));
    EXPECT_EQ(pressAndTarget(), "127.0.0.12");
    // The right click moves the highlight and the keyboard position to row 0 but leaves
    // SelectedRow at 2. The arrow keys then go on from row 0: Down to 1, Down to 2, Up to 1, and
    // the write follows each time.
    QTest::mouseClick(grid.viewport(), Qt::RightButton, Qt::NoModifier, rowCentre(0));
    EXPECT_EQ(grid.SelectedRow, 2); // the click memory keeps the last left click
    EXPECT_EQ(pressAndTarget(), "127.0.0.10");
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(pressAndTarget(), "127.0.0.11");
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(pressAndTarget(), "127.0.0.12");
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(pressAndTarget(), "127.0.0.11");

    grid.clearSelection();
    Console.ShowStatus(QString());
    EXPECT_EQ(pressAndTarget(), "none");
    EXPECT_EQ(Console.StatusLine().Text(), NoClockSelectedMessage);
}

TEST_F(WriteCommandsTest, TheHighlightStaysOnTheSameClockAcrossANewReading)
{
    // Every clock answers every item with 1.
    struct AnswersOne : ClockReader
    {
        bool Read(int, char (&value)[SnmpValueBufferSize]) override
        {
            value[0] = '1';
            value[1] = '\0';
            return true;
        }
    };
    // Replaces the network: for any list of clocks this gives a function that opens a new
    // AnswersOne for each address, so the reading needs no simulated clock.
    Console.Reading().Readers = [](const std::vector<std::string> &) -> OpenClockReader {
        return [](const std::string &) -> std::unique_ptr<ClockReader> { return std::make_unique<AnswersOne>(); };
    };
    ColumnCatalogue.ItemName[0] = "亮度";
    ColumnCatalogue.ObjectId[0] = ".1.3.6.1.4.1.12.807.3.1.1.2.21.0";
    ColumnCatalogue.DisplayFlag[0] = "1.0";
    ColumnCatalogue.Count = 1;
    Select(1);
    ToggleReading(Console);
    ASSERT_TRUE(WaitUntil([this] { return !Console.Reading().IsRunning(); }));
    // The worker's end does not mean that its results are in the grid; events still queued for
    // this thread are handled first.
    ProcessEventsFor(std::chrono::milliseconds(20));

    CColorListCtrl &grid = Console.Grid();
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.GetItemText(1, 7), "1"); // the rows were built anew
    EXPECT_EQ(grid.FirstSelectedRow(), 1);
    Type(1021, "6");
    Send(1020);
    ASSERT_EQ(recorder.Launches().size(), 1u);
    EXPECT_EQ(recorder.Launches()[0].Arguments, Write("127.0.0.11", 21, "i", "6"));
}

TEST_F(WriteCommandsTest, OneRunAtATimeWhileTheOtherWriteButtonsRest)
{
    CommandButtonTable.CommandText[0] = "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7";
    CommandButtonTable.CommandText[1] = "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 8";
    Console.SetButtonCaption(1001, "亮度七");
    Console.DisableButton(1010); // a button that the configuration left without a command
    Check(1019, true);
    // At this point the pattern is "w30 L w30": the first clock has its write and the second is
    // still waiting. This gives a fixed moment to look at the buttons and the progress.
    recorder.HoldFrom(2); // the wait before the second clock's launch
    Press(1001);
    ASSERT_TRUE(WaitUntil([this] { return recorder.Holding(); }));
    EXPECT_TRUE(Console.Writes().IsRunning());
    EXPECT_EQ(Caption(1001), BusyCaption);
    EXPECT_TRUE(Console.Control(1001)->isEnabled());
    // Button 1010 is off for a reason of its own, the missing command. The end of the run must not
    // switch it on with the others.
    for (int id : {1002, 1010, 1020, 1024, 1027, 1029, 1031, 1033, 1034})
        EXPECT_FALSE(Console.Control(id)->isEnabled()) << id;
    EXPECT_TRUE(WaitUntil([this] {
        return Console.StatusLine().Text() == QString::fromUtf8("正在发送：3 台，已完成 1，成功 1，失败 0");
    })) << Console.StatusLine().Text().toStdString();
    EXPECT_TRUE(Console.StatusLine().ProgressShown());
    EXPECT_EQ(Console.StatusLine().ProgressValue(), 1);

    // Nothing starts a second run: the busy button again, another command, the address menu.
    int dialogs = 0;
    // If a dialog did open, it would block the test, so the timer closes and counts it. The calls
    // below go straight to the command functions, past the disabled buttons, to check that the run
    // itself refuses a second one.
    QTimer::singleShot(0, [&dialogs] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            ++dialogs;
            dialog->close();
        }
    });
    Press(1001);
    SendCommandButton(Console, 1);
    SendBrightnessLevel(Console);
    Console.Grid().SelectRow(2, 1);
    RunAddressCommand(Console, 32771);
    ProcessEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(recorder.Launches().size(), 1u);

    // A reload meanwhile gives the busy button a new caption and leaves another one without a command.
    Console.SetButtonCaption(1001, "亮度八");
    Console.DisableButton(1002);
    EXPECT_EQ(Caption(1001), BusyCaption);

    recorder.Release();
    WaitForWrites();
    // The recorded order is that of one undisturbed run, and each launch carries the 7 of button
    // 1001, so neither the 8 of entry 1 nor the brightness or address command got in.
    EXPECT_EQ(recorder.Pattern(), "w30 L w30 L w30 L w1000");
    for (const CommandRecorder::Event &launch : recorder.Launches())
        EXPECT_EQ(launch.Arguments.back(), "7");
    EXPECT_EQ(Caption(1001), QString::fromUtf8("亮度八"));
    // Button 1002 lost its command during the run and 1010 before it; both stay off, while the
    // caption set meanwhile shows up now that the busy one is gone.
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
    // The log is written to the current directory, so the test runs in a folder of its own and can
    // read it afterwards.
    CurrentDirectory here(site.Path());
    CommandButtonTable.CommandText[0] = "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7";
    Check(1019, true);
    recorder.HoldFrom(2);
    Press(1001);
    ASSERT_TRUE(WaitUntil([this] { return recorder.Holding(); }));

    Press(1013); // "退出软件"
    EXPECT_FALSE(Console.Writes().IsRunning()); // ended with the close, not after it
    EXPECT_FALSE(Console.isVisible());
    EXPECT_EQ(recorder.Pattern(), "w30 L w30");
    const std::string log = FileText(site.File(SiteLog::FileName));
    EXPECT_NE(log.find("写入 127.0.0.10（编号 1）1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 7：成功"), std::string::npos) << log;
    EXPECT_NE(log.find("发送中止：2 次写入未发出，0 次写入的结果未等到"), std::string::npos) << log;
    EXPECT_EQ(log.find("127.0.0.11"), std::string::npos) << log;
}

TEST_F(WriteCommandsTest, TheStatusLineSumsUpARunAndTheResultWindowListsItsFailures)
{
    TemporaryFolder site;
    CurrentDirectory here(site.Path());
    for (int clock = 0; clock < 3; ++clock)
        DeviceInventory.Location[clock] = "大厅" + std::to_string(clock + 1);
    std::ofstream("jkh.dll") << "7";
    const std::string refusal = "Error in packet. Reason: (badValue) The value given has the wrong type or length.";
    // The second clock takes the address but refuses the side file's value: that clock has failed.
    recorder.Outcome = [&refusal](const Arguments &arguments) {
        const bool refused = arguments.at(2) == "127.0.0.11" && arguments.at(3).ends_with(".24.0");
        return refused ? LaunchOutcome{false, refusal} : LaunchOutcome{true, {}};
    };
    TypeAddress(1042, {"10", "0", "0", "9"});
    Check(1019, true);
    Send(1031);

    const QString summary = QString::fromUtf8("发送完成：3 台，成功 2，失败 1");
    EXPECT_EQ(Console.StatusLine().Text(), summary);
    CWriteResultDlg *window = Console.Writes().ResultWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("发送结果"));
    EXPECT_EQ(window->Summary(), summary);
    // The row names the refused write alone, with address, number, location, object, value and the
    // reason in full; the accepted write to the same clock is not listed.
    EXPECT_EQ(window->Rows(),
              (std::vector<QStringList>{{"127.0.0.11", "2", QString::fromUtf8("大厅2"),
                                         "1.3.6.1.4.1.12.807.3.1.1.2.24.0", "7", QString::fromStdString(refusal)}}));
    const std::string log = FileText(site.File(SiteLog::FileName));
    for (const std::string line : {"发送开始：3 台，6 次写入",
                                   "写入 127.0.0.10（编号 1）1.3.6.1.4.1.12.807.3.1.1.2.9.0 a 10.0.0.9：成功",
                                   "写入 127.0.0.11（编号 2）1.3.6.1.4.1.12.807.3.1.1.2.24.0 i 7：Error in packet.",
                                   "写入 127.0.0.12（编号 3）1.3.6.1.4.1.12.807.3.1.1.2.24.0 i 7：成功",
                                   "发送完成：3 台，成功 2，失败 1"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

    // A run without failures opens nothing; a click on its summary shows the window, without rows.
    window->close();
    // Without an outcome function launches succeed again. The all-devices box is still on, but the
    // brightness button goes to the selected clock, so the summary speaks of one clock.
    recorder.Outcome = nullptr;
    Type(1021, "4");
    Send(1020);
    const QString clean = QString::fromUtf8("发送完成：1 台，成功 1，失败 0");
    EXPECT_EQ(Console.StatusLine().Text(), clean);
    EXPECT_FALSE(window->isVisible());
    CStatusLine &line = Console.StatusLine();
    QTest::mouseClick(&line, Qt::LeftButton, Qt::NoModifier, line.EventRect(StatusKind::Writing).center());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Summary(), clean);
    EXPECT_TRUE(window->Rows().empty());

    // Newer events stand beside the summary, which stays clickable until the next run; a click on
    // another event is not about the writes.
    window->close();
    // The notice and the reading status are kept apart from the writing summary by their kind.
    // Each has its own rectangle on the line, and the clicks below aim at the centre of one.
    Console.ShowStatus(NoClockSelectedMessage);
    Console.ShowReadingStatus(QString::fromUtf8("读取中 1/3 台，未知 0"), 1, 3);
    EXPECT_EQ(line.Text(StatusKind::Writing), clean);
    QTest::mouseClick(&line, Qt::LeftButton, Qt::NoModifier, line.EventRect(StatusKind::Notice).center());
    EXPECT_FALSE(window->isVisible());
    QTest::mouseClick(&line, Qt::LeftButton, Qt::NoModifier, line.EventRect(StatusKind::Writing).center());
    EXPECT_TRUE(window->isVisible());
}
