#pragma once

#include "store/HistoryStore.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Acknowledgements that come from outside the watcher (a shell). Only the holder of the site's watch
// lock changes the alarms; anyone else asks it to, with a row in alarm_ack_requests. The holder takes
// the pending requests at its next cycle, applies them to its book, and settles each (acknowledged, or
// refused with the reason) in the same transaction as the events they led to (RecordAlarmEvents). A
// shell that finds no watcher takes the lock itself and does the same at once.
struct AcknowledgementRequest
{
    int64_t Id = 0; // given by the store
    int64_t AlarmId = 0;
    std::string By; // the operator's login name
    std::string Remark;
    std::chrono::system_clock::time_point RequestedAt;
};

// Adds a request to acknowledge the alarm request.AlarmId; requestId gets the new request's id. Refused
// (false, with the reason in error) when the store has no such alarm or it has cleared.
bool RequestAcknowledgement(CHistoryStore &store, const AcknowledgementRequest &request, int64_t &requestId,
                            std::string &error);

// The requests not settled yet, oldest first.
bool PendingAcknowledgementRequests(CHistoryStore &store, std::vector<AcknowledgementRequest> &requests,
                                    std::string &error);
