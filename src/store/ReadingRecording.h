#pragma once

#include "store/HistoryStore.h"
#include "store/ReadingHistory.h"

#include <optional>
#include <string>

struct Site;
struct SiteReading;

// Keeps a program's readings in a site's store, each as it ends, and prunes the store when that is due
// (the site's setting HistoryDays). A store of its own is opened at the first reading (again at the next
// after a failure); a store its caller has opened is used as it is. One thread at a time.
class CReadingRecording
{
public:
    explicit CReadingRecording(std::string storePath);
    explicit CReadingRecording(CHistoryStore &store);
    CReadingRecording(const CReadingRecording &) = delete;
    CReadingRecording &operator=(const CReadingRecording &) = delete;

    // What went wrong, in the operator's words ("读取没能记入历史数据库：…"), or nothing.
    std::string Record(const Site &site, const SiteReading &reading, const ReadingRun &run, RecordedReading &recorded);

private:
    std::string m_storePath;
    CHistoryStore m_ownStore;
    CHistoryStore &m_store;
    std::optional<CReadingHistory> m_history;
};
