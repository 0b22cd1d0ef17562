#include "store/HistoryListing.h"

#include "store/SqlStatement.h"

#include <algorithm>
#include <limits>
#include <map>
#include <sqlite3.h>

namespace {

int64_t SinceMs(const HistoryFilter &filter)
{
    return filter.Since ? StoreMilliseconds(*filter.Since) : std::numeric_limits<int64_t>::min();
}

void BindFilter(CSqlStatement &query, const HistoryFilter &filter)
{
    query.Bind(1, filter.Clock);
    query.Bind(2, filter.Item);
    query.Bind(3, SinceMs(filter));
}

constexpr const char *ClockMatches = "(?1 IS NULL OR c.ip = ?1 OR c.number = ?1)";

} // namespace

bool ListHistoryChanges(CHistoryStore &store, const HistoryFilter &filter, std::vector<HistoryLine> &lines,
                        std::string &error)
{
    lines.clear();
    CSqlStatement query(
        store.Handle(),
        std::string("SELECT v.at, c.ip, c.number, c.location, i.name, v.value, v.offset_ms, NULL, NULL, "
                    "v.item_id FROM value_changes AS v JOIN clocks AS c ON c.id = v.clock_id "
                    "JOIN items AS i ON i.id = v.item_id WHERE ")
            + ClockMatches
            + " AND (?2 IS NULL OR i.name = ?2) AND v.at >= ?3 "
              "UNION ALL SELECT a.at, c.ip, c.number, c.location, NULL, '', NULL, a.state, "
              "a.last_answer_at, 0 FROM answer_changes AS a JOIN clocks AS c ON c.id = a.clock_id "
              "WHERE "
            + ClockMatches + " AND ?2 IS NULL AND a.at >= ?3 ORDER BY 1, 3, 2, 10");
    BindFilter(query, filter);
    int result = SQLITE_ROW;
    while ((result = query.Step()) == SQLITE_ROW) {
        HistoryLine &line = lines.emplace_back();
        line.At = StoreMoment(query.Integer(0));
        line.Ip = query.Text(1);
        line.Number = query.Text(2);
        line.Location = query.Text(3);
        line.Item = query.OptionalText(4);
        line.Value = query.Text(5);
        if (const std::optional<int64_t> offset = query.OptionalInteger(6))
            line.OffsetSeconds = static_cast<double>(*offset) / 1000;
        if (!line.Item)
            line.Answer = AnswerStateFromText(query.Text(7)).value_or(AnswerState::Answering);
        if (const std::optional<int64_t> last = query.OptionalInteger(8))
            line.LastAnswer = StoreMoment(*last);
    }
    if (result != SQLITE_DONE) {
        lines.clear();
        return store.Failure(result, error);
    }
    return true;
}

bool SummarizeHistory(CHistoryStore &store, const HistoryFilter &filter, std::vector<ClockSummary> &clocks,
                      std::string &error)
{
    clocks.clear();
    sqlite3 *db = store.Handle();
    CSqlTransaction transaction(db, CSqlTransaction::Kind::Read);
    if (transaction.Began() != SQLITE_OK)
        return store.Failure(transaction.Began(), error);
    const auto fail = [&](int result) {
        clocks.clear();
        return store.Failure(result, error);
    };

    std::vector<int64_t> complete;
    CSqlStatement readings(db, "SELECT id FROM readings WHERE outcome = 'complete' AND started_at >= ? ORDER BY id");
    readings.Bind(1, SinceMs(filter));
    int result = SQLITE_ROW;
    while ((result = readings.Step()) == SQLITE_ROW)
        complete.push_back(readings.Integer(0));
    if (result != SQLITE_DONE)
        return fail(result);
    // The complete readings numbered from first up to (not including) next.
    const auto completeBetween = [&](int64_t first, std::optional<int64_t> next) {
        const auto from = std::lower_bound(complete.begin(), complete.end(), first);
        const auto to = next ? std::lower_bound(from, complete.end(), *next) : complete.end();
        return static_cast<int64_t>(to - from);
    };

    CSqlStatement latest(db, "SELECT max(started_at) FROM readings");
    if ((result = latest.Step()) != SQLITE_ROW)
        return fail(result);
    const std::optional<int64_t> latestStart = latest.OptionalInteger(0);

    std::map<std::pair<std::string, std::string>, int64_t> alarmCounts;
    CSqlStatement alarms(db, "SELECT clock_ip, clock_number, count(*) FROM alarms WHERE since >= ? GROUP BY 1, 2");
    alarms.Bind(1, SinceMs(filter));
    while ((result = alarms.Step()) == SQLITE_ROW)
        alarmCounts[{alarms.Text(0), alarms.Text(1)}] = alarms.Integer(2);
    if (result != SQLITE_DONE)
        return fail(result);

    CSqlStatement clockRows(db,
                            std::string("SELECT c.id, c.ip, c.number, c.location FROM clocks AS c WHERE ")
                                + ClockMatches + " ORDER BY c.number, c.ip");
    clockRows.Bind(1, filter.Clock);
    CSqlStatement spans(db,
                        "SELECT reading_id, state, last_answer_at FROM answer_changes WHERE clock_id = ? "
                        "ORDER BY reading_id");
    while ((result = clockRows.Step()) == SQLITE_ROW) {
        ClockSummary &clock = clocks.emplace_back();
        clock.Ip = clockRows.Text(1);
        clock.Number = clockRows.Text(2);
        clock.Location = clockRows.Text(3);
        if (const auto counted = alarmCounts.find({clock.Ip, clock.Number}); counted != alarmCounts.end())
            clock.Alarms = counted->second;
        struct Span
        {
            int64_t First;
            std::optional<AnswerState> State;
            std::optional<int64_t> LastAnswer;
        };
        std::vector<Span> clockSpans;
        spans.Bind(1, clockRows.Integer(0));
        int spanResult = SQLITE_ROW;
        while ((spanResult = spans.Step()) == SQLITE_ROW)
            clockSpans.push_back({spans.Integer(0), AnswerStateFromText(spans.Text(1)), spans.OptionalInteger(2)});
        spans.Reset();
        if (spanResult != SQLITE_DONE)
            return fail(spanResult);
        if (clockSpans.empty())
            continue;
        clock.Readings = completeBetween(clockSpans.front().First, std::nullopt);
        for (size_t i = 0; i < clockSpans.size(); ++i) {
            const std::optional<int64_t> next = i + 1 < clockSpans.size()
                ? std::optional<int64_t>(clockSpans[i + 1].First)
                : std::nullopt;
            if (clockSpans[i].State != AnswerState::Answering)
                clock.Unknown += completeBetween(clockSpans[i].First, next);
        }
        const Span &now = clockSpans.back();
        clock.Answer = now.State;
        const std::optional<int64_t> last = now.State == AnswerState::Silent ? now.LastAnswer : latestStart;
        if (last)
            clock.LastAnswer = StoreMoment(*last);
    }
    if (result != SQLITE_DONE)
        return fail(result);
    return true;
}

bool HasHistoryClock(CHistoryStore &store, const std::string &clock, bool &found, std::string &error)
{
    CSqlStatement query(store.Handle(), "SELECT 1 FROM clocks WHERE ip = ?1 OR number = ?1 LIMIT 1");
    query.Bind(1, clock);
    const int result = query.Step();
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        return store.Failure(result, error);
    found = result == SQLITE_ROW;
    return true;
}
