#pragma once

#include "platform/Settings.h"
#include "site/Record.h"
#include "site/RecordColumns.h"
#include "workbook/driver/WorksheetData.h"

#include <string>
#include <vector>

struct Site;
struct SiteReading;

inline constexpr const char *RecordDriverName = "MICROSOFT EXCEL DRIVER (*.XLS)";
inline constexpr const char *RecordTableName = "demo";

// The creation connection string for a record workbook at path.
std::string RecordConnectString(const std::string &path);

// The format of the record at path: .xls or .xlsx by the name's ending (in any letter case), and for any
// other name (another ending, none, a device such as /dev/stdout) the site's setting RecordFormat.
RecordFileFormat RecordFormatOfPath(const std::string &path, RecordFileFormat setting);
// The name ending of a format: "xls" or "xlsx".
const char *RecordFileSuffix(RecordFileFormat format);

// The record of the reading (MakeRecord) as the one worksheet of its workbook, whatever the format: sheet
// `demo`, the header row of RecordColumnNames, then one row per inventory entry. 编号 is a number where
// it is a plain whole number (WholeNumberFromText) and its text otherwise; every other cell is text.
WorksheetData RecordWorksheet(const Site &site, const SiteReading &reading);

// Writes the record of the reading (RecordWorksheet) as a workbook at path, in the format that
// RecordFormatOfPath gives: an .xls through the workbook driver (table `demo`), an .xlsx with its writer.
// The file at path is replaced only by a complete new workbook. Returns false with the reason in error.
bool WriteRecordWorkbook(const Site &site, const SiteReading &reading, const std::string &path, std::string &error);

struct AutoSaveOutcome
{
    bool Saved = false;
    // What the site log got: the record's path, or the file or folder that failed and why.
    std::string Message;
};

// The scheduled save: into the site's export folder (the current folder when it is empty, made when it is
// missing) as the local time %Y%m%d%H%M%S plus ".xls", or ".xlsx" when the site's RecordFormat says so. A
// folder written the Windows way is refused. Every outcome goes to the site log.
AutoSaveOutcome AutoSaveRecords(const Site &site, const SiteReading &reading);
// Its file name for a moment.
std::string AutoSavePath(const std::string &exportFolder, const std::string &timeStamp, RecordFileFormat format);
