/*
 * Stores each reading of a site's clocks as one row plus the values and answer states that differ
 * from what the store last held. Record works against an in-memory copy of each clock's latest
 * state. Reload rebuilds that copy whenever the newest reading number in the store is not the one
 * this object wrote last, so several programs can write to one store. One write transaction covers
 * the comparison, the changes and the watch snapshot. PruneWhenDue later removes what has aged
 * out, but leaves the newest reading and each latest change, on which the number check and Reload
 * depend.
 */
#include "store/ReadingHistory.h"

#include "site/HealthRule.h"
#include "site/RecordColumns.h"
#include "site/Site.h"
#include "store/SqlStatement.h"
#include "store/WatchSnapshot.h"

#include <cmath>
#include <sqlite3.h>

namespace {

using std::chrono::system_clock;

constexpr int64_t DayMs = 24LL * 60 * 60 * 1000;

// Matches the UNIQUE (ip, number) pair of the clocks table. The separator keeps pairs apart:
// without it, an ip ending in .1 with number 23 and an ip ending in .12 with number 3 would give
// the same key.
std::string ClockKey(const std::string &ip, const std::string &number)
{
    return ip + '\n' + number;
}

// A failed item with no values before it means silence; with some values before it, the clock fell
// silent part-way. Without a failed item the clock counts as answering, even if it has no values.
AnswerState AnswerOf(const ClockReading &clock)
{
    if (!clock.FailedItem)
        return AnswerState::Answering;
    return clock.Values.empty() ? AnswerState::Silent : AnswerState::Partial;
}

// Empty when the value yields no clock offset. Otherwise seconds are rounded to the nearest
// millisecond, halves away from zero: 1.2346 s becomes 1235, and -0.0015 s becomes -2.
std::optional<int64_t> OffsetMs(const std::string &value, const ValueTiming &timing)
{
    const std::optional<double> seconds = ClockOffsetSeconds(value, timing);
    if (!seconds)
        return std::nullopt;
    return static_cast<int64_t>(std::llround(*seconds * 1000));
}

} // namespace

// A clock's time moves on at every reading; it has changed only when its offset has.
bool CReadingHistory::StoredValue::IsSame(const std::string &text, std::optional<int64_t> offsetMs) const
{
    // The comparison is with the offset last stored, not with that of the previous reading. Small
    // drifts therefore add up until they reach OffsetChangeMs, and only then is a new change
    // written.
    if (OffsetMs && offsetMs)
        return std::llabs(*OffsetMs - *offsetMs) < OffsetChangeMs;
    // Reached when at least one side has no offset. A value that gains or loses its offset counts
    // as changed even if its text is the same.
    return Text == text && OffsetMs.has_value() == offsetMs.has_value();
}

// The words of this function and of the purpose, outcome and answer state functions below must
// match the CHECK lists in the schema; SQLite refuses a row with any other word.
const char *ReadingProgramText(ReadingProgram program)
{
    return program == ReadingProgram::Console ? "clockadmin" : "clockadmin-cli";
}

const char *ReadingPurposeText(ReadingPurpose purpose)
{
    switch (purpose) {
    case ReadingPurpose::Read:
        return "read";
    case ReadingPurpose::Schedule:
        return "schedule";
    case ReadingPurpose::Watch:
        return "watch";
    }
    return "read";
}

const char *ReadingOutcomeText(ReadingOutcome outcome)
{
    return outcome == ReadingOutcome::Complete ? "complete" : "stopped";
}

const char *AnswerStateText(AnswerState state)
{
    switch (state) {
    case AnswerState::Answering:
        return "answering";
    case AnswerState::Partial:
        return "partial";
    case AnswerState::Silent:
        return "silent";
    }
    return "answering";
}

// Wording for display only; the store holds the words of AnswerStateText, so a change here does
// not affect stored rows.
const char *AnswerCaption(AnswerState state)
{
    switch (state) {
    case AnswerState::Answering:
        return "应答";
    case AnswerState::Partial:
        return "部分未知";
    case AnswerState::Silent:
        return "无应答";
    }
    return "";
}

// Searches through AnswerStateText, so both directions share one list of words. An unknown word
// gives nothing.
std::optional<AnswerState> AnswerStateFromText(const std::string &text)
{
    for (AnswerState state : {AnswerState::Answering, AnswerState::Partial, AnswerState::Silent})
        if (text == AnswerStateText(state))
            return state;
    return std::nullopt;
}

// The statements of one reading's transaction, prepared once for all its clocks.
class CReadingHistory::CStatements
{
public:
    explicit CStatements(sqlite3 *db)
        : InsertReading(db,
                        "INSERT INTO readings (started_at, ended_at, program, purpose, outcome, clocks, reached, "
                        "unknown) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        , InsertItem(db, "INSERT INTO items (name) VALUES (?)")
        , InsertClock(db, "INSERT INTO clocks (ip, number, location, floor) VALUES (?, ?, ?, ?)")
        , UpdateClock(db, "UPDATE clocks SET location = ?, floor = ? WHERE id = ?")
        , InsertValue(db,
                      "INSERT INTO value_changes (clock_id, item_id, reading_id, at, value, offset_ms) "
                      "VALUES (?, ?, ?, ?, ?, ?)")
        , InsertAnswer(db,
                       "INSERT INTO answer_changes (clock_id, reading_id, at, state, last_answer_at) "
                       "VALUES (?, ?, ?, ?, ?)")
        , PutSnapshot(db, "INSERT OR REPLACE INTO watch_snapshot (id, reading_id, data) VALUES (1, ?, ?)")
    {
    }

    // Gives the first preparation error among the statements, or SQLITE_OK. A statement added to
    // this class must join this list too, or its failure shows only when it is run.
    int Prepared() const
    {
        for (const CSqlStatement *statement :
             {&InsertReading, &InsertItem, &InsertClock, &UpdateClock, &InsertValue, &InsertAnswer, &PutSnapshot})
            if (statement->Prepared() != SQLITE_OK)
                return statement->Prepared();
        return SQLITE_OK;
    }

    CSqlStatement InsertReading;
    CSqlStatement InsertItem;
    CSqlStatement InsertClock;
    CSqlStatement UpdateClock;
    CSqlStatement InsertValue;
    CSqlStatement InsertAnswer;
    // The table holds a single row with id 1, so each watch reading replaces the snapshot before
    // it.
    CSqlStatement PutSnapshot;
};

// The store must outlive this object and stay on the same connection, because the statements
// prepared at the first Record are kept for later ones.
CReadingHistory::CReadingHistory(CHistoryStore &store)
    : m_store(store)
{
}

// Defaulted here because destroying m_statements needs the full definition of CStatements.
CReadingHistory::~CReadingHistory() = default;

// Rebuilds m_items and m_clocks from the store and returns SQLITE_OK or the failing code. After a
// failure the copy may be half filled, so Record then marks it as stale.
int CReadingHistory::Reload()
{
    m_clocks.clear();
    m_items.clear();
    sqlite3 *db = m_store.Handle();
    CSqlStatement items(db, "SELECT id, name FROM items");
    int result = SQLITE_ROW;
    while ((result = items.Step()) == SQLITE_ROW)
        m_items[items.Text(1)] = items.Integer(0);
    if (result != SQLITE_DONE)
        return result;

    // Points into m_clocks, so that the change rows, which carry only a clock's id, find their
    // state without building its key.
    std::unordered_map<int64_t, ClockState *> byId;
    CSqlStatement clocks(db, "SELECT id, ip, number, location, floor FROM clocks");
    while ((result = clocks.Step()) == SQLITE_ROW) {
        ClockState &state = m_clocks[ClockKey(clocks.Text(1), clocks.Text(2))];
        state.Id = clocks.Integer(0);
        state.Location = clocks.Text(3);
        state.Floor = clocks.Text(4);
        byId[state.Id] = &state;
    }
    if (result != SQLITE_DONE)
        return result;

    // SQLite takes the bare columns of a max() aggregate from the row that has the maximum.
    CSqlStatement values(db,
                         "SELECT clock_id, item_id, max(reading_id), value, offset_ms FROM value_changes "
                         "GROUP BY clock_id, item_id");
    while ((result = values.Step()) == SQLITE_ROW) {
        const auto clock = byId.find(values.Integer(0));
        const int64_t item = values.Integer(1);
        if (clock == byId.end() || item < 0)
            continue;
        // Indexed directly by item id: a value of item 7 grows the vector to 8 entries, and ids
        // with no stored value stay empty. A negative id is skipped above, as it would turn into a
        // huge index.
        std::vector<std::optional<StoredValue>> &known = clock->second->Values;
        if (known.size() <= static_cast<size_t>(item))
            known.resize(static_cast<size_t>(item) + 1);
        known[static_cast<size_t>(item)] = StoredValue{values.Text(3), values.OptionalInteger(4)};
    }
    if (result != SQLITE_DONE)
        return result;

    // A clock that answers has answered the latest complete reading, which asked every clock.
    CSqlStatement complete(db, "SELECT max(started_at) FROM readings WHERE outcome = 'complete'");
    if ((result = complete.Step()) != SQLITE_ROW)
        return result;
    // The aggregate gives one row even when no complete reading exists; its value is NULL then,
    // and this stays empty.
    const std::optional<int64_t> lastComplete = complete.OptionalInteger(0);
    CSqlStatement answers(db,
                          "SELECT clock_id, max(reading_id), state, last_answer_at FROM answer_changes "
                          "GROUP BY clock_id");
    while ((result = answers.Step()) == SQLITE_ROW) {
        const auto clock = byId.find(answers.Integer(0));
        if (clock == byId.end())
            continue;
        ClockState &state = *clock->second;
        state.Answer = AnswerStateFromText(answers.Text(2));
        // Continued answering writes no rows, so the last answer of a clock that is not silent is
        // taken from the start of the latest complete reading. A silent clock's moment was saved
        // with its change, or is NULL if none was known.
        const std::optional<int64_t> last = state.Answer == AnswerState::Silent ? answers.OptionalInteger(3)
                                                                                : lastComplete;
        if (last)
            state.LastAnswer = StoreMoment(*last);
    }
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

// Finds the id of an item name, adding the name to the store at first sight. The id enters m_items
// before the commit, so a later failure must force a reload, as Record's fail does.
int CReadingHistory::ItemId(CStatements &statements, const std::string &name, int64_t &id)
{
    if (const auto known = m_items.find(name); known != m_items.end()) {
        id = known->second;
        return SQLITE_OK;
    }
    statements.InsertItem.Bind(1, name);
    if (const int result = statements.InsertItem.Run(); result != SQLITE_DONE)
        return result;
    id = sqlite3_last_insert_rowid(m_store.Handle());
    m_items[name] = id;
    return SQLITE_OK;
}

// A clock is identified by IP and number together, so changing either starts a new clock with its
// own history. Location and floor are overwritten in place and leave no trace of their old values.
int CReadingHistory::ClockOf(CStatements &statements, const InventoryClock &clock, ClockState *&state)
{
    const auto [entry, added] = m_clocks.try_emplace(ClockKey(clock.IpText, clock.Number));
    state = &entry->second;
    if (added) {
        statements.InsertClock.Bind(1, clock.IpText);
        statements.InsertClock.Bind(2, clock.Number);
        statements.InsertClock.Bind(3, clock.Location);
        statements.InsertClock.Bind(4, clock.Floor);
        // On failure the new entry stays in m_clocks without a valid Id; the caller must discard
        // the copy through its fail path.
        if (const int result = statements.InsertClock.Run(); result != SQLITE_DONE)
            return result;
        state->Id = sqlite3_last_insert_rowid(m_store.Handle());
    } else if (state->Location != clock.Location || state->Floor != clock.Floor) {
        statements.UpdateClock.Bind(1, clock.Location);
        statements.UpdateClock.Bind(2, clock.Floor);
        statements.UpdateClock.Bind(3, state->Id);
        if (const int result = statements.UpdateClock.Run(); result != SQLITE_DONE)
            return result;
    }
    state->Location = clock.Location;
    state->Floor = clock.Floor;
    return SQLITE_OK;
}

// Writes one reading and sets recorded for the caller. The contents of recorded count only when
// this returns true, since a failure can come after part of SilentSince is filled.
bool CReadingHistory::Record(const Site &site, const SiteReading &reading, const ReadingRun &run,
                             RecordedReading &recorded, std::string &error)
{
    recorded = {};
    const auto fail = [&](int code) {
        // What the cache took in of this reading is not in the store: the next reading loads it again.
        m_lastReadingId = -1;
        error = m_store.ErrorText(code);
        return false;
    };
    sqlite3 *db = m_store.Handle();
    if (!m_statements)
        m_statements = std::make_unique<CStatements>(db);
    CStatements &statements = *m_statements;
    if (const int prepared = statements.Prepared(); prepared != SQLITE_OK) {
        // Dropped so that the next call prepares the statements afresh.
        m_statements.reset();
        return fail(prepared);
    }
    // The write lock is taken before the newest number is looked up, so no other program can add a
    // reading between that check and the commit.
    CSqlTransaction transaction(db, CSqlTransaction::Kind::Write);
    if (transaction.Began() != SQLITE_OK)
        return fail(transaction.Began());
    int64_t latest = 0;
    if (!LatestReadingId(m_store, latest, error)) {
        m_lastReadingId = -1;
        return false;
    }
    // If this object last wrote reading 41 and the store now has 42, another program has recorded
    // changes and the copy is out of date. The -1 set after a failure matches no result of
    // LatestReadingId, which is 0 for a store without readings.
    if (latest != m_lastReadingId)
        if (const int result = Reload(); result != SQLITE_OK)
            return fail(result);

    // Clocks are paired by position in the inventory and the reading; the shorter list sets the
    // limit.
    const size_t clocks = std::min(site.DeviceInventory.size(), reading.Clocks.size());
    int64_t reached = 0;
    int64_t unknown = 0;
    for (size_t i = 0; i < clocks; ++i)
        if (reading.Clocks[i]) {
            ++reached;
            // Counts partly and wholly silent clocks alike. With 10 clocks in the inventory and 8
            // read, one of them partial and one silent, the row says clocks 10, reached 8, unknown
            // 2.
            unknown += reading.Clocks[i]->FailedItem.has_value();
        }
    CSqlStatement &insertReading = statements.InsertReading;
    insertReading.Bind(1, StoreMilliseconds(reading.Started));
    insertReading.Bind(2, StoreMilliseconds(run.Ended));
    insertReading.Bind(3, ReadingProgramText(run.Program));
    insertReading.Bind(4, ReadingPurposeText(run.Purpose));
    insertReading.Bind(5, ReadingOutcomeText(run.Outcome));
    insertReading.Bind(6, static_cast<int64_t>(site.DeviceInventory.size()));
    insertReading.Bind(7, reached);
    insertReading.Bind(8, unknown);
    if (const int result = insertReading.Run(); result != SQLITE_DONE)
        return fail(result);
    // Must be fetched before the items and clocks are inserted below, since those inserts replace
    // the connection's last row id.
    const int64_t readingId = sqlite3_last_insert_rowid(db);

    const std::vector<std::string> names = RecordColumnNames(site);
    // Position j here matches position j in each clock's Values. The names list the inventory
    // fields first, hence the shift by InventoryFieldCount.
    std::vector<int64_t> itemIds(site.ColumnCatalogue.size());
    for (size_t j = 0; j < itemIds.size(); ++j)
        if (const int result = ItemId(statements, names[InventoryFieldCount + j], itemIds[j]); result != SQLITE_OK)
            return fail(result);

    // Sized to the whole inventory, so the caller can index it by any clock; those not read or not
    // silent stay empty.
    recorded.SilentSince.resize(site.DeviceInventory.size());
    for (size_t i = 0; i < clocks; ++i) {
        // A clock without a result was not read, which is not silence: its stored state stays as
        // it was.
        if (!reading.Clocks[i])
            continue;
        const ClockReading &clock = *reading.Clocks[i];
        ClockState *state = nullptr;
        if (const int result = ClockOf(statements, site.DeviceInventory[i], state); result != SQLITE_OK)
            return fail(result);
        // Items beyond the point where a clock stopped answering get no row. Their last stored
        // value stands, and only the answer state tells that they are unknown.
        const size_t answered = std::min(clock.Values.size(), itemIds.size());
        for (size_t j = 0; j < answered; ++j) {
            const std::string &text = clock.Values[j];
            const ValueTiming timing = clock.TimingOf(j);
            const std::optional<int64_t> offset = OffsetMs(text, timing);
            const auto item = static_cast<size_t>(itemIds[j]);
            if (state->Values.size() <= item)
                state->Values.resize(item + 1);
            std::optional<StoredValue> &stored = state->Values[item];
            if (stored && stored->IsSame(text, offset))
                continue;
            CSqlStatement &insertValue = statements.InsertValue;
            insertValue.Bind(1, state->Id);
            insertValue.Bind(2, itemIds[j]);
            insertValue.Bind(3, readingId);
            // The moment this item was answered, which differs from the reading's start; the
            // reading number is what ranks changes in Reload.
            insertValue.Bind(4, StoreMilliseconds(timing.AnsweredAt));
            insertValue.Bind(5, text);
            insertValue.Bind(6, offset);
            if (const int result = insertValue.Run(); result != SQLITE_DONE)
                return fail(result);
            // Updated only when a row is written, so that the copy equals the latest row in the
            // store.
            stored = StoredValue{text, offset};
        }
        const AnswerState answer = AnswerOf(clock);
        // For a silent clock, the moment it last answered, or empty if none is known.
        if (answer == AnswerState::Silent)
            recorded.SilentSince[i] = state->LastAnswer;
        // An empty Answer differs from every state, so a new clock gets its first row here. The
        // sequence answering, answering, silent, silent, answering writes rows for readings 1, 3
        // and 5.
        if (state->Answer != answer) {
            CSqlStatement &insertAnswer = statements.InsertAnswer;
            insertAnswer.Bind(1, state->Id);
            insertAnswer.Bind(2, readingId);
            insertAnswer.Bind(3, StoreMilliseconds(clock.ReadAt));
            insertAnswer.Bind(4, AnswerStateText(answer));
            // Stored only for silence, where the moment stands still; for the other states it
            // would be outdated by the next reading.
            insertAnswer.Bind(5,
                              answer == AnswerState::Silent && state->LastAnswer
                                  ? std::optional<int64_t>(StoreMilliseconds(*state->LastAnswer))
                                  : std::nullopt);
            if (const int result = insertAnswer.Run(); result != SQLITE_DONE)
                return fail(result);
            state->Answer = answer;
        }
        if (answer != AnswerState::Silent)
            state->LastAnswer = clock.ReadAt;
    }

    // Within the same transaction, so the snapshot and the reading it names appear together. Other
    // purposes leave the last watch's snapshot in place.
    if (run.Purpose == ReadingPurpose::Watch) {
        statements.PutSnapshot.Bind(1, readingId);
        statements.PutSnapshot.BindBlob(2, WatchSnapshotData(site, reading, run.Ended));
        if (const int result = statements.PutSnapshot.Run(); result != SQLITE_DONE)
            return fail(result);
    }
    if (const int result = transaction.Commit(); result != SQLITE_OK)
        return fail(result);
    // Set only after the commit; it declares the copy equal to the store, so the next Record can
    // skip the reload.
    m_lastReadingId = readingId;
    recorded.ReadingId = readingId;
    return true;
}

// Deletes what is older than historyDays, at most once in 24 hours while the system clock runs
// forward. Returns true also when nothing was due.
bool CReadingHistory::PruneWhenDue(int historyDays, system_clock::time_point now, std::string &error)
{
    sqlite3 *db = m_store.Handle();
    const int64_t nowMs = StoreMilliseconds(now);
    CSqlStatement last(db, "SELECT pruned_at FROM history_upkeep WHERE id = 1");
    int result = last.Step();
    // A system clock set back to before the last pruning makes it due at once; otherwise pruning
    // would stop until the clock caught up. A store never pruned has no row and is due as well.
    if (result == SQLITE_ROW && nowMs - last.Integer(0) < DayMs && nowMs >= last.Integer(0))
        return true;
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        return m_store.Failure(result, error);
    // Ends the read before the write transaction begins. An open read holds its snapshot, and
    // SQLite refuses to turn an outdated snapshot into a write.
    last.Reset();

    const int64_t cut = nowMs - static_cast<int64_t>(historyDays) * DayMs;
    CSqlTransaction transaction(db, CSqlTransaction::Kind::Write);
    if (transaction.Began() != SQLITE_OK)
        return m_store.Failure(transaction.Began(), error);
    // Each clock keeps its latest change before the cut: what held at the cut. The latest reading stays
    // whatever its age, so that no reading number is ever given twice.
    const char *statementsSql[] = {
        "DELETE FROM value_changes AS v WHERE v.at < ?1 AND v.reading_id < (SELECT max(w.reading_id) FROM "
        "value_changes AS w WHERE w.clock_id = v.clock_id AND w.item_id = v.item_id AND w.at < ?1)",
        "DELETE FROM answer_changes AS v WHERE v.at < ?1 AND v.reading_id < (SELECT max(w.reading_id) FROM "
        "answer_changes AS w WHERE w.clock_id = v.clock_id AND w.at < ?1)",
        "DELETE FROM readings WHERE started_at < ?1 AND id < (SELECT max(id) FROM readings)",
        "DELETE FROM alarm_events WHERE alarm_id IN (SELECT id FROM alarms WHERE cleared_at < ?1)",
        "DELETE FROM alarms WHERE cleared_at < ?1",
        "DELETE FROM alarm_ack_requests WHERE settled_at < ?1",
        "INSERT OR REPLACE INTO history_upkeep (id, pruned_at) VALUES (1, ?2)",
    };
    // With changes at readings 3, 7 and 12 and the cut between the last two, 3 goes while 7 and 12
    // stay. Alarm events go before their alarms because of the foreign key. Active alarms and
    // pending requests have NULL moments, which no comparison matches, so they stay whatever their
    // age.
    for (const char *sql : statementsSql) {
        CSqlStatement statement(db, sql);
        // A statement without ?2 refuses the second value and keeps its first.
        statement.Bind(1, cut);
        statement.Bind(2, nowMs);
        // Leaving here skips the commit, so pruned_at is not advanced and the next call finds the
        // pruning still due.
        if (result = statement.Run(); result != SQLITE_DONE)
            return m_store.Failure(result, error);
    }
    if (result = transaction.Commit(); result != SQLITE_OK)
        return m_store.Failure(result, error);
    return true;
}

// Gives 0 for a store without readings. The result holds only for the moment of the query unless
// the caller has the write lock, as Record does.
bool LatestReadingId(CHistoryStore &store, int64_t &id, std::string &error)
{
    CSqlStatement query(store.Handle(), "SELECT coalesce(max(id), 0) FROM readings");
    const int result = query.Step();
    if (result != SQLITE_ROW)
        return store.Failure(result, error);
    id = query.Integer(0);
    return true;
}
