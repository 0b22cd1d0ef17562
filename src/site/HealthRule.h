#pragma once

#include "site/Reading.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The optional column of "ZZ.dat" Sheet1 that gives a catalogue item its health rule.
inline constexpr const char *HealthRuleColumn = "告警条件";

// What an item's value must be for its clock to count as well. Three forms:
//   =已同步|同步中   the value is one of the texts between the bars
//   1..20            the value is a number from 1 to 20, both ends included; either end may be negative
//                    or have decimals ("-0.5..2.25"), and both must be given
//   时差±2           the value is the clock's date and time "YYYY-MM-DD HH:MM:SS" in this computer's local
//                    time, within 2 seconds (decimals allowed) of this computer's local time when it
//                    answered, taken half the read's round trip earlier (when the clock wrote it); both are
//                    read as wall clocks, so across a change of daylight saving time the two differ by it
// Blanks at either end of the rule, of each text and of each number do not count, nor at either end of
// the value judged. A number is digits with an optional sign and an optional decimal part ("12", "-3.5").
struct HealthRule
{
    enum class Kind {
        OneOf,
        Range,
        ClockOffset,
    };
    Kind What = Kind::OneOf;
    std::string Text;               // as the catalogue holds it
    std::vector<std::string> Texts; // OneOf
    double Low = 0;                 // Range
    double High = 0;
    double OffsetLimitSeconds = 0; // ClockOffset
};

// A rule, or why the text is none (in the operator's words).
struct ParsedHealthRule
{
    std::optional<HealthRule> Rule;
    std::string Error;
};
ParsedHealthRule ParseHealthRule(const std::string &text);

struct HealthVerdict
{
    bool Satisfied = false;
    // A 时差 rule's figure: how many seconds the clock is ahead of this computer (behind when negative);
    // empty for the other rules and for a value that is no date and time.
    std::optional<double> OffsetSeconds;
};

// Judges one value read under the rule. A value that is not what the rule reads (no number for a range,
// no date and time for 时差) does not satisfy it.
HealthVerdict JudgeHealth(const HealthRule &rule, std::string_view value, const ValueTiming &timing);

// A value as a range rule reads it: digits with an optional sign and an optional decimal part, blanks at
// either end not counting ("12", "-3.5"); none for any other text ("1e3", "12 台", an address).
std::optional<double> ValueNumber(std::string_view value);

// How many seconds a clock's date and time "YYYY-MM-DD HH:MM:SS" (this computer's local time) is ahead of
// this computer's, as a 时差 rule judges it; none for a value that is no date and time.
std::optional<double> ClockOffsetSeconds(std::string_view value, const ValueTiming &timing);
