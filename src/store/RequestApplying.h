#pragma once

#include "store/AcknowledgementRequests.h"
#include "store/AlarmRecords.h"
#include "watch/AlarmBook.h"

#include <chrono>
#include <string>
#include <vector>

// What the holder of the watch lock made of the acknowledgement requests from shells: the events of
// those that its book took, every request settled, and the refused ones with the book's reason.
struct AppliedRequests
{
    std::vector<AlarmEvent> Events;
    std::vector<SettledAcknowledgementRequest> Settled;
    struct Refusal
    {
        AcknowledgementRequest Request;
        std::string Reason;
    };
    std::vector<Refusal> Refused;
};

// Applies the requests to the book in their order, settled at now. An acknowledgement counts from when
// it was asked for (its request's time), whenever the watcher got to it.
AppliedRequests ApplyAcknowledgementRequests(CAlarmBook &book, const std::vector<AcknowledgementRequest> &requests,
                                             std::chrono::system_clock::time_point now);

// The site log's line of a refused request: "拒绝 operator 对告警 #12 的确认请求：告警 #12 已由 other 确认".
std::string RefusedRequestLine(const AppliedRequests::Refusal &refusal);
