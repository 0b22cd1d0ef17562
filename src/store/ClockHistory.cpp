#include "store/ClockHistory.h"

#include "store/SqlStatement.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <sqlite3.h>

using std::chrono::system_clock;

bool LoadClockHistory(CHistoryStore &store, const ClockIdentity &clock, std::optional<system_clock::time_point> from,
                      ClockHistory &history, std::string &error)
{
    history = {};
    sqlite3 *db = store.Handle();
    // One snapshot of the store for every query, also while a watcher writes.
    CSqlTransaction transaction(db, CSqlTransaction::Kind::Read);
    if (transaction.Began() != SQLITE_OK)
        return store.Failure(transaction.Began(), error);
    const int64_t fromMs = from ? StoreMilliseconds(*from) : std::numeric_limits<int64_t>::min();

    CSqlStatement latest(db, "SELECT max(started_at) FROM readings");
    int result = latest.Step();
    if (result != SQLITE_ROW)
        return store.Failure(result, error);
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

        // What held at the moment (each item's latest change before it, found from the newest back), then
        // every change from it on.
        CSqlStatement items(db, "SELECT DISTINCT item_id FROM value_changes WHERE clock_id = ?");
        CSqlStatement before(db,
                             "SELECT v.reading_id, v.at, i.name, v.value, v.offset_ms, v.item_id FROM value_changes "
                             "AS v JOIN items AS i ON i.id = v.item_id WHERE v.clock_id = ? AND v.item_id = ? "
                             "AND v.at < ? ORDER BY v.reading_id DESC LIMIT 1");
        CSqlStatement after(db,
                            "SELECT v.reading_id, v.at, i.name, v.value, v.offset_ms, v.item_id FROM value_changes "
                            "AS v JOIN items AS i ON i.id = v.item_id WHERE v.clock_id = ? AND v.at >= ?");
        struct Row
        {
            int64_t ItemId;
            StoredValueChange Change;
        };
        std::vector<Row> rows;
        const auto take = [&rows](CSqlStatement &query) {
            Row &row = rows.emplace_back();
            StoredValueChange &change = row.Change;
            change.ReadingId = query.Integer(0);
            change.At = StoreMoment(query.Integer(1));
            change.Item = query.Text(2);
            change.Value = query.Text(3);
            if (const std::optional<int64_t> offset = query.OptionalInteger(4))
                change.OffsetSeconds = static_cast<double>(*offset) / 1000;
            row.ItemId = query.Integer(5);
        };
        if (from) {
            items.Bind(1, clockId);
            std::vector<int64_t> itemIds;
            while ((result = items.Step()) == SQLITE_ROW)
                itemIds.push_back(items.Integer(0));
            if (result != SQLITE_DONE)
                return store.Failure(result, error);
            for (const int64_t item : itemIds) {
                before.Bind(1, clockId);
                before.Bind(2, item);
                before.Bind(3, fromMs);
                if ((result = before.Step()) == SQLITE_ROW)
                    take(before);
                before.Reset();
                if (result != SQLITE_ROW && result != SQLITE_DONE)
                    return store.Failure(result, error);
            }
        }
        after.Bind(1, clockId);
        after.Bind(2, fromMs);
        while ((result = after.Step()) == SQLITE_ROW)
            take(after);
        if (result != SQLITE_DONE)
            return store.Failure(result, error);
        std::sort(rows.begin(), rows.end(), [](const Row &one, const Row &other) {
            return std::tie(one.Change.At, one.Change.ReadingId, one.ItemId)
                < std::tie(other.Change.At, other.Change.ReadingId, other.ItemId);
        });
        for (Row &row : rows)
            history.Changes.push_back(std::move(row.Change));

        // How it answered at the moment, then every change from it on.
        CSqlStatement answers(db,
                              "SELECT reading_id, at, state, last_answer_at FROM (SELECT * FROM (SELECT * FROM "
                              "answer_changes WHERE clock_id = ?1 AND at < ?2 ORDER BY reading_id DESC LIMIT 1) "
                              "UNION ALL SELECT * FROM answer_changes WHERE clock_id = ?1 AND at >= ?2) "
                              "ORDER BY at, reading_id");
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
            return store.Failure(result, error);
    } else if (result != SQLITE_DONE) {
        return store.Failure(result, error);
    }
    return ListClockAlarms(store, clock.Ip, clock.Number, from, history.Alarms, error);
}
