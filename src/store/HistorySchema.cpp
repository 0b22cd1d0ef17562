/*
 * Holds the SQL that creates the store's tables, as a list of numbered steps.
 * CHistoryStore::UpgradeSchema runs the steps numbered above the store's own version, in list
 * order and in one transaction, and then writes the last step's number to user_version. A new
 * store is at version 0 and so gets them all.
 */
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

// Keep the steps in ascending order: the last one's number is taken as the program's version. With
// a step 2 added, and the array's size raised to match, a store at version 1 would run only step
// 2.
constexpr std::array<HistorySchemaStep, 1> Steps = {{
    {1, AlarmTables},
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
