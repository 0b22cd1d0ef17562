#pragma once

#include "store/HistoryStore.h"
#include "watch/Alarm.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The alarm tables of a site's store (alarms, alarm_events, alarm_sequence): what the watch raised,
// cleared and had acknowledged, kept for a restart and for the listing of `clockadmin-cli alarms`.
// Times are kept to the millisecond.

// An acknowledgement request that its taker has settled (see AcknowledgementRequests.h): recorded with
// the events that it led to, in the same transaction.
struct SettledAcknowledgementRequest
{
    int64_t RequestId = 0;
    bool Acknowledged = false; // false: refused, for Reason
    std::string Reason;        // why it was refused; empty when acknowledged
    std::chrono::system_clock::time_point At;
};

// Records the events of one cycle in order, in one transaction: a raised event adds its alarm, a
// cleared one sets the alarm's cleared time, an acknowledged one its acknowledgement; every event is
// kept in alarm_events. The highest id ever given goes up with the raised ones. All or nothing: an
// event that does not fit the store (an id raised twice, a clear or an acknowledgement of an alarm
// that is not active) records none of the batch, and error says which.
bool RecordAlarmEvents(CHistoryStore &store, const std::vector<AlarmEvent> &events, std::string &error);
bool RecordAlarmEvents(CHistoryStore &store, const std::vector<AlarmEvent> &events,
                       const std::vector<SettledAcknowledgementRequest> &settled, std::string &error);

// What a watcher starts from after a restart: the active alarms with their acknowledgements, in id
// order, and the highest id ever given (0 for none), so that a new alarm never takes an old one's id.
struct ActiveAlarms
{
    std::vector<Alarm> Alarms;
    int64_t HighestId = 0;
};
bool LoadActiveAlarms(CHistoryStore &store, ActiveAlarms &loaded, std::string &error);

// An alarm as the store keeps it: as it was raised and acknowledged, and when it cleared.
struct StoredAlarm
{
    Alarm Subject;
    std::optional<std::chrono::system_clock::time_point> Cleared;
};

enum class AlarmListing {
    Active, // not cleared
    All,    // the cleared ones too
};

// The alarms in id order.
bool ListAlarms(CHistoryStore &store, AlarmListing listing, std::vector<StoredAlarm> &alarms, std::string &error);

// One alarm by its id; nothing (and no error) when the store has none of that id.
bool FindAlarm(CHistoryStore &store, int64_t id, std::optional<StoredAlarm> &alarm, std::string &error);

// The alarms of one clock that were active at any time from the moment on (all of them without one), in id
// order.
bool ListClockAlarms(CHistoryStore &store, const std::string &ip, const std::string &number,
                     std::optional<std::chrono::system_clock::time_point> from, std::vector<StoredAlarm> &alarms,
                     std::string &error);
