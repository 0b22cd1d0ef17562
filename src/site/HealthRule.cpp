#include "site/HealthRule.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace {

constexpr std::string_view Blanks = " \t\r\n";
constexpr std::string_view OffsetWord = "时差";
constexpr std::string_view PlusMinus = "±";
constexpr std::string_view RangeMark = "..";

std::string_view Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits with an optional sign and an optional decimal part: no exponent, no "inf", no hexadecimal, so
// that what the operator reads as a number is one.
std::optional<double> NumberOf(std::string_view text)
{
    text = Trimmed(text);
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const size_t integral = at;
    while (at < text.size() && IsDigit(text[at]))
        ++at;
    if (at == integral)
        return std::nullopt;
    if (at < text.size() && text[at] == '.') {
        const size_t fraction = ++at;
        while (at < text.size() && IsDigit(text[at]))
            ++at;
        if (at == fraction)
            return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    // from_chars takes no plus sign.
    const std::string_view digits = text[0] == '+' ? text.substr(1) : text;
    double number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

std::string Quoted(std::string_view text)
{
    return "“" + std::string(text) + "”";
}

ParsedHealthRule Refused(std::string why)
{
    return {std::nullopt, std::move(why)};
}

ParsedHealthRule OneOfRule(std::string_view texts, HealthRule rule)
{
    rule.What = HealthRule::Kind::OneOf;
    if (Trimmed(texts).empty())
        return Refused("“=”后没有取值");
    for (size_t from = 0;;) {
        const size_t bar = texts.find('|', from);
        const std::string_view text = Trimmed(texts.substr(from, bar == std::string_view::npos ? bar : bar - from));
        if (text.empty())
            return Refused("取值中有空项（取值之间用“|”分隔）");
        rule.Texts.emplace_back(text);
        if (bar == std::string_view::npos)
            break;
        from = bar + 1;
    }
    return {std::move(rule), {}};
}

ParsedHealthRule RangeRule(std::string_view text, size_t mark, HealthRule rule)
{
    rule.What = HealthRule::Kind::Range;
    const std::string_view low = Trimmed(text.substr(0, mark));
    const std::string_view high = Trimmed(text.substr(mark + RangeMark.size()));
    if (low.empty())
        return Refused("范围缺少下限（如 1..20）");
    if (high.empty())
        return Refused("范围缺少上限（如 1..20）");
    const std::optional<double> lowNumber = NumberOf(low);
    if (!lowNumber)
        return Refused("下限" + Quoted(low) + "不是数");
    const std::optional<double> highNumber = NumberOf(high);
    if (!highNumber)
        return Refused("上限" + Quoted(high) + "不是数");
    if (*lowNumber > *highNumber)
        return Refused("下限 " + std::string(low) + " 大于上限 " + std::string(high));
    rule.Low = *lowNumber;
    rule.High = *highNumber;
    return {std::move(rule), {}};
}

ParsedHealthRule OffsetRule(std::string_view rest, HealthRule rule)
{
    rule.What = HealthRule::Kind::ClockOffset;
    rest = Trimmed(rest);
    if (rest.substr(0, PlusMinus.size()) != PlusMinus)
        return Refused("时差后应为“±”和秒数（如 时差±2）");
    const std::string_view seconds = Trimmed(rest.substr(PlusMinus.size()));
    if (seconds.empty())
        return Refused("时差缺少秒数（如 时差±2）");
    const std::optional<double> limit = NumberOf(seconds);
    if (!limit || seconds[0] == '-' || seconds[0] == '+')
        return Refused("时差的秒数" + Quoted(seconds) + "不是正数");
    if (*limit <= 0)
        return Refused("时差的秒数应大于 0");
    rule.OffsetLimitSeconds = *limit;
    return {std::move(rule), {}};
}

// "YYYY-MM-DD HH:MM:SS" as seconds of the wall clock: the seconds from 1970-01-01 00:00:00 to that
// date and time on the same calendar, with no time zone. None for any other text or a date that the
// calendar does not have (30 February, hour 24).
std::optional<int64_t> WallSeconds(std::string_view text)
{
    text = Trimmed(text);
    constexpr std::string_view form = "0000-00-00 00:00:00";
    if (text.size() != form.size())
        return std::nullopt;
    for (size_t at = 0; at < form.size(); ++at) {
        if (form[at] == '0' ? !IsDigit(text[at]) : text[at] != form[at])
            return std::nullopt;
    }
    const auto field = [&](size_t at, size_t length) {
        int number = 0;
        for (size_t i = at; i < at + length; ++i)
            number = number * 10 + (text[i] - '0');
        return number;
    };
    using namespace std::chrono;
    const year_month_day date{year(field(0, 4)), month(static_cast<unsigned>(field(5, 2))),
                              day(static_cast<unsigned>(field(8, 2)))};
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return sys_days(date).time_since_epoch().count() * int64_t{86400} + hour * 3600 + minute * 60 + second;
}

HealthVerdict JudgeOffset(const HealthRule &rule, std::string_view value, const ValueTiming &timing)
{
    const std::optional<double> offset = ClockOffsetSeconds(value, timing);
    if (!offset)
        return {};
    return {std::abs(*offset) <= rule.OffsetLimitSeconds, offset};
}

} // namespace

std::optional<double> ValueNumber(std::string_view value)
{
    return NumberOf(value);
}

// The clock's text is this computer's local time: both sides are compared as wall clocks, the computer's
// at the reference moment. (mktime would do the same per value, but it looks at the time zone's file
// anew at every call, which for a fleet of thousands costs more than the rest of the judgement.)
std::optional<double> ClockOffsetSeconds(std::string_view value, const ValueTiming &timing)
{
    const std::optional<int64_t> clock = WallSeconds(value);
    if (!clock)
        return std::nullopt;
    // The clock wrote its time about when the request reached it: half the round trip before the answer.
    using namespace std::chrono;
    const duration<double> reference = timing.AnsweredAt.time_since_epoch()
        - duration_cast<duration<double>>(timing.RoundTrip) / 2;
    const std::time_t whole = static_cast<std::time_t>(std::floor(reference.count()));
    std::tm local{};
    if (!localtime_r(&whole, &local))
        return std::nullopt;
    return static_cast<double>(*clock) - (reference.count() + static_cast<double>(local.tm_gmtoff));
}

ParsedHealthRule ParseHealthRule(const std::string &text)
{
    HealthRule rule;
    rule.Text = text;
    const std::string_view trimmed = Trimmed(text);
    if (trimmed.empty())
        return Refused("条件为空");
    if (trimmed[0] == '=')
        return OneOfRule(trimmed.substr(1), std::move(rule));
    if (trimmed.substr(0, OffsetWord.size()) == OffsetWord)
        return OffsetRule(trimmed.substr(OffsetWord.size()), std::move(rule));
    if (const size_t mark = trimmed.find(RangeMark); mark != std::string_view::npos)
        return RangeRule(trimmed, mark, std::move(rule));
    return Refused("应为 =文字|文字、下限..上限 或 时差±秒数");
}

HealthVerdict JudgeHealth(const HealthRule &rule, std::string_view value, const ValueTiming &timing)
{
    switch (rule.What) {
    case HealthRule::Kind::OneOf: {
        const std::string_view text = Trimmed(value);
        for (const std::string &allowed : rule.Texts) {
            if (text == allowed)
                return {true, std::nullopt};
        }
        return {};
    }
    case HealthRule::Kind::Range: {
        const std::optional<double> number = NumberOf(value);
        return {number && *number >= rule.Low && *number <= rule.High, std::nullopt};
    }
    case HealthRule::Kind::ClockOffset:
        return JudgeOffset(rule, value, timing);
    }
    return {};
}
