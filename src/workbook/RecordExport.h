#pragma once

#include <string>

class CColorListCtrl;
class QWidget;

inline constexpr const char *RecordDriverName = "MICROSOFT EXCEL DRIVER (*.XLS)";
inline constexpr const char *RecordTableName = "demo";

// The fixed column definitions: a manual save declares 编号 INTEGER, a scheduled one every column TEXT.
enum class RecordNumberColumn { Integer, Text };

// The creation connection string for a record workbook at path.
std::string RecordConnectString(const std::string &path);

// The statements of one export: the table definition, then one INSERT per clock row of the grid.
std::string RecordTableDefinition(RecordNumberColumn numberColumn);
std::string RecordInsert(const CColorListCtrl &grid, int row);

// Writes the grid as a record workbook at path: table `demo` with the seven inventory columns and one
// column per catalogue item, one row per clock. The file at path is replaced only by a complete new
// workbook. Returns false with the reason in error.
bool WriteRecordWorkbook(const CColorListCtrl &grid, const std::string &path, RecordNumberColumn numberColumn,
                         std::string &error);

// Button 1014 "保存记录": asks for a file and saves there; a failure is shown to the operator.
void SaveRecords(const CColorListCtrl &grid, QWidget *parent);

// The scheduled save: the export folder, "/", the local time as %Y%m%d%H%M%S, ".xls". Silent.
void AutoSaveRecords(const CColorListCtrl &grid);
// Its file name for a moment.
std::string AutoSavePath(const std::string &exportFolder, const std::string &timeStamp);
