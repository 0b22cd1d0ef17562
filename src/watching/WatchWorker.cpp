/*
 * Runs one queue of tasks on one thread, so the store and the alarm watch, both local to Run, are
 * touched by no other thread. Callers wrap a request as a task and pass it through Give; Run takes
 * the tasks in the order given, and each result goes to the site log and then to the deliver
 * callback. The mutex guards the queue, the stop request and the finished flag, and one condition
 * variable signals changes to them.
 */
#include "watching/WatchWorker.h"

#include "platform/Clock.h"
#include "platform/SiteLog.h"
#include "site/Reading.h"
#include "site/Site.h"
#include "watch/AlarmLogLine.h"

// The thread may enter Run before this constructor returns, so every member it uses has to be
// initialised before m_thread.
CWatchWorker::CWatchWorker(std::string storePath, Deliver deliver)
    : m_storePath(std::move(storePath))
    , m_deliver(std::move(deliver))
    , m_thread([this](std::stop_token stop) { Run(stop); })
{
}

CWatchWorker::~CWatchWorker()
{
    Finish();
    // Assigning an empty thread joins the old one, so this blocks until the queued tasks are done.
    m_thread = {};
}

void CWatchWorker::TakeReading(std::shared_ptr<const Site> site, SiteReading reading)
{
    Give([site = std::move(site), reading = std::move(reading)](CAlarmWatch &watch) {
        // The clock is read when the task runs, so a reading that waited in the queue gets the
        // later time; an acknowledgement carries the time its caller put in.
        return watch.TakeReading(*site, reading, Clock::Current().Now());
    });
}

void CWatchWorker::Acknowledge(std::vector<int64_t> ids, AlarmAcknowledgement acknowledgement)
{
    Give([ids = std::move(ids), acknowledgement = std::move(acknowledgement)](CAlarmWatch &watch) {
        return watch.Acknowledge(ids, acknowledgement);
    });
}

void CWatchWorker::AcknowledgeAll(AlarmAcknowledgement acknowledgement)
{
    Give([acknowledgement = std::move(acknowledgement)](CAlarmWatch &watch) {
        return watch.AcknowledgeAll(acknowledgement);
    });
}

void CWatchWorker::Give(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_thread.get_stop_token().stop_requested())
            return;
        m_tasks.push_back(std::move(task));
    }
    // Wakes all, because callers of WaitFinished sleep on the same variable as the thread, and a
    // single wake-up could go to one of them.
    m_changed.notify_all();
}

void CWatchWorker::Finish()
{
    {
        // Under the lock, so that no task slips in after the thread has looked for the last one.
        std::lock_guard lock(m_mutex);
        m_thread.request_stop();
    }
    m_changed.notify_all();
}

bool CWatchWorker::Finished() const
{
    std::lock_guard lock(m_mutex);
    return m_finished;
}

bool CWatchWorker::WaitFinished(std::chrono::steady_clock::time_point deadline) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_until(lock, deadline, [this] { return m_finished; });
}

void CWatchWorker::Report(WatchReport &&report)
{
    // Logging comes first, since the report is moved away by the delivery.
    for (const AlarmEvent &event : report.Step.Events)
        SiteLog::Write(AlarmEventLogLine(event));
    for (const AppliedRequests::Refusal &refusal : report.Step.Refused)
        SiteLog::Write(RefusedRequestLine(refusal));
    for (const std::string &problem : report.Problems)
        SiteLog::Write("连续监视：" + problem);
    m_deliver(std::move(report));
}

bool CWatchWorker::Start(CHistoryStore &store, CAlarmWatch &watch)
{
    std::string error;
    // Restore runs only if the store opened, so error holds the reason of whichever step failed.
    if (!store.Open(m_storePath, HistoryAccess::ReadWrite, error) || !watch.Restore(error)) {
        SiteLog::Write("连续监视无法开始：" + error);
        WatchReport report;
        report.What = WatchReport::Kind::StartFailed;
        report.Failure = error;
        m_deliver(std::move(report));
        return false;
    }
    SiteLog::Write("连续监视开始：恢复 " + std::to_string(watch.RestoredAlarms()) + " 个未解除的告警");
    WatchReport report;
    report.What = WatchReport::Kind::Started;
    report.Active = watch.ActiveAlarms();
    report.Restored = watch.RestoredAlarms();
    m_deliver(std::move(report));
    return true;
}

void CWatchWorker::Run(std::stop_token stop)
{
    CHistoryStore store;
    CAlarmWatch watch(store);
    if (Start(store, watch)) {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                // Finish asks for the stop under the lock, so that no wake-up is lost.
                m_changed.wait(lock, [&] { return !m_tasks.empty() || stop.stop_requested(); });
                if (m_tasks.empty())
                    break; // stopped, and every task given before is done
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            WatchReport report;
            // Runs without the mutex, so Give does not block its caller while a task waits for the
            // store.
            report.Step = task(watch);
            report.Active = watch.ActiveAlarms();
            report.Problems = WatchCycleProblems(report.Step, watch.UnrecordedEvents());
            Report(std::move(report));
        }
        if (watch.UnrecordedEvents() > 0)
            SiteLog::Write("连续监视停止：" + std::to_string(watch.UnrecordedEvents())
                           + " 个告警事件没能写入历史数据库（它们在站点日志中）");
        else
            SiteLog::Write("连续监视停止");
    }
    // The store is closed before m_finished is set, because the controller releases the watch lock
    // once it sees the flag.
    store.Close();
    {
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_changed.notify_all();
}
