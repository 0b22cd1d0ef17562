#pragma once

#include <span>

// The store's schema, version by version: a store at version n has had the steps up to n, and
// PRAGMA user_version says n. A step is never changed once released; a change to the schema is a new
// step. The tables of each kind of record keep to their own names: alarm_* and alarms for the alarms.
struct HistorySchemaStep
{
    int Version;
    const char *Sql;
};

std::span<const HistorySchemaStep> HistorySchemaSteps();

// The version that this program writes: the last step's.
int HistorySchemaVersion();
