/*
 * Puts each request to the alarm book in turn and sorts the answers into events, refusals and
 * settlements; the book alone decides. Two requests for the same active alarm in one batch thus
 * end with the first taken and the second refused.
 */
#include "store/RequestApplying.h"

AppliedRequests ApplyAcknowledgementRequests(CAlarmBook &book, const std::vector<AcknowledgementRequest> &requests,
                                             std::chrono::system_clock::time_point now)
{
    AppliedRequests applied;
    for (const AcknowledgementRequest &request : requests) {
        AcknowledgeOutcome outcome = book.Acknowledge(request.AlarmId,
                                                      AlarmAcknowledgement{request.By, request.RequestedAt,
                                                                           request.Remark});
        const bool acknowledged = outcome.Event.has_value();
        if (acknowledged)
            applied.Events.push_back(std::move(*outcome.Event));
        else
            applied.Refused.push_back({request, outcome.Refusal});
        // Taken or refused, the request is settled, so Settled is as long as requests; Refusal is
        // empty for one that was taken.
        applied.Settled.push_back({request.Id, acknowledged, outcome.Refusal, now});
    }
    return applied;
}

std::string RefusedRequestLine(const AppliedRequests::Refusal &refusal)
{
    return "拒绝 " + refusal.Request.By + " 对告警 #" + std::to_string(refusal.Request.AlarmId) + " 的确认请求："
        + refusal.Reason;
}
