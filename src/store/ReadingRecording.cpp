/*
 * Opens the store when it is not open, makes the history once for all readings, then records and
 * prunes, turning the first failure into the message returned.
 */
#include "store/ReadingRecording.h"

#include "site/Site.h"

CReadingRecording::CReadingRecording(std::string storePath)
    : m_storePath(std::move(storePath))
    , m_store(m_ownStore)
{
}

CReadingRecording::CReadingRecording(CHistoryStore &store)
    : m_store(store)
{
}

std::string CReadingRecording::Record(const Site &site, const SiteReading &reading, const ReadingRun &run,
                                      RecordedReading &recorded)
{
    std::string error;
    if (!m_store.IsOpen() && !m_store.Open(m_storePath, HistoryAccess::ReadWrite, error))
        return "读取没能记入历史数据库：" + error;
    if (!m_history)
        m_history.emplace(m_store);
    if (!m_history->Record(site, reading, run, recorded, error))
        return "读取没能记入历史数据库：" + error;
    // The reading is already recorded at this point, so a failure to prune does not undo it.
    if (!m_history->PruneWhenDue(site.Settings.HistoryDays, run.Ended, error))
        return "历史数据库中的旧记录没能删除：" + error;
    return {};
}
