#include "recording/HistoryRecorder.h"

CHistoryRecorder::CHistoryRecorder(std::string storePath, QObject *parent)
    : QObject(parent)
{
    m_worker = std::make_unique<CHistoryWorker>(std::move(storePath), [this](HistoryReport &&report) {
        auto shared = std::make_shared<HistoryReport>(std::move(report));
        m_handOver.Post([this, shared] {
            if (shared->Problem.empty())
                emit Recorded(shared->ReadSite, shared->Recorded);
            else
                emit Failed(QString::fromStdString(shared->Problem));
        });
    });
}

// The worker goes first, waiting for its thread, then the hand-over it posted through.
CHistoryRecorder::~CHistoryRecorder() = default;

void CHistoryRecorder::Record(std::shared_ptr<const Site> site, SiteReading reading, ReadingPurpose purpose,
                              ReadingOutcome outcome, std::chrono::system_clock::time_point ended)
{
    m_worker->Record(std::move(site), std::move(reading), {ReadingProgram::Console, purpose, outcome, ended});
}
