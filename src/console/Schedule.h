#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <string_view>

// A schedule time text HHMMSS as seconds of the day: three two-character pieces, each converted as
// atoi does (blanks, a sign, digits up to the first other character; no digits give 0). A piece past
// the end of the text is shorter or empty. Nothing is range-checked: "006000" gives 3600.
int64_t ScheduleSecondsOfDay(std::string_view timeText);

// Seconds from today's local midnight to the moment, as the difference of two points in time (so on a
// day when daylight-saving time changes, an hour more or less than the local clock shows).
int64_t ElapsedSecondsSinceMidnight(Clock::TimePoint moment);
