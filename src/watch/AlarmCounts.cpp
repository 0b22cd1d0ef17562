/*
 * Counts clocks rather than alarms from a flat list, folding the alarms of each clock into one
 * flag, and words the counts for the operator.
 */
#include "watch/AlarmCounts.h"

#include "watch/ClockAlarms.h"

#include <unordered_map>

AlarmCounts CountAlarmClocks(const std::vector<Alarm> &active)
{
    // Per clock, whether one of its alarms is unacknowledged.
    std::unordered_map<ClockIdView, bool, ClockIdHash, ClockIdEqual> clocks;
    for (const Alarm &alarm : active) {
        bool &unacknowledged = clocks[ClockIdView{alarm.ClockIp, alarm.ClockNumber}];
        // The flag starts false for a new clock and stays true once set: acknowledged,
        // unacknowledged, acknowledged ends as true.
        unacknowledged = unacknowledged || !alarm.Acknowledged;
    }
    AlarmCounts counts;
    for (const auto &[clock, unacknowledged] : clocks) {
        ++counts.Clocks;
        counts.UnacknowledgedClocks += unacknowledged ? 1 : 0;
    }
    return counts;
}

std::string AlarmSummaryText(const AlarmCounts &counts)
{
    if (counts.Clocks == 0)
        return "无告警";
    return "告警 " + std::to_string(counts.Clocks) + " 台（未确认 " + std::to_string(counts.UnacknowledgedClocks)
        + "）";
}
