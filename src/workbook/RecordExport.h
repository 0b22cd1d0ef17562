#pragma once

#include <string>

class CColorListCtrl;
class QWidget;

inline constexpr const char *RecordDriverName = "MICROSOFT EXCEL DRIVER (*.XLS)";
inline constexpr const char *RecordTableName = "demo";

// The 编号 column: a manual save keeps a whole-number 编号 as a number and any other as its text; a
// scheduled save declares every column TEXT.
enum class RecordNumberColumn { NumberOrText, Text };

// The creation connection string for a record workbook at path.
std::string RecordConnectString(const std::string &path);

// The statements of one export: the table definition, then one INSERT per clock row of the grid.
std::string RecordTableDefinition(RecordNumberColumn numberColumn);
std::string RecordInsert(const CColorListCtrl &grid, int row, RecordNumberColumn numberColumn);

// Writes the grid as a record workbook at path: table `demo` with the seven inventory columns and one
// column per catalogue item, one row per inventory entry (cells the grid does not have are empty).
// The file at path is replaced only by a complete new workbook. Returns false with the reason in error.
bool WriteRecordWorkbook(const CColorListCtrl &grid, const std::string &path, RecordNumberColumn numberColumn,
                         std::string &error);

// Button 1014 "保存记录": asks for a file, starting in the export folder when it exists, and saves
// there; a failure is shown to the operator.
void SaveRecords(const CColorListCtrl &grid, QWidget *parent);

struct AutoSaveOutcome
{
    bool Saved = false;
    // What the site log got: the record's path, or the file or folder that failed and why.
    std::string Message;
};

// The scheduled save: into the export folder (the current folder when it is empty, made when it is
// missing) as the local time %Y%m%d%H%M%S plus ".xls". A folder written the Windows way is refused.
// Every outcome goes to the site log.
AutoSaveOutcome AutoSaveRecords(const CColorListCtrl &grid);
// Its file name for a moment.
std::string AutoSavePath(const std::string &exportFolder, const std::string &timeStamp);
