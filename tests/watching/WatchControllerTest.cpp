#include "GridCells.h"
#include "GuiWait.h"
#include "ReadingFixture.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "reading/ClockGridModel.h"
#include "reading/GridSetUp.h"
#include "site/HealthRule.h"
#include "store/AcknowledgementRequests.h"
#include "store/AlarmRecords.h"
#include "store/HistoryStore.h"
#include "store/WatchLock.h"
#include "watching/WatchController.h"

#include <QSignalSpy>

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A console stand-in that notes when each reading starts (its button turns to "停　止").
class NotingConsole : public TestConsole
{
public:
    void SetReadButtonCaption(const QString &caption) override
    {
        if (caption == StopCaption)
            Starts.push_back(std::chrono::steady_clock::now());
        TestConsole::SetReadButtonCaption(caption);
    }
    // Taken from the steady clock, so a change of the system time cannot distort the gaps. Nothing
    // empties it, so element 0 is the first reading of the test.
    std::vector<std::chrono::steady_clock::time_point> Starts;
};

// The watch of a console stand-in on real simulated clocks, in a site folder of its own (the store and
// the site log go there): two clocks with the item 亮度等级 under the rule 0..20; clock i answers i.
class WatchControllerTest : public testing::Test
{
protected:
    // The order matters: the clocks must run before their addresses can go into the inventory, and
    // the grid is set up from the finished site, with its columns.
    void SetUp() override
    {
        peers = fleet.StartStandard(2);
        SetInventory(console, peers);
        // These two items become grid columns 7 and 8, after the inventory columns 0 to 6. The
        // second has no rule, so its cells show that an item without one is left unmarked.
        EditSite(console, [](Site &site) {
            site.ColumnCatalogue = {{"亮度等级", ClockOid(21), "1.0", 10, ParseHealthRule("0..20").Rule},
                                    {"同步周期", ClockOid(18), "1.0", 10, std::nullopt}};
            site.Settings.WatchIntervalSeconds = MinWatchIntervalSeconds;
        });
        SetUpGrid(console.Grid, *console.CurrentSite());
        // The pause before a clock that did not answer is tried again;
        // AReadingLongerThanTheIntervalIsFollowedByTheNextAtOnce sets it longer to stretch a
        // reading.
        console.Reading().RetryPause = 200ms;
    }
    void TearDown() override
    {
        // The watch goes first, since it refers to the console and would start further readings.
        // Then the reading under way is stopped and waited for, before the clocks and the folder
        // it uses are destroyed.
        watch.reset();
        StopReading(console);
        EXPECT_TRUE(console.Reading().WaitForStopped(std::chrono::steady_clock::now() + 5s));
    }

    std::string StorePath() const { return folder.File(HistoryFileName); }
    std::string SiteLog() const { return FileText(folder.File("clockadmin.log")); }

    // Starts watching and waits until the book has been restored.
    void StartWatching()
    {
        QString refusal;
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_TRUE(watch->Start(refusal)) << refusal.toStdString();
        // Start returns before the store has been opened, so success there does not yet mean that
        // the earlier alarms are back.
        ASSERT_TRUE(WaitUntil([this] { return watch->IsRestored(); }));
    }

    // Opens a read-only connection of its own on each call, so it shows what has reached the store
    // and not what the controller holds in memory. The checks are EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    std::vector<StoredAlarm> StoredAlarms(AlarmListing listing = AlarmListing::All) const
    {
        CHistoryStore store;
        std::string error;
        std::vector<StoredAlarm> alarms;
        EXPECT_TRUE(store.Open(StorePath(), HistoryAccess::ReadOnly, error)) << error;
        EXPECT_TRUE(ListAlarms(store, listing, alarms, error)) << error;
        return alarms;
    }

    CellAlarm CellAlarmAt(int row, int column) { return ClockModelOf(console.Grid).AlarmOf(row, column); }

    // Members are built from here down and destroyed in reverse: the folder exists and is the
    // current one before the console and the watch are made, and the watch, which refers to the
    // console, comes last.
    TemporaryFolder folder;
    CurrentDirectory here{folder.Path()};
    SimClockFleet fleet;
    std::vector<std::string> peers;
    NotingConsole console;
    std::unique_ptr<CWatchController> watch = std::make_unique<CWatchController>(console);
};

} // namespace

TEST_F(WatchControllerTest, AFinishedReadingsAlarmsAreJudgedKeptInTheStoreAndTheLogAndMarkTheGrid)
{
    // Set before the watch starts, so the first reading already breaks the rule: 31 lies above 20,
    // while clock 1 answers 1 and stays within 0..20.
    fleet.SetValue(peers[1], ClockOid(21), "31");
    QSignalSpy raised(watch.get(), &CWatchController::AlarmsRaised);
    StartWatching();

    // Watching reads the fleet at once.
    ASSERT_TRUE(WaitUntil([this] { return !watch->ActiveAlarms().empty(); }));
    ASSERT_EQ(watch->ActiveAlarms().size(), 1u);
    const Alarm alarm = watch->ActiveAlarms()[0];
    EXPECT_EQ(alarm.Id, 1);
    EXPECT_EQ(alarm.ClockIp, peers[1]);
    EXPECT_EQ(alarm.ClockNumber, "2");
    EXPECT_EQ(alarm.Item, "亮度等级");
    EXPECT_EQ(alarm.Value, "31");
    EXPECT_EQ(alarm.Rule, "0..20");
    EXPECT_EQ(raised.count(), 1);
    // The first number counts the active alarms, the second those not yet acknowledged; the
    // acknowledgement below turns {1, 1} into {1, 0}.
    EXPECT_EQ(watch->Counts(), (AlarmCounts{1, 1}));

    const std::vector<StoredAlarm> stored = StoredAlarms();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].Subject.Id, 1);
    EXPECT_FALSE(stored[0].Cleared.has_value());
    EXPECT_NE(SiteLog().find("连续监视开始：恢复 0 个未解除的告警"), std::string::npos) << SiteLog();
    EXPECT_NE(SiteLog().find("告警 #1 " + peers[1] + "（编号 2）亮度等级 = 31，条件 0..20"), std::string::npos)
        << SiteLog();

    // The broken cell and its clock's inventory cells; the other clock and the other item as ever.
    EXPECT_EQ(CellAlarmAt(1, 7), CellAlarm::Unacknowledged);
    EXPECT_EQ(CellAlarmAt(1, 0), CellAlarm::Unacknowledged);
    EXPECT_EQ(CellAlarmAt(1, 8), CellAlarm::None);
    EXPECT_EQ(CellAlarmAt(0, 7), CellAlarm::None);
    const std::unique_ptr<RowColors> broken = ShownRowColours(console.Grid, 1);
    EXPECT_EQ(broken->BackColors[7], RED);
    EXPECT_EQ(broken->TextColors[7], WHITE);
    EXPECT_EQ(broken->TextColors[0], RED);
    // In the inventory cells only the text colour marks the clock; the background stays as it was.
    EXPECT_EQ(broken->BackColors[0], LIGHTGRAY);
    EXPECT_EQ(broken->BackColors[8], LIGHTBLUE);
    EXPECT_EQ(broken->TextColors[8], BLUE);

    // An operator's acknowledgement goes the same way.
    watch->Acknowledge({1}, QString::fromUtf8("  已通知机房 "));
    // Acknowledge only hands the request over, so its effect has to be waited for. The blanks
    // around the remark are gone when it arrives.
    ASSERT_TRUE(WaitUntil([this] { return watch->Counts() == AlarmCounts{1, 0}; }));
    ASSERT_TRUE(watch->ActiveAlarms()[0].Acknowledged.has_value());
    EXPECT_EQ(watch->ActiveAlarms()[0].Acknowledged->Remark, "已通知机房");
    EXPECT_EQ(CellAlarmAt(1, 7), CellAlarm::Acknowledged);
    EXPECT_EQ(ShownRowColours(console.Grid, 1)->BackColors[7], YELLOW);
    EXPECT_EQ(ShownRowColours(console.Grid, 1)->TextColors[0], BROWN);
    EXPECT_TRUE(StoredAlarms()[0].Subject.Acknowledged.has_value());
    const std::string by = watch->ActiveAlarms()[0].Acknowledged->By;
    EXPECT_FALSE(by.empty());
    EXPECT_NE(SiteLog().find("确认 #1 " + peers[1] + "（编号 2）亮度等级 由 " + by + "：已通知机房"),
              std::string::npos);
    // A second acknowledgement is refused, with the book's reason.
    QSignalSpy notices(watch.get(), &CWatchController::Notice);
    // The alarm is still active but already acknowledged. The refusal comes as a Notice, and the
    // first operator's name stays in its text.
    watch->Acknowledge({1}, {});
    ASSERT_TRUE(WaitUntil([&] { return notices.count() == 1; }));
    EXPECT_EQ(notices[0][0].toString(), QString::fromStdString("告警 #1 已由 " + by + " 确认"));

    // The value set back clears it at the next reading, the interval later.
    fleet.SetValue(peers[1], ClockOid(21), "1");
    ASSERT_TRUE(WaitUntil([this] { return watch->ActiveAlarms().empty(); }));
    // Clearing keeps the alarm's record and gives it a time; StoredAlarms lists cleared alarms too
    // unless told otherwise.
    EXPECT_TRUE(StoredAlarms()[0].Cleared.has_value());
    EXPECT_NE(SiteLog().find("解除 #1 " + peers[1] + "（编号 2）亮度等级，条件 0..20"), std::string::npos);
    EXPECT_EQ(CellAlarmAt(1, 7), CellAlarm::None);
    EXPECT_EQ(ShownRowColours(console.Grid, 1)->BackColors[7], LIGHTBLUE);
    EXPECT_EQ(ShownRowColours(console.Grid, 1)->TextColors[0], BLUE);
}

TEST_F(WatchControllerTest, ReadingsFollowTheIntervalAndAShellsAcknowledgementIsAppliedAtTheNextOne)
{
    fleet.SetValue(peers[0], ClockOid(21), "99");
    StartWatching();
    ASSERT_TRUE(WaitUntil([this] { return watch->ActiveAlarms().size() == 1; }));

    // A shell asks, with a connection of its own; the watcher applies it at its next reading.
    {
        CHistoryStore store;
        std::string error;
        ASSERT_TRUE(store.Open(StorePath(), HistoryAccess::ReadWrite, error)) << error;
        int64_t requestId = 0;
        ASSERT_TRUE(RequestAcknowledgement(store, {0, 1, "shell", "远程确认", std::chrono::system_clock::now()},
                                           requestId, error))
            << error;
        // A second request for the same alarm. The first has acknowledged it by the time this one
        // is looked at, so this one is refused, and the refusal is logged under its sender's name.
        ASSERT_TRUE(RequestAcknowledgement(store, {0, 1, "late", "", std::chrono::system_clock::now()}, requestId,
                                           error))
            << error;
    }
    ASSERT_TRUE(WaitUntil([this] { return watch->Counts() == AlarmCounts{1, 0}; }));
    EXPECT_EQ(watch->ActiveAlarms()[0].Acknowledged->By, "shell");
    EXPECT_NE(SiteLog().find("确认 #1 " + peers[0] + "（编号 1）亮度等级 由 shell：远程确认"), std::string::npos);
    EXPECT_NE(SiteLog().find("拒绝 late 对告警 #1 的确认请求：告警 #1 已由 shell 确认"), std::string::npos)
        << SiteLog();
    {
        CHistoryStore store;
        std::string error;
        std::vector<AcknowledgementRequest> pending;
        ASSERT_TRUE(store.Open(StorePath(), HistoryAccess::ReadOnly, error)) << error;
        ASSERT_TRUE(PendingAcknowledgementRequests(store, pending, error)) << error;
        // A refused request is settled as well as an applied one, so neither is left to be tried
        // again at the next reading.
        EXPECT_TRUE(pending.empty());
    }

    // Readings start the interval apart (each takes far less than that here), never sooner.
    ASSERT_TRUE(WaitUntil([&] { return console.Starts.size() >= 3; }));
    const auto interval = std::chrono::seconds(MinWatchIntervalSeconds);
    // Three starts give two gaps. Each must be at least the interval; the 5 s above it leave room
    // for a slow machine.
    for (size_t i = 1; i < console.Starts.size(); ++i) {
        EXPECT_GE(console.Starts[i] - console.Starts[i - 1], interval) << i;
        EXPECT_LT(console.Starts[i] - console.Starts[i - 1], interval + 5s) << i;
    }
}

TEST_F(WatchControllerTest, AReadingLongerThanTheIntervalIsFollowedByTheNextAtOnce)
{
    // The silent clock holds each reading up for longer than the interval: two tries and the pause.
    SetInventory(console, {peers[0], SimClockFleet::DeadPeer()});
    // The pause alone lasts one interval, so with the two tries around it the reading must take
    // longer than that.
    console.Reading().RetryPause = std::chrono::seconds(MinWatchIntervalSeconds);
    // One entry for each complete reading: whether the next was already running when the signal
    // got here.
    std::vector<bool> nextStarted;
    StartWatching();
    // Connected after the watch, so this hears of each finished reading once the watch has.
    QObject::connect(&console.Reading(), &CReadingController::ReadingEnded,
                     [&](const std::shared_ptr<const Site> &, const SiteReading &, ReadingPurpose,
                         ReadingOutcome outcome, std::chrono::system_clock::time_point) {
                         if (outcome == ReadingOutcome::Complete)
                             nextStarted.push_back(console.Reading().IsRunning());
                     });
    ASSERT_TRUE(WaitUntil([&] { return nextStarted.size() == 1; }, 60s));
    EXPECT_TRUE(nextStarted[0]);
    // The first reading and the one that followed it; a third would mean that the overrun had been
    // made up for twice.
    ASSERT_EQ(console.Starts.size(), 2u);
    EXPECT_GT(console.Starts[1] - console.Starts[0], std::chrono::seconds(MinWatchIntervalSeconds));
}

TEST_F(WatchControllerTest, OneWatcherPerSiteAndTheLockGoesWithTheWatch)
{
    StartWatching();
    // Another watcher, of this process or another, is refused and told who watches.
    {
        TestConsole other;
        CWatchController second(other);
        QString refusal;
        // The second controller works in the same folder and so asks for the same lock, which is
        // refused even within one process.
        EXPECT_FALSE(second.Start(refusal));
        EXPECT_FALSE(second.IsWatching());
        EXPECT_TRUE(refusal.contains(QString::fromUtf8("上的 clockadmin（进程 ") + QString::number(getpid())))
            << refusal.toStdString();
        EXPECT_TRUE(refusal.endsWith(QString::fromUtf8("；一个站点只能有一个监视程序")));
    }
    watch->Stop();
    EXPECT_FALSE(watch->IsWatching());
    // IsWatching turns false at once, but the lock is held until the watch's thread has ended, so
    // Take must wait for that.
    ASSERT_TRUE(watch->WaitForStopped(std::chrono::steady_clock::now() + 10s));
    EXPECT_NE(SiteLog().find("连续监视停止"), std::string::npos);
    CWatchLock lock;
    WatchLockHolder holder;
    std::string error;
    EXPECT_EQ(lock.Take(StorePath(), "clockadmin-cli watch", holder, error), CWatchLock::Outcome::Taken) << error;

    // While the shell's watch holds it, this one is refused with the holder's name.
    QString refusal;
    EXPECT_FALSE(watch->Start(refusal));
    // A successful Take fills in holder with the taker itself, which is what the refused
    // controller must name.
    EXPECT_EQ(refusal.toStdString(), WatchLockRefusalText(holder));
    lock.Release();
    // Neither the earlier Stop nor a refusal uses the controller up; it can start again once the
    // lock is free.
    EXPECT_TRUE(watch->Start(refusal)) << refusal.toStdString();
}

TEST_F(WatchControllerTest, AStoreThatCannotBeUsedEndsTheWatchWithTheReasonAndLetsTheLockGo)
{
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // watch opens the file.
    std::ofstream(StorePath()) << "no database at all, but long enough to be looked at as one by SQLite...";
    QSignalSpy failed(watch.get(), &CWatchController::StartFailed);
    QString refusal;
    // Start succeeds because the lock can be had; the store is opened later on the watch's thread,
    // and its failure comes as StartFailed.
    ASSERT_TRUE(watch->Start(refusal));
    ASSERT_TRUE(WaitUntil([&] { return failed.count() == 1; }));
    EXPECT_FALSE(watch->IsWatching());
    EXPECT_TRUE(failed[0][0].toString().contains(QString::fromUtf8("不是 SQLite 数据库")))
        << failed[0][0].toString().toStdString();
    EXPECT_NE(SiteLog().find("连续监视无法开始："), std::string::npos);
    ASSERT_TRUE(watch->WaitForStopped(std::chrono::steady_clock::now() + 10s));
    CWatchLock lock;
    WatchLockHolder holder;
    std::string error;
    EXPECT_EQ(lock.Take(StorePath(), "clockadmin-cli watch", holder, error), CWatchLock::Outcome::Taken) << error;
}

TEST_F(WatchControllerTest, AWaitForTheSiteLogHoldsUpTheWatchsThreadAndNotTheUserInterface)
{
    fleet.SetValue(peers[0], ClockOid(21), "99");
    // Another writer of the log (a shell's clockadmin-cli, say) holds its lock meanwhile.
    const int log = open(folder.File("clockadmin.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(log, 0);
    // flock belongs to the open file and not to the process, so this holds up the watch's own
    // opening of the log too.
    ASSERT_EQ(flock(log, LOCK_EX), 0);
    int finished = 0;
    QObject::connect(&console.Reading(), &CReadingController::ReadingEnded,
                     [&](const std::shared_ptr<const Site> &, const SiteReading &, ReadingPurpose,
                         ReadingOutcome outcome, std::chrono::system_clock::time_point) {
                         finished += outcome == ReadingOutcome::Complete;
                     });
    QString refusal;
    ASSERT_TRUE(watch->Start(refusal));
    ASSERT_TRUE(WaitUntil([&] { return finished == 1; }));
    // Gives a result that wrongly got past the held log time to show up, before the checks that
    // nothing was restored or judged.
    ProcessEventsFor(200ms);
    EXPECT_FALSE(watch->IsRestored());
    EXPECT_TRUE(watch->ActiveAlarms().empty());

    // Closing the only descriptor releases the lock; the watch's thread goes on, and the restore
    // and the alarm follow.
    close(log);
    ASSERT_TRUE(WaitUntil([this] { return watch->ActiveAlarms().size() == 1; }));
    EXPECT_TRUE(watch->IsRestored());
    EXPECT_NE(SiteLog().find("告警 #1 " + peers[0]), std::string::npos);
}
