#pragma once

#include <chrono>
#include <string>
#include <vector>

// A change to a running simulated clock, one line of text as its control port and its changes file
// take it:
//   set OID VALUE   the object now holds VALUE, written as its values file would write it
//   silent          the clock stops answering: every request is dropped unanswered, as by a clock that is off
//   answer          the clock answers again
//   offset S        its own time is this computer's local time plus S seconds (a whole number, negative
//                   for a clock that is late; at most 10000000000 either way)
struct ClockChange
{
    enum class Kind { Set, Silent, Answer, Offset };
    Kind What = Kind::Set;
    std::string Oid; // without the leading dot
    std::string Value;
    long long Seconds = 0;
};

bool ParseClockChange(const std::string &text, ClockChange &change, std::string &error);

// A change that a changes file makes at its moment, counted from when the clock is ready.
struct TimedClockChange
{
    std::chrono::milliseconds After{0};
    ClockChange Change;
    int Line = 0; // in the changes file
};

// Parses a changes file: one "after SECONDS CHANGE" a line (SECONDS a decimal number of seconds, such as
// 120 or 0.5), blank lines and lines starting with '#' skipped. The changes come back in the order of
// their moments, those of one moment in the file's order. A line that does not parse is reported in
// error and ends the parse.
bool ParseClockChanges(const std::string &text, std::vector<TimedClockChange> &changes, std::string &error);
