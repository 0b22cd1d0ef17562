#pragma once

#include "workbook/RecordColumns.h"

#include <string>
#include <vector>

struct Site;

inline constexpr const char *RecordDriverName = "MICROSOFT EXCEL DRIVER (*.XLS)";
inline constexpr const char *RecordTableName = "demo";

// The creation connection string for a record workbook at path.
std::string RecordConnectString(const std::string &path);

// What a record holds: row i is clock i, column j its text in grid column j (the seven inventory
// columns, then one per catalogue item). A row or cell that is not there is written as empty text.
using RecordRows = std::vector<std::vector<std::string>>;

// Writes a record workbook at path: table `demo` with the columns of RecordColumnNames, one row per
// inventory entry. 编号 is a number where it is a plain whole number (WholeNumberFromText) and its text
// otherwise; every other cell is text. The file at path is replaced only by a complete new workbook.
// Returns false with the reason in error.
bool WriteRecordWorkbook(const Site &site, const RecordRows &rows, const std::string &path, std::string &error);

struct AutoSaveOutcome
{
    bool Saved = false;
    // What the site log got: the record's path, or the file or folder that failed and why.
    std::string Message;
};

// The scheduled save: into the site's export folder (the current folder when it is empty, made when it is
// missing) as the local time %Y%m%d%H%M%S plus ".xls". A folder written the Windows way is refused.
// Every outcome goes to the site log.
AutoSaveOutcome AutoSaveRecords(const Site &site, const RecordRows &rows);
// Its file name for a moment.
std::string AutoSavePath(const std::string &exportFolder, const std::string &timeStamp);
