#pragma once

#include "site/Record.h"
#include "site/RecordColumns.h"

#include <string>
#include <vector>

struct Site;
struct SiteReading;

inline constexpr const char *RecordDriverName = "MICROSOFT EXCEL DRIVER (*.XLS)";
inline constexpr const char *RecordTableName = "demo";

// The creation connection string for a record workbook at path.
std::string RecordConnectString(const std::string &path);

// Writes the record of the reading (MakeRecord) as a workbook at path: table `demo` with the columns
// of RecordColumnNames, one row per inventory entry. 编号 is a number where it is a plain whole number
// (WholeNumberFromText) and its text otherwise; every other cell is text. The file at path is replaced
// only by a complete new workbook. Returns false with the reason in error.
bool WriteRecordWorkbook(const Site &site, const SiteReading &reading, const std::string &path, std::string &error);

struct AutoSaveOutcome
{
    bool Saved = false;
    // What the site log got: the record's path, or the file or folder that failed and why.
    std::string Message;
};

// The scheduled save: into the site's export folder (the current folder when it is empty, made when it is
// missing) as the local time %Y%m%d%H%M%S plus ".xls". A folder written the Windows way is refused.
// Every outcome goes to the site log.
AutoSaveOutcome AutoSaveRecords(const Site &site, const SiteReading &reading);
// Its file name for a moment.
std::string AutoSavePath(const std::string &exportFolder, const std::string &timeStamp);
