#pragma once

#include "site/Reading.h"
#include "store/HistoryStore.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct Site;
struct SiteReading;

// Who made a reading (ReadingPurpose says why): the readings table's program.
enum class ReadingProgram {
    Console, // "clockadmin"
    Cli,     // "clockadmin-cli"
};

struct ReadingRun
{
    ReadingProgram Program = ReadingProgram::Console;
    ReadingPurpose Purpose = ReadingPurpose::Read;
    ReadingOutcome Outcome = ReadingOutcome::Complete;
    std::chrono::system_clock::time_point Ended;
};

const char *ReadingProgramText(ReadingProgram program);
const char *ReadingPurposeText(ReadingPurpose purpose);
const char *ReadingOutcomeText(ReadingOutcome outcome);

// How a clock answered one reading: every item, some (then it stopped answering: 未知 from there on), or
// none.
enum class AnswerState {
    Answering,
    Partial,
    Silent,
};
const char *AnswerStateText(AnswerState state);
// How the operator is told it: "应答", "部分未知", "无应答".
const char *AnswerCaption(AnswerState state);
std::optional<AnswerState> AnswerStateFromText(const std::string &text);

// What recording a reading gave: its number in the store, and for each clock of the site (entry i for the
// site's clock i) when it last answered before it went silent, for a clock that is silent now.
struct RecordedReading
{
    int64_t ReadingId = 0;
    std::vector<std::optional<std::chrono::system_clock::time_point>> SilentSince;
};

// Keeps every reading in a site's store: a row per reading, and of each clock only what changed since its
// previous reading there (its values, whether it answers). One writer per connection and thread; several
// programs may record readings into one store at once (the console beside clockadmin-cli watch): each
// finds out in its transaction whether another has written since its own last reading, and then takes the
// clocks' latest values from the store before it compares.
class CReadingHistory
{
public:
    explicit CReadingHistory(CHistoryStore &store);
    ~CReadingHistory();
    CReadingHistory(const CReadingHistory &) = delete;
    CReadingHistory &operator=(const CReadingHistory &) = delete;

    // Records a reading of the site in one transaction, and for a watch reading also the reading itself
    // as the viewer's latest (see WatchSnapshot.h). A clock the reading did not get to changes nothing.
    // False with the reason in error: nothing of the reading is recorded then.
    bool Record(const Site &site, const SiteReading &reading, const ReadingRun &run, RecordedReading &recorded,
                std::string &error);

    // Takes out what is older than historyDays days before now, at most once a day (the store remembers when
    // it last did): readings, value and answer changes except each clock's latest before the cut, cleared
    // alarms with their events, settled acknowledgement requests. True when nothing needed doing.
    bool PruneWhenDue(int historyDays, std::chrono::system_clock::time_point now, std::string &error);

private:
    struct StoredValue
    {
        std::string Text;
        std::optional<int64_t> OffsetMs;

        bool IsSame(const std::string &text, std::optional<int64_t> offsetMs) const;
    };
    struct ClockState
    {
        int64_t Id = 0;
        std::string Location;
        std::string Floor;
        std::vector<std::optional<StoredValue>> Values; // by item id
        std::optional<AnswerState> Answer;
        std::optional<std::chrono::system_clock::time_point> LastAnswer;
    };
    class CStatements;

    // Takes the clocks' latest values and states from the store; SQLite's result code.
    int Reload();
    int ItemId(CStatements &statements, const std::string &name, int64_t &id);
    int ClockOf(CStatements &statements, const struct InventoryClock &clock, ClockState *&state);

    CHistoryStore &m_store;
    int64_t m_lastReadingId = -1;                         // -1: nothing loaded yet
    std::unordered_map<std::string, ClockState> m_clocks; // by ClockKey
    std::unordered_map<std::string, int64_t> m_items;     // by name
    // Prepared at the first reading, for every one after it.
    std::unique_ptr<CStatements> m_statements;
};

// The number of the store's latest reading, 0 for none: what a writer or a viewer compares to see whether
// another has recorded one since.
bool LatestReadingId(CHistoryStore &store, int64_t &id, std::string &error);

// Two time values whose offsets differ by less than this are the same value: a clock's time moves on at
// every reading, its offset does not.
inline constexpr int64_t OffsetChangeMs = 1000;
