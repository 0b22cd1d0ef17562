#include "store/ClockHistory.h"

#include "store/SqlStatement.h"

#include <limits>
#include <sqlite3.h>

namespace {

using std::chrono::system_clock;

bool Failed(CHistoryStore &store, int result, std::string &error)
{
    error = store.ErrorText(result);
    return false;
}

} // namespace

bool LoadClockHistory(CHistoryStore &store, const ClockIdentity &clock, std::optional<system_clock::time_point> from,
                      ClockHistory &history, std::string &error)
{
    history = {};
    sqlite3 *db = store.Handle();
    // One snapshot of the store for every query, also while a watcher writes.
    CSqlTransaction transaction(db, CSqlTransaction::Kind::Read);
    if (transaction.Began() != SQLITE_OK)
        return Failed(store, transaction.Began(), error);
    const int64_t fromMs = from ? StoreMilliseconds(*from) : std::numeric_limits<int64_t>::min();

    CSqlStatement latest(db, "SELECT max(started_at) FROM readings");
    int result = latest.Step();
    if (result != SQLITE_ROW)
        return Failed(store, result, error);
    if (const std::optional<int64_t> at = latest.OptionalInteger(0))
        history.LatestReading = StoreMoment(*at);

    CSqlStatement identity(db, "SELECT id, location, floor FROM clocks WHERE ip = ? AND number = ?");
    identity.Bind(1, clock.Ip);
    identity.Bind(2, clock.Number);
    result = identity.Step();
    if (result == SQLITE_ROW) {
        history.Known = true;
        history.Location = identity.Text(1);
        history.Floor = identity.Text(2);
        const int64_t clockId = identity.Integer(0);

        // What held at the moment (each item's latest change before it), then every change from it on.
        CSqlStatement changes(db, "SELECT v.reading_id, v.at, i.name, v.value, v.offset_ms FROM value_changes AS v "
                                  "JOIN items AS i ON i.id = v.item_id WHERE v.clock_id = ?1 AND (v.at >= ?2 OR "
                                  "v.reading_id = (SELECT max(w.reading_id) FROM value_changes AS w WHERE "
                                  "w.clock_id = v.clock_id AND w.item_id = v.item_id AND w.at < ?2)) "
                                  "ORDER BY v.at, v.reading_id, v.item_id");
        changes.Bind(1, clockId);
        changes.Bind(2, fromMs);
        while ((result = changes.Step()) == SQLITE_ROW) {
            StoredValueChange &change = history.Changes.emplace_back();
            change.ReadingId = changes.Integer(0);
            change.At = StoreMoment(changes.Integer(1));
            change.Item = changes.Text(2);
            change.Value = changes.Text(3);
            if (const std::optional<int64_t> offset = changes.OptionalInteger(4))
                change.OffsetSeconds = static_cast<double>(*offset) / 1000;
        }
        if (result != SQLITE_DONE)
            return Failed(store, result, error);

        CSqlStatement answers(db, "SELECT v.reading_id, v.at, v.state, v.last_answer_at FROM answer_changes AS v "
                                  "WHERE v.clock_id = ?1 AND (v.at >= ?2 OR v.reading_id = (SELECT max(w.reading_id) "
                                  "FROM answer_changes AS w WHERE w.clock_id = v.clock_id AND w.at < ?2)) "
                                  "ORDER BY v.at, v.reading_id");
        answers.Bind(1, clockId);
        answers.Bind(2, fromMs);
        while ((result = answers.Step()) == SQLITE_ROW) {
            StoredAnswerChange &change = history.Answers.emplace_back();
            change.ReadingId = answers.Integer(0);
            change.At = StoreMoment(answers.Integer(1));
            change.State = AnswerStateFromText(answers.Text(2)).value_or(AnswerState::Answering);
            if (const std::optional<int64_t> last = answers.OptionalInteger(3))
                change.LastAnswer = StoreMoment(*last);
        }
        if (result != SQLITE_DONE)
            return Failed(store, result, error);
    } else if (result != SQLITE_DONE) {
        return Failed(store, result, error);
    }
    return ListClockAlarms(store, clock.Ip, clock.Number, from, history.Alarms, error);
}

bool LatestReadingId(CHistoryStore &store, int64_t &id, std::string &error)
{
    CSqlStatement query(store.Handle(), "SELECT coalesce(max(id), 0) FROM readings");
    const int result = query.Step();
    if (result != SQLITE_ROW)
        return Failed(store, result, error);
    id = query.Integer(0);
    return true;
}
