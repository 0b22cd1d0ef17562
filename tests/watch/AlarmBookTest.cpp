/*
 * Feeds hand-made readings of a small site to an alarm book and compares the events it returns
 * with their log lines. Judge turns each reading into raised and cleared events, and Acknowledge
 * and AcknowledgeAll act on what is still active. ActiveAlarms, Counts and NextId show the state
 * the book carries from one reading to the next, so the order of the calls within a test matters.
 * The moments come from Minute and not from the system clock, which lets the tests compare times
 * exactly.
 */
#include "WatchSite.h"

#include "watch/AlarmBook.h"
#include "watch/AlarmLogLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Events as the site log's lines: what happened, to which alarm and clock, with which value and rule.
std::vector<std::string> Lines(const std::vector<AlarmEvent> &events)
{
    std::vector<std::string> lines;
    for (const AlarmEvent &event : events)
        lines.push_back(AlarmEventLogLine(event));
    return lines;
}

// Every clock of the watch site well, but clock `clock` with these answers (or not reached).
SiteReading WellBut(size_t clock, std::optional<ClockReading> found, std::chrono::system_clock::time_point at)
{
    std::vector<std::optional<ClockReading>> clocks = {Well(at), Well(at), Well(at)};
    // The place counts from 0 in the inventory and must be below 3, since nothing checks it. An
    // empty optional means the reading did not get to the clock, while Silent means the clock was
    // asked and gave nothing; the book treats the two differently.
    clocks[clock] = std::move(found);
    return ReadingOf(std::move(clocks), at);
}

SiteReading WithBrightness(const std::string &brightness, std::chrono::system_clock::time_point at)
{
    // The other three answers keep to their rules or have none, so only the brightness of clock
    // 2202 can raise or clear an alarm here.
    return WellBut(1, Answered({"已同步", brightness, ClockTimeText(at), "V1.2"}, at), at);
}

Alarm ActiveAlarm(int64_t id, const InventoryClock &clock, const std::string &item, const std::string &rule)
{
    Alarm alarm;
    alarm.Id = id;
    alarm.ClockIp = clock.IpText;
    alarm.ClockNumber = clock.Number;
    alarm.ClockLocation = clock.Location;
    alarm.Item = item;
    alarm.Value = rule.empty() ? "" : "31";
    alarm.Rule = rule;
    // An hour before Minute(0), so that a restored alarm which was kept can be told from one
    // raised afresh during the test.
    alarm.Since = Minute(-60);
    return alarm;
}

} // namespace

TEST(AlarmBook, ABreakRaisesAnAcknowledgementHoldsUntilItClearsAndANewBreakIsANewAlarm)
{
    const Site site = WatchSite();
    // Ids start at 12, which the first break takes. A cleared id is not given again, so the second
    // break of the same rule becomes #13.
    CAlarmBook book(12);
    EXPECT_TRUE(book.Judge(site, ReadingOf({Well(Minute(0)), Well(Minute(0)), Well(Minute(0))}), Minute(0)).empty());

    const std::vector<AlarmEvent> raised = book.Judge(site, WithBrightness("31", Minute(1)), Minute(1));
    EXPECT_EQ(Lines(raised), std::vector<std::string>{"告警 #12 127.0.0.1:1162（编号 2202）亮度等级 = 31，条件 1..20"});
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].What, AlarmEvent::Kind::Raised);
    EXPECT_EQ(raised[0].At, Minute(1));
    EXPECT_EQ(raised[0].Subject.ClockLocation, "二号楼机房");
    EXPECT_EQ(raised[0].Subject.Since, Minute(1));
    EXPECT_FALSE(raised[0].Subject.Acknowledged);
    EXPECT_EQ(book.NextId(), 13);

    // Still broken: the same alarm, nothing new.
    EXPECT_TRUE(book.Judge(site, WithBrightness("25", Minute(2)), Minute(2)).empty());
    EXPECT_EQ(AlarmSummaryText(book.Counts()), "告警 1 台（未确认 1）");

    const AcknowledgeOutcome acknowledged = book.Acknowledge(12, {"operator", Minute(3), "已通知机房"});
    ASSERT_TRUE(acknowledged.Event) << acknowledged.Refusal;
    EXPECT_EQ(AlarmEventLogLine(*acknowledged.Event),
              "确认 #12 127.0.0.1:1162（编号 2202）亮度等级 由 operator：已通知机房");
    EXPECT_EQ(acknowledged.Event->What, AlarmEvent::Kind::Acknowledged);
    EXPECT_EQ(acknowledged.Event->At, Minute(3));
    // An alarm is acknowledged once: a second attempt is refused with the name of the first
    // operator, whose entry stands. An id that was never given and one that has cleared get the
    // same refusal.
    EXPECT_EQ(book.Acknowledge(12, {"second", Minute(4), ""}).Refusal, "告警 #12 已由 operator 确认");
    EXPECT_EQ(book.Acknowledge(99, {"operator", Minute(4), ""}).Refusal, "告警 #99 不存在或已解除");
    EXPECT_EQ(AlarmSummaryText(book.Counts()), "告警 1 台（未确认 0）");
    EXPECT_TRUE(book.Judge(site, WithBrightness("31", Minute(5)), Minute(5)).empty());
    ASSERT_EQ(book.ActiveAlarms().size(), 1u);
    EXPECT_EQ(book.ActiveAlarms()[0].Acknowledged->By, "operator");

    // 20 is the upper end of 1..20 and still within it, so it clears the alarm; the 0 further down
    // lies just below the lower end and breaks the rule again.
    const std::vector<AlarmEvent> cleared = book.Judge(site, WithBrightness("20", Minute(6)), Minute(6));
    EXPECT_EQ(Lines(cleared), std::vector<std::string>{"解除 #12 127.0.0.1:1162（编号 2202）亮度等级，条件 1..20"});
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].At, Minute(6));
    ASSERT_TRUE(cleared[0].Subject.Acknowledged); // as it stood
    // At is the moment of the clearing and Since that of the raising, so this event alone tells
    // that the alarm stood from minute 1 to minute 6.
    EXPECT_EQ(cleared[0].Subject.Since, Minute(1));
    EXPECT_TRUE(book.ActiveAlarms().empty());
    EXPECT_EQ(AlarmSummaryText(book.Counts()), "无告警");
    EXPECT_EQ(book.Acknowledge(12, {"operator", Minute(7), ""}).Refusal, "告警 #12 不存在或已解除");

    const std::vector<AlarmEvent> again = book.Judge(site, WithBrightness("0", Minute(8)), Minute(8));
    EXPECT_EQ(Lines(again), std::vector<std::string>{"告警 #13 127.0.0.1:1162（编号 2202）亮度等级 = 0，条件 1..20"});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_FALSE(again[0].Subject.Acknowledged);
    EXPECT_EQ(again[0].Subject.Since, Minute(8));
    EXPECT_EQ(book.NextId(), 14);
}

TEST(AlarmBook, EachRuleJudgesItsItemAndOnlyTheItemsAClockAnswered)
{
    const Site site = WatchSite();
    CAlarmBook book;
    const auto at = Minute(0);
    // Breaks three rules at once: the state is not in the list, 21 is one above 20, and the time
    // is 3 s ahead where 2 s are allowed. V9 raises nothing because its item has no rule.
    ClockReading late = Answered({"未同步", "21", ClockTimeText(at + 3s), "V9"}, at);
    // There is no 30 February, and a time that cannot be read as a date counts as breaking the
    // rule. The other answers pass: 同步中 is the second choice in the list and 20 the end of the
    // range.
    ClockReading wrongTime = Answered({"同步中", "20", "2026-02-30 00:00:00", "V9"}, at);
    // A clock 3 s behind the answer is 1 s behind the moment it wrote its time, half a round trip of 4 s
    // before the answer.
    ClockReading slow = Answered({"已同步", "1", ClockTimeText(at - 3s), "V9"}, at);
    // Timings runs parallel to Values, so place 2 is the time item. Without this round trip the
    // clock would count as 3 s behind and raise a fifth alarm.
    slow.Timings[2].RoundTrip = 4s;
    // Ids are given clock by clock in inventory order, and within a clock in the order of the
    // catalogue.
    EXPECT_EQ(Lines(book.Judge(site, ReadingOf({late, wrongTime, slow}), at)),
              (std::vector<std::string>{
                  "告警 #1 127.0.0.1:1161（编号 2201）同步状态 = 未同步，条件 =已同步|同步中",
                  "告警 #2 127.0.0.1:1161（编号 2201）亮度等级 = 21，条件 1..20",
                  "告警 #3 127.0.0.1:1161（编号 2201）时钟时间 = " + ClockTimeText(at + 3s) + "，条件 时差±2",
                  "告警 #4 127.0.0.1:1162（编号 2202）时钟时间 = 2026-02-30 00:00:00，条件 时差±2",
              }));

    // The first clock stops at its time: the item at which it stopped and those after it are not judged,
    // the ones before it are.
    const auto later = Minute(1);
    // Two values and a failure put the stop at place 2, the time, so #3 is neither confirmed nor
    // cleared. #4 clears because the second clock answers well in this reading.
    EXPECT_EQ(Lines(book.Judge(site, WellBut(0, Answered({"已同步", "5"}, later, true), later), later)),
              (std::vector<std::string>{
                  "解除 #1 127.0.0.1:1161（编号 2201）同步状态，条件 =已同步|同步中",
                  "解除 #2 127.0.0.1:1161（编号 2201）亮度等级，条件 1..20",
                  "解除 #4 127.0.0.1:1162（编号 2202）时钟时间，条件 时差±2",
              }));
    const std::vector<Alarm> active = book.ActiveAlarms();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].Id, 3);
}

TEST(AlarmBook, AClockIsLostAfterExactlyLostAfterReadingsWithoutAnAnswerAndItsItemAlarmsStay)
{
    for (const int lostAfter : {1, 2, 3}) {
        SCOPED_TRACE("LostAfterReadings=" + std::to_string(lostAfter));
        const Site site = WatchSite(lostAfter);
        CAlarmBook book(40);
        EXPECT_EQ(book.Judge(site, WithBrightness("31", Minute(0)), Minute(0)).size(), 1u); // #40
        int minute = 1;
        // Gives one silent reading fewer than the limit. With a limit of 3, minutes 1 and 2 are
        // silent, minute 3 does not reach the clock, and the silence of minute 4 raises the alarm.
        // With a limit of 1 the loop does not run at all.
        for (int silent = 1; silent < lostAfter; ++silent, ++minute)
            EXPECT_TRUE(book.Judge(site, WellBut(1, Silent(Minute(minute)), Minute(minute)), Minute(minute)).empty());
        // A stopped reading that did not reach the clock neither counts nor starts the count afresh.
        EXPECT_TRUE(book.Judge(site, WellBut(1, std::nullopt, Minute(minute)), Minute(minute)).empty());
        ++minute;
        const std::vector<AlarmEvent> lost = book.Judge(site, WellBut(1, Silent(Minute(minute)), Minute(minute)),
                                                        Minute(minute));
        EXPECT_EQ(Lines(lost), std::vector<std::string>{"告警 #41 127.0.0.1:1162（编号 2202）失联"});
        ASSERT_EQ(lost.size(), 1u);
        EXPECT_EQ(lost[0].Subject.Item, LostContactItem);
        EXPECT_EQ(lost[0].Subject.Value, "");
        EXPECT_EQ(lost[0].Subject.Rule, "");
        ++minute;
        EXPECT_TRUE(book.Judge(site, WellBut(1, Silent(Minute(minute)), Minute(minute)), Minute(minute)).empty());
        EXPECT_EQ(book.ActiveAlarms().size(), 2u); // 失联 beside the brightness it had
        // The counts are of clocks, so two alarms on 2202 still make 1.
        EXPECT_EQ(AlarmSummaryText(book.Counts()), "告警 1 台（未确认 1）");

        // One item answered is enough to be back; its brightness is judged again at once.
        ++minute;
        // The end of 失联 is reported ahead of the clock's items, which puts #41 before the lower
        // #40.
        EXPECT_EQ(Lines(book.Judge(site, WithBrightness("8", Minute(minute)), Minute(minute))),
                  (std::vector<std::string>{"解除 #41 127.0.0.1:1162（编号 2202）失联",
                                            "解除 #40 127.0.0.1:1162（编号 2202）亮度等级，条件 1..20"}));
    }
}

TEST(AlarmBook, AnAnswerStartsTheCountOfSilentReadingsAfresh)
{
    const Site site = WatchSite(3);
    CAlarmBook book;
    int minute = 0;
    const auto judge = [&](std::optional<ClockReading> found) {
        // The argument is built before minute is raised, so the varied clock's own moment lies one
        // minute behind that of the reading. The answers used here stop before the time item, so
        // this plays no part in the results.
        ++minute;
        return Lines(book.Judge(site, WellBut(2, std::move(found), Minute(minute)), Minute(minute)));
    };
    EXPECT_TRUE(judge(Silent(Minute(minute))).empty());
    EXPECT_TRUE(judge(Silent(Minute(minute))).empty());
    EXPECT_TRUE(judge(Answered({"已同步"}, Minute(minute), true)).empty()); // one item, then nothing
    // Without the fresh start this would be the third silent reading and raise the alarm. Counted
    // from the answer it is the first, so 失联 comes two readings later.
    EXPECT_TRUE(judge(Silent(Minute(minute))).empty());
    EXPECT_TRUE(judge(Silent(Minute(minute))).empty());
    EXPECT_EQ(judge(Silent(Minute(minute))), std::vector<std::string>{"告警 #1 127.0.0.1:1163（编号 2203）失联"});
}

TEST(AlarmBook, AStoppedReadingJudgesNoClockItDidNotReach)
{
    const Site site = WatchSite();
    CAlarmBook book;
    ASSERT_EQ(book.Judge(site, WithBrightness("31", Minute(0)), Minute(0)).size(), 1u);
    // Nothing reached, and a reading shorter than the inventory: no clock judged, nothing cleared.
    EXPECT_TRUE(book.Judge(site, ReadingOf({std::nullopt, std::nullopt, std::nullopt}), Minute(1)).empty());
    EXPECT_TRUE(book.Judge(site, ReadingOf({Well(Minute(2))}), Minute(2)).empty());
    // Two readings have passed without 2202, as many as this site's limit, yet neither counted as
    // silence and no 失联 was added.
    EXPECT_EQ(book.ActiveAlarms().size(), 1u);
    EXPECT_EQ(book.Judge(site, WithBrightness("8", Minute(3)), Minute(3)).size(), 1u);
    EXPECT_TRUE(book.ActiveAlarms().empty());
}

TEST(AlarmBook, RestoredAlarmsKeepTheirIdsAndAreJudgedAfreshByTheFirstReading)
{
    const Site site = WatchSite();
    const std::vector<InventoryClock> &clocks = site.DeviceInventory;
    Alarm acknowledged = ActiveAlarm(9, clocks[1], "亮度等级", "1..20");
    acknowledged.Acknowledged = AlarmAcknowledgement{"operator", Minute(-30), ""};
    const std::vector<Alarm> active = {
        ActiveAlarm(7, clocks[0], LostContactItem, ""),
        acknowledged,
        ActiveAlarm(10, clocks[1], "旧项目", "=好"),      // an item the catalogue no longer has
        ActiveAlarm(11, clocks[2], "时钟时间", "时差±5"), // a rule that now reads 时差±2
        ActiveAlarm(3, clocks[2], "同步状态", "=已同步|同步中"),
    };
    CAlarmBook book(5, active); // ids below the store's highest are never given again
    // The highest restored id is 11, so the next is 12 and the given 5 has no effect.
    EXPECT_EQ(book.NextId(), 12);
    // The alarms were handed over as 7, 9, 10, 11, 3 and come back in the order of their ids.
    const std::vector<Alarm> restored = book.ActiveAlarms();
    ASSERT_EQ(restored.size(), 5u);
    EXPECT_EQ(restored[0].Id, 3);
    EXPECT_EQ(restored[4].Id, 11);
    // 2202 counts as unacknowledged although #9 is acknowledged, because #10 on the same clock is
    // not. Once #10 has cleared, the same three clocks give 2.
    EXPECT_EQ(AlarmSummaryText(book.Counts()), "告警 3 台（未确认 3）");

    // Clock 2201 is still silent: one reading is less than LostAfterReadings, but it stays 失联.
    // 2202's brightness still breaks its rule and keeps its acknowledgement; 2203's time is 5 s ahead.
    const auto at = Minute(0);
    const std::vector<AlarmEvent> first =
        book.Judge(site,
                   ReadingOf({Silent(at), Answered({"已同步", "31", ClockTimeText(at), "V1"}, at),
                              Answered({"已同步", "8", ClockTimeText(at + 5s), "V1"}, at)}),
                   at);
    // An alarm belongs to the rule it was raised under as well as to its item. The time of 2203 is
    // still off, but #11 clears with its old rule text and the break returns as #12 under the
    // present one. The outdated alarm clears before the clock's items are judged in catalogue
    // order, so #3 follows #11.
    EXPECT_EQ(Lines(first),
              (std::vector<std::string>{
                  "解除 #10 127.0.0.1:1162（编号 2202）旧项目，条件 =好",
                  "解除 #11 127.0.0.1:1163（编号 2203）时钟时间，条件 时差±5",
                  "解除 #3 127.0.0.1:1163（编号 2203）同步状态，条件 =已同步|同步中",
                  "告警 #12 127.0.0.1:1163（编号 2203）时钟时间 = " + ClockTimeText(at + 5s) + "，条件 时差±2",
              }));
    const std::vector<Alarm> kept = book.ActiveAlarms();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].Id, 7);
    EXPECT_EQ(kept[1].Id, 9);
    EXPECT_TRUE(kept[1].Acknowledged);
    EXPECT_EQ(kept[1].Since, Minute(-60));
    EXPECT_EQ(AlarmSummaryText(book.Counts()), "告警 3 台（未确认 2）");

    EXPECT_EQ(Lines(book.Judge(site, ReadingOf({Well(Minute(1))}), Minute(1))),
              std::vector<std::string>{"解除 #7 127.0.0.1:1161（编号 2201）失联"});
}

TEST(AlarmBook, AClockGoneFromTheInventoryClearsItsAlarmsAndAReorderedOneKeepsThem)
{
    Site site = WatchSite();
    CAlarmBook book;
    const auto at = Minute(0);
    ASSERT_EQ(Lines(book.Judge(site,
                               ReadingOf({Answered({"未同步", "31"}, at), Answered({"未同步"}, at, true), Well(at)}),
                               at)),
              (std::vector<std::string>{"告警 #1 127.0.0.1:1161（编号 2201）同步状态 = 未同步，条件 =已同步|同步中",
                                        "告警 #2 127.0.0.1:1161（编号 2201）亮度等级 = 31，条件 1..20",
                                        "告警 #3 127.0.0.1:1162（编号 2202）同步状态 = 未同步，条件 =已同步|同步中"}));

    // A reload drops 2201 and puts 2202 last; 2203 gets 2202's old 编号 on another address. The reading
    // reaches no clock at all: the alarms of the clock that is gone clear all the same.
    Site reloaded = site;
    reloaded.DeviceInventory = {site.DeviceInventory[2], site.DeviceInventory[1]};
    reloaded.DeviceInventory[0].Number = "2202";
    EXPECT_EQ(Lines(book.Judge(reloaded, ReadingOf({std::nullopt, std::nullopt}), Minute(1))),
              (std::vector<std::string>{"解除 #1 127.0.0.1:1161（编号 2201）同步状态，条件 =已同步|同步中",
                                        "解除 #2 127.0.0.1:1161（编号 2201）亮度等级，条件 1..20"}));
    const std::vector<Alarm> active = book.ActiveAlarms();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].Id, 3);
    // 2202 is judged at its new place.
    EXPECT_EQ(Lines(book.Judge(reloaded, ReadingOf({Well(Minute(2)), Well(Minute(2))}), Minute(2))),
              std::vector<std::string>{"解除 #3 127.0.0.1:1162（编号 2202）同步状态，条件 =已同步|同步中"});
}

TEST(AlarmBook, AClockListedTwiceIsJudgedOnce)
{
    Site site = WatchSite(2);
    site.DeviceInventory.push_back(site.DeviceInventory[0]);
    CAlarmBook book;
    const auto silentFirst = [](int minute) {
        return ReadingOf({Silent(Minute(minute)), Well(Minute(minute)), Well(Minute(minute)), Silent(Minute(minute))});
    };
    // The same clock is silent at places 0 and 3. Counted twice, this one reading would already
    // reach the limit of 2.
    EXPECT_TRUE(book.Judge(site, silentFirst(0), Minute(0)).empty());
    EXPECT_EQ(Lines(book.Judge(site, silentFirst(1), Minute(1))),
              std::vector<std::string>{"告警 #1 127.0.0.1:1161（编号 2201）失联"});
}

TEST(AlarmBook, ItemsWhoseNamesClashHaveAlarmsUnderTheirRecordNames)
{
    Site site = WatchSite();
    // Items 1 and 3 now share a name, and the later one is told apart by the suffix _2. Putting
    // the version right must therefore clear #2 and leave #1, the brightness, alone.
    site.ColumnCatalogue[3].ItemName = "亮度等级";
    site.ColumnCatalogue[3].Rule = ParseHealthRule("=V1.2").Rule;
    CAlarmBook book;
    const auto at = Minute(0);
    EXPECT_EQ(Lines(book.Judge(site, WellBut(0, Answered({"已同步", "31", ClockTimeText(at), "V2"}, at), at), at)),
              (std::vector<std::string>{"告警 #1 127.0.0.1:1161（编号 2201）亮度等级 = 31，条件 1..20",
                                        "告警 #2 127.0.0.1:1161（编号 2201）亮度等级_2 = V2，条件 =V1.2"}));
    EXPECT_EQ(Lines(book.Judge(site, WellBut(0, Answered({"已同步", "31", ClockTimeText(at), "V1.2"}, at), at), at)),
              std::vector<std::string>{"解除 #2 127.0.0.1:1161（编号 2201）亮度等级_2，条件 =V1.2"});
}

TEST(AlarmBook, AcknowledgingAllTakesEveryUnacknowledgedAlarmInTheOrderOfTheirIds)
{
    // With a limit of 1 a single silent reading raises 失联, so one call to Judge yields all three
    // alarms.
    const Site site = WatchSite(1);
    CAlarmBook book;
    const auto at = Minute(0);
    ASSERT_EQ(book.Judge(site, ReadingOf({Answered({"未同步", "31"}, at), Silent(at), Well(at)}), at).size(), 3u);
    ASSERT_TRUE(book.Acknowledge(2, {"first", Minute(1), "看过了"}).Event);
    EXPECT_EQ(Lines(book.AcknowledgeAll({"second", Minute(2), ""})),
              (std::vector<std::string>{"确认 #1 127.0.0.1:1161（编号 2201）同步状态 由 second",
                                        "确认 #3 127.0.0.1:1162（编号 2202）失联 由 second"}));
    for (const Alarm &alarm : book.ActiveAlarms())
        EXPECT_EQ(alarm.Acknowledged->By, alarm.Id == 2 ? "first" : "second") << alarm.Id;
    // With nothing left to acknowledge the result is an empty list of events, not a refusal as for
    // a single id.
    EXPECT_TRUE(book.AcknowledgeAll({"third", Minute(3), ""}).empty());
    EXPECT_EQ(AlarmSummaryText(book.Counts()), "告警 2 台（未确认 0）");
}

TEST(AlarmCounts, CountClocksNotAlarms)
{
    const Site site = WatchSite();
    const std::vector<InventoryClock> &clocks = site.DeviceInventory;
    Alarm acknowledged = ActiveAlarm(2, clocks[0], "亮度等级", "1..20");
    acknowledged.Acknowledged = AlarmAcknowledgement{"operator", Minute(0), ""};
    Alarm sameAddressOtherNumber = ActiveAlarm(5, clocks[1], "亮度等级", "1..20");
    // The address of the first clock with the number of the second: address and number together
    // make a clock, so this counts as a second one.
    sameAddressOtherNumber.ClockIp = clocks[0].IpText;
    const struct
    {
        const char *Name;
        std::vector<Alarm> Active;
        // First the clocks that have an alarm, then those among them with at least one
        // unacknowledged alarm.
        AlarmCounts Counts;
        const char *Text;
    } cases[] = {
        {"none", {}, {0, 0}, "无告警"},
        {"one", {ActiveAlarm(1, clocks[0], "亮度等级", "1..20")}, {1, 1}, "告警 1 台（未确认 1）"},
        {"acknowledged", {acknowledged}, {1, 0}, "告警 1 台（未确认 0）"},
        {"two alarms of one clock, one acknowledged",
         {acknowledged, ActiveAlarm(3, clocks[0], LostContactItem, "")},
         {1, 1},
         "告警 1 台（未确认 1）"},
        {"three clocks",
         {acknowledged, ActiveAlarm(3, clocks[1], LostContactItem, ""),
          ActiveAlarm(4, clocks[2], "同步状态", "=已同步")},
         {3, 2},
         "告警 3 台（未确认 2）"},
        {"one address, two numbers", {acknowledged, sameAddressOtherNumber}, {2, 1}, "告警 2 台（未确认 1）"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CountAlarmClocks(c.Active), c.Counts) << c.Name;
        EXPECT_EQ(AlarmSummaryText(c.Counts), c.Text) << c.Name;
        const CAlarmBook book(1, c.Active);
        EXPECT_EQ(book.Counts(), c.Counts) << c.Name;
    }
}
