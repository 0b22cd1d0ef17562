#pragma once

#include "store/RequestApplying.h"
#include "store/AcknowledgementRequests.h"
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

// What one step of the watch changed (a reading judged, or an acknowledgement of the watcher's own): the
// events in the order they happened (the reading's, then the acknowledgements asked for from shells), the
// acknowledgements refused, and what went wrong with the store.
struct WatchCycle
{
    std::vector<AlarmEvent> Events;
    std::vector<AppliedRequests::Refusal> Refused; // shells' requests
    std::vector<std::string> Refusals;             // the watcher's own: "告警 #12 已由 operator 确认"
    std::string RequestProblem; // the pending requests could not be read: they wait for the next reading
    std::string RecordProblem;  // the store refused the batch: it is kept for the next reading
};

// The store's problems of a step in the operator's words, each a line ("写入历史数据库失败：…"); unrecorded is
// how many events wait for the next batch.
std::vector<std::string> WatchCycleProblems(const WatchCycle &cycle, size_t unrecorded);

// The watcher's side of a site's alarms, for the console and clockadmin-cli alike: its book, restored from
// the store, and the store it records every change in. Only the holder of the site's watch lock has one;
// one thread at a time.
class CAlarmWatch
{
public:
    explicit CAlarmWatch(CHistoryStore &store);

    // Starts the book from the store's active alarms, new alarms numbered after the highest ever given.
    bool Restore(std::string &error);
    size_t RestoredAlarms() const { return m_restored; }

    // Judges a finished reading of the site at now, applies the acknowledgements that shells asked for
    // meanwhile, and records both, with the requests settled, in one batch. A batch that the store
    // refuses stays in memory and goes first into the next one, so that nothing is lost while the
    // store cannot be written, and no request is applied twice.
    WatchCycle TakeReading(const Site &site, const SiteReading &reading, std::chrono::system_clock::time_point now);
    // The watcher's own acknowledgement of these alarms, or of every one not yet acknowledged, recorded as
    // a batch of its own (with what earlier batches could not record).
    WatchCycle Acknowledge(const std::vector<int64_t> &ids, const AlarmAcknowledgement &acknowledgement);
    WatchCycle AcknowledgeAll(const AlarmAcknowledgement &acknowledgement);
    // Records what earlier batches could not, with nothing new.
    bool RecordLeftovers(std::string &error);
    size_t UnrecordedEvents() const { return m_unrecordedEvents.size(); }

    AlarmCounts Counts() const { return m_book.Counts(); }
    std::vector<Alarm> ActiveAlarms() const { return m_book.ActiveAlarms(); }

private:
    void Record(WatchCycle &cycle);
    bool Record(std::string &error);

    CHistoryStore &m_store;
    CAlarmBook m_book;
    size_t m_restored = 0;
    std::vector<AlarmEvent> m_unrecordedEvents;
    std::vector<SettledAcknowledgementRequest> m_unrecordedSettled;
};
