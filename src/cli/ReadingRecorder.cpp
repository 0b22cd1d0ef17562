/*
 * Records each reading in the history store and then prunes old records, returning the first
 * problem as text.
 */
#include "cli/ReadingRecorder.h"

#include "site/Site.h"
#include "store/SiteStore.h"

CReadingRecorder::CReadingRecorder(ReadingPurpose purpose)
    : m_purpose(purpose)
    , m_store(m_ownStore)
{
}

CReadingRecorder::CReadingRecorder(ReadingPurpose purpose, CHistoryStore &store)
    : m_purpose(purpose)
    , m_store(store)
{
}

std::string CReadingRecorder::Record(const Site &site, const SiteReading &reading, ReadingOutcome outcome,
                                     std::chrono::system_clock::time_point ended)
{
    std::string error;
    // A failed opening is tried again at the next reading, since the store is still not open then.
    if (!m_store.IsOpen() && !m_store.Open(SiteStorePath(), HistoryAccess::ReadWrite, error))
        return "读取没能记入历史数据库：" + error;
    if (!m_history)
        m_history.emplace(m_store);
    RecordedReading recorded;
    if (!m_history->Record(site, reading, {ReadingProgram::Cli, m_purpose, outcome, ended}, recorded, error))
        return "读取没能记入历史数据库：" + error;
    // Runs after the reading is stored, so a problem from here does not mean that the reading was
    // lost.
    if (!m_history->PruneWhenDue(site.Settings.HistoryDays, ended, error))
        return "历史数据库中的旧记录没能删除：" + error;
    return {};
}
