/*
 * Turns lines of text into clock changes. ParseClockChange reads a single change, and
 * ParseClockChanges strips the "after SECONDS" from each line, hands it the remainder, and sorts
 * the results by moment. Whether an object exists or a value suits it is not decided here.
 */
#include "ClockChanges.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <sstream>

namespace {

// In milliseconds this is 1e12, which a 64-bit count holds easily.
constexpr double MaxSeconds = 1e9;
// About three centuries either way: any offset a clock can show, and no overflow of the time.
constexpr long long MaxOffset = 10'000'000'000LL;

// Lines from a file with CRLF ends still carry the '\r' after getline; left on, it would become
// part of a set value.
std::string WithoutLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The number must take up the whole text: "12x" stops at the x and fails. from_chars also refuses
// leading blanks and a plus sign.
template <typename Number> bool ParseNumber(const std::string &text, Number &number)
{
    const char *end = text.data() + text.size();
    const auto [stop, failure] = std::from_chars(text.data(), end, number);
    return !text.empty() && failure == std::errc() && stop == end;
}

} // namespace

bool ParseClockChange(const std::string &line, ClockChange &change, std::string &error)
{
    const std::string text = WithoutLineEnd(line);
    std::istringstream fields(text);
    std::string verb, argument, rest;
    fields >> verb >> argument;
    // Takes the remainder of the line as it stands, so a value may hold spaces. With nothing after
    // the identifier, rest stays empty and "set OID" sets an empty value.
    std::getline(fields >> std::ws, rest);
    change = {};
    if (verb == "set" && !argument.empty()) {
        change.What = ClockChange::Kind::Set;
        change.Oid = argument[0] == '.' ? argument.substr(1) : argument;
        change.Value = rest;
        return true;
    }
    if ((verb == "silent" || verb == "answer") && argument.empty()) {
        change.What = verb == "silent" ? ClockChange::Kind::Silent : ClockChange::Kind::Answer;
        return true;
    }
    if (verb == "offset" && !argument.empty() && rest.empty()
        && ParseNumber(argument[0] == '+' ? argument.substr(1) : argument, change.Seconds)
        && std::llabs(change.Seconds) <= MaxOffset) {
        change.What = ClockChange::Kind::Offset;
        return true;
    }
    error = "expected \"set OID VALUE\", \"silent\", \"answer\" or \"offset SECONDS\" (up to 10000000000): " + text;
    return false;
}

bool ParseClockChanges(const std::string &text, std::vector<TimedClockChange> &changes, std::string &error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = WithoutLineEnd(line);
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#')
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        std::istringstream fields(line);
        std::string after, seconds, change;
        fields >> after >> seconds;
        std::getline(fields >> std::ws, change);
        double moment = -1;
        // The range test is negated as a whole so that "nan", which ParseNumber accepts for a
        // double, is refused too.
        if (after != "after" || !ParseNumber(seconds, moment) || !(moment >= 0 && moment <= MaxSeconds)) {
            error = where + "expected \"after SECONDS CHANGE\" with SECONDS from 0 to 1000000000";
            return false;
        }
        TimedClockChange timed;
        timed.Line = number;
        // Rounds to the nearest millisecond: 0.5 becomes 500 and 1.2346 becomes 1235.
        timed.After = std::chrono::milliseconds(std::llround(moment * 1000));
        if (!ParseClockChange(change, timed.Change, error)) {
            error = where + error;
            return false;
        }
        changes.push_back(timed);
    }
    // Stability matters where two lines share a moment: "silent" and then "answer" must leave the
    // clock answering.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const TimedClockChange &a, const TimedClockChange &b) { return a.After < b.After; });
    return true;
}
