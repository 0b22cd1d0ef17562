/*
 * Turns the texts of health rules into HealthRule values and judges clock values by them.
 * ParseHealthRule gives either a rule of one of three kinds or the reason why the text is none;
 * JudgeHealth then takes the rule, the value's text and the timing of the answer. The timing
 * counts only for clock-offset rules, which also report the offset they found. Those tests depend
 * on the local time zone, so a test that needs a certain zone sets it before it makes or judges
 * local times.
 */
#include "FixedClock.h"
#include "platform/Clock.h"
#include "TimeZone.h"
#include "site/HealthRule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

HealthRule Parsed(const std::string &text)
{
    // The expectation below is not fatal: a text that does not parse is recorded as a failure, and
    // the caller goes on with a default rule instead of reaching into an empty optional.
    ParsedHealthRule parsed = ParseHealthRule(text);
    EXPECT_TRUE(parsed.Rule) << text << ": " << parsed.Error;
    return parsed.Rule.value_or(HealthRule{});
}

// The local date and time text of a moment, as a clock shows it.
std::string LocalText(std::chrono::system_clock::time_point moment)
{
    return FormatLocalTime(moment, "%Y-%m-%d %H:%M:%S");
}

} // namespace

TEST(HealthRule, TheThreeFormsParseWithBlanksAroundTheirParts)
{
    using Kind = HealthRule::Kind;
    const struct
    {
        const char *Text;
        Kind What;
        std::vector<std::string> Texts;
        // Low and High belong to a range and Limit to a clock offset. The fields that a kind does
        // not use are expected to stay 0.
        double Low, High, Limit;
    } cases[] = {
        {"=已同步", Kind::OneOf, {"已同步"}, 0, 0, 0},
        {"=已同步|同步中", Kind::OneOf, {"已同步", "同步中"}, 0, 0, 0},
        {" = 已同步 | 同步中 ", Kind::OneOf, {"已同步", "同步中"}, 0, 0, 0},
        {"=1..20", Kind::OneOf, {"1..20"}, 0, 0, 0}, // a text, not a range
        {"1..20", Kind::Range, {}, 1, 20, 0},
        {"1 .. 20", Kind::Range, {}, 1, 20, 0},
        {"3..3", Kind::Range, {}, 3, 3, 0},
        {"-5..-1", Kind::Range, {}, -5, -1, 0},
        {"-0.5..2.25", Kind::Range, {}, -0.5, 2.25, 0},
        {"+1..+3", Kind::Range, {}, 1, 3, 0},
        {"时差±2", Kind::ClockOffset, {}, 0, 0, 2},
        {"时差±0.5", Kind::ClockOffset, {}, 0, 0, 0.5},
        {" 时差 ± 10 ", Kind::ClockOffset, {}, 0, 0, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        const HealthRule rule = Parsed(c.Text);
        // The rule keeps its text as written, outer blanks included, although the parts are
        // trimmed: " 时差 ± 10 " stays whole while its limit is 10.
        EXPECT_EQ(rule.Text, c.Text);
        EXPECT_EQ(rule.What, c.What);
        EXPECT_EQ(rule.Texts, c.Texts);
        // Exact comparison works here because the bounds and limits of the table, such as -0.5 and
        // 2.25, have exact binary forms.
        EXPECT_EQ(rule.Low, c.Low);
        EXPECT_EQ(rule.High, c.High);
        EXPECT_EQ(rule.OffsetLimitSeconds, c.Limit);
    }
}

TEST(HealthRule, TextsThatAreNoRuleSayWhy)
{
    const struct
    {
        const char *Text;
        // The whole message is compared. A range splits at its first "..", so "1...2" leaves ".2"
        // as the upper bound and "1..20..30" leaves "20..30". The lower bound is checked first,
        // which is why ".." alone complains of that one, and the order of the bounds matters only
        // once both are numbers. "5.0" has a single dot and so is no range at all.
        const char *Error;
    } cases[] = {
        {"", "条件为空"},
        {"  ", "条件为空"},
        {"=", "“=”后没有取值"},
        {"= ", "“=”后没有取值"},
        {"=已同步|", "取值中有空项（取值之间用“|”分隔）"},
        {"=|同步中", "取值中有空项（取值之间用“|”分隔）"},
        {"=已同步||同步中", "取值中有空项（取值之间用“|”分隔）"},
        {"1..", "范围缺少上限（如 1..20）"},
        {"..20", "范围缺少下限（如 1..20）"},
        {"..", "范围缺少下限（如 1..20）"},
        {"a..20", "下限“a”不是数"},
        {"1..2e3", "上限“2e3”不是数"},
        {"1...2", "上限“.2”不是数"},
        {"1..20..30", "上限“20..30”不是数"},
        {"1.5.5..3", "下限“1.5.5”不是数"},
        {"1..inf", "上限“inf”不是数"},
        {"0x10..20", "下限“0x10”不是数"},
        {"20..1", "下限 20 大于上限 1"},
        {"-1..-5", "下限 -1 大于上限 -5"},
        {"时差2", "时差后应为“±”和秒数（如 时差±2）"},
        {"时差+-2", "时差后应为“±”和秒数（如 时差±2）"},
        {"时差±", "时差缺少秒数（如 时差±2）"},
        {"时差±-2", "时差的秒数“-2”不是正数"},
        {"时差±两秒", "时差的秒数“两秒”不是正数"},
        {"时差±0", "时差的秒数应大于 0"},
        {"已同步", "应为 =文字|文字、下限..上限 或 时差±秒数"},
        {"15", "应为 =文字|文字、下限..上限 或 时差±秒数"},
        {"5.0", "应为 =文字|文字、下限..上限 或 时差±秒数"},
        {"<20", "应为 =文字|文字、下限..上限 或 时差±秒数"},
    };
    for (const auto &c : cases) {
        const ParsedHealthRule parsed = ParseHealthRule(c.Text);
        EXPECT_FALSE(parsed.Rule) << c.Text;
        EXPECT_EQ(parsed.Error, c.Error) << c.Text;
    }
}

TEST(HealthRule, OneOfAndRangeJudgeTheValueText)
{
    const struct
    {
        const char *Rule;
        const char *Value;
        // One-of rules compare the whole text without its outer blanks and heed the case of
        // letters: " 已同步 " passes, "已同步中" and "ok" do not. Ranges compare numbers and include both
        // ends, so "20.0" meets 1..20. A value with an exponent or a unit is no number, so "1e1"
        // and "10 级" fail although ten lies within the range.
        bool Satisfied;
    } cases[] = {
        {"=已同步|同步中", "已同步", true},
        {"=已同步|同步中", "同步中", true},
        {"=已同步|同步中", " 已同步 ", true},
        {"=已同步|同步中", "未同步", false},
        {"=已同步|同步中", "已同步中", false},
        {"=已同步|同步中", "", false},
        {"=OK", "ok", false},
        {"1..20", "1", true},
        {"1..20", "20", true},
        {"1..20", "20.0", true},
        {"1..20", " 7 ", true},
        {"1..20", "+7", true},
        {"1..20", "0", false},
        {"1..20", "0.999", false},
        {"1..20", "20.01", false},
        {"1..20", "21", false},
        {"1..20", "-5", false},
        {"1..20", "abc", false},
        {"1..20", "", false},
        {"1..20", "1e1", false},
        {"1..20", "10 级", false},
        {"1..20", "未知", false},
        {"-5..-1", "-5", true},
        {"-5..-1", "-1.0", true},
        {"-5..-1", "0", false},
        {"-0.5..0.5", "0.5", true},
        {"-0.5..0.5", "-0.51", false},
        {"0.1..0.3", "0.3", true},
    };
    for (const auto &c : cases) {
        // Rules of these two kinds need no timing, so an empty one will do, and the verdict must
        // not carry an offset.
        const HealthVerdict verdict = JudgeHealth(Parsed(c.Rule), c.Value, {});
        EXPECT_EQ(verdict.Satisfied, c.Satisfied) << c.Rule << " / \"" << c.Value << "\"";
        EXPECT_FALSE(verdict.OffsetSeconds) << c.Rule << " / " << c.Value;
    }
}

TEST(HealthRule, ClockOffsetIsTheClocksTimeLessTheAnswersTimeLessHalfTheRoundTrip)
{
    const HealthRule rule = Parsed("时差±2");
    const auto answered = LocalTime(2026, 3, 4, 5, 6, 7);
    const struct
    {
        const char *Name;
        std::chrono::seconds Ahead; // the clock's text: the answer's time and this
        std::chrono::milliseconds RoundTrip;
        // The expected offset is Ahead plus half the round trip. Three behind with 2000 ms gives
        // -3 + 1 = -2, which is on the limit and passes; two ahead with 1000 ms gives 2 + 0.5 =
        // 2.5, which does not.
        double Offset;
        bool Satisfied;
    } cases[] = {
        {"on time", 0s, 0ms, 0, true},
        {"a second ahead", 1s, 0ms, 1, true},
        {"two behind, the end included", -2s, 0ms, -2, true},
        {"three ahead", 3s, 0ms, 3, false},
        {"three behind", -3s, 0ms, -3, false},
        // The clock wrote its time half the round trip before the answer came.
        {"three behind, answered two seconds after the request", -3s, 2000ms, -2, true},
        {"two ahead, answered a second after the request", 2s, 1000ms, 2.5, false},
        {"on time, answered 300 ms after the request", 0s, 300ms, 0.15, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The text has whole seconds only. The answer's time is a whole second as well, so nothing
        // is lost in the text and the offsets come out as listed.
        const std::string text = LocalText(answered + c.Ahead);
        const HealthVerdict verdict = JudgeHealth(rule, text, {answered, c.RoundTrip});
        EXPECT_EQ(verdict.Satisfied, c.Satisfied) << text;
        // Fatal, because the next line reads through the optional.
        ASSERT_TRUE(verdict.OffsetSeconds) << text;
        EXPECT_NEAR(*verdict.OffsetSeconds, c.Offset, 1e-6) << text;
    }
    // A fraction of a second in the answer's time counts too.
    const HealthVerdict late = JudgeHealth(rule, LocalText(answered), {answered + 2500ms, 0ms});
    EXPECT_FALSE(late.Satisfied);
    EXPECT_NEAR(late.OffsetSeconds.value_or(0), -2.5, 1e-6);
}

TEST(HealthRule, ClockOffsetReadsTheClocksTextInThisComputersTimeZone)
{
    // Set before anything is judged, since the clock's text is read as local time.
    const TimeZone zone("Asia/Shanghai");
    const HealthRule rule = Parsed("时差±2");
    // 05:06:07 UTC is 13:06:07 in Shanghai.
    const auto answered = std::chrono::system_clock::from_time_t(1772600767); // 2026-03-04 05:06:07 UTC
    const HealthVerdict local = JudgeHealth(rule, "2026-03-04 13:06:08", {answered, {}});
    EXPECT_TRUE(local.Satisfied);
    EXPECT_NEAR(local.OffsetSeconds.value_or(0), 1, 1e-6);
    // The same moment written in UTC is taken for Shanghai time, which makes the clock appear
    // eight hours, or 28800 seconds, behind.
    const HealthVerdict utc = JudgeHealth(rule, "2026-03-04 05:06:07", {answered, {}});
    EXPECT_FALSE(utc.Satisfied);
    EXPECT_NEAR(utc.OffsetSeconds.value_or(0), -8 * 3600, 1e-6);
}

TEST(HealthRule, ClockOffsetTakesDaylightSavingTimeAsTheComputersClockShowsIt)
{
    // A POSIX zone rule: one hour ahead of UTC, with summer time from the last Sunday of March to
    // the last Sunday of October, ending at 03:00.
    const TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const HealthRule rule = Parsed("时差±2");
    // The same time of day in winter and in summer. If summer time were left out on one side only,
    // the July offset would be wrong by an hour instead of being 1 second.
    for (const auto &[summer, text] :
         {std::pair{false, "2026-01-15 12:00:01"}, std::pair{true, "2026-07-15 12:00:01"}}) {
        const auto answered = summer ? LocalTime(2026, 7, 15, 12, 0, 0) : LocalTime(2026, 1, 15, 12, 0, 0);
        const HealthVerdict verdict = JudgeHealth(rule, text, {answered, {}});
        EXPECT_TRUE(verdict.Satisfied) << text;
        EXPECT_NEAR(verdict.OffsetSeconds.value_or(0), 1, 1e-6) << text;
    }
}

TEST(HealthRule, AValueThatIsNoDateAndTimeBreaksAClockOffsetRuleWithoutAFigure)
{
    const HealthRule rule = Parsed("时差±2");
    const auto answered = LocalTime(2026, 3, 4, 5, 6, 7);
    // These lack a part, use other separators or single digits, go out of range, contain a
    // full-width digit or carry something after the seconds. 30 February needs a check of its own,
    // because mktime would quietly turn it into a day in March.
    for (const char *value : {"", "未知", "2026-03-04", "2026-03-04 05:06", "2026-03-04 05:06:07.5", "2026-3-4 5:06:07",
                              "2026/03/04 05:06:07", "2026-03-04T05:06:07", "2026-02-30 05:06:07",
                              "2026-13-01 05:06:07", "2026-03-04 24:00:00", "2026-03-04 05:60:00",
                              "2026-03-04 05:06:61", "20２6-03-04 05:06:07", "2026-03-04 05:06:07 +0800"}) {
        const HealthVerdict verdict = JudgeHealth(rule, value, {answered, {}});
        EXPECT_FALSE(verdict.Satisfied) << value;
        // No figure at all, so that an unreadable time cannot be mistaken for an offset of 0.
        EXPECT_FALSE(verdict.OffsetSeconds) << value;
    }
    // Blanks at either end do not count.
    EXPECT_TRUE(JudgeHealth(rule, " " + LocalText(answered) + " ", {answered, {}}).Satisfied);
}
