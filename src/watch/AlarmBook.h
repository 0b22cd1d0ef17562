#pragma once

#include "watch/Alarm.h"
#include "watch/AlarmCounts.h"
#include "watch/ClockAlarms.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Site;
struct SiteReading;

// What an acknowledgement of one alarm gave: its event, or why there was none (in the operator's words).
struct AcknowledgeOutcome
{
    std::optional<AlarmEvent> Event;
    std::string Refusal;
};

// The fleet's active alarms and what happens to them: each finished reading raises and clears them
// (JudgeReading says how), an operator acknowledges them. Every change comes back as events, for the
// store and the site log. Alarms are numbered from the NextId given, one more for each new alarm, and no
// id is given twice: an alarm that clears and breaks again is a new alarm with a new id. A clock is known
// by its IP text and 编号. One thread at a time.
class CAlarmBook
{
public:
    // Starts from the alarms still active when the watch last stopped (the store's), and the id after
    // the store's highest. The silent readings of every clock count from zero; the restored alarms are
    // judged afresh by the first reading. An alarm that cannot be told apart from an earlier one (the
    // same clock and item) is kept, and cleared by the first reading that judges its clock.
    explicit CAlarmBook(int64_t nextId = 1, const std::vector<Alarm> &active = {});

    // The events of one finished reading of the site, read with that site, judged at now.
    std::vector<AlarmEvent> Judge(const Site &site, const SiteReading &reading,
                                  std::chrono::system_clock::time_point now);

    // Acknowledges the active alarm with this id; an acknowledgement holds until the alarm clears.
    // Refused for an id that no active alarm has and for an alarm already acknowledged.
    AcknowledgeOutcome Acknowledge(int64_t id, const AlarmAcknowledgement &acknowledgement);
    // Acknowledges every active alarm not yet acknowledged, in the order of their ids.
    std::vector<AlarmEvent> AcknowledgeAll(const AlarmAcknowledgement &acknowledgement);

    // The active alarms in the order of their ids.
    std::vector<Alarm> ActiveAlarms() const;
    AlarmCounts Counts() const;
    // The id the next new alarm takes.
    int64_t NextId() const { return m_nextId; }

private:
    Alarm *FindActive(int64_t id);

    AlarmLedger m_ledger;
    int64_t m_nextId = 1;
    uint64_t m_readings = 0;
};
