// Every reading in the site's store: the changes only, whoever writes, what a clock's story gives back,
// the watcher's latest reading, pruning, and a writer killed in the middle.
#include "HistoryTestSite.h"
#include "StoreTestValues.h"
#include "TestSupport.h"
#include "TimeZone.h"
#include "store/SqlStatement.h"
#include "store/ClockHistory.h"
#include "store/HistoryStore.h"
#include "store/ReadingHistory.h"
#include "store/WatchSnapshot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace {

using std::chrono::system_clock;

// A failed open is reported by EXPECT and the object still exists, because a fatal ASSERT cannot
// be used in a constructor. Doing the open here lets the fixture hold the store as a plain member,
// already open when the history is built on it.
struct OpenStore
{
    explicit OpenStore(const std::string &path)
    {
        std::string error;
        EXPECT_TRUE(Store.Open(path, HistoryAccess::ReadWrite, error)) << error;
    }
    CHistoryStore Store;
};

// Takes one entry per clock in the order of the site's inventory; an empty entry stands for a
// clock the reading did not reach. The moment given here is only the reading's start, and each
// ClockReading brings its own.
SiteReading ReadingAt(int seconds, std::vector<std::optional<ClockReading>> clocks)
{
    return SiteReading{Moment(seconds), std::move(clocks)};
}

// Each reading ends three seconds after it started, which the tests rely on when they check 3000
// ms or the snapshot's end. A failed write is reported here but does not stop the caller, who then
// gets whatever is in recorded.
RecordedReading Record(CReadingHistory &history, const Site &site, const SiteReading &reading,
                       ReadingPurpose purpose = ReadingPurpose::Watch,
                       ReadingOutcome outcome = ReadingOutcome::Complete)
{
    RecordedReading recorded;
    std::string error;
    EXPECT_TRUE(history.Record(site, reading,
                               {ReadingProgram::Cli, purpose, outcome, reading.Started + std::chrono::seconds(3)},
                               recorded, error))
        << error;
    return recorded;
}

// Names replace the row ids so that the expected rows can be read. The order is by reading, then
// clock, then item, so all of reading 1's rows for 1001 precede those for 1002.
const char *const ChangesSql = "SELECT c.number, i.name, v.reading_id, v.value, v.offset_ms FROM value_changes v "
                               "JOIN clocks c ON c.id = v.clock_id JOIN items i ON i.id = v.item_id "
                               "ORDER BY v.reading_id, c.number, i.id";
const char *const AnswersSql = "SELECT c.number, a.reading_id, a.state, a.last_answer_at FROM answer_changes a "
                               "JOIN clocks c ON c.id = a.clock_id ORDER BY a.reading_id, c.number";

// A store in a folder of its own, open with a writer, in a time zone of the test's own.
class ReadingHistory : public testing::Test
{
protected:
    // The order of these members matters: the folder must exist before the store is opened in it,
    // and the history needs the open store. Destruction runs backwards, so the store is closed
    // before its folder goes.
    TimeZone zone{"Asia/Shanghai"};
    TemporaryFolder folder;
    const std::string path = folder.File(HistoryFileName);
    OpenStore open{path};
    CReadingHistory history{open.Store};
};

} // namespace

TEST_F(ReadingHistory, EachClockKeepsOnlyWhatChangedAndWhenItStoppedAndStartedAnswering)
{
    const Site site = HistorySite(2);

    // 1: both new. 2: the same, each clock's time a minute on with the same offset (0.4 s is no change).
    // 3: 1001's brightness and offset change, 1002 is silent. 4: 1002 answers up to 状态 and stops.
    // 5: 1002 answers everything again, as before.
    Record(history, site, ReadingAt(0, {AnsweredClock(Moment(0), "10"), AnsweredClock(Moment(0), "12")}));
    Record(history, site,
           ReadingAt(60, {AnsweredClock(Moment(60), "10"), AnsweredClock(Moment(60, 400), "12", "已同步", 0)}));
    // Kept for its SilentSince, checked at the end. 状态 is asked of 1001 again and is unchanged, so
    // this reading should add two value rows for that clock, not three.
    const RecordedReading third = Record(
        history, site, ReadingAt(120, {AnsweredClock(Moment(120), "15", "已同步", 5), SilentClock(Moment(120))}));
    // Cutting the values to one leaves 亮度 alone, and FailedItem is the zero-based index of the
    // item that gave no answer, 状态. The two must agree: one value read, item 1 failed.
    ClockReading partial = AnsweredClock(Moment(180), "12");
    partial.Values.resize(1);
    partial.FailedItem = 1;
    Record(history, site, ReadingAt(180, {AnsweredClock(Moment(180), "15", "已同步", 5), partial}),
           ReadingPurpose::Read, ReadingOutcome::Stopped);
    // 1001's time text has moved on by two minutes since reading 3, but it is still 5 s ahead, so
    // no row is due. 1002's values equal those of reading 1, so only its answering state changes.
    Record(history, site,
           ReadingAt(240, {AnsweredClock(Moment(240), "15", "已同步", 5), AnsweredClock(Moment(240), "12")}));

    // Both clocks were read at the same moment with offset 0, so one ending serves for both of
    // their first 时间 rows.
    const std::string firstTime = "|1|" + ClockTimeText(Moment(0), 0) + "|0";
    EXPECT_EQ(QueryRows(path, ChangesSql),
              (std::vector<std::string>{"1001|亮度|1|10|NULL", "1001|状态|1|已同步|NULL", "1001|时间" + firstTime,
                                        "1002|亮度|1|12|NULL", "1002|状态|1|已同步|NULL", "1002|时间" + firstTime,
                                        "1001|亮度|3|15|NULL",
                                        "1001|时间|3|" + ClockTimeText(Moment(120), 5) + "|5000"}));
    // Only the silent row carries a last answer. It is 60.4 s, from reading 2, although that
    // reading left no row in this table, so the last answer has to be remembered apart from the
    // changes.
    EXPECT_EQ(QueryRows(path, AnswersSql),
              (std::vector<std::string>{"1001|1|answering|NULL", "1002|1|answering|NULL",
                                        "1002|3|silent|" + std::to_string(StoreMilliseconds(Moment(60, 400))),
                                        "1002|4|partial|NULL", "1002|5|answering|NULL"}));
    // Times are taken relative to Moment(0) to keep the numbers short. A silent clock still counts
    // as reached, and both the silent clock of reading 3 and the partial one of reading 4 count as
    // unknown.
    EXPECT_EQ(QueryRows(path,
                        "SELECT id, started_at - " + std::to_string(StoreMilliseconds(Moment(0)))
                            + ", ended_at - started_at, program, purpose, outcome, clocks, reached, unknown "
                              "FROM readings ORDER BY id"),
              (std::vector<std::string>{"1|0|3000|clockadmin-cli|watch|complete|2|2|0",
                                        "2|60000|3000|clockadmin-cli|watch|complete|2|2|0",
                                        "3|120000|3000|clockadmin-cli|watch|complete|2|2|1",
                                        "4|180000|3000|clockadmin-cli|read|stopped|2|2|1",
                                        "5|240000|3000|clockadmin-cli|watch|complete|2|2|0"}));
    // The silent clock says since when it has not answered.
    EXPECT_EQ(third.ReadingId, 3);
    // A fatal check, since the next lines index both entries. There is one for each clock, left
    // empty for a clock that answered.
    ASSERT_EQ(third.SilentSince.size(), 2u);
    EXPECT_FALSE(third.SilentSince[0]);
    EXPECT_EQ(third.SilentSince[1], Moment(60, 400));
}

TEST_F(ReadingHistory, AWriterComparesWithWhatAnotherWriterRecordedMeanwhile)
{
    const Site site = HistorySite(1);
    // A second connection to the same file, so that neither history object sees what the other
    // recorded except through the database.
    OpenStore console(path);
    CReadingHistory &watching = history;
    CReadingHistory reading(console.Store);

    Record(watching, site, ReadingAt(0, {AnsweredClock(Moment(0), "10")}));
    // The console finds 11, then the watcher 11 too (no change), then the console 10 (a change back).
    Record(reading, site, ReadingAt(30, {AnsweredClock(Moment(30), "11")}), ReadingPurpose::Read);
    // This writer's own last value was 10. Were it to compare with that instead of with the stored
    // 11, it would add a row "3|11".
    Record(watching, site, ReadingAt(60, {AnsweredClock(Moment(60), "11")}));
    Record(reading, site, ReadingAt(90, {AnsweredClock(Moment(90), "10")}), ReadingPurpose::Read);
    // Item 1 is 亮度. Reading 3 has no row but still used up its number, so the console's change
    // back is found under 4.
    EXPECT_EQ(QueryRows(path, "SELECT reading_id, value FROM value_changes WHERE item_id = 1 ORDER BY reading_id"),
              (std::vector<std::string>{"1|10", "2|11", "4|10"}));
}

TEST_F(ReadingHistory, AClocksStoryFromAMomentStartsWithWhatHeldThenAndHasItsAlarms)
{
    const Site site = HistorySite(2);
    Record(history, site, ReadingAt(0, {AnsweredClock(Moment(0), "10"), AnsweredClock(Moment(0), "3")}));
    Record(history, site, ReadingAt(60, {AnsweredClock(Moment(60), "11"), SilentClock(Moment(60))}));
    Record(history, site, ReadingAt(120, {AnsweredClock(Moment(120), "11", "同步中", 3), SilentClock(Moment(120))}));
    Record(history, site,
           ReadingAt(180, {AnsweredClock(Moment(180), "12", "同步中", 3), AnsweredClock(Moment(180), "3")}));
    // TestAlarm derives the address and number from the id, so alarm 2 would belong to 10.0.0.2.
    // Both alarms are moved to clock 1001, which leaves 1002 with none for the check further down.
    Alarm old = TestAlarm(1, 0, "亮度");
    old.ClockIp = "10.0.0.1";
    old.ClockNumber = "1001";
    Alarm active = TestAlarm(2, 120, "状态");
    active.ClockIp = "10.0.0.1";
    active.ClockNumber = "1001";
    std::string error;
    ASSERT_TRUE(RecordAlarmEvents(open.Store, {Raised(old), Cleared(old, Moment(30)), Raised(active)}, error)) << error;

    // Writes a change as "reading item=value", followed by the offset in whole seconds if there is
    // one, so a mismatch shows up as readable text: "3 时间=… 3" is a clock 3 s ahead.
    const auto changesOf = [](const ClockHistory &story) {
        std::vector<std::string> lines;
        for (const StoredValueChange &change : story.Changes)
            lines.push_back(std::to_string(change.ReadingId) + " " + change.Item + "=" + change.Value
                            + (change.OffsetSeconds ? " " + std::to_string(static_cast<int>(*change.OffsetSeconds))
                                                    : ""));
        return lines;
    };
    ClockHistory story;
    // At 90 s, 亮度 was 11 since reading 2, while 状态 and 时间 still held from reading 1. These three
    // open the story under their own reading numbers; 亮度=10 had been replaced by then and is left
    // out.
    ASSERT_TRUE(LoadClockHistory(open.Store, {"10.0.0.1", "1001"}, Moment(90), story, error)) << error;
    EXPECT_TRUE(story.Known);
    EXPECT_EQ(story.Location, "二号楼 1");
    EXPECT_EQ(changesOf(story),
              (std::vector<std::string>{"1 状态=已同步", "1 时间=" + ClockTimeText(Moment(0), 0) + " 0", "2 亮度=11",
                                        "3 状态=同步中", "3 时间=" + ClockTimeText(Moment(120), 3) + " 3",
                                        "4 亮度=12"}));
    // The old alarm was cleared at 30 s, before the story begins at 90 s, so only the one raised
    // at 120 s remains.
    EXPECT_EQ(Described(story.Alarms), Described(std::vector<Alarm>{active}));
    EXPECT_EQ(story.LatestReading, Moment(180));

    // The same story object is filled again, so each load has to replace what the previous one
    // left. 1002 fell silent in reading 2, was still silent in reading 3, which adds nothing, and
    // answered again in reading 4.
    ASSERT_TRUE(LoadClockHistory(open.Store, {"10.0.0.2", "1002"}, Moment(90), story, error)) << error;
    ASSERT_EQ(story.Answers.size(), 2u);
    EXPECT_EQ(story.Answers[0].ReadingId, 2);
    EXPECT_EQ(story.Answers[0].State, AnswerState::Silent);
    EXPECT_EQ(story.Answers[0].LastAnswer, Moment(0));
    EXPECT_EQ(story.Answers[1].State, AnswerState::Answering);
    // Without a starting moment the whole past comes back: answering in reading 1, silent in 2 and
    // answering in 4.
    ASSERT_TRUE(LoadClockHistory(open.Store, {"10.0.0.2", "1002"}, std::nullopt, story, error)) << error;
    EXPECT_EQ(story.Answers.size(), 3u);
    EXPECT_EQ(story.Alarms.size(), 0u);

    // A clock the store has not met is no error: the load succeeds, Known is false and the earlier
    // changes are gone from story.
    ASSERT_TRUE(LoadClockHistory(open.Store, {"10.9.9.9", "9"}, std::nullopt, story, error)) << error;
    EXPECT_FALSE(story.Known);
    EXPECT_TRUE(story.Changes.empty());
}

TEST_F(ReadingHistory, TheWatchersLatestReadingComesBackAsItWasInTheConsolesClockOrder)
{
    const Site site = HistorySite(3);
    ClockReading partial = AnsweredClock(Moment(5), "7");
    partial.Values.resize(1);
    partial.FailedItem = 1;
    // One timing for the one value read. The quarter second and the 1234 microseconds show that
    // the snapshot keeps finer times than whole seconds or milliseconds.
    partial.Timings = {ValueTiming{Moment(4, 250), std::chrono::microseconds(1234)}};
    const SiteReading reading = ReadingAt(0, {AnsweredClock(Moment(1), "10"), partial, std::nullopt});
    Record(history, site, ReadingAt(0, {AnsweredClock(Moment(1), "10"), std::nullopt, std::nullopt}),
           ReadingPurpose::Read);
    std::optional<WatchSnapshot> snapshot;
    std::string error;
    // The number passed is that of the reading already shown, so 0 asks for whatever watcher's
    // reading there is. Finding none is a success with an empty snapshot.
    ASSERT_TRUE(LoadWatchSnapshot(open.Store, 0, snapshot, error)) << error;
    EXPECT_FALSE(snapshot) << "a reading by hand is no watcher's";
    const int64_t id = Record(history, site, reading).ReadingId;

    ASSERT_TRUE(LoadWatchSnapshot(open.Store, 0, snapshot, error)) << error;
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->ReadingId, id);
    EXPECT_EQ(snapshot->Ended, reading.Started + std::chrono::seconds(3));
    ASSERT_TRUE(LoadWatchSnapshot(open.Store, id, snapshot, error)) << error;
    EXPECT_FALSE(snapshot) << "nothing newer than the reading already shown";

    // The console's inventory lists the clocks the other way round, and has one the watcher did not.
    ASSERT_TRUE(LoadWatchSnapshot(open.Store, id - 1, snapshot, error)) << error;
    Site console = site;
    // The console's order becomes 1003, 1002, 1001, 1009. Results must be matched by clock and not
    // by position: 1003 was not reached, 1002 is the partial one, 1001 answered fully, and 1009 is
    // unknown to the watcher.
    std::reverse(console.DeviceInventory.begin(), console.DeviceInventory.end());
    console.DeviceInventory.push_back(InventoryClock{"10.0.0.9", "1009", "", "", "", "", ""});
    const SiteReading shown = SnapshotForSite(*snapshot, console);
    EXPECT_EQ(shown.Started, reading.Started);
    ASSERT_EQ(shown.Clocks.size(), 4u);
    EXPECT_FALSE(shown.Clocks[0]);
    ASSERT_TRUE(shown.Clocks[1]);
    EXPECT_EQ(shown.Clocks[1]->Values, partial.Values);
    EXPECT_EQ(shown.Clocks[1]->FailedItem, partial.FailedItem);
    EXPECT_EQ(shown.Clocks[1]->ReadAt, partial.ReadAt);
    EXPECT_EQ(shown.Clocks[1]->Timings[0].AnsweredAt, Moment(4, 250));
    EXPECT_EQ(shown.Clocks[1]->Timings[0].RoundTrip, std::chrono::microseconds(1234));
    ASSERT_TRUE(shown.Clocks[2]);
    EXPECT_EQ(shown.Clocks[2]->Values, reading.Clocks[0]->Values);
    EXPECT_FALSE(shown.Clocks[3]);

    // Cuts the stored snapshot short. Loading must then fail with an error that says it is
    // damaged, not hand back the part that is still there.
    ExecuteOn(path, "UPDATE watch_snapshot SET data = substr(data, 1, 40)");
    ASSERT_FALSE(LoadWatchSnapshot(open.Store, 0, snapshot, error));
    EXPECT_NE(error.find("已损坏"), std::string::npos) << error;
}

TEST_F(ReadingHistory, PruningKeepsTheDaysAskedForAndWhatHeldAtTheCutOnceADay)
{
    const Site site = HistorySite(1);
    constexpr int Day = 24 * 60 * 60;
    // Day 0: 10, then 11; day 1: 12; day 5: 12 again (no change), day 6: 13.
    for (const auto &[at, value] : std::vector<std::pair<int, const char *>>{
             {100, "10"}, {200, "11"}, {Day, "12"}, {5 * Day, "12"}, {6 * Day, "13"}})
        Record(history, site, ReadingAt(at, {AnsweredClock(Moment(at), value)}));
    // All three are raised on day 0. The first is cleared on day 1, before the cut, the second on
    // day 4, after it, and the third stays active.
    Alarm cleared = TestAlarm(1, 0);
    Alarm lateCleared = TestAlarm(2, 0);
    Alarm active = TestAlarm(3, 0);
    std::string error;
    ASSERT_TRUE(RecordAlarmEvents(open.Store,
                                  {Raised(cleared), Raised(lateCleared), Raised(active), Cleared(cleared, Moment(Day)),
                                   Cleared(lateCleared, Moment(4 * Day))},
                                  error))
        << error;

    // Three days kept at day 6 12:00: the cut is day 3 12:00.
    ASSERT_TRUE(history.PruneWhenDue(3, Moment(6 * Day + Day / 2), error)) << error;
    // The row from reading 3 outlives the reading itself, because 12 was the value in force at the
    // cut. Reading 4 brought no change, so without that row nothing would tell what 亮度 was until
    // day 6.
    EXPECT_EQ(QueryRows(path, "SELECT reading_id, value FROM value_changes WHERE item_id = 1 ORDER BY reading_id"),
              (std::vector<std::string>{"3|12", "5|13"}));
    EXPECT_EQ(QueryRows(path, "SELECT id FROM readings ORDER BY id"), (std::vector<std::string>{"4", "5"}));
    // What counts is when an alarm was cleared, not when it was raised, so alarms 2 and 3 stay
    // despite starting on day 0. The events of alarm 1 go with it.
    EXPECT_EQ(QueryRows(path, "SELECT id FROM alarms ORDER BY id"), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(QueryRows(path, "SELECT DISTINCT alarm_id FROM alarm_events ORDER BY alarm_id"),
              (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(QueryRows(path, "SELECT highest_id FROM alarm_sequence"), std::vector<std::string>{"3"});
    // What held at the cut is still a clock's story from then on.
    ClockHistory story;
    ASSERT_TRUE(LoadClockHistory(open.Store, {"10.0.0.1", "1001"}, Moment(3 * Day), story, error)) << error;
    const auto brightness = std::find_if(story.Changes.begin(), story.Changes.end(),
                                         [](const StoredValueChange &change) { return change.Item == "亮度"; });
    ASSERT_NE(brightness, story.Changes.end());
    EXPECT_EQ(brightness->Value, "12");
    // The change still gives day 1 as its moment, although reading 3 is no longer among the
    // readings.
    EXPECT_EQ(brightness->At, Moment(Day));

    // Within a day of the last pruning nothing goes, whatever the setting; a day later it does.
    ASSERT_TRUE(history.PruneWhenDue(1, Moment(7 * Day), error)) << error;
    EXPECT_EQ(QueryRows(path, "SELECT id FROM readings ORDER BY id"), (std::vector<std::string>{"4", "5"}));
    // Exactly one day after the first pruning is enough. The cut is now day 6 12:00, so reading 5
    // is older than it too.
    ASSERT_TRUE(history.PruneWhenDue(1, Moment(7 * Day + Day / 2), error)) << error;
    EXPECT_EQ(QueryRows(path, "SELECT id FROM readings ORDER BY id"), (std::vector<std::string>{"5"}))
        << "the latest reading stays whatever its age";
    // The writer goes on after pruning: the next reading is number 6, compared with what held.
    Record(history, site, ReadingAt(8 * Day, {AnsweredClock(Moment(8 * Day), "13")}));
    EXPECT_EQ(QueryRows(path, "SELECT max(id) FROM readings"), std::vector<std::string>{"6"});
    // 13 with offset 0 is what already held, so the new reading adds no rows for any item.
    EXPECT_EQ(QueryRows(path, "SELECT count(*) FROM value_changes WHERE reading_id = 6"),
              std::vector<std::string>{"0"});
}

TEST_F(ReadingHistory, AWriterKilledWhileItWritesLosesAtMostTheReadingUnderWay)
{
    // The highest number a writer has reported, carried across all three runs.
    int64_t lastSaid = 0;
    // Killed three times at different points of its work; each restart goes on from the store.
    for (int run = 0; run < 3; ++run) {
        CStoreProbe writer({"write-readings", path});
        // The runs are killed after 20, 27 and 34 lines.
        for (int i = 0; i < 20 + 7 * run; ++i) {
            const std::string line = writer.ReadLine();
            // Tests for the prefix. An "error" line fails here, as does the empty line that
            // ReadLine gives once the probe has ended. The number starts after the nine characters
            // of "recorded ".
            ASSERT_EQ(line.rfind("recorded ", 0), 0u) << line;
            lastSaid = std::stoll(line.substr(9));
        }
        // The writer does not wait for its lines to be read, so it may be anywhere in a later
        // reading when the signal comes. The status must show death by SIGKILL, not an exit of its
        // own.
        const int status = writer.Kill();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    EXPECT_EQ(QueryRows(path, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    // Every reading that a writer said it had recorded is there, numbered without a gap.
    const std::vector<std::string> counts = QueryRows(path, "SELECT count(*), min(id), max(id) FROM readings");
    ASSERT_EQ(counts.size(), 1u);
    // The row reads "count|min|max", so the text after the last bar is the highest id. It may
    // exceed lastSaid, as the writer can have recorded more than was read from the pipe.
    const int64_t highest = std::stoll(counts[0].substr(counts[0].rfind('|') + 1));
    EXPECT_GE(highest, lastSaid);
    // A count equal to the highest id, with 1 as the lowest, leaves no room for a gap.
    EXPECT_EQ(counts[0], std::to_string(highest) + "|1|" + std::to_string(highest));
    // Value rows must not remain from a reading whose own row was never stored.
    EXPECT_EQ(QueryRows(path, "SELECT count(*) FROM value_changes WHERE reading_id > " + std::to_string(highest)),
              std::vector<std::string>{"0"});
}
