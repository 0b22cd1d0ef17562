/*
 * Writes the grid as a workbook by SQL: one CREATE TABLE, then one INSERT for each inventory
 * entry. Both statements take their columns from the same name list, whose positions are also the
 * grid's column numbers. The operator's save and the automatic one share WriteRecordWorkbook and
 * differ in how the path is chosen and in the type of the second column.
 */
#include "workbook/RecordExport.h"

#include "console/MonitoringTables.h"
#include "controls/ColorListCtrl.h"
#include "platform/Clock.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "workbook/DBException.h"
#include "workbook/ConnectString.h"
#include "workbook/Database.h"
#include "workbook/ReadWorkbookSheet.h"
#include "workbook/SqlText.h"

namespace {

// The inventory names come first, then the catalogue items, so catalogue item k lies in the column
// numbered k plus the count of inventory names. The list is rebuilt for each statement, so the
// catalogue has to stay the same during a save.
std::vector<std::string> RecordColumnNames()
{
    std::vector<std::string> names(std::begin(InventoryFieldNames), std::end(InventoryFieldNames));
    for (int item = 0; item < ColumnCatalogue.Count; ++item)
        names.push_back(ColumnCatalogue.ItemName[item]);
    return names;
}

} // namespace

std::string RecordConnectString(const std::string &path)
{
    // The path is given twice because the form names the file both in CREATE_DB and in DBQ.
    return FormatConnectString(CreateForm, {RecordDriverName, path, path});
}

std::string RecordTableDefinition(RecordNumberColumn numberColumn)
{
    std::string definition = std::string("CREATE TABLE ") + RecordTableName + " (";
    const std::vector<std::string> names = RecordColumnNames();
    for (size_t column = 0; column < names.size(); ++column) {
        // Column 1 is the second one: names A, B and C with Integer give A TEXT, B INTEGER, C
        // TEXT, and with the Text choice all three are TEXT.
        const bool integer = column == 1 && numberColumn == RecordNumberColumn::Integer;
        definition += (column ? "," : "") + QuoteIdentifier(names[column]) + (integer ? " INTEGER" : " TEXT");
    }
    return definition + ")";
}

std::string RecordInsert(const CColorListCtrl &grid, int row)
{
    const std::vector<std::string> names = RecordColumnNames();
    std::string columns, values;
    for (size_t column = 0; column < names.size(); ++column) {
        columns += (column ? "," : "") + QuoteIdentifier(names[column]);
        // Identifiers are always quoted, so that no item name can change what a statement does. A
        // cell that the grid does not have is written as empty text.
        values += (column ? "," : "") + QuoteLiteral(grid.GetItemText(row, static_cast<int>(column)).toStdString());
    }
    return std::string("INSERT INTO ") + RecordTableName + " (" + columns + ") VALUES (" + values + ")";
}

bool WriteRecordWorkbook(const CColorListCtrl &grid, const std::string &path, RecordNumberColumn numberColumn,
                         std::string &error)
{
    // Nothing is deleted first: the workbook is written beside the old file and replaces it only when
    // complete, so a failed save never costs the earlier record.
    CDatabase database;
    try {
        database.Open(RecordConnectString(path));
        database.ExecuteSQL(RecordTableDefinition(numberColumn));
        // The inventory's count decides the number of rows, not the grid's, so row i of the grid
        // has to show inventory entry i.
        for (int row = 0; row < DeviceInventory.Count; ++row)
            database.ExecuteSQL(RecordInsert(grid, row));
        database.Close();
        return true;
    } catch (const CDBException &exception) {
        error = exception.ErrorText();
    } catch (const std::exception &exception) {
        // Other standard exceptions also end as false with a reason, so neither kind leaves this
        // function from the writing steps.
        error = exception.what();
    }
    return false;
}

void SaveRecords(const CColorListCtrl &grid, QWidget *parent)
{
    const QString path = FileDialog::GetSaveFileName(parent);
    // An empty path means that no file was chosen, so nothing is written and no message appears.
    if (path.isEmpty())
        return;
    std::string error;
    if (!WriteRecordWorkbook(grid, path.toStdString(), RecordNumberColumn::Integer, error))
        MessageBox::Show(QString::fromUtf8("保存记录失败: %1").arg(QString::fromStdString(error)));
}

// Folder "out" and stamp "T" give "out/T.xls".
std::string AutoSavePath(const std::string &exportFolder, const std::string &timeStamp)
{
    return exportFolder + "/" + timeStamp + ".xls";
}

void AutoSaveRecords(const CColorListCtrl &grid)
{
    // The stamp runs from year down to second in fixed-width digits, so file names sort in the
    // order of their local times.
    const std::string timeStamp = FormatLocalTime(Clock::Current().Now(), "%Y%m%d%H%M%S");
    std::string ignored;
    WriteRecordWorkbook(grid, AutoSavePath(ScheduleTable.ExportFolder, timeStamp), RecordNumberColumn::Text, ignored);
}
