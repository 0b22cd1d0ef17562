#include "watching/WatchController.h"

#include "controls/ColorListCtrl.h"
#include "platform/LoginName.h"
#include "platform/Clock.h"
#include "reading/ClockGridModel.h"
#include "reading/GridSetUp.h"
#include "reading/ReadingController.h"
#include "reading/ReadingHost.h"
#include "site/Site.h"
#include "store/HistoryStore.h"
#include "store/SiteStore.h"
#include "watching/WatchWorker.h"

#include <algorithm>

namespace {

// How often a reading that is due looks again whether the one that runs has ended (a reading that
// finishes starts the next one at once; one that is stopped does not tell).
constexpr std::chrono::milliseconds DueRetry(1000);

// How long a stop waits for the watch's thread: its last batch may wait for another program's write to
// the store (HistoryBusyTimeoutMs) and for the site log.
constexpr std::chrono::milliseconds ThreadPatience(HistoryBusyTimeoutMs + 2000);

// How often a stopped watch is looked at until its thread has ended and its lock can go.
constexpr std::chrono::milliseconds ReapInterval(100);

} // namespace

// One spell of watching: its lock and its thread. The lock goes only after the thread has ended, so that
// no other watcher writes the store while this one may.
struct CWatchController::Watch
{
    int Run = 0;
    CWatchLock Lock;
    std::unique_ptr<CWatchWorker> Worker;
};

CWatchController::CWatchController(ReadingHost &host)
    : m_host(host)
{
    m_due.setSingleShot(true);
    // A coarse timer may be late by a twentieth of the interval.
    m_due.setTimerType(Qt::PreciseTimer);
    connect(&m_due, &QTimer::timeout, this, &CWatchController::StartReadingWhenDue);
    m_reaper.setInterval(ReapInterval);
    connect(&m_reaper, &QTimer::timeout, this, &CWatchController::ReapStopped);
    connect(&host.Reading(), &CReadingController::ReadingEnded, this, &CWatchController::TakeReading);
}

CWatchController::~CWatchController()
{
    Stop();
    WaitForStopped(std::chrono::steady_clock::now() + ThreadPatience);
    // A thread still waiting for the store is waited for here, as its lock must outlive it.
    m_stopped.clear();
}

bool CWatchController::Start(QString &refusal)
{
    if (m_current)
        return true;
    // A watch stopped a moment ago may still be writing its last batch; its lock is this process's own.
    ReapStopped();
    if (!m_stopped.empty())
        WaitForStopped(std::chrono::steady_clock::now() + ThreadPatience);

    auto watch = std::make_unique<Watch>();
    const std::string storePath = SiteStorePath();
    WatchLockHolder holder;
    std::string error;
    if (TakeSiteWatchLock(watch->Lock, storePath, LockProgram, holder, error) != CWatchLock::Outcome::Taken) {
        refusal = QString::fromStdString(error);
        return false;
    }
    watch->Run = m_handOver.BeginRun();
    const int run = watch->Run;
    // The thread's reports come here through the hand-over, and only while this watch is the current one.
    watch->Worker = std::make_unique<CWatchWorker>(storePath, [this, run](WatchReport &&report) {
        auto shared = std::make_shared<WatchReport>(std::move(report));
        m_handOver.PostForRun(run, [this, shared] { Receive(*shared); });
    });
    m_current = std::move(watch);
    m_restored = false;
    m_active.clear();
    // A reading that runs already is the watch's first: it is judged when it finishes.
    m_nextReading = std::chrono::steady_clock::now();
    if (m_host.Reading().IsRunning())
        m_nextReading += std::chrono::seconds(m_host.CurrentSite()->Settings.WatchIntervalSeconds);
    StartReadingWhenDue();
    return true;
}

void CWatchController::Stop()
{
    if (!m_current)
        return;
    m_due.stop();
    Retire();
    m_restored = false;
    m_active.clear();
    ShowAlarmsInGrid();
    emit AlarmsChanged();
}

void CWatchController::Retire()
{
    m_handOver.EndRun();
    m_current->Worker->Finish();
    m_stopped.push_back(std::move(m_current));
    ReapStopped();
}

void CWatchController::ReapStopped()
{
    // A watch's lock goes with it, once its thread has ended.
    std::erase_if(m_stopped, [](const std::unique_ptr<Watch> &watch) { return watch->Worker->Finished(); });
    if (m_stopped.empty())
        m_reaper.stop();
    else if (!m_reaper.isActive())
        m_reaper.start();
}

bool CWatchController::WaitForStopped(std::chrono::steady_clock::time_point deadline)
{
    for (const std::unique_ptr<Watch> &watch : m_stopped)
        watch->Worker->WaitFinished(deadline);
    ReapStopped();
    return m_stopped.empty();
}

void CWatchController::TakeReading(const std::shared_ptr<const Site> &site, const SiteReading &reading,
                                   ReadingPurpose, ReadingOutcome outcome, std::chrono::system_clock::time_point)
{
    if (!m_current || outcome != ReadingOutcome::Complete)
        return;
    m_current->Worker->TakeReading(site, reading);
    StartReadingWhenDue();
}

void CWatchController::StartReadingWhenDue()
{
    if (!m_current)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextReading) {
        m_due.start(std::chrono::ceil<std::chrono::milliseconds>(m_nextReading - now));
        return;
    }
    if (m_host.Reading().IsRunning()) {
        m_due.start(DueRetry);
        return;
    }
    const std::chrono::seconds interval(m_host.CurrentSite()->Settings.WatchIntervalSeconds);
    m_host.Reading().Toggle(ReadingPurpose::Watch);
    // Counted from when the reading has started, so that the next one never comes sooner than the interval.
    m_nextReading = std::chrono::steady_clock::now() + interval;
    m_due.start(interval);
}

void CWatchController::Acknowledge(const std::vector<int64_t> &ids, const QString &remark)
{
    if (!m_current || ids.empty())
        return;
    m_current->Worker->Acknowledge(ids, {LoginName(), Clock::Current().Now(), remark.trimmed().toStdString()});
}

void CWatchController::AcknowledgeAll(const QString &remark)
{
    if (!m_current)
        return;
    m_current->Worker->AcknowledgeAll({LoginName(), Clock::Current().Now(), remark.trimmed().toStdString()});
}

void CWatchController::Receive(WatchReport &report)
{
    if (report.What == WatchReport::Kind::StartFailed) {
        m_due.stop();
        Retire();
        m_active.clear();
        ShowAlarmsInGrid();
        emit AlarmsChanged();
        emit StartFailed(QString::fromStdString(report.Failure));
        return;
    }
    if (report.What == WatchReport::Kind::Started)
        m_restored = true;
    const bool raised = std::any_of(report.Step.Events.begin(), report.Step.Events.end(),
                                    [](const AlarmEvent &event) { return event.What == AlarmEvent::Kind::Raised; });
    m_active = std::move(report.Active);
    ShowAlarmsInGrid();
    emit AlarmsChanged();
    for (const std::string &refusal : report.Step.Refusals)
        emit Notice(QString::fromStdString(refusal), false);
    for (const std::string &problem : report.Problems)
        emit Notice(QString::fromStdString(problem), true);
    if (raised)
        emit AlarmsRaised();
}

void CWatchController::ShowAlarmsInGrid()
{
    ClockModelOf(*m_host.ReadingGrid()).ShowAlarms(m_active);
}
