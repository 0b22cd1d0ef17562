#pragma once

#include "controls/UiHandOver.h"
#include "store/HistoryStore.h"
#include "store/WatchLock.h"
#include "watch/Alarm.h"
#include "watch/AlarmCounts.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

class ReadingHost;

// The console as the viewer of clockadmin-cli watch: while that service holds the site's watch lock, the
// console shows the service's latest reading from the store (unless a reading of its own runs or is newer)
// and the service's active alarms, looked at every PollInterval; acknowledgements go to the service as
// requests in the store, as `clockadmin-cli ack` sends them. Reading and writing by hand go on as always.
class CServiceViewer : public QObject
{
    Q_OBJECT

public:
    explicit CServiceViewer(ReadingHost &host);
    // Waits for the acknowledgement requests under way.
    ~CServiceViewer() override;

    // Looks now, and from then on every PollInterval.
    void Start();
    void Stop();
    // Looks once more now (a test's, or the console's when it could not watch).
    void Poll();

    bool IsViewing() const { return m_service.has_value(); }
    // Whether it looks every PollInterval (between Start and Stop).
    bool IsLooking() const { return m_timer.isActive(); }
    // The service, as its lock file names it, while viewing.
    const std::optional<WatchLockHolder> &Service() const { return m_service; }
    const std::vector<Alarm> &ActiveAlarms() const { return m_active; }
    AlarmCounts Counts() const { return CountAlarmClocks(m_active); }

    // Asks the service to acknowledge these alarms, or every one not yet acknowledged, at its next reading.
    void Acknowledge(const std::vector<int64_t> &ids, const QString &remark);
    void AcknowledgeAll(const QString &remark);

    std::chrono::milliseconds PollInterval{2000};

signals:
    // The service has started or stopped being viewed.
    void ViewingChanged(bool viewing);
    // The service's active alarms have changed.
    void AlarmsChanged();
    // A reading of the service's is shown in the grid.
    void ReadingShown();
    // Something for the status line (failure true: a problem of the store).
    void Notice(const QString &text, bool failure);

private:
    void EndViewing();
    bool ShowLatest(std::string &error);
    void Request(const std::vector<int64_t> &ids, const QString &remark);

    ReadingHost &m_host;
    // Before the threads that hand their outcome over, so that it outlives them.
    CUiHandOver m_handOver;
    // The acknowledgement requests under way: each writes the store on a thread of its own, since the
    // store may wait for the service's write.
    struct RequestThread
    {
        std::shared_ptr<std::atomic<bool>> Done = std::make_shared<std::atomic<bool>>(false);
        std::jthread Thread;
    };
    std::vector<RequestThread> m_requests;
    QTimer m_timer;
    std::optional<WatchLockHolder> m_service;
    CHistoryStore m_store;
    int64_t m_shownReading = 0;
    std::vector<Alarm> m_active;
    std::string m_lastProblem;
};

// How the status line names what is shown: "显示 ops-pc 上 clockadmin-cli watch（进程 4242）的监视结果".
QString ServiceViewText(const WatchLockHolder &service);
