#pragma once

#include "store/ReadingHistory.h"
#include "store/ReadingRecording.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

struct Site;

// What recording one reading came to: the recorded reading (its site, to match it with what is shown), or
// why it was not recorded.
struct HistoryReport
{
    std::shared_ptr<const Site> ReadSite;
    RecordedReading Recorded;
    std::string Problem; // in the operator's words; empty when recorded
};

// The console's writer of the site's store, on a thread of its own: the store may wait for another program
// (clockadmin-cli watch writes it too), and the user-interface thread never does. Readings are recorded one
// after another, in the order given, each with the daily pruning when it is due; the store is opened at the
// first one, and again at the next after a failure to open it.
class CHistoryWorker
{
public:
    using Deliver = std::function<void(HistoryReport &&report)>;

    // deliver is called on the worker's thread.
    CHistoryWorker(std::string storePath, Deliver deliver);
    // Records what it has been given, then ends; waits for that.
    ~CHistoryWorker();
    CHistoryWorker(const CHistoryWorker &) = delete;
    CHistoryWorker &operator=(const CHistoryWorker &) = delete;

    void Record(std::shared_ptr<const Site> site, SiteReading reading, ReadingRun run);

private:
    struct Task
    {
        std::shared_ptr<const Site> ReadSite;
        SiteReading Reading;
        ReadingRun Run;
    };

    void Work(std::stop_token stop);

    const std::string m_storePath;
    const Deliver m_deliver;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::deque<Task> m_tasks;
    // Last, so that it goes first: the thread ends before anything it uses.
    std::jthread m_thread;
};
