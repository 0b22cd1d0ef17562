/*
 * Runs the ack command as a child process on a test site whose history store already holds alarms,
 * then compares its exit status, its output, the log and the rows of the store. SetUp turns alarms
 * 1 to 4 into a list of events and records them before each fixture test; Ack then runs the
 * command and Acknowledgements reads back what the store holds. A test plays the watcher by taking
 * the watch lock in its own process. The last test goes without the fixture because it needs a
 * site that has no store yet.
 */
#include "CliOutput.h"
#include "CliProcess.h"
#include "WatchSite.h"

#include "store/AcknowledgementRequests.h"
#include "store/HistoryStore.h"
#include "store/WatchLock.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The raise time follows from the id: alarm 3 is raised at StoreTime(30). Alarms 1 to 4 are thus
// raised from 10 to 40, before the clearing at 60 and the acknowledgement at 70 that SetUp adds.
Alarm MakeAlarm(int64_t id, const std::string &item, const std::string &value, const std::string &rule)
{
    return {id,          "127.0.0.1:1601", "1100", "一号楼", item, value, rule, StoreTime(static_cast<int>(id) * 10),
            std::nullopt};
}

// Active alarms 1 and 2, 3 cleared, 4 acknowledged by zhang; nobody watches.
class Acknowledging : public testing::Test
{
protected:
    void SetUp() override
    {
        Alarm cleared = MakeAlarm(3, "同步周期", "30", PeriodRule);
        Alarm acknowledged = MakeAlarm(4, LostContactItem, "", "");
        std::vector<AlarmEvent> events = {{AlarmEvent::Kind::Raised, bright, bright.Since},
                                          {AlarmEvent::Kind::Raised, period, period.Since},
                                          {AlarmEvent::Kind::Raised, cleared, cleared.Since},
                                          {AlarmEvent::Kind::Raised, acknowledged, acknowledged.Since},
                                          {AlarmEvent::Kind::Cleared, cleared, StoreTime(60)}};
        // Set only after the list above is built, so the raised event of 4 is made from an alarm
        // without an acknowledgement and the event at 70 from one that has it. The empty remark is
        // why its row reads "4|zhang|".
        acknowledged.Acknowledged = AlarmAcknowledgement{"zhang", StoreTime(70), ""};
        events.push_back({AlarmEvent::Kind::Acknowledged, acknowledged, StoreTime(70)});
        RecordInStore(site.Path(), events);
    }

    // The arguments follow "ack", while --site stands before the command's name.
    CliResult Ack(const std::vector<std::string> &arguments)
    {
        std::vector<std::string> command = {"--site", site.Path(), "ack"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return RunCli(command, site.Path());
    }

    // One "id|who|remark" text for each alarm. NULL is turned into empty text, so "2||" is an
    // alarm nobody has acknowledged; the order by id lets the tests compare the whole list.
    std::vector<std::string> Acknowledgements()
    {
        return StoreRows(site.Path(),
                         "SELECT id, coalesce(ack_by, ''), coalesce(ack_remark, '') FROM alarms "
                         "ORDER BY id");
    }

    CWatchSite site{{"127.0.0.1:1601"}, ""};
    Alarm bright = MakeAlarm(1, "亮度等级", "31", BrightnessRule);
    Alarm period = MakeAlarm(2, "同步周期", "30", PeriodRule);
    // The name expected wherever the command itself acknowledges: no test passes it a name.
    const std::string me = TestLoginName();
};

} // namespace

TEST_F(Acknowledging, WithoutAWatcherAnAlarmIsAcknowledgedAtOnceByTheLoginNameAndRecorded)
{
    // The id is given with its "#" here and bare in the tests below; both forms have to work.
    const CliResult acked = Ack({"#1", "--comment", "已通知机房"});
    EXPECT_EQ(acked.Status, 0) << acked.Err;
    const std::string line = "确认 #1 127.0.0.1:1601（编号 1100）亮度等级 由 " + me + "：已通知机房";
    EXPECT_EQ(acked.Out, line + "\n");
    // LineWith gives empty text when no line matches, so a result that is not empty proves the
    // line was logged. The log line may hold more than this text.
    EXPECT_NE(LineWith(FileText(site.File("clockadmin.log")), {line}), "");
    EXPECT_EQ(Acknowledgements(), (std::vector<std::string>{"1|" + me + "|已通知机房", "2||", "3||", "4|zhang|"}));
    // The shell's acknowledgement is a request like any other, settled at once.
    EXPECT_EQ(StoreRows(site.Path(),
                        "SELECT alarm_id, ack_by, outcome, reason, settled_at IS NOT NULL "
                        "FROM alarm_ack_requests"),
              (std::vector<std::string>{"1|" + me + "|acknowledged||1"}));
    // NULL is not replaced in this query, so it shows as the word NULL. The acknowledgement adds a
    // second event and leaves the raised one as it was.
    EXPECT_EQ(StoreRows(site.Path(),
                        "SELECT kind, ack_by, ack_remark FROM alarm_events WHERE alarm_id = 1 "
                        "ORDER BY seq"),
              (std::vector<std::string>{"raised|NULL|NULL", "acknowledged|" + me + "|已通知机房"}));

    // Reads the result back through another command, which opens the store in a process of its
    // own.
    const CliResult listed = RunCli({"--site", site.Path(), "alarms"}, site.Path());
    EXPECT_NE(LineWith(listed.Out, {"亮度等级", "31", me, "已通知机房"}), "") << listed.Out;
}

TEST_F(Acknowledging, AnUnknownClearedOrAcknowledgedAlarmIsRefusedWithTheReason)
{
    struct Case
    {
        const char *Name;
        std::string Id;
        // The whole of standard error, without its line end.
        std::string Reason;
    };
    const std::vector<Case> cases = {
        {"unknown", "99", "没有告警 99（历史数据库“" + site.File(HistoryFileName) + "”中没有这个编号）"},
        {"cleared", "3", "告警 3 已经清除，不用确认"},
        {"acknowledged", "4", "告警 #4 已由 zhang 确认"},
    };
    // A refusal gives status 1 and speaks on standard error alone, so a script reading standard
    // output gets nothing.
    for (const Case &test : cases) {
        const CliResult refused = Ack({test.Id});
        EXPECT_EQ(refused.Status, 1) << test.Name;
        EXPECT_EQ(refused.Err, test.Reason + "\n") << test.Name;
        EXPECT_EQ(refused.Out, "") << test.Name;
    }
    // Alarm 3 still has no name and 4 still has zhang's: a refusal must not write over either.
    EXPECT_EQ(Acknowledgements(), (std::vector<std::string>{"1||", "2||", "3||", "4|zhang|"}));
    EXPECT_EQ(FileText(site.File("clockadmin.log")), "");
}

TEST_F(Acknowledging, AllTakesEveryUnacknowledgedAlarmAndARequestLeftPendingIsAppliedToo)
{
    // A watcher that stopped before its next reading left li's request for 2 pending.
    {
        // The block ends the store object before the command opens the same file from another
        // process.
        CHistoryStore store;
        std::string error;
        ASSERT_TRUE(store.Open(site.File(HistoryFileName), HistoryAccess::ReadWrite, error)) << error;
        int64_t request = 0;
        ASSERT_TRUE(RequestAcknowledgement(store, {0, 2, "li", "夜班", StoreTime(80)}, request, error)) << error;
    }
    const CliResult all = Ack({"--all", "--comment", "全部"});
    EXPECT_EQ(all.Status, 0) << all.Err;
    // In the order they were asked for.
    EXPECT_EQ(all.Out,
              "确认 #2 127.0.0.1:1601（编号 1100）同步周期 由 li：夜班\n确认 #1 127.0.0.1:1601（编号 1100）亮度等级 由 "
                  + me + "：全部\n");
    // Alarm 2 keeps li and li's remark, although this command ran with a remark of its own: the
    // pending request came first. Alarm 3 is cleared and 4 already acknowledged, so --all takes
    // neither.
    EXPECT_EQ(Acknowledgements(), (std::vector<std::string>{"1|" + me + "|全部", "2|li|夜班", "3||", "4|zhang|"}));

    // With nothing left to acknowledge, --all is still a success, unlike a single id that is
    // refused.
    const CliResult none = Ack({"--all"});
    EXPECT_EQ(none.Status, 0) << none.Err;
    EXPECT_EQ(none.Out, "没有未确认的告警\n");

    // The only unacknowledged alarm has a request left pending: it is settled, and nothing is left.
    Alarm later = MakeAlarm(5, "亮度等级", "33", BrightnessRule);
    RecordInStore(site.Path(), {{AlarmEvent::Kind::Raised, later, later.Since}});
    {
        CHistoryStore store;
        std::string error;
        ASSERT_TRUE(store.Open(site.File(HistoryFileName), HistoryAccess::ReadWrite, error)) << error;
        int64_t request = 0;
        ASSERT_TRUE(RequestAcknowledgement(store, {0, 5, "li", "", StoreTime(90)}, request, error)) << error;
    }
    const CliResult settled = Ack({"--all"});
    EXPECT_EQ(settled.Status, 0) << settled.Err;
    // Li's request has an empty remark, so the line ends after the name, without the colon seen in
    // the lines above.
    EXPECT_EQ(settled.Out, "确认 #5 127.0.0.1:1601（编号 1100）亮度等级 由 li\n没有未确认的告警\n");
    // Counts over the whole table, so the requests for 1 and 2 must be settled as well as the one
    // for 5.
    EXPECT_EQ(StoreRows(site.Path(), "SELECT count(*) FROM alarm_ack_requests WHERE settled_at IS NULL"),
              (std::vector<std::string>{"0"}));
}

TEST_F(Acknowledging, WhileAWatcherHoldsTheLockTheAcknowledgementWaitsAsARequestForIt)
{
    // Lives to the end of the test, so the lock is held during each run of the command below.
    CWatchLock console;
    WatchLockHolder holder;
    std::string error;
    ASSERT_EQ(console.Take(site.File(HistoryFileName), "clockadmin", holder, error), CWatchLock::Outcome::Taken)
        << error;

    const CliResult requested = Ack({"2", "--comment", "稍后处理"});
    EXPECT_EQ(requested.Status, 0) << requested.Err;
    // The message has to name the watcher: the "clockadmin" given to Take and the id of this test
    // process, which holds the lock.
    EXPECT_EQ(requested.Out,
              "已请求确认告警 #2，由正在监视的 clockadmin（" + holder.Host + " 上的进程 " + std::to_string(getpid())
                  + "）在下次读取时确认\n");
    // Alarm 2 is still unacknowledged: only the request was stored, and the watcher is to apply
    // it.
    EXPECT_EQ(Acknowledgements(), (std::vector<std::string>{"1||", "2||", "3||", "4|zhang|"}));
    CHistoryStore store;
    ASSERT_TRUE(store.Open(site.File(HistoryFileName), HistoryAccess::ReadOnly, error)) << error;
    std::vector<AcknowledgementRequest> pending;
    ASSERT_TRUE(PendingAcknowledgementRequests(store, pending, error)) << error;
    // Stops the test here when the count is wrong, since the next lines read pending[0].
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].AlarmId, 2);
    EXPECT_EQ(pending[0].By, me);
    EXPECT_EQ(pending[0].Remark, "稍后处理");

    // --all asks for the alarms that no request waits for yet; the refusals hold as without a watcher.
    const CliResult all = Ack({"--all"});
    EXPECT_EQ(all.Status, 0) << all.Err;
    // Alarm 2 has its request, 3 is cleared and 4 is acknowledged, which leaves only alarm 1 and
    // so one line.
    EXPECT_EQ(Lines(all.Out).size(), 1u) << all.Out;
    EXPECT_TRUE(Contains(all.Out, "已请求确认告警 #1，"));
    EXPECT_EQ(Ack({"4"}).Err, "告警 #4 已由 zhang 确认\n");
    EXPECT_EQ(Ack({"3"}).Status, 1);
}

TEST(AckCommand, NeedsOneAlarmOrAllAndAStore)
{
    CWatchSite site({"127.0.0.1:1601"}, "");
    // Without --site, the folder the command runs in serves as the site.
    const CliResult none = RunCli({"ack", "1"}, site.Path());
    EXPECT_EQ(none.Status, 1);
    EXPECT_TRUE(Contains(none.Err, "还不存在：本站点还没有读取或监视过"));
    // The complete list of entries: the failed command must not leave a new database or a log
    // behind.
    EXPECT_EQ(FolderEntries(site.Path()), (std::vector<std::string>{"ZZ.dat", "clockadmin.ini", "基表.xls"}));

    // The first list names its type because a range-for over a braced list takes the element type
    // from it; nested braces alone would give none.
    for (const std::vector<std::string> &arguments : {std::vector<std::string>{"ack"},
                                                      {"ack", "1", "--all"},
                                                      {"ack", "abc"},
                                                      {"ack", "0"},
                                                      {"ack", "1", "2"},
                                                      {"ack", "1", "--comment"},
                                                      {"ack", "-1"},
                                                      {"ack", "1", "--bogus"}}) {
        const CliResult usage = RunCli(arguments, site.Path());
        // Status 2 marks a wrong command line, against 1 for a refusal. The site still has no
        // store, so the arguments must be judged before the store is looked for. An id has to be a
        // number above 0, and --comment needs its text.
        EXPECT_EQ(usage.Status, 2) << arguments.back();
        EXPECT_TRUE(Contains(usage.Err, "clockadmin-cli --help"));
    }
}
