#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

// A schedule time text HHMMSS as seconds of the day: three two-character pieces, each converted as
// atoi does (blanks, a sign, digits up to the first other character; no digits give 0). A piece past
// the end of the text is shorter or empty. Nothing is range-checked: "006000" gives 3600.
int64_t ScheduleSecondsOfDay(std::string_view timeText);

// Seconds from today's local midnight to the moment, as the difference of two points in time (so on a
// day when daylight-saving time changes, an hour more or less than the local clock shows).
int64_t ElapsedSecondsSinceMidnight(Clock::TimePoint moment);

// The scheduled seconds due at the tick at now, each once, as moments in whole seconds. A time of the
// schedule (seconds since a local midnight, as above; only those that fall within that day) is due
// at the first tick in its second or after it, when that tick is less than 60 s late and the time has
// not fired yet. Ticks count in whole seconds: a tick looks back to the second after the previous
// one. The first tick, and a tick after the clock went back, look at their own second only. A time
// of the last minute of a day is still run by a tick just after midnight.
std::vector<Clock::TimePoint> DueScheduleSeconds(std::optional<Clock::TimePoint> previousTick, Clock::TimePoint now,
                                                 const std::vector<int64_t> &times,
                                                 const std::set<Clock::TimePoint> &fired);

// The schedule's memory from tick to tick: the previous tick, and the scheduled seconds that fired.
class CScheduleTrigger
{
public:
    // One tick of the timer with the schedule's times; none while the schedule is off, so that a time
    // that passed meanwhile is not run when it is switched on. True when the schedule fires at this
    // tick: once, however many of its times are due.
    bool Tick(Clock::TimePoint now, const std::vector<int64_t> &times);

private:
    std::optional<Clock::TimePoint> m_previousTick;
    std::set<Clock::TimePoint> m_fired;
};
