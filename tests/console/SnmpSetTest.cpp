/*
 * Presses the console's write buttons and address menu against simulated clocks, lets real snmpset
 * processes carry the writes, and then reads the clocks back over SNMP to see what arrived. The
 * fixture starts three clocks and puts them in the grid before each of its tests; a test fills
 * fields, picks a row, sends, waits for the run, and compares clock values, status line, result
 * window and site log. The tests without the fixture check how snmpset's exit status and words
 * become an outcome, and how the launcher treats processes, descriptors and environment, there
 * with a fake snmpset on the PATH. Running and zombie children are counted for the whole process,
 * so a test that launches waits for its children before it ends.
 */
#include "ClockReads.h"
#include "ConsoleFixture.h"
#include "GuiWait.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "commands/AddressDlg.h"
#include "commands/AddressMenu.h"
#include "snmpset/ArgumentLine.h"
#include "snmpset/SnmpConfigFolder.h"
#include "snmpset/SnmpSetLauncher.h"
#include "snmpset/SnmpSetReason.h"
#include "commands/WriteResultDlg.h"
#include "commands/WriteRunner.h"
#include "controls/StatusLine.h"
#include "reading/GridSetUp.h"
#include "platform/Settings.h"
#include "platform/SiteLog.h"
#include "platform/TextCodec.h"
#include "snmp/SnmpGetValue.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Every process's command line, each as one text with blanks between its arguments.
std::vector<std::string> AllCommandLines()
{
    // Relies on Linux's /proc, where each process has a folder named by its number. The scan sees
    // the processes of the whole machine, not just the children of this test.
    std::vector<std::string> lines;
    DIR *proc = opendir("/proc");
    while (dirent *entry = readdir(proc)) {
        // Names such as "self" or "meminfo" start with a letter and are no process of their own.
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        // The kernel ends each argument in this file with a zero byte, so "snmpset", "-v1" arrive
        // as one run of bytes. With blanks in their place the text reads "snmpset -v1 ", which is
        // why a caller can look for "snmpset " at its start.
        std::string line = FileText(std::string("/proc/") + entry->d_name + "/cmdline");
        for (char &c : line)
            if (c == '\0')
                c = ' ';
        lines.push_back(line);
    }
    closedir(proc);
    return lines;
}


// Answers the next address dialog: types the fields and presses "修 改", or cancels.
void AnswerAddressDialog(const std::vector<QString> &fields, bool confirm, bool *stayedOpenWhenEmpty = nullptr)
{
    // The dialog runs its own event loop inside the command that opens it, so the answer has to be
    // queued before that command is called. The captures are copies because this function has
    // returned by the time the timer fires; the flag behind stayedOpenWhenEmpty must still exist
    // then.
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<CAddressDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The first confirmation comes before anything is typed, so it tests the dialog with empty
        // fields. The same dialog is then filled in and confirmed again below.
        if (stayedOpenWhenEmpty) {
            dialog->OnOK();
            *stayedOpenWhenEmpty = dialog->isVisible();
        }
        // One text for each part of the address from the left: {"10", "0", "0", "0"} becomes
        // 10.0.0.0.
        for (size_t i = 0; i < fields.size(); ++i)
            dialog->Address().Field(static_cast<int>(i))->setText(fields[i]);
        if (confirm)
            dialog->OnOK();
        else
            dialog->reject();
    });
}

// Gives each test three clocks of its own. peers[i] is grid row i and carries number i + 1 in the
// log and the result window, so Select(1) aims at peers[1], shown as number 2.
class SnmpSetTest : public testing::Test, public ConsoleFixture
{
protected:
    void SetUp() override
    {
        peers = fleet.StartStandard(3);
        SetClocks(peers);
    }

    // A member and not a local of SetUp, so that it lives as long as the test that talks to its
    // clocks.
    SimClockFleet fleet;
    std::vector<std::string> peers;
};

} // namespace

TEST_F(SnmpSetTest, SettingsPanelWritesReachTheSelectedClockOnly)
{
    // The middle row: a write that went to the first, the last or every clock would show up in the
    // checks on the neighbours below.
    Select(1);
    Type(1021, "7");
    Send(1020);
    ASSERT_TRUE(ClockHolds(peers[1], 21, "7"));

    TypeAddress(1041, {"10", "1", "2", "3"});
    Check(1019, true); // not an all-devices command
    Send(1029);
    ASSERT_TRUE(ClockHolds(peers[1], 8, "10.1.2.3"));
    // The neighbours still have the values they started with, although the all-devices box was
    // checked when the address was sent.
    EXPECT_EQ(ReadValue(peers[0], 21), "0");
    EXPECT_EQ(ReadValue(peers[0], 8), "198.51.100.1");
    EXPECT_EQ(ReadValue(peers[2], 8), "198.51.100.1");

    // The text carries quotes, a blank and Chinese characters. The quotes must arrive as part of
    // the value, and the characters as GBK bytes, not as the UTF-8 they were typed in.
    Type(1037, QString::fromUtf8("19:00:00 \"除夕\""));
    Send(1034);
    EXPECT_TRUE(ClockHolds(peers[1], 20, Utf8ToClockText("19:00:00 \"除夕\"", "GBK")));
}

TEST_F(SnmpSetTest, CommandButtonAndAllDevicesRunChangeEveryClock)
{
    // Index 4 belongs to button 1005, as index 0 does to 1001. The quotes here are syntax: they
    // hold the two words together as one value and do not reach the clock, unlike the quotes typed
    // into the countdown field.
    SetCommand(4, "1.3.6.1.4.1.12.807.3.1.1.2.19.0 s \"测试 图案\"");
    // A run to all clocks needs a picked row too; without one the command stops with a message.
    Select(0);
    Check(1019, true);
    Send(1005);
    for (const std::string &peer : peers)
        EXPECT_TRUE(ClockHolds(peer, 19, Utf8ToClockText("测试 图案", "GBK"))) << peer;

    // This address button follows the all-devices box that is still checked, whereas button 1029
    // writes to the selected clock whatever the box says.
    TypeAddress(1042, {"10", "9", "8", "7"});
    Send(1031);
    for (const std::string &peer : peers)
        EXPECT_TRUE(ClockHolds(peer, 9, "10.9.8.7")) << peer;
}

TEST_F(SnmpSetTest, AddressMenuWritesTheMaskOfTheSelectedRow)
{
    Console.Grid().SelectRow(2, 1);
    Console.Grid().SelectedRow = 0; // the last left click names another row: the highlight is the target
    // Armed first, because the next call opens the dialog and comes back when the dialog has
    // closed.
    AnswerAddressDialog({"255", "255", "255", "0"}, true);
    RunAddressCommand(Console, 32772);
    WaitForWrites();
    EXPECT_TRUE(ClockHolds(peers[2], 3, "255.255.255.0"));
    EXPECT_EQ(ReadValue(peers[0], 3), "255.255.255.0"); // the standard value, untouched

    bool stayedOpen = false;
    AnswerAddressDialog({"10", "0", "0", "0"}, true, &stayedOpen);
    // This command writes object 4, where 32772 above wrote object 3. The row highlighted at the
    // start is still the target.
    RunAddressCommand(Console, 32774);
    WaitForWrites();
    EXPECT_TRUE(stayedOpen); // "修 改" with every field empty keeps the dialog open
    EXPECT_TRUE(ClockHolds(peers[2], 4, "10.0.0.0"));
}

// The run is watched from outside: while it goes on, the command lines of all processes are
// searched again and again for the community's text, and afterwards the log is searched for it as
// well.
TEST_F(SnmpSetTest, TheWriteCommunityNeverShowsInAnyCommandLineNorInTheSiteLog)
{
    TemporaryFolder site;
    // The site log is written to the current directory, so the test moves into a folder of its
    // own. Declared after the folder, this object is destroyed before it, and the process has left
    // the folder by the time the folder goes.
    CurrentDirectory here(site.Path());
    // snmpset waits at the silent clock for its retries, so that the scans see it.
    SetClocks({peers[0], SimClockFleet::DeadPeer(), peers[1], peers[2]});
    SetCommand(0, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 3");
    Select(0);
    Check(1019, true);
    Press(1001);
    // Guards against an empty success: had no scan caught snmpset running, the search for the
    // community would have proved nothing.
    bool sawSnmpSet = false;
    // The condition does the scanning itself, once for every poll, until the run is over.
    ASSERT_TRUE(WaitUntil([&] {
        for (const std::string &line : AllCommandLines()) {
            sawSnmpSet = sawSnmpSet || line.starts_with("snmpset ");
            EXPECT_EQ(line.find("vendrix"), std::string::npos) << line;
        }
        return !Console.Writes().IsRunning();
    }));
    EXPECT_TRUE(sawSnmpSet);
    // The silent clock stands second in the list, so the values on peers[1] and peers[2] also show
    // that a clock without an answer does not stop the writes after it.
    for (const std::string &peer : peers)
        EXPECT_EQ(ReadValue(peer, 21), "3") << peer;
    const std::string log = FileText(site.File(SiteLog::FileName));
    // The number in the log is the position in the inventory counted from 1, hence 1 for peers[0].
    EXPECT_NE(log.find("写入 " + peers[0] + "（编号 1）1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 3：成功"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("vendrix"), std::string::npos) << log;
}

TEST_F(SnmpSetTest, EachClockSaysWhatItAnsweredWhateverTheSnmpEnvironment)
{
    TemporaryFolder site;
    CurrentDirectory here(site.Path());
    // A clock whose brightness level is read-only: its agent refuses the write.
    std::string values = StandardClockValues(5);
    const std::string writable = ClockOid(21) + " i rw";
    // Should the fleet's text ever lack the writable entry, find gives npos and replace throws.
    // The test then fails here, and does not go on with a clock that accepts the write.
    values.replace(values.find(writable), writable.size(), ClockOid(21) + " i ro");
    const std::string refusing = fleet.Start(values);
    const std::string silent = SimClockFleet::DeadPeer();
    SetClocks({peers[0], silent, refusing});
    // Only the silent clock gets a location, so the result rows show both a filled and an empty
    // location column.
    EditSite(Console, [&](Site &edited) { edited.DeviceInventory[1].Location = "地下室"; });
    SetCommand(4, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 9");
    // The caption matters below: the result window names the failed item by it.
    Console.SetButtonCaption(1005, "夜间亮度");
    Select(0);
    Check(1019, true);
    // Also sets up the test's own SNMP library before the environment below.
    ASSERT_EQ(ReadValue(refusing, 21), "5");
    {
        // An administrator's environment: every MIB loaded, and settings of their own; none may reach
        // snmpset.
        ScopedVariable mibs("MIBS", "ALL");
        // These variables last for this block alone, which covers the whole run because Send
        // returns after the run has ended.
        ScopedVariable mibDirs("MIBDIRS", "/usr/share/snmp/mibs");
        ScopedVariable confPath("SNMPCONFPATH", site.Path().c_str());
        ScopedVariable persistent("SNMP_PERSISTENT_DIR", site.File("state").c_str());
        Send(1005);
    }

    // The run ends with the last snmpset: none is left, and none is a zombie.
    EXPECT_EQ(SnmpSetProcessLauncher::RunningCount(), 0);
    EXPECT_EQ(ZombieChildren(), 0);
    // The accepted value is read from the clock that took it, and the refusing clock still has the
    // 5 it started with.
    EXPECT_EQ(ReadValue(peers[0], 21), "9");
    EXPECT_EQ(ReadValue(refusing, 21), "5");
    // Three clocks: peers[0] took the value, the silent one timed out and the read-only one
    // refused, so 1 succeeded and 2 failed.
    const QString summary = QString::fromUtf8("发送完成：3 台，成功 1，失败 2");
    EXPECT_EQ(Console.StatusLine().Text(), summary);
    const std::string timeout = "Timeout: No Response from " + silent;
    // snmpset prints this over two lines; the log has them joined into one, so that each write
    // stays a single log line.
    const std::string refusal = "Error in packet. Reason: (noSuchName) There is no such variable name in this MIB.";
    const QString refused = QString::fromUtf8("时钟拒绝：noSuchName（没有这个对象，或它不可写）");
    CWriteResultDlg *window = Console.Writes().ResultWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const QString oid = "1.3.6.1.4.1.12.807.3.1.1.2.21.0";
    const QString item = QString::fromUtf8("夜间亮度");
    // The columns are address, number, location, item, object, value and reason. The clock that
    // accepted the write has no row.
    EXPECT_EQ(window->Rows(),
              (std::vector<QStringList>{{QString::fromStdString(silent), "2", QString::fromUtf8("地下室"), item, oid,
                                         "9", QString::fromUtf8("超时：时钟无应答")},
                                        {QString::fromStdString(refusing), "3", "", item, oid, "9", refused}}));
    // The site log keeps snmpset's own words beside their meaning, and nothing of the MIB search.
    const std::string log = FileText(site.File(SiteLog::FileName));
    // Each text is searched together with its line end, so extra words after it would fail the
    // test. A failure has snmpset's own words in brackets behind the meaning; a success has none.
    for (const std::string &line :
         {"写入 " + peers[0] + "（编号 1）1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 9：成功",
          "写入 " + silent + "（编号 2）1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 9：超时：时钟无应答（" + timeout + "）",
          "写入 " + refusing + "（编号 3）1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 9：" + refused.toStdString() + "（"
              + refusal + "）",
          std::string("发送完成：3 台，成功 1，失败 2")})
        EXPECT_NE(log.find(line + "\n"), std::string::npos) << line << "\n" << log;
    // Phrases that Net-SNMP prints when it looks for MIB files, which the variables set above
    // would have caused.
    for (const char *noise : {"MIB search path", "Cannot find module"})
        EXPECT_EQ(log.find(noise), std::string::npos) << log;

    // Without snmpset on the PATH the write fails, and says so.
    TemporaryFolder empty;
    // Copied into a string, because the pointer from getenv may not survive the setenv that
    // follows.
    const std::string path = std::getenv("PATH");
    setenv("PATH", empty.Path().c_str(), 1);
    // With the box checked, the summary of a settings button would carry a remark about the box,
    // and the plain text compared below would not match.
    Check(1019, false);
    Type(1021, "4");
    Send(1020);
    // Put back before the checks, since a failing ASSERT leaves the test at once and later tests
    // need snmpset again.
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(Console.StatusLine().Text(), QString::fromUtf8("发送完成：1 台，成功 0，失败 1"));
    // The window from the first run is used again, and its two old rows have made way for the one
    // failure of this run.
    ASSERT_EQ(window->Rows().size(), 1u);
    EXPECT_EQ(window->Rows()[0].last(), QString::fromUtf8("找不到 snmpset"));
}

TEST_F(SnmpSetTest, TheConsoleGoesOnDuringAnAllClocksRun)
{
    const std::vector<std::string> clocks = fleet.StartShared(StandardClockValues(0), 30);
    SetClocks(clocks);
    SetCommand(0, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 11");
    Select(0);
    Check(1019, true);
    // Counts how often the user-interface thread came round to its timer. The run takes about 30 x
    // 30 ms + 1000 ms = 1.9 s, room for some 190 ticks of 10 ms; the check asks for 20, which
    // leaves much slack for a busy machine.
    int ticks = 0;
    auto last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest{};
    QTimer timer;
    // The lambda uses the locals above by reference. The timer is declared after them and so is
    // destroyed first.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        ++ticks;
        longest = std::max(longest, now - last);
        last = now;
    });
    timer.start(10);
    const auto start = std::chrono::steady_clock::now();
    // Starts the first gap at the press, so that the preparation before it is not measured as a
    // pause.
    last = start;
    Press(1001);
    WaitForWrites();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("all-clocks run of %zu clocks: %.2f s, a 10 ms timer ticked %d times, longest gap %.0f ms\n",
                clocks.size(), seconds, ticks, std::chrono::duration<double, std::milli>(longest).count());

    // 30 x 30 ms and the final second: a blocked thread would have ticked once at most.
    EXPECT_GE(ticks, 20);
    EXPECT_EQ(Console.StatusLine().Text(), QString::fromUtf8("发送完成：30 台，成功 30，失败 0"));
    EXPECT_EQ(ReadValue(clocks[0], 21), "11");
    EXPECT_EQ(SnmpSetProcessLauncher::RunningCount(), 0);
    EXPECT_EQ(ZombieChildren(), 0);
}

TEST_F(SnmpSetTest, ClosingDuringARunEndsItAtOnceAndLeavesNoProcessBehind)
{
    TemporaryFolder site;
    CurrentDirectory here(site.Path());
    std::vector<std::string> clocks;
    for (int i = 0; i < 40; ++i)
        clocks.push_back(i % 2 ? SimClockFleet::DeadPeer() : peers[i % 3]);
    SetClocks(clocks);
    SetCommand(0, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 12");
    Select(0);
    Check(1019, true);
    Press(1001);
    // The silent clocks' snmpsets wait for their retries meanwhile.
    ASSERT_TRUE(WaitUntil([] { return SnmpSetProcessLauncher::RunningCount() >= 3; }));

    // The time is printed for information and not checked; that the run has ended is checked
    // directly after the press, without any waiting.
    const auto start = std::chrono::steady_clock::now();
    Press(1013); // "退出软件"
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("closed during a run in %.3f s\n", seconds);
    EXPECT_FALSE(Console.Writes().IsRunning());
    EXPECT_FALSE(Console.isVisible());

    // Nothing is launched after the close; what was launched ends by itself and is reaped.
    int running = SnmpSetProcessLauncher::RunningCount();
    // The number of snmpsets still alive after the close is the ceiling for what follows. The
    // count may fall to 0, but a rise above this number would mean a launch after the close.
    const int atClose = running;
    ASSERT_TRUE(WaitUntil([&] {
        running = SnmpSetProcessLauncher::RunningCount();
        EXPECT_LE(running, atClose);
        return running == 0;
    }));
    EXPECT_EQ(ZombieChildren(), 0);

    // Every launch has its line, and the launches not made are counted.
    std::istringstream log(FileText(site.File(SiteLog::FileName)));
    // The -1 stays if the log has no line about the stop, and the check for more than 0 then
    // fails.
    int writes = 0, dropped = -1;
    for (std::string line; std::getline(log, line);) {
        // The stamp takes 10 characters for the date, 8 for the time and a blank after each, 20 in
        // all.
        const std::string text = line.substr(20); // after "YYYY-MM-DD HH:MM:SS "
        writes += text.starts_with("写入 ");
        const std::string stopped = "发送中止：";
        // stoi reads the digits at the start and stops at the text behind them.
        if (text.starts_with(stopped))
            dropped = std::stoi(text.substr(stopped.size()));
    }
    EXPECT_GT(dropped, 0);
    EXPECT_GT(writes, 0);
    // One write for each of the 40 entries: whatever was not launched before the close has to
    // appear in the dropped count, so nothing is lost or counted twice.
    EXPECT_EQ(writes + dropped, 40);
}

// One ending of snmpset: how the process ended, what it wrote to its error output, and the outcome
// expected from the two.
struct OutcomeCase
{
    const char *Name;
    // The raw status as waitpid gives it, not an exit code: the exit code sits in the second byte,
    // so 1 << 8 is exit code 1, while a plain 9 means ended by signal 9.
    int WaitStatus;
    std::string ErrorOutput;
    LaunchOutcome Expected;
};

// Status 0 is a success whatever was printed. Otherwise the first message that counts gives the
// reason, and if nothing was printed the exit code or the signal does.
TEST(SnmpSetOutcome, IsWhatTheFirstThingSnmpSetPrintedMeansOrHowItEnded)
{
    // The note about a created directory is passed over, and "Error in packet." is joined with the
    // "Reason:" line after it, while the "Failed object" line is left out. Line ends are trimmed,
    // also the "\r\n" kind. In the last case the two bytes that are not UTF-8 each become one
    // replacement character, so the text can be shown and logged.
    const OutcomeCase cases[] = {
        {"success", 0, "", {true, "", ""}},
        {"success-after-making-its-folder", 0, "Created directory: /run/x/cert_indexes\n", {true, "", ""}},
        {"timeout",
         1 << 8,
         "Timeout: No Response from 127.0.0.1:161\n",
         {false, "超时：时钟无应答", "Timeout: No Response from 127.0.0.1:161"}},
        {"agent-error",
         2 << 8,
         "Created directory: /tmp/x/cert_indexes\nError in packet.\nReason: (badValue) The value given has the wrong type "
         "or length.\nFailed object: iso.3.6.1.4.1.12.807.3.1.1.2.21.0\n\n",
         {false, "时钟拒绝：badValue（值的类型或长度不对）",
          "Error in packet. Reason: (badValue) The value given has the wrong type or length."}},
        {"local-refusal",
         1 << 8,
         "\r\n1.3.6.1.4.1.12.807.3.1.1.2.21.0: Value out of range (abc)\r\n",
         {false, "命令有误：值不对", "1.3.6.1.4.1.12.807.3.1.1.2.21.0: Value out of range (abc)"}},
        {"silent-exit", 3 << 8, "", {false, "snmpset 结束，退出码 3", ""}},
        {"killed", 9, "", {false, "snmpset 被信号 9 终止", ""}},
        {"not-utf8",
         1 << 8,
         "Error \xB2\xE2\n",
         {false, "snmpset 报错：Error \xEF\xBF\xBD\xEF\xBF\xBD", "Error \xEF\xBF\xBD\xEF\xBF\xBD"}},
    };
    for (const OutcomeCase &c : cases) {
        const LaunchOutcome outcome = SnmpSetOutcome(c.WaitStatus, c.ErrorOutput);
        EXPECT_EQ(outcome.Succeeded, c.Expected.Succeeded) << c.Name;
        EXPECT_EQ(outcome.Reason, c.Expected.Reason) << c.Name;
        EXPECT_EQ(outcome.Detail, c.Expected.Detail) << c.Name;
    }
}

// The texts go from known sentences to unknown ones. An error name with an entry of its own gets
// an explanation, genError is given by name alone, and words that match nothing are passed on
// whole behind a general prefix.
TEST(SnmpSetReason, GivesTheMeaningOfWhatSnmpSetSaid)
{
    // The two notWritable lines differ in where the brackets stand. Only the name inside the
    // brackets is picked out; the other form gives the general refusal.
    const struct
    {
        const char *Words;
        const char *Reason;
    } cases[] = {
        {"Timeout: No Response from 127.0.0.1:16100", "超时：时钟无应答"},
        {"snmpset: Unknown host (300.1.1.1)", "地址无法解析"},
        {"Error in packet. Reason: (noSuchName) There is no such variable name in this MIB.",
         "时钟拒绝：noSuchName（没有这个对象，或它不可写）"},
        {"Error in packet. Reason: (readOnly) The two parties used do not have access to use the specified SNMP PDU.",
         "时钟拒绝：readOnly（只读）"},
        {"Error in packet. Reason: (genError) A general failure occured", "时钟拒绝：genError"},
        {"Error in packet. Reason: notWritable (That object does not support modification)", "时钟拒绝了写入"},
        {"Error in packet. Reason: (notWritable) That object does not support modification",
         "时钟拒绝：notWritable（不可写）"},
        {"No community name specified.", "没有写入团体名（私有配置文件缺失或不可读）"},
        {"/run/user/0/clockadmin-snmp-1-x/snmp.conf: line 1: Error: Blank line following defCommunity token.",
         "私有配置文件有误"},
        {"1.3.6.1.4.1.12.807.3.1.1.2.21.0: Bad object type: q", "命令有误：类型字母不对"},
        {"foo.bar: Unknown Object Identifier (Sub-id not found: (top) -> foo)", "命令有误：对象标识不对"},
        {"1.3.6.1.4.1.12.807.3.1.1.2.21.0: Needs type and value", "命令不完整：缺少类型或值"},
        {"Missing object name", "命令不完整：缺少对象"},
        {"Something new", "snmpset 报错：Something new"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SnmpSetReason(c.Words), c.Reason) << c.Words;
}

TEST(SnmpSetLauncher, LeavesNoZombieAfterManyLaunches)
{
    TemporaryFolder folder;
    const std::string log = folder.File("launches");
    // The script adds one line with its arguments for each launch and exits with 0, so the file is
    // a count of launches and a record of what each was given.
    PutFakeSnmpSetOnPath(folder, "echo \"$@\" >> '" + log + "'");

    // Its pipe for the ending signals stays open for the life of the process.
    SnmpConfigFolder::StartUp();
    const int descriptors = CountOpenDescriptors();
    // Atomic, so that the counts hold even if an outcome is reported on another thread than the
    // one that waits.
    std::atomic<int> reported = 0, succeeded = 0;
    // Nothing waits between the launches, so many children can be alive at the same time. The
    // values run from 0 to 20 and start again.
    for (int i = 0; i < 200; ++i) {
        LaunchSnmpSet(ObjectWriteArguments("127.0.0.1:1", 21, std::to_string(i % 21), "GBK"), "vendrix",
                      [&](const LaunchOutcome &outcome) {
                          ++reported;
                          succeeded += outcome.Succeeded;
                      });
    }
    // Both conditions are needed: a process can be gone before its outcome is reported, and the
    // reports write to locals of this test, which must not end before the last of them.
    ASSERT_TRUE(WaitUntil([&] { return SnmpSetProcessLauncher::RunningCount() == 0 && reported == 200; }));
    EXPECT_EQ(ZombieChildren(), 0);
    EXPECT_EQ(succeeded, 200);
    EXPECT_EQ(CountOpenDescriptors(), descriptors); // every error pipe closed
    std::istringstream lines(FileText(log));
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.starts_with("-v1 -- 127.0.0.1:1 1.3.6.1.4.1.12.807.3.1.1.2.21.0 i ");
    EXPECT_EQ(count, 200);
}

TEST(SnmpSetLauncher, SnmpSetSeesNoSnmpVariableButTheTwoItIsGiven)
{
    TemporaryFolder folder;
    const std::string seen = folder.File("environment");
    PutFakeSnmpSetOnPath(folder, "env > '" + seen + "'");
    ScopedVariable mibs("MIBS", "ALL");
    ScopedVariable mibDirs("MIBDIRS", "/usr/share/snmp/mibs");
    ScopedVariable mibFiles("MIBFILES", "/etc/hosts");
    ScopedVariable confPath("SNMPCONFPATH", "/etc");
    ScopedVariable persistent("SNMP_PERSISTENT_DIR", "/var/lib/snmp");
    ScopedVariable debug("SNMPDEBUG", "ALL");
    // The counterpart to the variables above: it shows that the environment is filtered and not
    // simply emptied.
    ScopedVariable other("CLOCKADMIN_UNRELATED", "kept");

    std::atomic<bool> reported = false;
    LaunchSnmpSet(ObjectWriteArguments("127.0.0.1:1", 21, "3", "GBK"), "vendrix",
                  [&](const LaunchOutcome &) { reported = true; });
    ASSERT_TRUE(WaitUntil([&] { return reported.load(); }));
    std::istringstream lines(FileText(seen));
    std::vector<std::string> snmpVariables;
    bool keptOther = false;
    for (std::string line; std::getline(lines, line);) {
        // The name is the part before the first '='; a value may hold further ones.
        const std::string name = line.substr(0, line.find('='));
        keptOther = keptOther || line == "CLOCKADMIN_UNRELATED=kept";
        if (name.starts_with("SNMP") || name.starts_with("MIB"))
            snmpVariables.push_back(line);
    }
    // env prints in no fixed order. Sorted, SNMPCONFPATH comes before SNMP_PERSISTENT_DIR, because
    // 'C' is less than '_' in ASCII.
    std::sort(snmpVariables.begin(), snmpVariables.end());
    const std::string folderInUse = SnmpConfigFolder::Current();
    ASSERT_FALSE(folderInUse.empty());
    EXPECT_EQ(snmpVariables,
              (std::vector<std::string>{"SNMPCONFPATH=" + folderInUse, "SNMP_PERSISTENT_DIR=" + folderInUse}));
    EXPECT_TRUE(keptOther);
}

TEST_F(SnmpSetTest, AHungSnmpSetIsEndedAtItsRunningLimitAndTheButtonsComeBack)
{
    TemporaryFolder site;
    CurrentDirectory here(site.Path());
    TemporaryFolder fake;
    const std::string pidFile = fake.File("pid");
    // exec makes the sleep take over the shell's process, so the number in the file is that of the
    // process that hangs. Without it the sleep would be a child of the shell and could outlive it
    // unnoticed.
    PutFakeSnmpSetOnPath(fake, "echo $$ > '" + pidFile + "'\nexec sleep 1000");
    // The running limit as a parameter of the launcher, so that the test need not wait 20 seconds.
    SnmpSetProcessLauncher shortLimit(std::chrono::milliseconds(300));
    // The console now uses a launcher that is a local of this test, so it has to be taken out
    // again before the test returns.
    InstallLauncher(&shortLimit);
    Select(1);
    Type(1021, "8");
    const QString caption = Caption(1020);
    // Press and not Send: the run is still going when it returns, and the busy caption and the
    // disabled neighbour can be seen.
    Press(1020);
    EXPECT_EQ(Caption(1020), BusyCaption);
    EXPECT_FALSE(Console.Control(1027)->isEnabled());
    WaitForWrites();
    // Done before the checks below, because a failing ASSERT would otherwise leave a pointer to
    // the destroyed launcher behind.
    InstallLauncher(nullptr);

    EXPECT_EQ(Caption(1020), caption);
    EXPECT_TRUE(Console.Control(1027)->isEnabled());
    EXPECT_EQ(Console.StatusLine().Text(), QString::fromUtf8("发送完成：1 台，成功 0，失败 1"));
    ASSERT_NE(Console.Writes().ResultWindow(), nullptr);
    ASSERT_EQ(Console.Writes().ResultWindow()->Rows().size(), 1u);
    EXPECT_EQ(Console.Writes().ResultWindow()->Rows()[0].last(), QString::fromUtf8("超时（已终止）"));
    const std::string log = FileText(site.File(SiteLog::FileName));
    // The 300 in the text comes from the limit given to the launcher. The log has the short reason
    // first and the detail in brackets after it.
    EXPECT_NE(log.find("i 8：超时（已终止）（snmpset 运行 300 毫秒仍未结束，已被终止）"), std::string::npos) << log;
    // The process itself is gone, not only forgotten.
    const pid_t hung = std::stoi(FileText(pidFile));
    // Signal 0 sends nothing and just asks whether the process exists. A zombie would still be
    // found, so ESRCH shows that the process was both ended and reaped.
    EXPECT_EQ(kill(hung, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(SnmpSetProcessLauncher::RunningCount(), 0);
    EXPECT_EQ(ZombieChildren(), 0);
}
