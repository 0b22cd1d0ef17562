#pragma once

#include "controls/UiHandOver.h"
#include "site/Reading.h"
#include "store/WatchLock.h"
#include "watch/Alarm.h"
#include "watch/AlarmCounts.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CWatchWorker;
class ReadingHost;
struct Site;
struct SiteReading;
struct WatchReport;

// The console's continuous watching ("连续监视"), on the user-interface thread: while it is on, the console
// holds the site's watch lock, reads the fleet every WatchIntervalSeconds (right after the last reading
// when that took longer), and hands every reading that finishes to the watch's own thread, which judges it
// with the alarm book and keeps the outcome in the site's store and log (CWatchWorker). What comes back
// (the active alarms, what happened to them) shows in the grid's cells and through the signals below.
// Nothing of it runs while watching is off.
class CWatchController : public QObject
{
    Q_OBJECT

public:
    // How the console names itself in the watch lock.
    static constexpr const char *LockProgram = "clockadmin";

    explicit CWatchController(ReadingHost &host);
    // Stops watching and waits for the watch's thread (a few seconds at most, when the store waits for
    // another program).
    ~CWatchController() override;

    // Starts watching the site of the current folder: takes its watch lock, then, on the watch's thread,
    // opens the store and restores the active alarms from it, and reads the fleet at once unless a
    // reading runs. False, with the operator's sentence in refusal, when the lock is another watcher's
    // or cannot be taken.
    bool Start(QString &refusal);
    // Stops watching: the readings given to the watch's thread are still judged and kept, then the lock is
    // released; the grid's cells lose their alarm colours at once.
    void Stop();
    bool IsWatching() const { return m_current != nullptr; }
    // Whether the store has been opened and the book restored since the start.
    bool IsRestored() const { return m_restored; }

    // The active alarms as the watch's thread reported them last, in the order of their ids.
    const std::vector<Alarm> &ActiveAlarms() const { return m_active; }
    AlarmCounts Counts() const { return CountAlarmClocks(m_active); }

    // The operator's acknowledgement of these alarms, or of every unacknowledged one, with the login
    // name and the remark (may be empty), at this moment.
    void Acknowledge(const std::vector<int64_t> &ids, const QString &remark);
    void AcknowledgeAll(const QString &remark);

    // Waits until the threads of every stopped watch have ended and releases their locks, at most until
    // the deadline.
    bool WaitForStopped(std::chrono::steady_clock::time_point deadline);

signals:
    // The active alarms have changed (restored, raised, cleared or acknowledged).
    void AlarmsChanged();
    // A reading raised at least one new alarm.
    void AlarmsRaised();
    // Something for the status line: a refused acknowledgement, a failure of the store (failure true).
    void Notice(const QString &text, bool failure);
    // Watching has ended on its own, before it started: the store could not be opened or read.
    void StartFailed(const QString &reason);

private:
    struct Watch;

    // Judges a reading that every clock is done of; a stopped one is not.
    void TakeReading(const std::shared_ptr<const Site> &site, const SiteReading &reading, ReadingPurpose purpose,
                     ReadingOutcome outcome, std::chrono::system_clock::time_point ended);
    void StartReadingWhenDue();
    void Receive(WatchReport &report);
    void ShowAlarmsInGrid();
    void Retire();
    void ReapStopped();

    ReadingHost &m_host;
    // Before the watches, so that it outlives their threads.
    CUiHandOver m_handOver;
    std::unique_ptr<Watch> m_current;
    std::vector<std::unique_ptr<Watch>> m_stopped;
    std::vector<Alarm> m_active;
    bool m_restored = false;
    QTimer m_due;
    // Looks a few times a second whether a stopped watch's thread has ended, so that its lock goes then.
    QTimer m_reaper;
    std::chrono::steady_clock::time_point m_nextReading;
};
