/*
 * Checks that batches of alarm events are recorded whole or not at all, and that alarms, their
 * acknowledgements and the highest id given come back as recorded. The tests write to a real
 * SQLite file in a temporary folder with RecordAlarmEvents, then read it back through the store's
 * own functions and, where the tables themselves matter, through QueryRows on a second connection.
 * Alarms are compared as the one-line texts of Described, so a mismatch shows the field that
 * differs. A test that reopens the file or changes it from outside destroys the store first and
 * then calls Open again.
 */
#include "StoreTestValues.h"
#include "TestSupport.h"

#include "store/AlarmRecords.h"
#include "store/HistoryStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class AlarmRecords : public ::testing::Test
{
protected:
    void SetUp() override { Open(); }

    // Also called from test bodies to reopen the same file. A failed ASSERT_TRUE leaves only this
    // function: after SetUp the test body is skipped, but a body that called Open itself runs on.
    void Open()
    {
        m_store = std::make_unique<CHistoryStore>();
        std::string error;
        ASSERT_TRUE(m_store->Open(Path(), HistoryAccess::ReadWrite, error)) << error;
    }

    std::string Path() const { return m_folder.File(HistoryFileName); }
    CHistoryStore &Store() { return *m_store; }

    void Record(const std::vector<AlarmEvent> &events)
    {
        std::string error;
        ASSERT_TRUE(RecordAlarmEvents(Store(), events, error)) << error;
        // A success must also leave the error text untouched.
        EXPECT_EQ(error, "");
    }

    // A function that returns a value cannot use the ASSERT macros, so a failed listing is marked
    // with EXPECT_TRUE and whatever was filled in is returned.
    std::vector<StoredAlarm> Listed(AlarmListing listing)
    {
        std::vector<StoredAlarm> alarms;
        std::string error;
        EXPECT_TRUE(ListAlarms(Store(), listing, alarms, error)) << error;
        return alarms;
    }

    ActiveAlarms Loaded()
    {
        ActiveAlarms loaded;
        std::string error;
        EXPECT_TRUE(LoadActiveAlarms(Store(), loaded, error)) << error;
        return loaded;
    }

    // Declared before m_store, so it is destroyed after it: the database is closed before its
    // folder goes.
    TemporaryFolder m_folder;
    std::unique_ptr<CHistoryStore> m_store;
};

} // namespace

TEST_F(AlarmRecords, AnEmptyStoreHasNoAlarmsAndHasGivenNoId)
{
    const ActiveAlarms loaded = Loaded();
    EXPECT_TRUE(loaded.Alarms.empty());
    EXPECT_EQ(loaded.HighestId, 0);
    EXPECT_TRUE(Listed(AlarmListing::All).empty());
    // An empty batch is a success that writes no event.
    Record({});
    EXPECT_EQ(QueryRows(Path(), "SELECT count(*) FROM alarm_events"), std::vector<std::string>{"0"});
}

TEST_F(AlarmRecords, RaisedAcknowledgedAndClearedAlarmsComeBackAsRecorded)
{
    Alarm state = TestAlarm(1, 10);
    Alarm lost = TestAlarm(2, 10, LostContactItem);
    // Quotes and SQL words in the item here, and in a remark below, would break the statement or
    // drop the table if values were pasted into the SQL text. They must come back as plain data.
    Alarm quoted = TestAlarm(3, 20, "时间源'); DROP TABLE alarms; --");
    quoted.ClockLocation = "机房 \"B\" 区\n第二排";
    Record({Raised(state), Raised(lost), Raised(quoted)});

    // Acknowledged also writes the acknowledgement into state itself, so the later Cleared(state)
    // and Described(state) carry it. It has to run before them.
    const AlarmEvent stateAcknowledged = Acknowledged(state, "zhang", "已派人查看", Moment(30, 250));
    const AlarmEvent quotedAcknowledged = Acknowledged(quoted, "li", "'; DELETE FROM alarm_events; --", Moment(31));
    // The clear at second 40 stands before the acknowledgement at second 31, so the rows expected
    // below can only come from the order of recording, not from sorting by time.
    Record({stateAcknowledged, Cleared(lost, Moment(40, 999)), quotedAcknowledged});

    const Alarm later = TestAlarm(4, 50);
    Record({Cleared(state, Moment(50, 1)), Raised(later)});

    EXPECT_EQ(Described(Listed(AlarmListing::All)),
              (std::vector<std::string>{Described(state, Moment(50, 1)), Described(lost, Moment(40, 999)),
                                        Described(quoted), Described(later)}));
    // Alarms 1 and 2 are cleared and drop out; an acknowledged alarm such as 3 stays active.
    EXPECT_EQ(Described(Listed(AlarmListing::Active)), (std::vector<std::string>{Described(quoted), Described(later)}));

    // The events keep the whole history, in the order they came; a reader of the file sees it as documented.
    EXPECT_EQ(QueryRows(Path(), "SELECT alarm_id, kind, at, ack_by, ack_remark FROM alarm_events ORDER BY seq"),
              (std::vector<std::string>{
                  "1|raised|1772582410001|NULL|NULL",
                  "2|raised|1772582410002|NULL|NULL",
                  "3|raised|1772582420003|NULL|NULL",
                  "1|acknowledged|1772582430250|zhang|已派人查看",
                  "2|cleared|1772582440999|NULL|NULL",
                  "3|acknowledged|1772582431000|li|'; DELETE FROM alarm_events; --",
                  "1|cleared|1772582450001|NULL|NULL",
                  "4|raised|1772582450004|NULL|NULL",
              }));
    // The alarms table holds the latest state, one row per alarm. Alarm 1 keeps its
    // acknowledgement after the clear: Moment(30, 250) is 1772582400000 + 30250 = 1772582430250.
    EXPECT_EQ(QueryRows(Path(), "SELECT id, cleared_at, ack_by, ack_at FROM alarms ORDER BY id"),
              (std::vector<std::string>{"1|1772582450001|zhang|1772582430250", "2|1772582440999|NULL|NULL",
                                        "3|NULL|li|1772582431000", "4|NULL|NULL|NULL"}));
    EXPECT_EQ(QueryRows(Path(), "SELECT highest_id FROM alarm_sequence"), std::vector<std::string>{"4"});
}

TEST_F(AlarmRecords, AReopenedStoreGivesBackTheActiveAlarmsWithTheirAcknowledgementsAndTheHighestId)
{
    Alarm first = TestAlarm(7, 1), second = TestAlarm(8, 2, LostContactItem), third = TestAlarm(9, 3);
    Record({Raised(first), Raised(second), Raised(third)});
    // The empty remark still makes an acknowledgement, which must be told apart from none after
    // the reopening.
    Record({Acknowledged(second, "wang", "", Moment(5, 5)), Cleared(first, Moment(6))});
    // Ends the store before another one opens the file, so what is loaded next can only come from
    // the file.
    m_store.reset();

    Open();
    const ActiveAlarms loaded = Loaded();
    EXPECT_EQ(Described(loaded.Alarms), (std::vector<std::string>{Described(second), Described(third)}));
    // Stops here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(loaded.Alarms.size(), 2u);
    ASSERT_TRUE(loaded.Alarms[0].Acknowledged.has_value());
    EXPECT_EQ(loaded.Alarms[0].Acknowledged->By, "wang");
    EXPECT_FALSE(loaded.Alarms[1].Acknowledged.has_value());
    EXPECT_EQ(loaded.HighestId, 9);

    // The restarted watcher goes on from there.
    Record({Cleared(loaded.Alarms[0], Moment(10)), Raised(TestAlarm(10, 10))});
    // One batch cleared alarm 8 and raised alarm 10, so the highest id moves from 9 to 10 and
    // alarms 9 and 10 are left active.
    EXPECT_EQ(Loaded().HighestId, 10);
    EXPECT_EQ(Described(Listed(AlarmListing::Active)),
              (std::vector<std::string>{Described(third), Described(TestAlarm(10, 10))}));
}

TEST_F(AlarmRecords, TheHighestIdStaysWhenTheAlarmsThatHadItAreGone)
{
    // Id 12 comes before 5, so the highest id has to be the greatest one and not the last one
    // recorded.
    Record({Raised(TestAlarm(3)), Raised(TestAlarm(12)), Raised(TestAlarm(5))});
    EXPECT_EQ(Loaded().HighestId, 12);
    // As when old history is taken out of the file.
    m_store.reset();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(Path().c_str(), &db), SQLITE_OK);
    // Takes out alarms 12 and 5 but leaves alarm_sequence alone. A highest id worked out from the
    // remaining rows would be 3; the expected 12 keeps a used id from being given again.
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM alarm_events WHERE alarm_id >= 5; DELETE FROM alarms WHERE id >= 5",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Open();
    const ActiveAlarms loaded = Loaded();
    EXPECT_EQ(Described(loaded.Alarms), std::vector<std::string>{Described(TestAlarm(3))});
    EXPECT_EQ(loaded.HighestId, 12);
}

TEST_F(AlarmRecords, ABatchThatDoesNotFitTheStoreRecordsNothingAndSaysWhy)
{
    Alarm active = TestAlarm(1), cleared = TestAlarm(2);
    Record({Raised(active), Raised(cleared), Cleared(cleared, Moment(5))});
    // A fresh alarm 1 without an acknowledgement, for an event whose kind says acknowledged but
    // which lacks who and when.
    Alarm unacknowledged = TestAlarm(1);
    // A copy, because Acknowledged changes the alarm it is given and cleared is still compared in
    // its unacknowledged form below.
    Alarm lateAcknowledgement = cleared;
    const AlarmEvent lateAcknowledged = Acknowledged(lateAcknowledgement, "zhao", "", Moment(6));
    // Wrong is the one event that spoils an otherwise good batch; Expected is the whole error
    // text.
    struct Case
    {
        const char *Name;
        AlarmEvent Wrong;
        std::string Expected;
    };
    const Case cases[] = {
        {"an id raised again", Raised(TestAlarm(1)), "告警 1 已经在历史数据库“" + Path() + "”中，编号不能再用"},
        {"a clear of an unknown alarm", Cleared(TestAlarm(99), Moment(6)),
         "无法清除告警 99：历史数据库“" + Path() + "”中没有这个告警"},
        {"a clear of a cleared alarm", Cleared(cleared, Moment(6)), "无法清除告警 2：它已经清除"},
        {"an acknowledgement of a cleared alarm", lateAcknowledged, "无法确认告警 2：它已经清除"},
        {"an acknowledgement without who and when",
         {AlarmEvent::Kind::Acknowledged, unacknowledged, Moment(6)},
         "告警 1 的确认事件没有确认的人和时间"},
        {"id 0", Raised(TestAlarm(0)), "告警编号必须大于 0（0）"},
    };
    // The raw rows before the failing batches, to show afterwards that not even an event was
    // added.
    const std::vector<std::string> events = QueryRows(Path(), "SELECT * FROM alarm_events");
    // The cases share one store. If a failed batch left alarm 20 behind, the next case would
    // already fail on that id with another message.
    for (const Case &test : cases) {
        SCOPED_TRACE(test.Name);
        std::string error;
        // Good events before and after the wrong one: none of them stays.
        EXPECT_FALSE(RecordAlarmEvents(
            Store(), {Raised(TestAlarm(20)), Cleared(active, Moment(6)), test.Wrong, Raised(TestAlarm(21))}, error));
        EXPECT_EQ(error, test.Expected);
        EXPECT_EQ(Described(Listed(AlarmListing::All)),
                  (std::vector<std::string>{Described(active), Described(cleared, Moment(5))}));
        EXPECT_EQ(QueryRows(Path(), "SELECT * FROM alarm_events"), events);
        // Alarm 20 was raised ahead of the wrong event, so a highest id of 20 here would mean that
        // the sequence was not rolled back with the rest.
        EXPECT_EQ(Loaded().HighestId, 2);
    }
    // The store takes the next good batch.
    Record({Raised(TestAlarm(20))});
    EXPECT_EQ(Loaded().HighestId, 20);
}

TEST_F(AlarmRecords, FindAlarmGivesOneAlarmOrNone)
{
    const Alarm alarm = TestAlarm(4);
    Record({Raised(alarm), Cleared(alarm, Moment(9))});
    std::optional<StoredAlarm> found;
    std::string error;
    // A cleared alarm is found too, with its cleared time.
    ASSERT_TRUE(FindAlarm(Store(), 4, found, error)) << error;
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(Described(found->Subject, found->Cleared), Described(alarm, Moment(9)));
    // found still holds alarm 4 from the call before. An unknown id is a success that empties it,
    // not an error.
    ASSERT_TRUE(FindAlarm(Store(), 5, found, error)) << error;
    EXPECT_FALSE(found.has_value());
}
