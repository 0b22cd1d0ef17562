/*
 * Keeps the alarm book and the store in step. Each operation collects its changes in a WatchStep
 * and finishes in Record, which puts the events behind those still unwritten and tries to write
 * them all. TakeReading judges first and applies the waiting requests afterwards, so requests meet
 * the alarms as this reading left them. Restore replaces the whole book, so it belongs before the
 * other calls.
 */
#include "watching/SiteWatch.h"

#include "store/AcknowledgementRequests.h"

#include <algorithm>

CSiteWatch::CSiteWatch(CHistoryStore &store)
    : m_store(store)
{
}

// If loading fails, the book stays as it was. With a highest id of 41 the next new alarm becomes
// 42, even when alarm 41 is no longer active.
bool CSiteWatch::Restore(std::string &error)
{
    ::ActiveAlarms loaded;
    if (!LoadActiveAlarms(m_store, loaded, error))
        return false;
    m_book = CAlarmBook(loaded.HighestId + 1, loaded.Alarms);
    m_restored = loaded.Alarms.size();
    return true;
}

WatchStep CSiteWatch::TakeReading(const Site &site, const SiteReading &reading,
                                  std::chrono::system_clock::time_point now)
{
    WatchStep step;
    step.Events = m_book.Judge(site, reading, now);
    ApplyRequests(step, now);
    Record(step);
    return step;
}

void CSiteWatch::ApplyRequests(WatchStep &step, std::chrono::system_clock::time_point now)
{
    std::vector<AcknowledgementRequest> pending;
    std::string error;
    if (!PendingAcknowledgementRequests(m_store, pending, error)) {
        // Only the requests are put off: the caller still records the events of the reading.
        step.Problem = "读取确认请求失败：" + error + "；下次读取时再处理";
        return;
    }
    // A request applied by a batch that the store refused is pending there still.
    std::erase_if(pending, [this](const AcknowledgementRequest &request) {
        return std::any_of(m_unrecordedSettled.begin(), m_unrecordedSettled.end(),
                           [&](const SettledAcknowledgementRequest &settled) {
                               return settled.RequestId == request.Id;
                           });
    });
    for (const AcknowledgementRequest &request : pending) {
        // The acknowledgement counts from when it was asked for, whenever the watcher got to it.
        AcknowledgeOutcome outcome = m_book.Acknowledge(request.AlarmId,
                                                        AlarmAcknowledgement{request.By, request.RequestedAt,
                                                                             request.Remark});
        const bool acknowledged = outcome.Event.has_value();
        if (acknowledged)
            step.Events.push_back(std::move(*outcome.Event));
        else
            step.RefusedRequests.push_back("拒绝 " + request.By + " 对告警 #" + std::to_string(request.AlarmId)
                                           + " 的确认请求：" + outcome.Refusal);
        // A refused request is settled too, with its reason, so that it is not taken up again at
        // the next reading.
        m_unrecordedSettled.push_back({request.Id, acknowledged, outcome.Refusal, now});
    }
}

WatchStep CSiteWatch::Acknowledge(const std::vector<int64_t> &ids, const AlarmAcknowledgement &acknowledgement)
{
    WatchStep step;
    for (const int64_t id : ids) {
        // Each id is handled on its own: a refusal is noted and the remaining ids are still tried.
        AcknowledgeOutcome outcome = m_book.Acknowledge(id, acknowledgement);
        if (outcome.Event)
            step.Events.push_back(std::move(*outcome.Event));
        else
            step.Refusals.push_back(std::move(outcome.Refusal));
    }
    Record(step);
    return step;
}

WatchStep CSiteWatch::AcknowledgeAll(const AlarmAcknowledgement &acknowledgement)
{
    WatchStep step;
    step.Events = m_book.AcknowledgeAll(acknowledgement);
    Record(step);
    return step;
}

void CSiteWatch::Record(WatchStep &step)
{
    // Copied, because the caller still gets the step's events.
    m_unrecordedEvents.insert(m_unrecordedEvents.end(), step.Events.begin(), step.Events.end());
    // Looks at the queues and not at the step, so even a step without changes retries what is
    // left. If 2 events failed before and this step adds 3, all 5 go out, the older ones first.
    if (m_unrecordedEvents.empty() && m_unrecordedSettled.empty())
        return;
    std::string error;
    if (!RecordAlarmEvents(m_store, m_unrecordedEvents, m_unrecordedSettled, error)) {
        const std::string kept = std::to_string(m_unrecordedEvents.size()) + " 个告警事件留到下次再写";
        // Appended, so that an earlier problem with reading the requests is kept.
        step.Problem += (step.Problem.empty() ? "" : "；") + ("写入历史数据库失败：" + error + "；" + kept);
        return;
    }
    // Emptied only after a successful write; until then the queues hold what the store has not
    // taken.
    m_unrecordedEvents.clear();
    m_unrecordedSettled.clear();
}
