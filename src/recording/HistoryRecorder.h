#pragma once

#include "controls/UiHandOver.h"
#include "recording/HistoryWorker.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>

// The console's side of its writer thread (CHistoryWorker): readings go in from the user-interface thread,
// and what became of each comes back to it as a signal.
class CHistoryRecorder : public QObject
{
    Q_OBJECT

public:
    explicit CHistoryRecorder(std::string storePath, QObject *parent = nullptr);
    // Waits until what it has been given is recorded.
    ~CHistoryRecorder() override;

    void Record(std::shared_ptr<const Site> site, SiteReading reading, ReadingPurpose purpose, ReadingOutcome outcome,
                std::chrono::system_clock::time_point ended);

signals:
    void Recorded(const std::shared_ptr<const Site> &site, const RecordedReading &recorded);
    // Why a reading was not recorded, or the store not pruned; a line for the status line and the site log.
    void Failed(const QString &problem);

private:
    // Before the worker, so that it outlives the worker's thread.
    CUiHandOver m_handOver;
    std::unique_ptr<CHistoryWorker> m_worker;
};
