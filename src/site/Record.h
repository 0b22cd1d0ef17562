#pragma once

#include <string>
#include <vector>

struct Site;
struct SiteReading;

// What a record holds: row i is clock i, column j its text under record column j (the seven inventory
// fields, then one per catalogue item).
using RecordRows = std::vector<std::vector<std::string>>;

// The record of a reading of the site, the same for every save and export: one row per inventory clock,
// its seven inventory texts, then per catalogue item the value read, "未知" under the item at which the
// clock stopped answering and empty texts after it. A clock that the reading did not get to has empty
// value texts.
RecordRows MakeRecord(const Site &site, const SiteReading &reading);
