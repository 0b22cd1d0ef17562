/*
 * Holds the active alarms grouped by clock in one ledger, which readings are judged against and
 * acknowledgements mark in place. Events and lists carry copies, so callers cannot change the
 * ledger through them. Because the grouping is by clock, lists of several alarms are sorted by id
 * before they go out.
 */
#include "watch/AlarmBook.h"

#include "watch/AlarmJudging.h"

#include <algorithm>

namespace {

// Visits the lost contact alarm first, then the items, by reference so that action may change
// them. It must not add or remove items, which would upset the running loop.
template <class Action> void ForEachAlarm(ClockAlarms &alarms, Action action)
{
    if (alarms.Lost)
        action(*alarms.Lost);
    for (Alarm &alarm : alarms.Items)
        action(alarm);
}

} // namespace

// With nextId 5 and active alarms 3 and 9, the next new alarm takes id 10.
CAlarmBook::CAlarmBook(int64_t nextId, const std::vector<Alarm> &active)
    : m_nextId(nextId)
{
    for (const Alarm &alarm : active) {
        ClockAlarms &alarms = m_ledger[ClockId{alarm.ClockIp, alarm.ClockNumber}];
        // A clock has one place for a lost contact alarm; a second one goes among the items, where
        // it can still be found by its id.
        if (IsLostContact(alarm) && !alarms.Lost)
            alarms.Lost = alarm;
        else
            alarms.Items.push_back(alarm);
        // Whatever the store said, no id is given twice.
        m_nextId = std::max(m_nextId, alarm.Id + 1);
    }
}

std::vector<AlarmEvent> CAlarmBook::Judge(const Site &site, const SiteReading &reading,
                                          std::chrono::system_clock::time_point now)
{
    std::vector<AlarmEvent> events;
    // The reading count goes up before it is passed on, so the first reading is number 1.
    JudgeReading({m_ledger, m_nextId, ++m_readings}, site, reading, now, events);
    return events;
}

// The result points into the ledger, or is null when no active alarm has the id; use it before the
// ledger changes again.
Alarm *CAlarmBook::FindActive(int64_t id)
{
    Alarm *found = nullptr;
    for (auto &[clock, alarms] : m_ledger) {
        ForEachAlarm(alarms, [&](Alarm &alarm) {
            if (alarm.Id == id)
                found = &alarm;
        });
        if (found)
            break;
    }
    return found;
}

AcknowledgeOutcome CAlarmBook::Acknowledge(int64_t id, const AlarmAcknowledgement &acknowledgement)
{
    Alarm *alarm = FindActive(id);
    const std::string name = "告警 #" + std::to_string(id);
    if (!alarm)
        return {std::nullopt, name + " 不存在或已解除"};
    // The first acknowledgement stands: a second one is refused and leaves its name, time and
    // remark untouched.
    if (alarm->Acknowledged)
        return {std::nullopt, name + " 已由 " + alarm->Acknowledged->By + " 确认"};
    // Set before the event copies the alarm, so that the event shows it as acknowledged.
    alarm->Acknowledged = acknowledgement;
    return {AlarmEvent{AlarmEvent::Kind::Acknowledged, *alarm, acknowledgement.At}, {}};
}

std::vector<AlarmEvent> CAlarmBook::AcknowledgeAll(const AlarmAcknowledgement &acknowledgement)
{
    std::vector<AlarmEvent> events;
    for (auto &[clock, alarms] : m_ledger) {
        ForEachAlarm(alarms, [&](Alarm &alarm) {
            // Leaves only the lambda; the walk goes on with the next alarm.
            if (alarm.Acknowledged)
                return;
            alarm.Acknowledged = acknowledgement;
            events.push_back({AlarmEvent::Kind::Acknowledged, alarm, acknowledgement.At});
        });
    }
    std::sort(events.begin(), events.end(),
              [](const AlarmEvent &a, const AlarmEvent &b) { return a.Subject.Id < b.Subject.Id; });
    return events;
}

std::vector<Alarm> CAlarmBook::ActiveAlarms() const
{
    std::vector<Alarm> active;
    for (const auto &[clock, alarms] : m_ledger) {
        if (alarms.Lost)
            active.push_back(*alarms.Lost);
        active.insert(active.end(), alarms.Items.begin(), alarms.Items.end());
    }
    std::sort(active.begin(), active.end(), [](const Alarm &a, const Alarm &b) { return a.Id < b.Id; });
    return active;
}

AlarmCounts CAlarmBook::Counts() const
{
    AlarmCounts counts;
    for (const auto &[clock, alarms] : m_ledger) {
        // One unacknowledged alarm is enough to mark the clock. A clock with an acknowledged lost
        // contact and an open item, beside one with everything acknowledged, gives Clocks 2 and
        // UnacknowledgedClocks 1.
        const bool unacknowledged = (alarms.Lost && !alarms.Lost->Acknowledged)
            || std::any_of(alarms.Items.begin(), alarms.Items.end(),
                           [](const Alarm &alarm) { return !alarm.Acknowledged; });
        // A ledger entry with no alarms left adds nothing.
        counts.Clocks += alarms.Lost || !alarms.Items.empty() ? 1 : 0;
        counts.UnacknowledgedClocks += unacknowledged ? 1 : 0;
    }
    return counts;
}
