#pragma once

#include "watch/Alarm.h"

#include <string>
#include <vector>

// How many clocks have active alarms, and how many of them have one that nobody has acknowledged.
// Clocks, not alarms: a clock with three broken items counts once.
struct AlarmCounts
{
    int Clocks = 0;
    int UnacknowledgedClocks = 0;

    bool operator==(const AlarmCounts &) const = default;
};

// The counts of these active alarms; a clock is its IP text and 编号.
AlarmCounts CountAlarmClocks(const std::vector<Alarm> &active);

// "告警 3 台（未确认 2）", or "无告警" when no clock has an active alarm.
std::string AlarmSummaryText(const AlarmCounts &counts);
