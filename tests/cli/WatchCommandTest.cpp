/*
 * Runs the watch command against simulated clocks and follows its alarms from raising through
 * acknowledgement to clearing, across restarts. A test typically changes or silences a clock,
 * waits until the watcher's output shows a given number of finished readings, and checks the text
 * for that reading. The alarm store in the site folder carries state from one run of the program
 * to the next, so later steps depend on what earlier ones left there. Other tests cover the order
 * in which clocks are asked, the lock that allows one watcher per site, and starts that must fail.
 */
#include "CliOutput.h"
#include "CliProcess.h"
#include "WatchSite.h"

#include "store/HistoryStore.h"
#include "store/WatchLock.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const std::string ReadingDone = "监视读取完成";

size_t Count(const std::string &text, const std::string &part)
{
    size_t count = 0;
    // Each search starts after the last match, so matches do not overlap; part must not be empty,
    // or the search would stay in place.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Whether the process has a socket open.
bool HasSocketOpen(pid_t process)
{
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
        // Linux shows each descriptor as a link, and a socket's link reads like socket:[12345]. A
        // descriptor closed since the listing gives an empty path here instead of an exception,
        // and so does not count.
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (target.rfind("socket:", 0) == 0)
            return true;
    }
    return false;
}

// Waits until the watcher has finished this many readings; a watch reads every ten seconds at most.
testing::AssertionResult WaitForReadings(const CCliProcess &watcher, size_t readings)
{
    // The number is a total since the watcher started, so a test asks for 1, 2 and 3 in turn.
    if (WaitFor([&] { return Count(watcher.Out(), ReadingDone) >= readings; }, std::chrono::seconds(120)))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "no reading " << readings << " in:\n" << watcher.Out() << watcher.Err();
}

// The output after the reading before this one: what this reading brought.
std::string ReadingOutput(const CCliProcess &watcher, size_t reading)
{
    // Readings count from 1, and this one must have finished, so call WaitForReadings() first. For
    // reading 2, from ends just past the first marker, and the result runs through the end of the
    // line that holds the second marker.
    const std::string out = watcher.Out();
    size_t from = 0;
    for (size_t done = 1; done < reading; ++done)
        from = out.find(ReadingDone, from) + ReadingDone.size();
    const size_t to = out.find('\n', out.find(ReadingDone, from));
    return out.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
}

std::string HostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    // One byte is kept back, so the name stays zero-terminated even when it fills the rest.
    gethostname(name, sizeof name - 1);
    return name;
}

std::string ClockName(const std::string &peer)
{
    // 1100 is the number of the first clock in the inventory; the second has A-1, so its texts are
    // spelled out in the test that needs them.
    return peer + "（编号 1100）";
}

std::vector<std::vector<std::string>> AlarmsCsv(const std::string &site, bool all)
{
    std::vector<std::string> arguments = {"--site", site, "alarms", "--csv", "-"};
    if (all)
        arguments.push_back("--all");
    const CliResult listed = RunCli(arguments, site);
    // A fatal ASSERT_EQ would need a function returning void, so a failure here is recorded and
    // the output is parsed all the same. Row 0 of the result is the header, so one alarm makes two
    // rows.
    EXPECT_EQ(listed.Status, 0) << listed.Err;
    return ParseCsv(listed.Out);
}

// When each request reached a clock started with --request-log, in nanoseconds of the monotonic clock
// that every process shares.
std::vector<long long> Arrivals(const std::string &requestLog)
{
    std::vector<long long> arrived;
    std::ifstream log(requestLog);
    // Each entry is two numbers, of which the first is kept. An entry whose second number is not
    // there yet ends the loop and is left out.
    for (long long at = 0, answered = 0; log >> at >> answered;)
        arrived.push_back(at);
    return arrived;
}

} // namespace

TEST(WatchCommand, RaisesAlarmsThatShellsAcknowledgeClearsThemAndGoesOnFromTheStoreAfterARestart)
{
    SimClockFleet fleet;
    const std::string clock = fleet.Start(StandardClockValues(0));
    CWatchSite site({clock}, "WatchIntervalSeconds=10\n");
    const std::string me = TestLoginName();
    // Set before the watcher starts, so the first reading already finds 31 outside the rule's
    // 0..20.
    fleet.SetValue(clock, ClockOid(21), "31");

    CCliProcess watcher({"--site", site.Path(), "watch"}, site.Path());
    ASSERT_TRUE(WaitForReadings(watcher, 1));
    const std::string first = ReadingOutput(watcher, 1);
    EXPECT_NE(LineWith(watcher.Out(),
                       {"监视启动: 站点 " + site.Path()
                        + "，1 台时钟，2 条告警条件，每 10 秒读取一次，"
                          "恢复 0 个未解除的告警"}),
              "")
        << watcher.Out();
    const std::string raised = "告警 #1 " + ClockName(clock) + "亮度等级 = 31，条件 0..20";
    EXPECT_TRUE(Contains(first, raised + "\n"));
    EXPECT_TRUE(Contains(first, "监视读取完成（用时 "));
    EXPECT_TRUE(Contains(first, "秒）: 1 台时钟，0 台未知；告警 1 台（未确认 1）\n"));

    // What the store holds, listed while the watcher runs.
    const std::vector<std::vector<std::string>> listed = AlarmsCsv(site.Path(), false);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1][0], "1");
    EXPECT_EQ(std::vector<std::string>(listed[1].begin() + 1, listed[1].begin() + 7),
              (std::vector<std::string>{clock, "1100", "一号楼", "亮度等级", "31", BrightnessRule}));
    // Columns 8 to 10 are still empty before the acknowledgement: 8 later takes who gave it and 10
    // the comment.
    EXPECT_EQ(std::vector<std::string>(listed[1].begin() + 8, listed[1].end()), (std::vector<std::string>{"", "", ""}));

    // A shell's acknowledgement waits for the watcher's next reading, at which a second item breaks.
    const CliResult requested = RunCli({"--site", site.Path(), "ack", "1", "--comment", "已通知机房"}, site.Path());
    EXPECT_EQ(requested.Status, 0) << requested.Err;
    EXPECT_EQ(requested.Out,
              "已请求确认告警 #1，由正在监视的 clockadmin-cli watch（" + HostName() + " 上的进程 "
                  + std::to_string(watcher.Pid()) + "）在下次读取时确认\n");
    fleet.SetValue(clock, ClockOid(18), "30");
    ASSERT_TRUE(WaitForReadings(watcher, 2));
    const std::string second = ReadingOutput(watcher, 2);
    const std::string acknowledged = "确认 #1 " + ClockName(clock) + "亮度等级 由 " + me + "：已通知机房";
    const std::string period = "告警 #2 " + ClockName(clock) + "同步周期 = 30，条件 =60|120";
    EXPECT_TRUE(Contains(second, period + "\n"));
    EXPECT_TRUE(Contains(second, acknowledged + "\n"));
    // The first count is of clocks, not alarms: this clock has #1 acknowledged and #2 open, which
    // gives 1 clock, with 1 not acknowledged.
    EXPECT_TRUE(Contains(second, "告警 1 台（未确认 1）\n"));
    // An alarm is announced once; #1 still stands but must not be raised again.
    EXPECT_FALSE(Contains(second, "告警 #1 "));
    const std::vector<std::vector<std::string>> afterAck = AlarmsCsv(site.Path(), false);
    ASSERT_EQ(afterAck.size(), 3u);
    EXPECT_EQ(afterAck[1][8], me);
    EXPECT_EQ(afterAck[1][10], "已通知机房");

    // The value mended: the alarm clears at the next reading.
    fleet.SetValue(clock, ClockOid(21), "5");
    ASSERT_TRUE(WaitForReadings(watcher, 3));
    const std::string third = ReadingOutput(watcher, 3);
    const std::string cleared = "解除 #1 " + ClockName(clock) + "亮度等级，条件 0..20";
    EXPECT_TRUE(Contains(third, cleared + "\n"));
    EXPECT_TRUE(Contains(third, "告警 1 台（未确认 1）\n"));

    watcher.Signal(SIGTERM);
    EXPECT_EQ(watcher.Wait(), 0) << watcher.Err();
    // The bracket is left open because the text goes on when the signal interrupts a reading, as a
    // later test shows.
    EXPECT_NE(LineWith(watcher.Out(), {"监视停止（收到 SIGTERM"}), "");
    EXPECT_EQ(watcher.Err(), "");
    const std::string log = FileText(site.File("clockadmin.log"));
    for (const std::string &event : {raised, period, acknowledged, cleared, std::string("监视停止（收到 SIGTERM")})
        EXPECT_NE(LineWith(log, {event}), "") << event << "\n" << log;

    // Nobody watches: an acknowledgement is applied at once. Then the mended item breaks again before
    // the watch starts again.
    const CliResult atOnce = RunCli({"--site", site.Path(), "ack", "2"}, site.Path());
    EXPECT_EQ(atOnce.Status, 0) << atOnce.Err;
    // The sender sees the confirmation itself here, where the earlier request only got a promise
    // for the next reading.
    EXPECT_EQ(atOnce.Out, "确认 #2 " + ClockName(clock) + "同步周期 由 " + me + "\n");
    fleet.SetValue(clock, ClockOid(21), "40");
    const CliResult restarted = RunCli({"--site", site.Path(), "watch", "--cycles", "1"}, site.Path());
    EXPECT_EQ(restarted.Status, 0) << restarted.Err;
    // Only #2 comes back, because #1 was cleared in the third reading. The broken brightness
    // therefore opens a new alarm, #3, instead of reviving #1.
    EXPECT_TRUE(Contains(restarted.Out, "恢复 1 个未解除的告警\n"));
    EXPECT_TRUE(Contains(restarted.Out, "告警 #3 " + ClockName(clock) + "亮度等级 = 40，条件 0..20\n"));
    // The restored alarm of the item that still breaks its rule stays as it was, acknowledged.
    EXPECT_EQ(Count(restarted.Out, "告警 #"), 1u) << restarted.Out;
    EXPECT_FALSE(Contains(restarted.Out, "#2 "));
    EXPECT_TRUE(Contains(restarted.Out, "告警 1 台（未确认 1）\n"));
    EXPECT_TRUE(Contains(restarted.Out, "监视结束: 已读取 1 次\n"));

    const std::vector<std::vector<std::string>> all = AlarmsCsv(site.Path(), true);
    ASSERT_EQ(all.size(), 4u);
    std::vector<std::string> summary;
    // Column 11 is filled once an alarm has cleared. Nobody acknowledged #3, so its column 8 is
    // empty and its summary has two spaces before active.
    for (size_t row = 1; row < all.size(); ++row)
        summary.push_back(all[row][0] + " " + all[row][4] + " " + all[row][5] + " " + all[row][8] + " "
                          + (all[row][11].empty() ? "active" : "cleared"));
    EXPECT_EQ(summary,
              (std::vector<std::string>{"1 亮度等级 31 " + me + " cleared", "2 同步周期 30 " + me + " active",
                                        "3 亮度等级 40  active"}));
}

TEST(WatchCommand, AClockThatFallsSilentIsLostAfterTheSetReadingsAndASecondWatcherIsRefused)
{
    SimClockFleet fleet;
    const std::vector<std::string> clocks = {fleet.Start(StandardClockValues(0)), fleet.Start(StandardClockValues(2))};
    CWatchSite site(clocks, "WatchIntervalSeconds=600\nLostAfterReadings=2\n");

    // The --interval of 10 has to win over the 600 seconds in the settings; otherwise the second
    // reading would not come within the 120 seconds that WaitForReadings() allows.
    CCliProcess watcher({"--site", site.Path(), "watch", "--interval", "10"}, site.Path());
    ASSERT_TRUE(WaitForReadings(watcher, 1));
    EXPECT_TRUE(Contains(ReadingOutput(watcher, 1), "2 台时钟，0 台未知；无告警\n"));
    EXPECT_NE(LineWith(watcher.Out(), {"每 10 秒读取一次"}), "");

    const CliResult second = RunCli({"--site", site.Path(), "watch"}, site.Path());
    EXPECT_EQ(second.Status, 1);
    const std::string holder = "本站点正由 " + HostName() + " 上的 clockadmin-cli watch（进程 "
        + std::to_string(watcher.Pid()) + "）监视，自 ";
    // The time since which the holder has watched changes with each run, so the line is matched by
    // the parts around it.
    EXPECT_NE(LineWith(second.Err, {"监视无法启动: " + holder, " 起；一个站点只能有一个监视程序"}), "") << second.Err;
    EXPECT_EQ(LineWith(second.Out, {"监视读取完成"}), "");

    fleet.SetSilent(clocks[1], true);
    ASSERT_TRUE(WaitForReadings(watcher, 2));
    // One silent reading is below the LostAfterReadings of 2, so the clock is unknown but raises
    // no alarm; the next silent reading makes two and raises it.
    EXPECT_TRUE(Contains(ReadingOutput(watcher, 2), "2 台时钟，1 台未知；无告警\n"));
    ASSERT_TRUE(WaitForReadings(watcher, 3));
    const std::string lost = "告警 #1 " + clocks[1] + "（编号 A-1）失联";
    EXPECT_TRUE(Contains(ReadingOutput(watcher, 3), lost + "\n"));
    EXPECT_TRUE(Contains(ReadingOutput(watcher, 3), "2 台时钟，1 台未知；告警 1 台（未确认 1）\n"));
    watcher.Signal(SIGINT);
    EXPECT_EQ(watcher.Wait(), 0) << watcher.Err();

    // Answering again, the clock is found at the first reading after the restart.
    fleet.SetSilent(clocks[1], false);
    const CliResult found = RunCli({"--site", site.Path(), "watch", "--cycles", "1", "--interval", "10"}, site.Path());
    EXPECT_EQ(found.Status, 0) << found.Err;
    EXPECT_TRUE(Contains(found.Out, "解除 #1 " + clocks[1] + "（编号 A-1）失联\n"));
    EXPECT_TRUE(Contains(found.Out, "0 台未知；无告警\n"));
    const std::string log = FileText(site.File("clockadmin.log"));
    EXPECT_NE(LineWith(log, {lost}), "");
    EXPECT_NE(LineWith(log, {"监视无法启动: " + holder}), "");
}

// One clock at a time: the first reading asks the clocks in inventory order, the second asks first the
// clock that answered nothing in the first, so that its wait does not come after every other clock.
TEST(WatchCommand, TheNextReadingAsksFirstTheClocksThatAnsweredNothing)
{
    TemporaryFolder notes;
    SimClockFleet fleet;
    const std::string answering = notes.File("answering.log"), late = notes.File("late.log");
    // The late clock answers each request after every try of it has been given up.
    const std::vector<std::string> clocks = {
        fleet.Start(StandardClockValues(0), {"--delay", "1", "--request-log", answering}),
        fleet.Start(StandardClockValues(1), {"--delay", "600", "--request-log", late})};
    // A concurrency of 1 makes the order of asking visible. The late clock's 600 ms exceed the 100
    // ms time-out, so its requests are given up, while the other clock's 1 ms leaves ample room.
    CWatchSite site(clocks, "ReadingConcurrency=1\nReadTimeoutMs=100\nReadRetries=0\n");

    const CliResult watched = RunCli({"--site", site.Path(), "watch", "--cycles", "2", "--interval", "10"},
                                     site.Path());
    EXPECT_EQ(watched.Status, 0) << watched.Err;
    EXPECT_EQ(Count(watched.Out, "2 台时钟，1 台未知；"), 2u) << watched.Out;

    // Each reading asks the late clock twice (the second attempt after the pause), and the other clock
    // once for each item. A request is noted once its late answer has gone.
    EXPECT_TRUE(WaitFor([&] { return Arrivals(late).size() >= 4; }, std::chrono::seconds(10)));
    const std::vector<long long> lateAsked = Arrivals(late), asked = Arrivals(answering);
    ASSERT_EQ(lateAsked.size(), 4u);
    const auto before = [&](long long moment) {
        return std::count_if(asked.begin(), asked.end(), [&](long long at) { return at < moment; });
    };
    // If the clock has four items, 4 requests come before the late clock's first, still 4 before
    // its last, and 8 in all: the second reading turned to the answering clock only after both
    // attempts on the late one.
    const auto firstReading = before(lateAsked[0]);
    EXPECT_GT(firstReading, 0);
    EXPECT_EQ(before(lateAsked[3]), firstReading) << "the second reading asked the answering clock before the late one";
    EXPECT_EQ(static_cast<long>(asked.size()), 2 * firstReading);
}

TEST(WatchCommand, ASignalStopsAReadingUnderWayAndLetsTheLockGo)
{
    // The silent clock keeps the first reading busy for its retry pause.
    CWatchSite site({SimClockFleet::DeadPeer()}, "");
    CCliProcess watcher({"--site", site.Path(), "watch"}, site.Path());
    ASSERT_TRUE(WaitFor([&] { return Contains(watcher.Out(), "监视启动"); }, std::chrono::seconds(60)))
        << watcher.Err();
    // The reading is under way once its session's socket is open: the watch opens none of its own.
    ASSERT_TRUE(WaitFor([&] { return HasSocketOpen(watcher.Pid()); }, std::chrono::seconds(60))) << watcher.Out();
    watcher.Signal(SIGTERM);
    EXPECT_EQ(watcher.Wait(), 0) << watcher.Err();
    EXPECT_NE(LineWith(watcher.Out(), {"监视停止（收到 SIGTERM，放弃了正在进行的读取）"}), "") << watcher.Out();
    EXPECT_EQ(LineWith(watcher.Out(), {ReadingDone}), "");

    CWatchLock lock;
    WatchLockHolder holder;
    std::string error;
    // Taking the lock from the test itself shows that the stopped watcher no longer holds it.
    EXPECT_EQ(lock.Take(site.File(HistoryFileName), "test", holder, error), CWatchLock::Outcome::Taken) << error;
}

TEST(WatchCommand, DoesNotStartWithoutItsWorkbooksOrItsStore)
{
    struct Case
    {
        const char *Name;
        std::function<void(const CWatchSite &)> Spoil;
        std::string Problem;
    };
    const std::vector<Case> cases = {
        {"no catalogue", [](const CWatchSite &site) { std::filesystem::remove(site.File("ZZ.dat")); },
         "监视无法启动: 工作簿读取失败"},
        {"a store that is no database",
         [](const CWatchSite &site) {
             WriteBytes(site.File(HistoryFileName), "not a database at all, but long enough to be read as one's");
         },
         "监视无法启动: 历史数据库“"},
    };
    for (const Case &test : cases) {
        // Each case gets a fresh site, since the damage stays in the folder and would mix with the
        // next problem.
        CWatchSite site({SimClockFleet::DeadPeer()}, "");
        test.Spoil(site);
        const CliResult failed = RunCli({"--site", site.Path(), "watch"}, site.Path());
        EXPECT_EQ(failed.Status, 1) << test.Name;
        EXPECT_NE(LineWith(failed.Err, {test.Problem}), "") << test.Name << "\n" << failed.Err;
        EXPECT_NE(LineWith(FileText(site.File("clockadmin.log")), {test.Problem}), "") << test.Name;
        EXPECT_EQ(LineWith(failed.Out, {"监视启动"}), "") << test.Name;
    }

    CWatchSite site({SimClockFleet::DeadPeer()}, "");
    // Wrong arguments give status 2, apart from the 1 of a failed start above. 9 is one below the
    // 10 seconds that other tests use, and 86401 is one more than the seconds of a day.
    for (const std::vector<std::string> &arguments : {std::vector<std::string>{"watch", "--interval", "9"},
                                                      {"watch", "--interval", "86401"},
                                                      {"watch", "--cycles", "0"},
                                                      {"watch", "--bogus"},
                                                      {"watch", "10"}}) {
        const CliResult usage = RunCli(arguments, site.Path());
        EXPECT_EQ(usage.Status, 2) << arguments.back();
        EXPECT_TRUE(Contains(usage.Err, "clockadmin-cli --help"));
    }
}

TEST(WatchCommand, ShowsTheLoadsProblemsAndWatchesWithTheRulesThatLoadedAClocksTextEscaped)
{
    SimClockFleet fleet;
    std::string values = StandardClockValues(0);
    // The name carries the terminal sequence that clears the screen; printed raw, it would act on
    // the terminal of whoever runs the watch.
    values.replace(values.find("一号楼大厅时钟0"), std::string("一号楼大厅时钟0").size(), "钟\x1b[2J");
    const std::string clock = fleet.Start(values);
    CWatchSite site({clock}, "");
    XlsSheet catalogue = TestCatalogue();
    // The rules go into a new last column: row 1 is the clock's name, row 3 the brightness and row
    // 4 the period, while row 2 gets none. Of the three, 1.. has no upper bound and fails to load,
    // which leaves the 2 rules counted below.
    catalogue.Rows[0].push_back("告警条件");
    catalogue.Rows[1].push_back("=一号楼大厅时钟0");
    catalogue.Rows[3].push_back("1..");
    catalogue.Rows[4].push_back("=30");
    WriteXls(site.File("ZZ.dat"), {catalogue, TestButtons()});

    const CliResult watched = RunCli({"--site", site.Path(), "watch", "--cycles", "1"}, site.Path());
    // A rule that fails to load neither stops the watch nor changes its status.
    EXPECT_EQ(watched.Status, 0) << watched.Err;
    const std::string problem = "ZZ.dat 中“亮度等级”的告警条件“1..”无法识别：范围缺少上限（如 1..20）";
    EXPECT_NE(LineWith(watched.Out, {problem}), "") << watched.Out;
    EXPECT_NE(LineWith(FileText(site.File("clockadmin.log")), {problem}), "");
    EXPECT_TRUE(Contains(watched.Out, "，1 台时钟，2 条告警条件，每 60 秒读取一次，"));
    // The brightness of 0 breaks no rule: its rule did not load.
    EXPECT_TRUE(Contains(watched.Out,
                         "告警 #1 " + ClockName(clock) + "时钟名称 = 钟\\x1b[2J，条件 =一号楼大厅时钟0\n"));
    EXPECT_TRUE(Contains(watched.Out, "告警 #2 " + ClockName(clock) + "同步周期 = 60，条件 =30\n"));
    EXPECT_EQ(Count(watched.Out, "告警 #"), 2u);
    // Only the escaped form, made of plain characters, may reach the output.
    EXPECT_FALSE(Contains(watched.Out, "\x1b"));
}
