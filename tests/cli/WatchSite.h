#pragma once

#include "CliSite.h"
#include "watch/Alarm.h"

#include <chrono>
#include <string>
#include <vector>

// The rules of the watch tests' catalogue: 亮度等级 from 0 to 20, 同步周期 60 or 120; the standard
// clocks keep both.
inline const std::string BrightnessRule = "0..20";
inline const std::string PeriodRule = "=60|120";

// The test catalogue with the column 告警条件 and those two rules.
XlsSheet RuledCatalogue();

// A site folder for the watch: the clocks at peers (as InventorySheet lists them), the ruled
// catalogue, and "clockadmin.ini" with these lines.
class CWatchSite
{
public:
    CWatchSite(const std::vector<std::string> &peers, const std::string &settings);
    const std::string &Path() const { return m_site.Path(); }
    std::string File(const std::string &name) const { return m_site.File(name); }

private:
    CTestSite m_site;
};

// Records these events in the store of the site folder, as a watcher would.
void RecordInStore(const std::string &site, const std::vector<AlarmEvent> &events);

// The rows that sql gives on the site's store, read as sqlite3 -readonly reads it: each row's columns
// as texts joined by '|', NULL as "NULL".
std::vector<std::string> StoreRows(const std::string &site, const std::string &sql);

// A moment to the millisecond, as the store keeps moments: whole seconds after 2026-03-04 00:00:00 UTC.
std::chrono::system_clock::time_point StoreTime(int seconds);
// A moment as `alarms` shows it, in local time.
std::string ShownTime(std::chrono::system_clock::time_point moment);

// The records of a CSV text, each a list of fields, quotes undone; a spreadsheet program's reading.
std::vector<std::vector<std::string>> ParseCsv(const std::string &text);

// The name under which the tests' own user acknowledges.
std::string TestLoginName();
