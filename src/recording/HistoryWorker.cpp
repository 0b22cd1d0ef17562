#include "recording/HistoryWorker.h"

#include "site/Site.h"

CHistoryWorker::CHistoryWorker(std::string storePath, Deliver deliver)
    : m_storePath(std::move(storePath))
    , m_deliver(std::move(deliver))
    , m_thread([this](std::stop_token stop) { Work(stop); })
{
}

CHistoryWorker::~CHistoryWorker()
{
    m_thread.request_stop();
    m_thread = {};
}

void CHistoryWorker::Record(std::shared_ptr<const Site> site, SiteReading reading, ReadingRun run)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back({std::move(site), std::move(reading), run});
    }
    m_changed.notify_all();
}

void CHistoryWorker::Work(std::stop_token stop)
{
    CReadingRecording recording(m_storePath);
    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            // Stopping ends the wait, never the readings given before.
            m_changed.wait(lock, stop, [this] { return !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        HistoryReport report;
        report.ReadSite = task.ReadSite;
        report.Problem = recording.Record(*task.ReadSite, task.Reading, task.Run, report.Recorded);
        m_deliver(std::move(report));
    }
}
