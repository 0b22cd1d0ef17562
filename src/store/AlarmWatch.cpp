/*
 * Keeps the alarm book in memory and the store in step. A change is made in the book first; its
 * events go into the returned WatchCycle and onto the unrecorded lists, which are written as one
 * batch and emptied only once the store has taken it. Restore replaces the whole book, so it
 * belongs before the first reading.
 */
#include "store/AlarmWatch.h"

#include <algorithm>

CAlarmWatch::CAlarmWatch(CHistoryStore &store)
    : m_store(store)
{
}

bool CAlarmWatch::Restore(std::string &error)
{
    ::ActiveAlarms loaded;
    if (!LoadActiveAlarms(m_store, loaded, error))
        return false;
    // With 12 as the highest id ever given, the next new alarm gets 13, even if alarm 12 itself
    // has cleared. A failed load returns before this and leaves the book as it was.
    m_book = CAlarmBook(loaded.HighestId + 1, loaded.Alarms);
    m_restored = loaded.Alarms.size();
    return true;
}

WatchCycle CAlarmWatch::TakeReading(const Site &site, const SiteReading &reading,
                                    std::chrono::system_clock::time_point now)
{
    WatchCycle cycle;
    cycle.Events = m_book.Judge(site, reading, now);
    std::vector<AcknowledgementRequest> pending;
    // If the requests cannot be read, the reading's events are still recorded below.
    if (PendingAcknowledgementRequests(m_store, pending, cycle.RequestProblem)) {
        // A request applied by a batch that the store refused is pending there still.
        std::erase_if(pending, [this](const AcknowledgementRequest &request) {
            // Say request 7 was applied but its batch failed: its row still has no settled_at, so
            // it is read again and dropped here, while its settlement waits for the next batch.
            return std::any_of(m_unrecordedSettled.begin(), m_unrecordedSettled.end(),
                               [&](const SettledAcknowledgementRequest &settled) {
                                   return settled.RequestId == request.Id;
                               });
        });
        AppliedRequests applied = ApplyAcknowledgementRequests(m_book, pending, now);
        cycle.Events.insert(cycle.Events.end(), applied.Events.begin(), applied.Events.end());
        cycle.Refused = std::move(applied.Refused);
        m_unrecordedSettled.insert(m_unrecordedSettled.end(), applied.Settled.begin(), applied.Settled.end());
    }
    Record(cycle);
    return cycle;
}

WatchCycle CAlarmWatch::Acknowledge(const std::vector<int64_t> &ids, const AlarmAcknowledgement &acknowledgement)
{
    WatchCycle cycle;
    for (const int64_t id : ids) {
        AcknowledgeOutcome outcome = m_book.Acknowledge(id, acknowledgement);
        if (outcome.Event)
            cycle.Events.push_back(std::move(*outcome.Event));
        else
            cycle.Refusals.push_back(std::move(outcome.Refusal));
    }
    Record(cycle);
    return cycle;
}

WatchCycle CAlarmWatch::AcknowledgeAll(const AlarmAcknowledgement &acknowledgement)
{
    WatchCycle cycle;
    cycle.Events = m_book.AcknowledgeAll(acknowledgement);
    Record(cycle);
    return cycle;
}

void CAlarmWatch::Record(WatchCycle &cycle)
{
    m_unrecordedEvents.insert(m_unrecordedEvents.end(), cycle.Events.begin(), cycle.Events.end());
    // Leftovers alone are enough to try again, even when this step brought nothing new.
    if (!m_unrecordedEvents.empty() || !m_unrecordedSettled.empty())
        Record(cycle.RecordProblem);
}

bool CAlarmWatch::RecordLeftovers(std::string &error)
{
    return Record(error);
}

bool CAlarmWatch::Record(std::string &error)
{
    // On failure both lists keep their order and later events are added behind them, so an alarm's
    // raising still reaches the store before its clearing.
    if (!RecordAlarmEvents(m_store, m_unrecordedEvents, m_unrecordedSettled, error))
        return false;
    m_unrecordedEvents.clear();
    m_unrecordedSettled.clear();
    return true;
}

std::vector<std::string> WatchCycleProblems(const WatchCycle &cycle, size_t unrecorded)
{
    std::vector<std::string> problems;
    if (!cycle.RequestProblem.empty())
        problems.push_back("读取确认请求失败：" + cycle.RequestProblem + "；下次读取时再处理");
    if (!cycle.RecordProblem.empty())
        problems.push_back("写入历史数据库失败：" + cycle.RecordProblem + "；" + std::to_string(unrecorded)
                           + " 个告警事件留到下次再写");
    return problems;
}
