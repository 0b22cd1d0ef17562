/*
 * Exercises the private folder that carries the community to snmpset: where it is made, that it is
 * made again after a deletion, what a write reports when it cannot be made, and that it goes when
 * the console ends. Most tests launch writes from this process and read the simulated clock to see
 * whether they arrived. The end of a console needs a real process, so ConsoleEnd starts this test
 * binary again with one disabled test as its child, and the two talk through environment variables
 * and files. Variables and current directory are process-wide, so scoped objects hold them for a
 * test.
 */
#include "ClockReads.h"
#include "ConsoleFixture.h"
#include "DemoSite.h"
#include "GuiWait.h"
#include "ProgramConsole.h"
#include "SiteEditing.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "snmpset/ArgumentLine.h"
#include "snmpset/SnmpConfigFolder.h"
#include "snmpset/SnmpSetLauncher.h"
#include "commands/WriteResultDlg.h"
#include "commands/WriteRunner.h"
#include "controls/StatusLine.h"
#include "platform/Settings.h"
#include "platform/SiteLog.h"
#include "reading/GridSetUp.h"

#include <QApplication>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// POSIX leaves this declaration to the program; posix_spawn takes the environment from it.
extern char **environ;

namespace {

// The configuration folders directly under base.
std::vector<std::string> ConfigFolders(const std::string &base)
{
    // With the error_code overload, a base that cannot be opened gives an empty list instead of an
    // exception.
    std::vector<std::string> folders;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(base, error))
        if (entry.path().filename().string().starts_with(SnmpConfigFolder::NamePrefix))
            folders.push_back(entry.path().string());
    return folders;
}

// Uses lstat, not stat, so a link to a private folder does not pass. The owner must be the
// effective user, and the permission bits must be exactly 0700: 0750 fails, and so does 0500.
bool IsPrivateFolder(const std::string &path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid()
        && (status.st_mode & 0777) == 0700;
}

// The click goes to the viewport, because in a Qt scroll area that widget receives the mouse
// events, not the view around it.
void ClickRow(CColorListCtrl &grid, int row)
{
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, grid.GetRowRect(row).center());
}

// The folder of an earlier run, as that run left it: the community inside.
void MakeEarlierRunFolder(const std::string &path)
{
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    ASSERT_EQ(mkdir((path + "/cert_indexes").c_str(), 0700), 0);
    std::ofstream(path + "/snmp.conf") << "defCommunity vendrix\ndefVersion 1\nmibs :\n";
}

// The id of a process that has ended.
pid_t EndedProcess()
{
    // A writable array, since argv takes char pointers that are not const.
    char program[] = "/bin/true";
    char *argv[] = {program, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return -1;
    // Waiting also reaps the child. Until then it would remain as a zombie and its id would still
    // count as taken. The id stays free only until the system hands it out again.
    waitpid(pid, nullptr, 0);
    return pid;
}

// A simulated clock, the runtime and temp folders of the test in the environment, and a fresh
// configuration folder for each test.
class SnmpConfigFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The configuration folder belongs to the process, not to the fixture, so one left by an
        // earlier test would be used here with the wrong base. TearDown removes it again while the
        // runtime and temp members still exist, since they are destroyed only afterwards.
        SnmpConfigFolder::Remove();
        peer = fleet.Start(StandardClockValues(0));
    }
    void TearDown() override { SnmpConfigFolder::Remove(); }

    // Goes straight to the launcher, past the console and its grid, with the community given by
    // hand.
    void Write(const std::string &value)
    {
        LaunchSnmpSet(ObjectWriteArguments(peer, BrightnessLevelObject, value, "GBK"), "vendrix");
    }

    SimClockFleet fleet;
    std::string peer;
    TemporaryFolder runtime;
    TemporaryFolder temp;
    // Must stay below temp: members are initialised in the order of their declaration, and this
    // one reads temp's path.
    ScopedVariable tempVariable{"TMPDIR", temp.Path().c_str()};
};

struct RuntimeCase
{
    const char *Name;
    // Prepares XDG_RUNTIME_DIR's value inside the given folder; nullptr leaves it unset.
    std::function<std::optional<std::string>(const TemporaryFolder &)> Make;
    // True if the configuration folder is expected under XDG_RUNTIME_DIR, false if it must fall
    // back to TMPDIR.
    bool Usable;
};

// The cases run in this order on one shared folder, so what an earlier case made there is still
// present in the later ones.
const RuntimeCase RuntimeCases[] = {
    {"Private", [](const TemporaryFolder &folder) { return std::optional(folder.Path()); }, true},
    {"Unset", [](const TemporaryFolder &) { return std::optional<std::string>(); }, false},
    {"Missing", [](const TemporaryFolder &folder) { return std::optional(folder.File("gone")); }, false},
    {"OpenToOthers",
     [](const TemporaryFolder &folder) {
         mkdir(folder.File("open").c_str(), 0700);
         // The mode given to mkdir is cut by the umask; chmod sets 0755 whatever the umask is.
         chmod(folder.File("open").c_str(), 0755);
         return std::optional(folder.File("open"));
     },
     false},
    {"Symlink",
     [](const TemporaryFolder &folder) {
         // The target is private and would be usable by itself, so the link is the only ground for
         // refusing this case.
         mkdir(folder.File("real").c_str(), 0700);
         symlink(folder.File("real").c_str(), folder.File("link").c_str());
         return std::optional(folder.File("link"));
     },
     false},
};

TEST_F(SnmpConfigFolderTest, WritesReachTheClockWhateverTheRuntimeFolder)
{
    // Every case writes its own value, 1 for Private up to 5 for Symlink, so a value left by the
    // case before cannot pass for this one's write.
    int value = 1;
    for (const RuntimeCase &c : RuntimeCases) {
        SCOPED_TRACE(c.Name);
        // Without this the folder of the previous case would live on, and the new XDG_RUNTIME_DIR
        // would not be put to the test.
        SnmpConfigFolder::Remove();
        const std::optional<std::string> runtimeValue = c.Make(runtime);
        // The pointer leads into runtimeValue, which therefore has to outlive this statement; a
        // null pointer stands for an unset variable.
        ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", runtimeValue ? runtimeValue->c_str() : nullptr);

        Write(std::to_string(value));
        EXPECT_TRUE(ClockHolds(peer, BrightnessLevelObject, std::to_string(value)));
        const std::string folder = SnmpConfigFolder::Current();
        EXPECT_EQ(fs::path(folder).parent_path().string(), c.Usable ? runtime.Path() : temp.Path());
        EXPECT_TRUE(IsPrivateFolder(folder)) << folder;
        // Nothing of ours under a runtime folder that others may enter or that leads elsewhere.
        for (const char *elsewhere : {"real", "open"}) {
            // The folders appear as the cases go on: neither exists in Unset and Missing, "open"
            // exists from OpenToOthers on, and in Symlink both are looked at.
            if (!c.Usable && fs::exists(runtime.File(elsewhere))) {
                EXPECT_TRUE(fs::is_empty(runtime.File(elsewhere))) << elsewhere;
            }
        }
        ++value;
    }
}

TEST_F(SnmpConfigFolderTest, AFolderDeletedBetweenTwoWritesIsMadeAgain)
{
    ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", runtime.Path().c_str());
    Write("3");
    ASSERT_TRUE(ClockHolds(peer, BrightnessLevelObject, "3"));
    const std::string first = SnmpConfigFolder::Current();
    fs::remove_all(first); // as a temp cleaner does

    Write("4");
    EXPECT_TRUE(ClockHolds(peer, BrightnessLevelObject, "4"));
    EXPECT_TRUE(IsPrivateFolder(SnmpConfigFolder::Current()));
    // Exactly one folder may be there: the second write must not leave another beside the one in
    // use.
    EXPECT_EQ(ConfigFolders(runtime.Path()), std::vector<std::string>{SnmpConfigFolder::Current()});
    EXPECT_FALSE(fs::exists(SnmpConfigFolder::Current() + "/snmp.conf.new"));
}

// Both places for the folder are taken away: XDG_RUNTIME_DIR and TMPDIR name paths that do not
// exist. The failure has to reach the status line, the result window and the site log, and the
// community must appear in none of them.
TEST_F(SnmpConfigFolderTest, AWriteThatCannotBeSetUpIsReported)
{
    ConsoleFixture fixture;
    fixture.SetClocks({peer});
    SetUpGrid(fixture.Console.Grid(), fixture.CurrentSite());
    CurrentDirectory here(temp.Path()); // the site log goes here
    ScopedVariable runtimeVariable("XDG_RUNTIME_DIR", runtime.File("gone").c_str());
    const std::string missingTemp = temp.File("missing");
    ScopedVariable missingTempVariable("TMPDIR", missingTemp.c_str());
    const std::string before = ReadValue(peer, BrightnessLevelObject);
    // If the clock held 6 already, the successful write at the end would prove nothing.
    ASSERT_NE(before, "6");

    ClickRow(fixture.Console.Grid(), 0);
    fixture.Type(1021, "6");
    fixture.Send(1020);
    // The status line sums the run up; the result window gives the reason.
    const std::string status = fixture.Console.StatusLine().Text().toStdString();
    EXPECT_EQ(status, "发送完成：1 台，成功 0，失败 1");
    ASSERT_NE(fixture.Console.Writes().ResultWindow(), nullptr);
    ASSERT_EQ(fixture.Console.Writes().ResultWindow()->Rows().size(), 1u);
    // The last cell of a result row holds the reason.
    const std::string reason = fixture.Console.Writes().ResultWindow()->Rows()[0].last().toStdString();
    const std::string log = FileText(temp.File(SiteLog::FileName));
    EXPECT_NE(reason.find("写入未发出"), std::string::npos) << reason;
    EXPECT_NE(reason.find(missingTemp), std::string::npos) << reason;
    EXPECT_EQ(reason.find("vendrix"), std::string::npos);
    EXPECT_NE(log.find("写入 " + peer + "（编号 1）1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 6：写入未发出"), std::string::npos)
        << log;
    EXPECT_NE(log.find(missingTemp), std::string::npos) << log;
    EXPECT_EQ(status.find("vendrix"), std::string::npos);
    EXPECT_EQ(log.find("vendrix"), std::string::npos);
    // The write failed before any process was started, and no half-made folder is taken for the
    // current one.
    EXPECT_EQ(SnmpSetProcessLauncher::RunningCount(), 0);
    EXPECT_EQ(SnmpConfigFolder::Current(), "");

    // Once the temp folder is back, the next write goes out.
    ASSERT_EQ(mkdir(missingTemp.c_str(), 0700), 0);
    // The row is still selected and 6 still typed, so sending again is enough; the failure must
    // not have blocked later writes.
    fixture.Send(1020);
    EXPECT_TRUE(ClockHolds(peer, BrightnessLevelObject, "6"));
    EXPECT_EQ(fs::path(SnmpConfigFolder::Current()).parent_path().string(), missingTemp);
}

// snmpset given the community on its own command line, with no configuration file in between: whether
// the agent takes that very text as its write community.
bool AgentTakesCommunity(const std::string &peer, const std::string &community, const std::string &value)
{
    // An empty folder as the configuration path keeps the machine's own snmp.conf from supplying
    // another community or version.
    TemporaryFolder noConfiguration;
    // A refusal shows as a nonzero exit. One try of one second bounds the wait for an agent that
    // does not answer, and "--" ends the options before the peer.
    std::vector<std::string> arguments = {
        "snmpset", "-v1", "-c", community, "-t", "1", "-r", "0", "--", peer, ClockOid(BrightnessLevelObject),
        "i",       value};
    std::vector<std::string> variables = {"SNMPCONFPATH=" + noConfiguration.Path(),
                                          "SNMP_PERSISTENT_DIR=" + noConfiguration.Path(), "MIBS="};
    // Both arrays point into the strings above, so those vectors must not change before the spawn.
    // Each array ends with a null pointer, as posix_spawn requires.
    std::vector<char *> argv, envp;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string &variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, "/usr/bin/snmpset", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: pid is waited for only if the spawn succeeded, and status is read only
    // once waitpid has filled it.
    return started == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Each community passes three stages with a value of its own: 11 sent directly proves that the
// agent takes the text, 12 with an "x" added must be refused, and 13 travels through
// clockadmin.ini, LoadSettings and the launcher. If 13 fails after 11 went through, the text was
// changed on the way and the agent is not to blame.
TEST_F(SnmpConfigFolderTest, TheWriteCommunityReachesTheClockExactlyAsWrittenInTheSettings)
{
    CurrentDirectory here(temp.Path()); // "clockadmin.ini" and the site log
    // Characters that a settings or configuration parser could take for comments, quotes, escapes
    // or separators. For "x=y" the line reads WriteCommunity=x=y, and only its first equals sign
    // may split it.
    const std::string communities[] = {"#hash", "\"quoted\"", "with blank", "back\\slash", "semi;colon#",
                                       "x=y",   "'single'",   "end\\",      "团体 名"};
    // One refusal is enough to show that the direct check can fail at all; repeating it for each
    // text would add a wait every time.
    bool checkedARefusal = false;
    for (const std::string &community : communities) {
        SCOPED_TRACE(community);
        const std::string agent = fleet.Start(StandardClockValues(1), {"--write-community", community});
        // The agent takes exactly this text, and no other.
        ASSERT_TRUE(AgentTakesCommunity(agent, community, "11"));
        if (!checkedARefusal) {
            EXPECT_FALSE(AgentTakesCommunity(agent, community + "x", "12"));
            checkedARefusal = true;
        }
        // Opening the stream empties the file, so it holds this community alone. The temporary
        // stream closes at the end of the statement, before LoadSettings reads the file.
        std::ofstream("clockadmin.ini") << "WriteCommunity=" << community << "\n";
        const ClockAdminSettings settings = LoadSettings();
        ASSERT_EQ(settings.WriteCommunity, community);
        LaunchSnmpSet(ObjectWriteArguments(agent, BrightnessLevelObject, "13", "GBK"), settings.WriteCommunity);
        EXPECT_TRUE(ClockHolds(agent, BrightnessLevelObject, "13"));
    }
}

// The refusal is tested at two levels: the console stops before it starts a run, and the launcher
// called directly refuses as well. In neither case may a process or a folder come into being, and
// the clock keeps its value.
TEST_F(SnmpConfigFolderTest, AnEmptyWriteCommunityRefusesEveryWriteWithItsReason)
{
    ConsoleFixture fixture;
    fixture.SetClocks({peer});
    CurrentDirectory here(temp.Path());
    EditSite(fixture.Console, [](Site &site) { site.Settings.WriteCommunity = ""; });
    const std::string before = ReadValue(peer, BrightnessLevelObject);
    ClickRow(fixture.Console.Grid(), 0);
    fixture.Type(1021, "6");
    fixture.Send(1020);
    const QString reason = QString::fromUtf8("clockadmin.ini 中的 WriteCommunity 为空，不能向时钟写入");
    EXPECT_EQ(fixture.Console.StatusLine().Text(), reason);
    EXPECT_EQ(fixture.Caption(1020), QString::fromUtf8("亮度等级")); // refused before the busy caption
    EXPECT_EQ(SnmpSetProcessLauncher::RunningCount(), 0);
    EXPECT_EQ(SnmpConfigFolder::Current(), "");

    // Whatever calls the launcher gets the same reason.
    std::optional<LaunchOutcome> outcome;
    // The outcome is looked at right after the call with no wait, so a refusal has to be reported
    // before LaunchSnmpSet returns.
    LaunchSnmpSet(ObjectWriteArguments(peer, BrightnessLevelObject, "6", "GBK"), "",
                  [&outcome](const LaunchOutcome &answer) { outcome = answer; });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->Succeeded);
    EXPECT_EQ(outcome->Reason, "写入未发出：" + reason.toStdString());
    EXPECT_EQ(ReadValue(peer, BrightnessLevelObject), before);
}

// Run in a child process by the test below: the console as the program starts it, on the site that
// CONSOLE_END_SITE names. Once it shows, a click on the first clock and a brightness write; the folder
// then goes into CONSOLE_END_REPORT, and the console waits for a signal, or for the file beside the
// report that tells it to close. With CONSOLE_END_AT_ONCE it reports as soon as snmpset was started,
// and closes right then.
TEST(ConsoleEndChild, DISABLED_RunsTheConsoleUntilItEnds)
{
    const char *site = std::getenv("CONSOLE_END_SITE");
    const char *report = std::getenv("CONSOLE_END_REPORT");
    // Without its variables, as when somebody runs all disabled tests by hand, there is no site to
    // open and nobody to end the console.
    if (!site || !report)
        GTEST_SKIP() << "runs only as the child of ConsoleEnd.NoConfigurationFolderRemains";
    const bool close = std::getenv("CONSOLE_END_CLOSE") != nullptr;
    const bool atOnce = std::getenv("CONSOLE_END_AT_ONCE") != nullptr;
    CurrentDirectory here(site);
    MessageBox::Recording boxes;
    RunConsoleAsTheProgram([&](CClockAdminDlg &console) {
        ClickRow(console.Grid(), 0);
        qobject_cast<QLineEdit *>(console.Control(1021))->setText("17");
        qobject_cast<QAbstractButton *>(console.Control(1020))->click();
        if (atOnce) {
            WaitUntil([] { return SnmpSetProcessLauncher::RunningCount() > 0; });
        } else {
            // First the console's run has to finish, then the last snmpset process has to be gone,
            // so that the report stands for a completed write.
            WaitUntil([&] { return !console.Writes().IsRunning(); });
            WaitUntil([] { return SnmpSetProcessLauncher::RunningCount() == 0; });
        }
        // The parent polls for the report and reads it as soon as it exists. Writing under another
        // name and renaming within the same folder means that it never sees a partly written path.
        const std::string written = std::string(report) + ".new";
        std::ofstream(written) << SnmpConfigFolder::Current();
        fs::rename(written, report);
        // With atOnce the click follows immediately, without looking for the file. In the signal
        // cases close is false, so the function returns and the console keeps running until the
        // signal comes.
        if (close && (atOnce || WaitUntil([&] { return fs::exists(std::string(report) + ".close"); }, 60s)))
            qobject_cast<QAbstractButton *>(console.Control(1013))->click();
    });
}

// One way for the console to end, and the moment at which it happens.
struct EndCase
{
    const char *Name;
    int Signal; // 0: the operator closes the console
    // Right after snmpset was started, before it has read its configuration; else once the write is done.
    bool RightAfterTheLaunch = false;
};

// GoogleTest finds this by argument lookup and prints the case by name instead of as raw bytes.
void PrintTo(const EndCase &c, std::ostream *out)
{
    *out << c.Name;
}

class ConsoleEnd : public testing::TestWithParam<EndCase>
{
};

// Starts the child console, waits for its report, ends it as the case says and then checks what is
// left under the runtime folder. Two folders of other runs are planted first, to show that the
// console clears away the one whose process has ended and leaves the one whose process lives.
TEST_P(ConsoleEnd, NoConfigurationFolderRemains)
{
    TemporaryFolder site;
    TemporaryFolder runtime;
    std::vector<DemoClockEndpoint> clocks;
    std::string error;
    const int basePort = FindFreeBasePort(DemoClockCount());
    ASSERT_NE(basePort, 0);
    ASSERT_TRUE(WriteDemoSite(site.Path(), basePort, clocks, error)) << error;
    SimClockFleet fleet;
    const std::string peer = fleet.StartFile(site.File(clocks[0].ValuesFile), clocks[0].Port);
    // The child writes 17, so the clock must not hold it beforehand.
    ASSERT_NE(ReadValue(peer, BrightnessLevelObject), "17");

    const std::string prefix = runtime.File(SnmpConfigFolder::NamePrefix);
    const pid_t ended = EndedProcess();
    ASSERT_GT(ended, 0);
    // The name carries the id of the process that owns the folder: with id 4321 it is the prefix
    // followed by 4321-Ab12Cd. The live run uses this test's own id, which is sure to exist while
    // the child looks.
    const std::string endedRun = prefix + std::to_string(ended) + "-Ab12Cd";
    const std::string liveRun = prefix + std::to_string(getpid()) + "-Ef34Gh";
    ASSERT_NO_FATAL_FAILURE(MakeEarlierRunFolder(endedRun));
    ASSERT_NO_FATAL_FAILURE(MakeEarlierRunFolder(liveRun));

    const std::string report = site.File("report");
    // The console remembers its site folder in the user's configuration folder: a private one here.
    std::vector<std::string> variables = {"CONSOLE_END_SITE=" + site.Path(), "CONSOLE_END_REPORT=" + report,
                                          "XDG_RUNTIME_DIR=" + runtime.Path(), "XDG_CONFIG_HOME=" + site.File("config")};
    if (GetParam().Signal == 0)
        variables.push_back("CONSOLE_END_CLOSE=1");
    // An snmpset that takes half a second before it reads its configuration, as on a loaded machine.
    TemporaryFolder slow;
    if (GetParam().RightAfterTheLaunch) {
        variables.push_back("CONSOLE_END_AT_ONCE=1");
        // The script replaces itself by exec, so the process id the console started stays that of
        // the real snmpset. Its folder comes first in PATH, ahead of the system's own program.
        std::ofstream(slow.File("snmpset")) << "#!/bin/sh\nsleep 0.5\nexec /usr/bin/snmpset \"$@\"\n";
        chmod(slow.File("snmpset").c_str(), 0755);
        variables.push_back("PATH=" + slow.Path() + ":" + std::getenv("PATH"));
    }
    // Inherited entries with the same names are left out, because they would stand before the new
    // ones and getenv returns the first match.
    std::vector<char *> environment;
    for (char **entry = environ; *entry; ++entry)
        if (!std::string_view(*entry).starts_with("XDG_RUNTIME_DIR=")
            && !std::string_view(*entry).starts_with("XDG_CONFIG_HOME=")
            && !(GetParam().RightAfterTheLaunch && std::string_view(*entry).starts_with("PATH=")))
            environment.push_back(*entry);
    // The pointers lead into variables, which must not grow from here until the child is spawned.
    for (std::string &variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    // The child runs this same binary, narrowed to the one disabled test, which needs the extra
    // flag to run at all.
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=ConsoleEndChild.DISABLED_RunsTheConsoleUntilItEnds";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char *argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environment.data()), 0);

    int status = 0;
    // Does not block: waitpid gives 0 while the child runs. The call that returns its id also
    // reaps it and fills status, and any call after that would fail.
    const auto childHasEnded = [&] { return waitpid(child, &status, WNOHANG) == child; };
    const bool reported = WaitUntil([&] { return fs::exists(report); }, 60s);
    std::string folder;
    // Only EXPECT is used in this block. An ASSERT would leave the test here, with the child
    // neither told to end nor waited for.
    if (reported) {
        folder = FileText(report);
        EXPECT_EQ(fs::path(folder).parent_path().string(), runtime.Path());
        EXPECT_TRUE(fs::exists(folder + "/snmp.conf")) << folder;
        // Right after the launch snmpset is still in its half-second sleep, so the value can be
        // asked for only at the end.
        if (!GetParam().RightAfterTheLaunch) {
            EXPECT_TRUE(ClockHolds(peer, BrightnessLevelObject, "17"));
        }
        EXPECT_FALSE(fs::exists(endedRun));
        EXPECT_TRUE(fs::exists(liveRun + "/snmp.conf"));
        if (GetParam().Signal != 0)
            kill(child, GetParam().Signal);
        else
            std::ofstream(report + ".close") << "close";
    }
    const bool childEnded = WaitUntil(childHasEnded, 30s);
    // A console that hangs is killed and reaped here, before the ASSERT lines below can leave the
    // test, so no process stays behind.
    if (!childEnded) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(reported) << "the console never made its write";
    ASSERT_TRUE(childEnded) << "the console did not end";

    // A signalled console must still die of that signal after its cleanup: an ordinary exit, even
    // with code 0, fails the case. Closing by the operator has to give exit code 0.
    if (GetParam().Signal == 0)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    else
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam().Signal) << status;
    EXPECT_FALSE(fs::exists(folder)) << folder;
    // Only the live run's folder may remain; the child's own and the ended run's are both gone.
    EXPECT_EQ(ConfigFolders(runtime.Path()), std::vector<std::string>{liveRun});
    // The write started before the end still went out with its community, and nothing made the folder
    // again once it had gone.
    EXPECT_TRUE(ClockHolds(peer, BrightnessLevelObject, "17"));
    EXPECT_FALSE(fs::exists(folder)) << folder;
    EXPECT_EQ(ConfigFolders(runtime.Path()), std::vector<std::string>{liveRun});
}

// The first four cases end the console after a finished write, the last three during the launch.
// The names become the ends of the test names, as in
// Ends/ConsoleEnd.NoConfigurationFolderRemains/SIGTERM, so each must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Ends, ConsoleEnd,
                         testing::Values(EndCase{"Close", 0}, EndCase{"SIGTERM", SIGTERM}, EndCase{"SIGINT", SIGINT},
                                         EndCase{"SIGHUP", SIGHUP}, EndCase{"CloseRightAfterTheLaunch", 0, true},
                                         EndCase{"SIGTERMRightAfterTheLaunch", SIGTERM, true},
                                         EndCase{"SIGHUPRightAfterTheLaunch", SIGHUP, true}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
