#pragma once

#include "store/AlarmRecords.h"
#include "store/HistoryStore.h"
#include "watch/AlarmBook.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Site;
struct SiteReading;

// What one step of the watch changed: the events in the order they happened, the acknowledgements
// refused, and what went wrong with the store (in the operator's words).
struct WatchStep
{
    std::vector<AlarmEvent> Events;
    // Why an operator's acknowledgement here was refused ("告警 #12 已由 operator 确认").
    std::vector<std::string> Refusals;
    // A shell's request refused, as the site log's line: "拒绝 operator 对告警 #12 的确认请求：…".
    std::vector<std::string> RefusedRequests;
    std::string Problem;
};

// The console's side of a site's alarms while it watches: the alarm book, restored from the store, and
// the store that every change goes into. Only the holder of the site's watch lock has one; one thread
// at a time.
class CSiteWatch
{
public:
    explicit CSiteWatch(CHistoryStore &store);

    // Starts the book from the store's active alarms, new alarms numbered after the highest ever given.
    bool Restore(std::string &error);
    size_t RestoredAlarms() const { return m_restored; }

    // Judges a finished reading of the site (the site it was read with) at now, applies the
    // acknowledgements that shells asked for meanwhile, and records both, with the requests settled, in
    // one batch.
    WatchStep TakeReading(const Site &site, const SiteReading &reading, std::chrono::system_clock::time_point now);
    // An operator's acknowledgement of these alarms, or of every one not yet acknowledged.
    WatchStep Acknowledge(const std::vector<int64_t> &ids, const AlarmAcknowledgement &acknowledgement);
    WatchStep AcknowledgeAll(const AlarmAcknowledgement &acknowledgement);

    std::vector<Alarm> ActiveAlarms() const { return m_book.ActiveAlarms(); }
    // The events that the store has refused so far: they go first into the next batch, so that nothing
    // is lost while the store cannot be written, and no request is applied twice.
    size_t UnrecordedEvents() const { return m_unrecordedEvents.size(); }

private:
    void ApplyRequests(WatchStep &step, std::chrono::system_clock::time_point now);
    void Record(WatchStep &step);

    CHistoryStore &m_store;
    CAlarmBook m_book;
    size_t m_restored = 0;
    std::vector<AlarmEvent> m_unrecordedEvents;
    std::vector<SettledAcknowledgementRequest> m_unrecordedSettled;
};
