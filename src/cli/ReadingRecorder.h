#pragma once

#include "store/HistoryStore.h"
#include "store/ReadingHistory.h"

#include <chrono>
#include <optional>
#include <string>

struct Site;
struct SiteReading;

// Keeps clockadmin-cli's readings in the site's store, each as it ends, and prunes the store when that
// is due (the setting HistoryDays). The store is opened at the first reading and kept open.
class CReadingRecorder
{
public:
    // Records into the site's store in the current folder, opened for it.
    explicit CReadingRecorder(ReadingPurpose purpose);
    // Records into a store that its caller has opened (the watch's, on the watch's thread).
    CReadingRecorder(ReadingPurpose purpose, CHistoryStore &store);
    CReadingRecorder(const CReadingRecorder &) = delete;
    CReadingRecorder &operator=(const CReadingRecorder &) = delete;

    // What went wrong, in the operator's words ("读取没能记入历史数据库：…"), or nothing.
    std::string Record(const Site &site, const SiteReading &reading, ReadingOutcome outcome,
                       std::chrono::system_clock::time_point ended);

private:
    ReadingPurpose m_purpose;
    CHistoryStore m_ownStore;
    CHistoryStore &m_store;
    std::optional<CReadingHistory> m_history;
};
