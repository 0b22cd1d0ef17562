#include "watching/ServiceViewer.h"

#include "platform/Clock.h"
#include "platform/LoginName.h"
#include "reading/ClockGridModel.h"
#include "reading/GridSetUp.h"
#include "reading/ReadingController.h"
#include "reading/ReadingHost.h"
#include "site/Site.h"
#include "store/AcknowledgementRequests.h"
#include "store/AlarmRecords.h"
#include "store/SiteStore.h"
#include "store/WatchSnapshot.h"

namespace {

bool SameAlarms(const std::vector<Alarm> &one, const std::vector<Alarm> &other)
{
    return std::equal(one.begin(), one.end(), other.begin(), other.end(), [](const Alarm &a, const Alarm &b) {
        return a.Id == b.Id && a.Acknowledged.has_value() == b.Acknowledged.has_value();
    });
}

} // namespace

QString ServiceViewText(const WatchLockHolder &service)
{
    return QString::fromUtf8("显示 %1 上 %2（进程 %3）的监视结果")
        .arg(QString::fromStdString(service.Host), QString::fromStdString(service.Program))
        .arg(service.ProcessId);
}

CServiceViewer::CServiceViewer(ReadingHost &host)
    : m_host(host)
{
    connect(&m_timer, &QTimer::timeout, this, &CServiceViewer::Poll);
}

CServiceViewer::~CServiceViewer()
{
    m_requests.clear();
}

void CServiceViewer::Start()
{
    m_timer.start(PollInterval);
    Poll();
}

void CServiceViewer::Stop()
{
    m_timer.stop();
    EndViewing();
}

void CServiceViewer::EndViewing()
{
    if (!m_service)
        return;
    m_service.reset();
    m_store.Close();
    m_shownReading = 0;
    m_active.clear();
    ClockModelOf(*m_host.ReadingGrid()).ShowAlarms({});
    emit AlarmsChanged();
    emit ViewingChanged(false);
}

void CServiceViewer::Poll()
{
    const std::string storePath = SiteStorePath();
    const std::optional<WatchLockHolder> holder = CurrentWatchLockHolder(storePath);
    // The console's own watching, or a shell's ack for a moment, is nothing to view.
    if (!holder || holder->Program != WatchLockProgram) {
        EndViewing();
        return;
    }
    std::string error;
    if (!m_store.IsOpen() && !m_store.Open(storePath, HistoryAccess::ReadOnly, error)) {
        // The service has not made its store yet, or it cannot be read: said once.
        if (error != m_lastProblem)
            emit Notice(QString::fromStdString(error), true);
        m_lastProblem = error;
        return;
    }
    const bool started = !m_service;
    m_service = holder;
    if (started)
        emit ViewingChanged(true);
    if (!ShowLatest(error)) {
        m_store.Close();
        if (error != m_lastProblem)
            emit Notice(QString::fromStdString(error), true);
        m_lastProblem = error;
        return;
    }
    m_lastProblem.clear();
}

bool CServiceViewer::ShowLatest(std::string &error)
{
    std::optional<WatchSnapshot> snapshot;
    if (!LoadWatchSnapshot(m_store, m_shownReading, snapshot, error))
        return false;
    if (snapshot) {
        m_shownReading = snapshot->ReadingId;
        CReadingController &reading = m_host.Reading();
        // The operator's own reading goes first while it runs, and when it is the newer.
        if (!reading.IsRunning() && snapshot->Reading.Started > reading.ShownReading().Started) {
            reading.SetShownReading(SnapshotForSite(*snapshot, *m_host.CurrentSite()));
            emit ReadingShown();
        }
    }
    std::vector<StoredAlarm> stored;
    if (!ListAlarms(m_store, AlarmListing::Active, stored, error))
        return false;
    std::vector<Alarm> active;
    for (StoredAlarm &alarm : stored)
        active.push_back(std::move(alarm.Subject));
    if (!SameAlarms(active, m_active) || snapshot) {
        m_active = std::move(active);
        ClockModelOf(*m_host.ReadingGrid()).ShowAlarms(m_active);
        emit AlarmsChanged();
    }
    return true;
}

void CServiceViewer::Acknowledge(const std::vector<int64_t> &ids, const QString &remark)
{
    Request(ids, remark);
}

void CServiceViewer::AcknowledgeAll(const QString &remark)
{
    std::vector<int64_t> ids;
    for (const Alarm &alarm : m_active)
        if (!alarm.Acknowledged)
            ids.push_back(alarm.Id);
    Request(ids, remark);
}

void CServiceViewer::Request(const std::vector<int64_t> &ids, const QString &remark)
{
    if (!m_service || ids.empty())
        return;
    std::erase_if(m_requests, [](const RequestThread &request) { return request.Done->load(); });
    const AcknowledgementRequest asked{0, 0, LoginName(), remark.trimmed().toStdString(), Clock::Current().Now()};
    RequestThread &thread = m_requests.emplace_back();
    thread.Thread = std::jthread([this, ids, asked, storePath = SiteStorePath(), done = thread.Done] {
        std::vector<std::pair<QString, bool>> notices;
        CHistoryStore store;
        std::string error;
        if (!store.Open(storePath, HistoryAccess::ReadWrite, error)) {
            notices.emplace_back(QString::fromUtf8("确认没能交给监视程序：") + QString::fromStdString(error), true);
        } else {
            for (const int64_t id : ids) {
                AcknowledgementRequest request = asked;
                request.AlarmId = id;
                int64_t requestId = 0;
                if (RequestAcknowledgement(store, request, requestId, error))
                    notices.emplace_back(QString::fromUtf8("告警 %1 的确认已交给监视程序，在它下次读取后生效").arg(id),
                                         false);
                else
                    notices.emplace_back(QString::fromStdString(error), true);
            }
        }
        m_handOver.Post([this, notices] {
            for (const auto &[text, failure] : notices)
                emit Notice(text, failure);
        });
        *done = true;
    });
}
