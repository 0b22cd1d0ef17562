#include "store/HistorySchema.h"

#include <array>

namespace {

// Times are whole milliseconds since 1970-01-01 00:00 UTC; texts are UTF-8. The README documents every
// table and column for those who query the store with sqlite3: keep it in step.
constexpr const char *AlarmTables = R"sql(
CREATE TABLE alarms (
    id             INTEGER PRIMARY KEY,
    clock_ip       TEXT NOT NULL,
    clock_number   TEXT NOT NULL,
    clock_location TEXT NOT NULL,
    item           TEXT NOT NULL,
    value          TEXT NOT NULL,
    rule           TEXT NOT NULL,
    since          INTEGER NOT NULL,
    cleared_at     INTEGER,
    ack_by         TEXT,
    ack_at         INTEGER,
    ack_remark     TEXT
) STRICT;
CREATE INDEX alarms_active ON alarms (id) WHERE cleared_at IS NULL;

CREATE TABLE alarm_events (
    seq        INTEGER PRIMARY KEY,
    alarm_id   INTEGER NOT NULL REFERENCES alarms (id),
    kind       TEXT NOT NULL CHECK (kind IN ('raised', 'cleared', 'acknowledged')),
    at         INTEGER NOT NULL,
    ack_by     TEXT,
    ack_remark TEXT
) STRICT;
CREATE INDEX alarm_events_of_alarm ON alarm_events (alarm_id);

CREATE TABLE alarm_sequence (
    highest_id INTEGER NOT NULL
) STRICT;
INSERT INTO alarm_sequence (highest_id) VALUES (0);

CREATE TABLE alarm_ack_requests (
    id           INTEGER PRIMARY KEY,
    alarm_id     INTEGER NOT NULL,
    ack_by       TEXT NOT NULL,
    ack_remark   TEXT NOT NULL,
    requested_at INTEGER NOT NULL,
    settled_at   INTEGER,
    outcome      TEXT CHECK (outcome IN ('acknowledged', 'refused')),
    reason       TEXT
) STRICT;
CREATE INDEX alarm_ack_requests_pending ON alarm_ack_requests (id) WHERE settled_at IS NULL;
)sql";

// Every reading, and of each clock only what changed from its previous reading in the store. Changes
// point at their reading by number without a foreign key: pruning takes out old readings but keeps each
// clock's latest change before the cut, whose reading is gone then.
constexpr const char *ReadingTables = R"sql(
CREATE TABLE readings (
    id         INTEGER PRIMARY KEY,
    started_at INTEGER NOT NULL,
    ended_at   INTEGER NOT NULL,
    program    TEXT NOT NULL CHECK (program IN ('clockadmin', 'clockadmin-cli')),
    purpose    TEXT NOT NULL CHECK (purpose IN ('read', 'schedule', 'watch')),
    outcome    TEXT NOT NULL CHECK (outcome IN ('complete', 'stopped')),
    clocks     INTEGER NOT NULL,
    reached    INTEGER NOT NULL,
    unknown    INTEGER NOT NULL
) STRICT;
CREATE INDEX readings_started ON readings (started_at);

CREATE TABLE clocks (
    id       INTEGER PRIMARY KEY,
    ip       TEXT NOT NULL,
    number   TEXT NOT NULL,
    location TEXT NOT NULL,
    floor    TEXT NOT NULL,
    UNIQUE (ip, number)
) STRICT;

CREATE TABLE items (
    id   INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
) STRICT;

CREATE TABLE value_changes (
    clock_id   INTEGER NOT NULL REFERENCES clocks (id),
    item_id    INTEGER NOT NULL REFERENCES items (id),
    reading_id INTEGER NOT NULL,
    at         INTEGER NOT NULL,
    value      TEXT NOT NULL,
    offset_ms  INTEGER,
    PRIMARY KEY (clock_id, item_id, reading_id)
) STRICT, WITHOUT ROWID;

CREATE TABLE answer_changes (
    clock_id       INTEGER NOT NULL REFERENCES clocks (id),
    reading_id     INTEGER NOT NULL,
    at             INTEGER NOT NULL,
    state          TEXT NOT NULL CHECK (state IN ('answering', 'partial', 'silent')),
    last_answer_at INTEGER,
    PRIMARY KEY (clock_id, reading_id)
) STRICT, WITHOUT ROWID;

CREATE TABLE watch_snapshot (
    id         INTEGER PRIMARY KEY CHECK (id = 1),
    reading_id INTEGER NOT NULL,
    data       BLOB NOT NULL
) STRICT;

CREATE TABLE history_upkeep (
    id        INTEGER PRIMARY KEY CHECK (id = 1),
    pruned_at INTEGER NOT NULL
) STRICT;

CREATE INDEX alarms_of_clock ON alarms (clock_ip, clock_number);
)sql";

constexpr std::array<HistorySchemaStep, 2> Steps = {{
    {1, AlarmTables},
    {2, ReadingTables},
}};

} // namespace

std::span<const HistorySchemaStep> HistorySchemaSteps()
{
    // The span points into a constant with static lifetime, so callers may keep it.
    return Steps;
}

int HistorySchemaVersion()
{
    return Steps.back().Version;
}
