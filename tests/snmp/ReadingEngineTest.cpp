/*
 * Runs the reading engine against simulated clocks and checks the rows it hands on, their order
 * and timings, how many clocks are asked at once, and how a reading ends. A test fills a
 * ReadingPlan and gives it to a CReadingEngine, which works on threads of its own and reports
 * through callbacks. Those callbacks write into a Collected under its mutex, and the test waits on
 * it before looking at the rows. A reading that runs through calls the end callback; one that is
 * stopped or fails on this machine does not. One test needs no network and checks how a Site and
 * its previous reading become a plan.
 */
#include "ReadSettings.h"
#include "RequestCounter.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "site/Site.h"
#include "snmp/ReadingEngine.h"
#include "snmp/SiteReadingPlan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The rows a reading hands on, and whether it ended.
struct Collected
{
    // Guards Rows and Ended, which the engine's callbacks write while the test thread waits or
    // reads. Tests that keep a failure text beside them guard it with the same mutex.
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<ClockValues> Rows;
    // Set by the end callback alone, so it stays false after Stop and after a local failure.
    bool Ended = false;

    // The callback keeps a pointer to this object, so a Collected has to outlive its engine. The
    // tests declare it before the engine, which means it is destroyed after it.
    CReadingEngine::RowSink RowSink()
    {
        return [this](ClockValues &&row) {
            std::lock_guard lock(Mutex);
            Rows.push_back(std::move(row));
            Changed.notify_all();
        };
    }
    CReadingEngine::EndSink EndSink()
    {
        return [this] {
            std::lock_guard lock(Mutex);
            Ended = true;
            Changed.notify_all();
        };
    }
    // Returns false if the end has not come within 60 seconds. The condition is checked before
    // waiting, so an end that came earlier is not missed, and the wake-ups sent for single rows do
    // not finish the wait.
    bool WaitForEnd()
    {
        std::unique_lock lock(Mutex);
        return Changed.wait_for(lock, 60s, [this] { return Ended; });
    }
};

// The order is part of the expectations: Values[i] answers the i-th identifier, and FailedItem is
// an index into this list.
std::vector<std::string> FiveItems()
{
    return {ClockOid(21), ClockOid(8), ClockOid(1), ClockOid(18), ClockOid(3)};
}

// Runs a plan to its end and returns a copy of the rows. It passes no callback for local failures,
// so it suits plans whose reading can end normally; otherwise the wait runs its full 60 seconds
// and the expectation fails. WaitFinished then gives the threads time to end before the rows are
// copied.
std::vector<ClockValues> ReadFleet(const ReadingPlan &plan)
{
    Collected collected;
    CReadingEngine engine(plan, collected.RowSink(), collected.EndSink());
    EXPECT_TRUE(collected.WaitForEnd());
    EXPECT_TRUE(engine.WaitFinished(std::chrono::steady_clock::now() + 10s));
    std::lock_guard lock(collected.Mutex);
    return collected.Rows;
}

} // namespace

TEST(ReadingEngine, ManyClocksAtOnceGiveTheRowsOfOneClockAfterAnother)
{
    SimClockFleet fleet;
    std::vector<std::string> peers = fleet.StartStandard(6);
    // This clock knows only the first two of the five items, so its reading breaks off at index 2,
    // ClockOid(1).
    const std::string partial = fleet.Start(ClockOid(21) + " i ro 9\n" + ClockOid(8) + " a ro 10.9.9.9\n");
    // The second insert counts with the first already in place. The list of nine becomes live,
    // live, dead, live, partial, live, live, live, dead, which puts the special clocks at 2, 4 and
    // 8.
    peers.insert(peers.begin() + 2, SimClockFleet::DeadPeer());
    peers.insert(peers.begin() + 4, partial);
    peers.push_back(SimClockFleet::DeadPeer());

    ReadingPlan plan;
    plan.Peers = peers;
    plan.ObjectIds = FiveItems();
    plan.RetryPause = 200ms;
    plan.Concurrency = 8;
    // A fixed clock makes ReadAt the same in both readings, so it can be compared exactly.
    const std::chrono::system_clock::time_point readAt{std::chrono::hours(500000)};
    plan.Now = [readAt] { return readAt; };
    const std::vector<ClockValues> parallel = ReadFleet(plan);
    plan.Concurrency = 1;
    const std::vector<ClockValues> serial = ReadFleet(plan);

    ASSERT_EQ(parallel.size(), peers.size());
    ASSERT_EQ(serial.size(), peers.size());
    for (size_t clock = 0; clock < peers.size(); ++clock) {
        // With eight clocks in flight the quick ones finish before the dead one at index 2, and
        // their rows must wait until its row has been handed on.
        EXPECT_EQ(parallel[clock].Clock, static_cast<int>(clock)); // handed on in inventory order
        EXPECT_EQ(parallel[clock].Found.Values, serial[clock].Found.Values) << clock;
        EXPECT_EQ(parallel[clock].Found.FailedItem, serial[clock].Found.FailedItem) << clock;
        EXPECT_EQ(parallel[clock].Found.ReadAt, readAt) << clock;
    }
    // The three outcomes of a clock follow: all values and no FailedItem, no values and FailedItem
    // 0 for a dead one, and two values with FailedItem 2 for the partial one. The values read
    // before a failure are kept.
    EXPECT_EQ(parallel[0].Found.Values,
              (std::vector<std::string>{"0", "198.51.100.1", "一号楼大厅时钟0", "60", "255.255.255.0"}));
    EXPECT_EQ(parallel[0].Found.FailedItem, std::nullopt);
    EXPECT_EQ(parallel[2].Found.Values, std::vector<std::string>{});
    EXPECT_EQ(parallel[2].Found.FailedItem, 0u);
    EXPECT_EQ(parallel[4].Found.Values, (std::vector<std::string>{"9", "10.9.9.9"}));
    EXPECT_EQ(parallel[4].Found.FailedItem, 2u);
    EXPECT_EQ(parallel.back().Found.Values, std::vector<std::string>{});
    EXPECT_EQ(parallel.back().Found.FailedItem, 0u);
    EXPECT_FALSE(parallel[1].Found.FailedItem);
}

TEST(ReadingEngine, EveryValueCarriesWhenItsAnswerCameAndHowLongItsReadTook)
{
    SimClockFleet fleet;
    const int delay = 40;
    const std::vector<std::string> slow = {"--delay", std::to_string(delay)};
    ReadingPlan plan;
    plan.Peers = {fleet.Start(StandardClockValues(1), slow),
                  fleet.Start(ClockOid(21) + " i ro 9\n" + ClockOid(8) + " a ro 10.9.9.9\n", slow),
                  SimClockFleet::DeadPeer()};
    plan.ObjectIds = {ClockOid(21), ClockOid(8), ClockOid(1)};
    plan.RetryPause = 100ms;
    plan.Access.TimeoutMs = 500; // the delay, not a lost request, is what each round trip holds
    plan.Access.Retries = 1;
    plan.Concurrency = 1;
    // Every call a second later: each value has its own moment, the clock's end comes after its values.
    auto calls = std::make_shared<std::atomic<int>>(0);
    const std::chrono::system_clock::time_point start{std::chrono::hours(500000)};
    plan.Now = [calls, start] { return start + std::chrono::seconds((*calls)++); };

    const std::vector<ClockValues> rows = ReadFleet(plan);
    ASSERT_EQ(rows.size(), 3u);
    for (const ClockValues &row : rows) {
        SCOPED_TRACE(plan.Peers[static_cast<size_t>(row.Clock)]);
        const ClockReading &found = row.Found;
        ASSERT_EQ(found.Timings.size(), found.Values.size());
        for (size_t value = 0; value < found.Timings.size(); ++value) {
            // The agent holds back each answer for 40 ms, so no round trip can be shorter. No
            // upper limit is checked, as that would depend on the machine's load.
            EXPECT_GE(found.Timings[value].RoundTrip, std::chrono::milliseconds(delay)) << value;
            if (value > 0) {
                EXPECT_GT(found.Timings[value].AnsweredAt, found.Timings[value - 1].AnsweredAt) << value;
            }
            EXPECT_EQ(found.TimingOf(value).AnsweredAt, found.Timings[value].AnsweredAt);
        }
        // The dead clock has no timings, and calling back() on an empty vector is undefined.
        if (!found.Timings.empty()) {
            EXPECT_GT(found.ReadAt, found.Timings.back().AnsweredAt);
        }
    }
    EXPECT_EQ(rows[0].Found.Timings.size(), 3u);
    EXPECT_EQ(rows[1].Found.Timings.size(), 2u); // the third item never came
    EXPECT_TRUE(rows[2].Found.Timings.empty());
    // A value without its timing, as a reading made by hand has it, was answered when its clock was read.
    EXPECT_EQ(rows[2].Found.TimingOf(0).AnsweredAt, rows[2].Found.ReadAt);
    EXPECT_EQ(rows[2].Found.TimingOf(0).RoundTrip, std::chrono::microseconds(0));
}

TEST(ReadingEngine, SilentClocksOverlapAndHoldBackNoOtherClock)
{
    SimClockFleet fleet;
    const std::vector<std::string> live = fleet.StartStandard(6);
    const std::vector<std::string> silent = {SimClockFleet::DeadPeer(), SimClockFleet::DeadPeer(), SimClockFleet::DeadPeer()};
    ReadingPlan plan;
    plan.Peers = {silent[0], silent[1], live[0], live[1], silent[2], live[2], live[3], live[4], live[5]};
    plan.ObjectIds = FiveItems();
    // The pause has to be much longer than it takes to read the six live clocks, because the test
    // relies on those being finished before a second attempt is due.
    plan.RetryPause = 1000ms;
    plan.Concurrency = 4;
    RequestCounter watch;
    plan.Readers = watch.Source();

    const std::vector<ClockValues> rows = ReadFleet(plan);
    ASSERT_EQ(rows.size(), 9u);
    // More than one shows that clocks really overlapped; the upper bound is the plan's
    // Concurrency.
    EXPECT_GT(watch.MostAtOnce, 1);
    EXPECT_LE(watch.MostAtOnce, 4);
    // Every live clock was read whole before any silent clock had its second attempt.
    std::lock_guard lock(watch.Mutex);
    // The size of the list stands for "no second attempt seen yet", as no index reaches it. Going
    // through the requests in order, a live clock's request found after some silent clock's second
    // one fails the check. Three of the four places are wanted by silent clocks, so this holds
    // only if a clock in its pause does not keep its place.
    size_t liveReads = 0, firstSecondAttempt = watch.Peers.size();
    std::map<std::string, int> attempts;
    for (size_t i = 0; i < watch.Peers.size(); ++i) {
        const std::string &peer = watch.Peers[i];
        if (std::find(live.begin(), live.end(), peer) != live.end()) {
            ++liveReads;
            EXPECT_LT(i, firstSecondAttempt) << "a live clock waited for a silent one";
        } else if (++attempts[peer] == 2) {
            firstSecondAttempt = std::min(firstSecondAttempt, i);
        }
    }
    // Five requests for each live clock, so none was asked for an item twice. A silent clock fails
    // at its first item, so its two requests are its two attempts.
    EXPECT_EQ(liveReads, 6u * 5u);
    for (const std::string &peer : silent)
        EXPECT_EQ(attempts[peer], 2) << peer;
}

// Which clock a free place in flight takes next is all that ReadFirst changes: one clock at a time, the
// requests and the rows handed on as done follow it, while rows in inventory order stay as without it.
TEST(ReadingEngine, ReadFirstClocksAreAskedBeforeTheOthersAndTheRowsStayAsWithout)
{
    SimClockFleet fleet;
    const std::vector<std::string> peers = fleet.StartStandard(6);
    fleet.SetSilent(peers[2], true);
    fleet.SetSilent(peers[5], true);
    ReadingPlan plan;
    plan.Peers = peers;
    plan.ObjectIds = FiveItems();
    plan.RetryPause = 50ms;
    // Short time-outs without retries keep the two silent clocks from slowing down the eight
    // readings that follow.
    plan.Access.TimeoutMs = 50;
    plan.Access.Retries = 0;
    plan.Concurrency = 1;
    // The reading to compare with, made before any ReadFirst is set.
    const std::vector<ClockValues> without = ReadFleet(plan);
    ASSERT_EQ(without.size(), peers.size());
    EXPECT_EQ(without[2].Found.FailedItem, 0u);
    EXPECT_EQ(without[5].Found.FailedItem, 0u);

    struct Case
    {
        const char *Name;
        std::vector<int> ReadFirst;
        std::vector<int> Taken; // the clocks in the order they are asked
    };
    // In the last case -1 and 6 lie outside the six clocks and the second 3 repeats the first.
    // What remains is 3 and 5, followed by the other clocks in inventory order: 0, 1, 2, 4.
    const Case cases[] = {
        {"none", {}, {0, 1, 2, 3, 4, 5}},
        {"the silent clocks, the last one first", {5, 2}, {5, 2, 0, 1, 3, 4}},
        {"an answering clock too", {4, 2}, {4, 2, 0, 1, 3, 5}},
        {"out of range or given twice: left out", {3, -1, 6, 3, 5}, {3, 5, 0, 1, 2, 4}},
    };
    for (const Case &c : cases) {
        for (const bool inInventoryOrder : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (inInventoryOrder ? ", rows in inventory order" : ", rows as done"));
            plan.ReadFirst = c.ReadFirst;
            plan.InInventoryOrder = inInventoryOrder;
            // A new counter for each round, put into the plan before the reading starts, so that
            // requests of different rounds are not mixed.
            RequestCounter watch;
            plan.Readers = watch.Source();
            const std::vector<ClockValues> rows = ReadFleet(plan);

            std::vector<std::string> asked; // each clock once, in the order of its requests
            for (const std::string &peer : watch.Peers) {
                // With one place in flight a clock's requests stand together, a silent clock's
                // second attempt included. A peer already seen must therefore be the one seen
                // last.
                if (std::find(asked.begin(), asked.end(), peer) == asked.end())
                    asked.push_back(peer);
                else
                    EXPECT_EQ(peer, asked.back()) << "a clock asked again after another one";
            }
            std::vector<std::string> expectedAsked;
            for (const int clock : c.Taken)
                expectedAsked.push_back(peers[static_cast<size_t>(clock)]);
            EXPECT_EQ(asked, expectedAsked);

            ASSERT_EQ(rows.size(), peers.size());
            std::vector<int> handedOn;
            for (const ClockValues &row : rows)
                handedOn.push_back(row.Clock);
            const std::vector<int> inventoryOrder = {0, 1, 2, 3, 4, 5};
            // With one clock at a time, rows handed on as done come in the order the clocks were
            // taken. In inventory order they are 0 to 5 whatever was read first.
            EXPECT_EQ(handedOn, inInventoryOrder ? inventoryOrder : c.Taken);
            for (const ClockValues &row : rows) {
                // Looked up by the row's clock number, since a row's position differs between the
                // two ways of handing on.
                const ClockValues &same = without[static_cast<size_t>(row.Clock)];
                EXPECT_EQ(row.Found.Values, same.Found.Values) << row.Clock;
                EXPECT_EQ(row.Found.FailedItem, same.Found.FailedItem) << row.Clock;
            }
        }
    }
}

// A site's plan puts first the clocks that answered no item in the reading before, in inventory order;
// a clock that stopped at a later item, or was not read, is not among them.
TEST(ReadingEngine, ASitesPlanReadsFirstTheClocksThatAnsweredNothingLastTime)
{
    Site site;
    for (int i = 0; i < 6; ++i) {
        InventoryClock clock;
        clock.IpText = "127.0.0.1:" + std::to_string(20000 + i);
        site.DeviceInventory.push_back(clock);
    }
    site.ColumnCatalogue = {{"亮度等级", ClockOid(21), "1.0", 10}, {"主服务器", ClockOid(8), "1.0", 10}};
    // Builds a reading that stopped at the given item, or a complete one for nullopt. An empty
    // optional is not equal to 0u, so a complete reading gets a value, and only one that failed at
    // item 0 has none.
    const auto failedAt = [](std::optional<size_t> item) {
        ClockReading found;
        found.FailedItem = item;
        if (item != 0u)
            found.Values = {"9"};
        return std::optional<ClockReading>(found);
    };
    SiteReading previous;
    // Clock 0 was read whole, clock 2 was not read and clock 3 stopped at its second item. That
    // leaves 1, 4 and 5 as the clocks that answered nothing.
    previous.Clocks = {failedAt(std::nullopt), failedAt(0), std::nullopt, failedAt(1), failedAt(0), failedAt(0)};

    EXPECT_EQ(PlanReadingOf(site).Plan.ReadFirst, std::vector<int>{});
    const ReadingPlan plan = PlanReadingOf(site, &previous).Plan;
    EXPECT_EQ(plan.ReadFirst, (std::vector<int>{1, 4, 5}));
    EXPECT_EQ(plan.Peers.size(), 6u);
    EXPECT_EQ(plan.Peers[4], "127.0.0.1:20004");

    // A reading of another inventory says nothing about this one's clocks.
    previous.Clocks.pop_back();
    EXPECT_EQ(PlanReadingOf(site, &previous).Plan.ReadFirst, std::vector<int>{});
    const SiteReading none;
    EXPECT_EQ(PlanReadingOf(site, &none).Plan.ReadFirst, std::vector<int>{});
}

TEST(ReadingEngine, NoRowAfterAStopAndTheThreadsEndSoon)
{
    SimClockFleet fleet;
    const std::vector<std::string> live = fleet.StartStandard(2);
    ReadingPlan plan;
    // All three clocks are in flight at once. The row of clock 0 is handed on, while that of clock
    // 2 has to wait for the silent clock 1 before it.
    plan.Peers = {live[0], SimClockFleet::DeadPeer(), live[1]};
    plan.ObjectIds = FiveItems();
    plan.RetryPause = 3000ms;
    plan.Concurrency = 3;
    Collected collected;
    CReadingEngine engine(plan, collected.RowSink(), collected.EndSink());
    {
        // The inner scope releases the mutex before Stop is called, since a callback that is just
        // handing on a row needs it to finish.
        std::unique_lock lock(collected.Mutex);
        ASSERT_TRUE(collected.Changed.wait_for(lock, 30s, [&] { return !collected.Rows.empty(); }));
    }
    engine.Stop(); // the silent clock is in its pause; the last clock's row waits behind it
    // Two seconds are less than the pause of three, so this succeeds only if Stop also ends a
    // pause that is under way.
    EXPECT_TRUE(engine.WaitFinished(std::chrono::steady_clock::now() + 2s));
    std::lock_guard lock(collected.Mutex);
    EXPECT_EQ(collected.Rows.size(), 1u);
    EXPECT_FALSE(collected.Ended);
}

// With no clock to read, the end callback must still come; ReadFleet would otherwise wait in vain
// for it.
TEST(ReadingEngine, AReadingWithoutClocksEndsAtOnce)
{
    ReadingPlan plan;
    plan.ObjectIds = FiveItems();
    EXPECT_TRUE(ReadFleet(plan).empty());
}

TEST(ReadingEngine, AClockSlowerThanTheDefaultTimeOutIsReadOnceReadTimeoutMsIsRaised)
{
    SimClockFleet fleet;
    // The delay is longer than the default settings wait, so the same agent first counts as silent
    // and is then read in full with a time-out of three times the delay.
    const int delay = LaterThanTheDefaultReadMs();
    ReadingPlan plan;
    plan.Peers = {fleet.Start(StandardClockValues(3), {"--delay", std::to_string(delay)})};
    plan.ObjectIds = {ClockOid(21), ClockOid(8)};
    // The agent answers whatever came during its delay at once after it: the second attempt comes after that.
    plan.RetryPause = std::chrono::milliseconds(delay);

    const ClockValues givenUp = ReadFleet(plan).at(0); // the defaults give up on it
    EXPECT_EQ(givenUp.Found.Values, std::vector<std::string>{});
    EXPECT_EQ(givenUp.Found.FailedItem, 0u);

    plan.Access.TimeoutMs = delay * 3;
    const ClockValues waitedFor = ReadFleet(plan).at(0);
    EXPECT_EQ(waitedFor.Found.Values, (std::vector<std::string>{"3", "198.51.100.1"}));
    EXPECT_EQ(waitedFor.Found.FailedItem, std::nullopt);
}

TEST(ReadingEngine, ThreadsThatCannotBeStartedEndTheReadingAsALocalFailure)
{
    SimClockFleet fleet;
    const std::vector<std::string> live = fleet.StartStandard(4);
    // The number is the zero-based start that throws: 0 fails before any thread runs, 1 after one
    // has started and 3 after three have.
    for (int failing : {0, 1, 3}) {
        SCOPED_TRACE(failing == 0 ? "no thread at all" : "thread " + std::to_string(failing) + " of four");
        ReadingPlan plan;
        plan.Peers = live;
        plan.ObjectIds = FiveItems();
        plan.Concurrency = 4;
        auto started = std::make_shared<std::atomic<int>>(0);
        // Stands in for the system refusing a thread: it throws the same kind of exception that
        // starting a std::jthread does. The count is shared by pointer, so that copies of the plan
        // count together.
        plan.StartThread = [started, failing](std::function<void()> body) {
            if ((*started)++ == failing)
                throw std::system_error(EAGAIN, std::generic_category());
            return std::jthread(std::move(body));
        };
        Collected collected;
        std::string failure;
        CReadingEngine engine(plan, collected.RowSink(), collected.EndSink(), [&](const std::string &why) {
            std::lock_guard lock(collected.Mutex);
            failure = why;
            collected.Changed.notify_all();
        });
        // WaitFinished is used because the end callback does not come after such a failure, so
        // WaitForEnd would wait its full time.
        EXPECT_TRUE(engine.WaitFinished(std::chrono::steady_clock::now() + 30s));
        std::lock_guard lock(collected.Mutex);
        EXPECT_EQ(failure, "本机资源不足：无法创建读取线程（" + std::generic_category().message(EAGAIN) + "）");
        EXPECT_FALSE(collected.Ended);
        // Threads that did start may have handed on some rows by then. Those must be complete
        // ones: a shortage on this machine must not appear as a clock that failed to answer.
        for (const ClockValues &row : collected.Rows)
            EXPECT_FALSE(row.Found.FailedItem) << row.Clock;
    }
}

TEST(ReadingEngine, NoDescriptorLeftIsALocalFailureNotAnUnknownClock)
{
#if defined(__SANITIZE_ADDRESS__)
    // The undefined-behaviour checker tells a valid object by writing it into a pipe of its own, which it
    // cannot open here, and then reports every virtual call as made on a broken object.
    GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
    SimClockFleet fleet;
    const std::vector<std::string> live = fleet.StartStandard(2);
    SnmpClockReaders({}, ReadAccessOf({})); // the library's one-time set-up reads its files before the descriptors run out

    // Every descriptor under a lowered soft limit taken, as a machine that has run out.
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit lowered = original;
    // F_DUPFD returns the lowest free descriptor number. If that is 10, the limit becomes 26,
    // which leaves numbers 10 to 25 to be used up. The next line works back from the limit to 10
    // and closes that probe again.
    lowered.rlim_cur = static_cast<rlim_t>(fcntl(0, F_DUPFD, 0)) + 16;
    close(static_cast<int>(lowered.rlim_cur - 16));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<int> taken;
    // Duplicates descriptor 0 until the system refuses, so that no number below the limit is left
    // for a socket.
    for (int fd; (fd = dup(0)) >= 0;)
        taken.push_back(fd);

    ReadingPlan plan;
    plan.Peers = live;
    plan.ObjectIds = FiveItems();
    plan.Concurrency = 2;
    Collected collected;
    std::string failure;
    {
        // The scope destroys the engine before the descriptors are given back, so nothing of this
        // reading can go on with them. The failure callback needs no notify, as the test waits
        // with WaitFinished.
        CReadingEngine engine(plan, collected.RowSink(), collected.EndSink(), [&](const std::string &why) {
            std::lock_guard lock(collected.Mutex);
            failure = why;
        });
        EXPECT_TRUE(engine.WaitFinished(std::chrono::steady_clock::now() + 30s));
    }
    // The descriptors and the limit are restored before the results are checked, because a failing
    // check may have to open files and the tests after this one run in the same process.
    for (int fd : taken)
        close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);

    std::lock_guard lock(collected.Mutex);
    // The reason names the missing socket and the system's own text for EMFILE. No row is handed
    // on, so neither clock is reported as silent for a fault that lies with this machine.
    EXPECT_EQ(failure, "本机资源不足：无法打开网络套接字（" + std::generic_category().message(EMFILE) + "）");
    EXPECT_TRUE(collected.Rows.empty());
    EXPECT_FALSE(collected.Ended);

    // With the descriptors back, the same clocks read whole.
    EXPECT_EQ(ReadFleet(plan).size(), 2u);
}
