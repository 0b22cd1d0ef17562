/*
 * Runs the write commands of the console against simulated clocks and real child processes, from a
 * pressed button to the value the clock then holds. The fixture starts three clocks and lists them
 * in the console; each test selects a row, fills fields, presses a button and polls a clock until
 * the value arrives. The last tests look at the processes themselves: what their command lines
 * show, and whether they are reaped.
 */
#include "ClockReads.h"
#include "ConsoleFixture.h"
#include "GuiWait.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "commands/AddressDlg.h"
#include "commands/AddressMenu.h"
#include "commands/ArgumentLine.h"
#include "commands/SnmpSetLauncher.h"
#include "snmp/GridSetUp.h"
#include "platform/Settings.h"
#include "platform/TextCodec.h"
#include "snmp/SnmpGetValue.h"

#include <QApplication>
#include <QTimer>

#include <dirent.h>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Every process's command line, each as one text with blanks between its arguments.
std::vector<std::string> AllCommandLines()
{
    std::vector<std::string> lines;
    DIR *proc = opendir("/proc");
    while (dirent *entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        // The kernel ends each argument with a zero byte, so after the replacement even a lone
        // program name is followed by a blank, which the search for "snmpset " relies on.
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
    // Call this before the command that opens the dialog: the timer fires inside the dialog's own
    // event loop. The captures are copies because this function has returned by then; the bool
    // behind stayedOpenWhenEmpty must still exist.
    QTimer::singleShot(0, [=] {
        auto *dialog = qobject_cast<CAddressDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (stayedOpenWhenEmpty) {
            dialog->OnOK();
            *stayedOpenWhenEmpty = dialog->isVisible();
        }
        for (size_t i = 0; i < fields.size(); ++i)
            dialog->Address().Field(static_cast<int>(i))->setText(fields[i]);
        if (confirm)
            dialog->OnOK();
        else
            dialog->reject();
    });
}

class SnmpSetTest : public testing::Test, public ConsoleFixture
{
protected:
    void SetUp() override
    {
        peers = fleet.StartStandard(3);
        SetClocks(peers);
    }

    SimClockFleet fleet;
    std::vector<std::string> peers;
};

} // namespace

TEST_F(SnmpSetTest, SettingsPanelWritesReachTheSelectedClockOnly)
{
    Select(1);
    Type(1021, "7");
    Press(1020);
    ASSERT_TRUE(ClockHolds(peers[1], 21, "7"));

    TypeAddress(1041, {"10", "1", "2", "3"});
    Check(1019, true); // not an all-devices command
    Press(1029);
    ASSERT_TRUE(ClockHolds(peers[1], 8, "10.1.2.3"));
    EXPECT_EQ(ReadValue(peers[0], 21), "0");
    EXPECT_EQ(ReadValue(peers[0], 8), "198.51.100.1");
    EXPECT_EQ(ReadValue(peers[2], 8), "198.51.100.1");

    Type(1037, QString::fromUtf8("19:00:00 \"除夕\""));
    Press(1034);
    EXPECT_TRUE(ClockHolds(peers[1], 20, Utf8ToClockText("19:00:00 \"除夕\"")));
}

TEST_F(SnmpSetTest, CommandButtonAndAllDevicesRunChangeEveryClock)
{
    // Entry 4 belongs to button 1005, as the buttons count from 1001. The quotes in the text keep
    // the blank inside one argument and are not sent.
    CommandButtonTable.CommandText[4] = "1.3.6.1.4.1.12.807.3.1.1.2.19.0 s \"测试 图案\"";
    Select(0);
    Check(1019, true);
    Press(1005);
    for (const std::string &peer : peers)
        EXPECT_TRUE(ClockHolds(peer, 19, Utf8ToClockText("测试 图案"))) << peer;

    TypeAddress(1042, {"10", "9", "8", "7"});
    Press(1031);
    for (const std::string &peer : peers)
        EXPECT_TRUE(ClockHolds(peer, 9, "10.9.8.7")) << peer;
}

TEST_F(SnmpSetTest, AddressMenuWritesTheMaskOfTheSelectedRow)
{
    Console.Grid().SelectRow(2, 1);
    Console.Grid().SelectedRow = 0; // the last left click names another row: the highlight is the target
    AnswerAddressDialog({"255", "255", "255", "0"}, true);
    RunAddressCommand(Console, 32772);
    EXPECT_TRUE(ClockHolds(peers[2], 3, "255.255.255.0"));
    EXPECT_EQ(ReadValue(peers[0], 3), "255.255.255.0"); // the standard value, untouched

    bool stayedOpen = false;
    AnswerAddressDialog({"10"}, true, &stayedOpen);
    RunAddressCommand(Console, 32774);
    EXPECT_TRUE(stayedOpen); // "修 改" with every field empty keeps the dialog open
    // Fields left empty are sent as 0, so a lone 10 becomes 10.0.0.0.
    EXPECT_TRUE(ClockHolds(peers[2], 4, "10.0.0.0"));
}

TEST_F(SnmpSetTest, TheWriteCommunityNeverShowsInAnyCommandLine)
{
    Settings.WriteCommunity = "vendrix";
    DeviceInventory.IpText[1] = SimClockFleet::DeadPeer(); // snmpset waits there for its retries
    Select(1);
    Type(1021, "3");
    Press(1020);
    ASSERT_TRUE(WaitUntil([] { return SnmpSetProcessLauncher::RunningCount() > 0; }));
    // Without this flag the test would also pass if no snmpset process had been listed at all.
    bool sawSnmpSet = false;
    for (const std::string &line : AllCommandLines()) {
        sawSnmpSet = sawSnmpSet || line.starts_with("snmpset ");
        EXPECT_EQ(line.find("vendrix"), std::string::npos) << line;
    }
    EXPECT_TRUE(sawSnmpSet);
}

TEST(SnmpSetLauncher, LeavesNoZombieAfterManyLaunches)
{
    TemporaryFolder folder;
    const std::string log = folder.File("launches");
    PutFakeSnmpSetOnPath(folder, "echo \"$@\" >> '" + log + "'");

    for (int i = 0; i < 200; ++i)
        LaunchSnmpSet(ObjectWriteArguments("127.0.0.1:1", 21, std::to_string(i % 21)));
    // Zombies are counted after the launcher reports no running process; a child still at work
    // would make the count meaningless.
    ASSERT_TRUE(WaitUntil([] { return SnmpSetProcessLauncher::RunningCount() == 0; }));
    EXPECT_EQ(ZombieChildren(), 0);
    std::istringstream lines(FileText(log));
    int count = 0;
    // The compared prefix stops before the value, which runs through 0 to 20 as i % 21.
    for (std::string line; std::getline(lines, line);)
        count += line.starts_with("-v1 -- 127.0.0.1:1 1.3.6.1.4.1.12.807.3.1.1.2.21.0 i ");
    EXPECT_EQ(count, 200);
}
