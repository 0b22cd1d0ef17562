#include "FixedClock.h"
#include "TimeZone.h"
#include "site/Schedule.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

TEST(Schedule, TimeTextsConvertPieceByPieceLikeAtoi)
{
    const struct
    {
        const char *Text;
        int64_t Seconds;
    } cases[] = {
        {"083000", 30600},
        {"000000", 0},
        {"235959", 86399},
        {"006000", 3600}, // sixty minutes: no range check
        {"990000", 356400},
        {"8", 28800},
        {"0830", 30600},
        {"", 0},
        {"0830ab", 30600},
        {" 8 1 9", 8 * 3600 + 60 + 9},
        {"-10000", -3600},
        {"+10000", 3600},
        {"x83000", 30 * 60},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScheduleSecondsOfDay(c.Text), c.Seconds) << '"' << c.Text << '"';
}

TEST(Schedule, ElapsedSecondsCountRealSecondsSinceMidnight)
{
    TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3"); // summer time from the last Sunday of March
    EXPECT_EQ(ElapsedSecondsSinceMidnight(LocalTime(2026, 3, 28, 8, 30, 0)), 30600);
    EXPECT_EQ(ElapsedSecondsSinceMidnight(LocalTime(2026, 3, 28, 23, 59, 59)), 86399);
    EXPECT_EQ(ElapsedSecondsSinceMidnight(LocalTime(2026, 3, 29, 0, 0, 0)), 0);
    // The clocks go from 02:00 to 03:00: at 08:30 local only 7.5 hours have passed.
    EXPECT_EQ(ElapsedSecondsSinceMidnight(LocalTime(2026, 3, 29, 8, 30, 0)), 30600 - 3600);
    // And back from 03:00 to 02:00 in October: an hour more.
    EXPECT_EQ(ElapsedSecondsSinceMidnight(LocalTime(2026, 10, 25, 8, 30, 0)), 30600 + 3600);
}

namespace {

using namespace std::chrono_literals;

// The moments a pure call of DueScheduleSeconds gives, as local times for readable failures.
std::vector<std::string> Due(std::optional<Clock::TimePoint> previousTick, Clock::TimePoint now,
                             const std::vector<int64_t> &times, const std::set<Clock::TimePoint> &fired = {})
{
    std::vector<std::string> due;
    for (const Clock::TimePoint moment : DueScheduleSeconds(previousTick, now, times, fired))
        due.push_back(FormatLocalTime(moment, "%Y-%m-%d %H:%M:%S"));
    return due;
}

} // namespace

TEST(Schedule, ATimeIsDueAtTheFirstTickInOrAfterItsSecondWithinAMinute)
{
    TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const auto at = [](int hour, int minute, int second) { return LocalTime(2026, 12, 14, hour, minute, second); };
    const std::vector<int64_t> at0830{30600};
    const std::vector<std::string> due0830{"2026-12-14 08:30:00"};
    const std::vector<std::string> none;
    const struct
    {
        const char *Name;
        std::optional<Clock::TimePoint> Previous;
        Clock::TimePoint Now;
        std::vector<int64_t> Times;
        std::set<Clock::TimePoint> Fired;
        std::vector<std::string> Expected;
    } cases[] = {
        {"the tick in its second", at(8, 29, 59), at(8, 30, 0), at0830, {}, due0830},
        {"late in its second", at(8, 29, 59), at(8, 30, 0) + 999ms, at0830, {}, due0830},
        {"the first tick, in its second", std::nullopt, at(8, 30, 0), at0830, {}, due0830},
        {"the first tick, after its second: not made up", std::nullopt, at(8, 30, 1), at0830, {}, none},
        {"missed, next tick 1 s late", at(8, 29, 59) + 500ms, at(8, 30, 1), at0830, {}, due0830},
        {"missed, next tick 59 s late", at(8, 29, 40), at(8, 30, 59), at0830, {}, due0830},
        {"missed, next tick 59.9 s late", at(8, 29, 40), at(8, 30, 59) + 900ms, at0830, {}, due0830},
        {"missed, next tick 60 s late", at(8, 29, 40), at(8, 31, 0), at0830, {}, none},
        {"the previous tick had it", at(8, 30, 0), at(8, 30, 1), at0830, {}, none},
        {"already fired", at(8, 29, 59), at(8, 30, 0), at0830, {at(8, 30, 0)}, none},
        {"fired, a second tick in the same second", at(8, 30, 0), at(8, 30, 0) + 500ms, at0830, {at(8, 30, 0)}, none},
        {"two rows with one time", at(8, 29, 59), at(8, 30, 0), {30600, 30600}, {}, due0830},
        {"two times in one late tick", at(8, 29, 50), at(8, 30, 15), {30610, 30600},
         {}, {"2026-12-14 08:30:10", "2026-12-14 08:30:00"}},
        {"a clock put back: its own second", at(8, 35, 0), at(8, 30, 0), at0830, {}, due0830},
        {"a clock put back: fired before", at(8, 35, 0), at(8, 30, 0), at0830, {at(8, 30, 0)}, none},
        {"the next day: again", at(8, 29, 59) + 24h, at(8, 30, 0) + 24h, at0830, {at(8, 30, 0)}, {"2026-12-15 08:30:00"}},
        // A time of the day's last minute, missed, is run just after midnight: it belongs to the day before.
        {"23:59:50 caught up at 00:00:20", at(23, 59, 45), at(0, 0, 20) + 24h, {86390}, {}, {"2026-12-14 23:59:50"}},
        {"23:59:50 at 00:00:50: 60 s late", at(23, 59, 45), at(0, 0, 50) + 24h, {86390}, {}, none},
        {"000000 at midnight", at(23, 59, 59), at(0, 0, 0) + 24h, {0}, {}, {"2026-12-15 00:00:00"}},
        {"240000 is no time of an ordinary day", at(23, 59, 59), at(0, 0, 0) + 24h, {86400}, {}, none},
        {"a negative time", at(0, 0, 0), at(0, 0, 50), {-10}, {}, none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Due(c.Previous, c.Now, c.Times, c.Fired), c.Expected) << c.Name;
}

TEST(Schedule, OnADaylightSavingDayTimesCountRealSecondsSinceMidnight)
{
    TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const std::vector<int64_t> at0830{30600}, at2400{86400};
    // A 23-hour day: 08:30:00 of elapsed time is 09:30 on the clock.
    EXPECT_EQ(Due(LocalTime(2026, 3, 29, 8, 29, 59), LocalTime(2026, 3, 29, 8, 30, 0), at0830),
              std::vector<std::string>{});
    EXPECT_EQ(Due(LocalTime(2026, 3, 29, 9, 29, 59), LocalTime(2026, 3, 29, 9, 30, 0), at0830),
              std::vector<std::string>{"2026-03-29 09:30:00"});
    // A 25-hour day: 07:30 on the clock, and a 25th hour that 240000 reaches.
    EXPECT_EQ(Due(LocalTime(2026, 10, 25, 7, 29, 59), LocalTime(2026, 10, 25, 7, 30, 0), at0830),
              std::vector<std::string>{"2026-10-25 07:30:00"});
    EXPECT_EQ(Due(LocalTime(2026, 10, 25, 22, 59, 59), LocalTime(2026, 10, 25, 23, 0, 0), at2400),
              std::vector<std::string>{"2026-10-25 23:00:00"});
    EXPECT_EQ(Due(LocalTime(2026, 10, 25, 23, 59, 59), LocalTime(2026, 10, 26, 0, 0, 0), at2400),
              std::vector<std::string>{});
}

TEST(Schedule, TheTriggerFiresEachScheduledSecondOnceADay)
{
    TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const std::vector<int64_t> times{30600, 30600, 43200};
    CScheduleTrigger trigger;
    const auto tick = [&trigger, &times](Clock::TimePoint now, bool on = true) {
        return trigger.Tick(now, on ? times : std::vector<int64_t>{});
    };
    const Clock::TimePoint morning = LocalTime(2026, 12, 14, 8, 29, 59);
    EXPECT_FALSE(tick(morning));
    EXPECT_TRUE(tick(morning + 1s)); // two rows, one firing
    EXPECT_FALSE(tick(morning + 1s + 500ms)); // a second tick in the same second
    EXPECT_FALSE(tick(morning + 2s));

    // The clock is put back ten seconds: the second that fired does not fire again.
    for (auto now = morning - 9s; now <= morning + 3s; now += 1s)
        EXPECT_FALSE(tick(now)) << FormatLocalTime(now, "%H:%M:%S");

    // The user-interface thread was busy through 12:00:00: the next tick runs it, once.
    EXPECT_FALSE(tick(LocalTime(2026, 12, 14, 11, 59, 50)));
    EXPECT_TRUE(tick(LocalTime(2026, 12, 14, 12, 0, 40)));
    EXPECT_FALSE(tick(LocalTime(2026, 12, 14, 12, 0, 41)));

    // Switched off over a time, then on: what passed while it was off is not run.
    for (auto now = morning + 24h; now < morning + 24h + 30s; now += 1s)
        EXPECT_FALSE(tick(now, false));
    EXPECT_FALSE(tick(morning + 24h + 30s));

    // The day after that, the same second fires again.
    EXPECT_FALSE(tick(morning + 48h));
    EXPECT_TRUE(tick(morning + 48h + 1s));
}
