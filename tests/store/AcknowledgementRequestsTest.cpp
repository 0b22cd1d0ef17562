/*
 * Follows acknowledgement requests through the history store: a shell's connection files a
 * request, and the watcher's connection lists it and later settles it together with alarm events.
 * Both connections are open on the same database file, so what one writes is checked through the
 * other. An alarm must be recorded as active before a request for it is accepted. The second test
 * covers the requests that are turned down immediately.
 */
#include "StoreTestValues.h"
#include "TestSupport.h"

#include "store/AcknowledgementRequests.h"
#include "store/AlarmRecords.h"
#include "store/HistoryStore.h"

#include <gtest/gtest.h>

namespace {

// The watcher's connection and a shell's, on one store.
struct TwoConnections
{
    TwoConnections()
    {
        std::string error;
        EXPECT_TRUE(Watcher.Open(Folder.File(HistoryFileName), HistoryAccess::ReadWrite, error)) << error;
        EXPECT_TRUE(Shell.Open(Folder.File(HistoryFileName), HistoryAccess::ReadWrite, error)) << error;
    }

    // Asks through the watcher's connection, so a request filed by the shell appears here only
    // once it has reached the shared file.
    std::vector<AcknowledgementRequest> Pending()
    {
        std::vector<AcknowledgementRequest> requests;
        std::string error;
        EXPECT_TRUE(PendingAcknowledgementRequests(Watcher, requests, error)) << error;
        return requests;
    }

    // Declared before the connections so that it is destroyed after them, when the database file
    // is no longer in use.
    TemporaryFolder Folder;
    CHistoryStore Watcher, Shell;
};

std::string Path(const TwoConnections &store)
{
    return store.Folder.File(HistoryFileName);
}

} // namespace

TEST(AcknowledgementRequests, AShellsRequestWaitsUntilTheWatcherSettlesItWithTheAcknowledgement)
{
    TwoConnections store;
    Alarm first = TestAlarm(1), second = TestAlarm(2);
    std::string error;
    ASSERT_TRUE(RecordAlarmEvents(store.Watcher, {Raised(first), Raised(second)}, error)) << error;

    int64_t acknowledge = 0, again = 0;
    // The request goes in with Id 0, and the id the store gave it comes back through acknowledge.
    ASSERT_TRUE(RequestAcknowledgement(store.Shell, {0, 1, "zhang", "夜班已处理", Moment(60)}, acknowledge, error))
        << error;
    ASSERT_TRUE(RequestAcknowledgement(store.Shell, {0, 2, "li", "", Moment(61)}, again, error)) << error;
    // Growing ids let the pending list and the query below be checked in the order of filing.
    EXPECT_GT(again, acknowledge);
    // Nothing changes until the watcher applies them.
    std::vector<StoredAlarm> alarms;
    ASSERT_TRUE(ListAlarms(store.Shell, AlarmListing::Active, alarms, error)) << error;
    EXPECT_EQ(Described(alarms), (std::vector<std::string>{Described(first), Described(second)}));

    const std::vector<AcknowledgementRequest> pending = store.Pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].Id, acknowledge);
    EXPECT_EQ(pending[0].AlarmId, 1);
    EXPECT_EQ(pending[0].By, "zhang");
    EXPECT_EQ(pending[0].Remark, "夜班已处理");
    EXPECT_EQ(pending[0].RequestedAt, Moment(60));
    EXPECT_EQ(pending[1].Id, again);

    // The watcher's book took the first and refused the second (say, it had cleared meanwhile).
    const AlarmEvent acknowledged = Acknowledged(first, pending[0].By, pending[0].Remark, Moment(70));
    // Events and settlements go in as one batch, so an alarm's change and the answer to its
    // request are recorded together. The refusal carries a reason, while the accepted request has
    // an empty one.
    ASSERT_TRUE(RecordAlarmEvents(store.Watcher, {acknowledged, Cleared(second, Moment(70))},
                                  {{acknowledge, true, "", Moment(70)}, {again, false, "告警 2 已经清除", Moment(70)}},
                                  error))
        << error;
    EXPECT_TRUE(store.Pending().empty());
    ASSERT_TRUE(ListAlarms(store.Shell, AlarmListing::All, alarms, error)) << error;
    EXPECT_EQ(Described(alarms), (std::vector<std::string>{Described(first), Described(second, Moment(70))}));
    // Read from the table itself, because settled requests no longer appear in the pending list.
    // Times are stored in milliseconds: Moment(60) is 1772582460000 and Moment(70) is 10000 more.
    EXPECT_EQ(QueryRows(Path(store),
                        "SELECT alarm_id, ack_by, requested_at, settled_at, outcome, reason "
                        "FROM alarm_ack_requests ORDER BY id"),
              (std::vector<std::string>{"1|zhang|1772582460000|1772582470000|acknowledged|",
                                        "2|li|1772582461000|1772582470000|refused|告警 2 已经清除"}));

    // A request settles once: a second settling records nothing of its batch.
    EXPECT_FALSE(RecordAlarmEvents(store.Watcher, {Raised(TestAlarm(3))}, {{acknowledge, true, "", Moment(80)}},
                                   error));
    EXPECT_EQ(error, "确认请求 " + std::to_string(acknowledge) + " 不存在，或已经处理过");
    // The rejected batch also raised alarm 3. Finding still two alarms shows that the failed
    // settlement took the whole batch with it.
    ASSERT_TRUE(ListAlarms(store.Shell, AlarmListing::All, alarms, error)) << error;
    EXPECT_EQ(alarms.size(), 2u);
}

TEST(AcknowledgementRequests, ARequestForAnAlarmThatIsNotActiveIsRefusedAtOnce)
{
    TwoConnections store;
    const Alarm cleared = TestAlarm(5);
    std::string error;
    ASSERT_TRUE(RecordAlarmEvents(store.Watcher, {Raised(cleared), Cleared(cleared, Moment(9))}, error)) << error;
    // Alarm 5 was raised and then cleared, while 6 was never recorded. The messages differ so that
    // the user can tell a finished alarm from a wrong number.
    const struct
    {
        int64_t AlarmId;
        std::string Expected;
    } cases[] = {
        {5, "告警 5 已经清除，不用确认"},
        {6, "没有告警 6（历史数据库“" + Path(store) + "”中没有这个编号）"},
    };
    for (const auto &test : cases) {
        int64_t request = 0;
        EXPECT_FALSE(RequestAcknowledgement(store.Shell, {0, test.AlarmId, "zhang", "", Moment(10)}, request, error));
        EXPECT_EQ(error, test.Expected);
    }
    // A refused request must not leave a row behind for the watcher to pick up later.
    EXPECT_TRUE(store.Pending().empty());
}
