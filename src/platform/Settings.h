#pragma once

#include <string>
#include <vector>

enum class RecordFileFormat {
    Xls,
    Xlsx,
};

// The console's settings, read from "clockadmin.ini" in the current directory.
// A missing file or key keeps the default shown here.
struct ClockAdminSettings
{
    std::string ReadCommunity = "quorna";
    // Empty only when the file says so: writes are then refused.
    std::string WriteCommunity = "vendrix";
    std::string ConfigWorkbookPassword = "tusk";
    // Always a name that iconv knows.
    std::string ClockEncoding = "GBK";
    // Clocks read at once; 1 reads one clock after another.
    int ReadingConcurrency = 64;
    // How long one try of a read waits for the answer, and how many more tries follow before the read
    // fails. 10 ms let answering clocks fail on a loaded machine; 100 ms was the smallest that did not.
    int ReadTimeoutMs = 100;
    int ReadRetries = 5;
    // The watch: a clock that answers no item in this many readings in a row is 失联, and the fleet is
    // read every WatchIntervalSeconds while it is watched.
    int LostAfterReadings = 2;
    int WatchIntervalSeconds = 60;
    // The site's store keeps readings, value changes and cleared alarms this many days.
    int HistoryDays = 400;
    // The workbook format of records: the .xls of old, or .xlsx.
    RecordFileFormat RecordFormat = RecordFileFormat::Xls;
    // How the site names itself to a metrics server; empty: the site folder's name.
    std::string SiteName;

    // What was wrong in the file: a key whose value cannot be used keeps its default, and says so here
    // (and in the site log).
    std::vector<std::string> Problems;
};

inline constexpr int MaxReadingConcurrency = 1000;
inline constexpr int MaxReadTimeoutMs = 60000;
inline constexpr int MaxReadRetries = 10;
inline constexpr int MaxLostAfterReadings = 1000;
// Shorter intervals would have a fleet of thousands read again before its last reading has ended.
inline constexpr int MinWatchIntervalSeconds = 10;
inline constexpr int MaxWatchIntervalSeconds = 86400;
inline constexpr int MaxHistoryDays = 36500;

inline constexpr const char *SettingsFileName = "clockadmin.ini";

// Reads key=value lines; [sections], blank lines and lines starting with ';' or '#' are skipped. A value is
// everything after the first '=' less the blanks at either end: quotes, '#' and ';' in it are part of it.
// A value that cannot be used is noted in Problems and in the site log, and the key keeps its default.
ClockAdminSettings LoadSettings(const std::string &path = SettingsFileName);
