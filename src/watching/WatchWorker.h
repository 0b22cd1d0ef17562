#pragma once

#include "watch/Alarm.h"
#include "store/AlarmWatch.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

struct Site;
struct SiteReading;

// What the watch's thread hands back: that it has started (the store opened and the book restored), or
// could not, or the outcome of one task; each time with the active alarms after it.
struct WatchReport
{
    enum class Kind {
        Started,
        StartFailed, // Failure says why; the thread ends
        Step,
    };
    Kind What = Kind::Step;
    WatchCycle Step;
    std::vector<Alarm> Active;
    std::vector<std::string> Problems; // Step: the store's, in the operator's words
    size_t Restored = 0; // Started: the alarms restored from the store
    std::string Failure;
};

// The watch's own thread, away from the user-interface thread, since the store and the site log may
// wait for other programs: it opens the site's store, restores the alarm book from it, then does its
// tasks one after another (judge a finished reading, acknowledge alarms), each in the store and, line by
// line, in the site log. Every report goes to deliver, called on this thread.
class CWatchWorker
{
public:
    using Deliver = std::function<void(WatchReport &&report)>;

    CWatchWorker(std::string storePath, Deliver deliver);
    // Ends after the tasks given so far and waits for that.
    ~CWatchWorker();
    CWatchWorker(const CWatchWorker &) = delete;
    CWatchWorker &operator=(const CWatchWorker &) = delete;

    // A reading that has finished, with the site it read.
    void TakeReading(std::shared_ptr<const Site> site, SiteReading reading);
    void Acknowledge(std::vector<int64_t> ids, AlarmAcknowledgement acknowledgement);
    void AcknowledgeAll(AlarmAcknowledgement acknowledgement);

    // The thread ends once it has done the tasks given so far; later ones are dropped.
    void Finish();
    bool Finished() const;
    bool WaitFinished(std::chrono::steady_clock::time_point deadline) const;

private:
    using Task = std::function<WatchCycle(CAlarmWatch &watch)>;

    void Give(Task task);
    void Run(std::stop_token stop);
    bool Start(CHistoryStore &store, CAlarmWatch &watch);
    void Report(WatchReport &&report);

    const std::string m_storePath;
    const Deliver m_deliver;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Task> m_tasks;
    bool m_finished = false;
    // Last, so that it goes first: the thread ends before anything it uses.
    std::jthread m_thread;
};
