#pragma once

#include "cli/RequestApplying.h"
#include "store/AcknowledgementRequests.h"
#include "store/AlarmRecords.h"
#include "store/HistoryStore.h"
#include "watch/AlarmBook.h"

#include <chrono>
#include <string>
#include <vector>

struct Site;
struct SiteReading;

// What one reading changed: the events in the order they happened (the reading's, then the
// acknowledgements asked for from shells), the requests refused, and what went wrong with the store.
struct WatchCycle
{
    std::vector<AlarmEvent> Events;
    std::vector<AppliedRequests::Refusal> Refused;
    std::string RequestProblem; // the pending requests could not be read: they wait for the next reading
    std::string RecordProblem;  // the store refused the batch: it is kept for the next reading
};

// The watcher's side of a site's alarms: its book, restored from the store, and the store it records
// every change in. Only the holder of the site's watch lock has one.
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
    // Records what earlier batches could not, with nothing new.
    bool RecordLeftovers(std::string &error);
    size_t UnrecordedEvents() const { return m_unrecordedEvents.size(); }

    AlarmCounts Counts() const { return m_book.Counts(); }

private:
    bool Record(std::string &error);

    CHistoryStore &m_store;
    CAlarmBook m_book;
    size_t m_restored = 0;
    std::vector<AlarmEvent> m_unrecordedEvents;
    std::vector<SettledAcknowledgementRequest> m_unrecordedSettled;
};
