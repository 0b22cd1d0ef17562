#include "snmp/GridSetUp.h"

#include "console/MonitoringTables.h"
#include "controls/ColorListCtrl.h"
#include "snmp/ReadingEngine.h"

#include <mutex>

namespace {

// Width in percent of each inventory column; the seven take half of the grid together.
constexpr uint8_t InventoryColumnWidths[InventoryFieldCount] = {12, 4, 8, 4, 8, 6, 8};

} // namespace

GridColumns CurrentGridColumns()
{
    GridColumns columns;
    for (int column = 0; column < InventoryFieldCount; ++column) {
        columns.Headings << QString::fromUtf8(InventoryFields[column].Heading);
        columns.WidthPercents.push_back(InventoryColumnWidths[column]);
        columns.Hidden.push_back(false);
    }
    std::lock_guard lock(TablesMutex);
    for (int item = 0; item < ColumnCatalogue.Count; ++item) {
        columns.Headings << QString::fromStdString(ColumnCatalogue.ItemName[item]);
        columns.WidthPercents.push_back(static_cast<uint8_t>(ColumnCatalogue.DisplayWidth[item] & 0xFF));
        columns.Hidden.push_back(ColumnCatalogue.DisplayFlag[item] != "1.0");
    }
    return columns;
}

void LayOutGridColumns(CColorListCtrl &grid, const GridColumns &columns)
{
    grid.setColumnCount(0);
    grid.InsertColumns(&columns.Headings, &columns.WidthPercents);
    for (size_t column = 0; column < columns.Hidden.size(); ++column)
        grid.setColumnHidden(static_cast<int>(column), columns.Hidden[column]);
}

QStringList InventoryTexts(int clock)
{
    QStringList texts;
    for (const InventoryField &field : InventoryFields)
        texts << QString::fromStdString((DeviceInventory.*field.Column)[clock]);
    return texts;
}

void ColourClockRow(CColorListCtrl &grid, int row, int catalogueCount)
{
    const int32_t text = row % 2 == 0 ? BLACK : BLUE;
    for (int column = 0; column < catalogueCount + InventoryFieldCount; ++column) {
        grid.SetCellTextColor(text, row, column);
        grid.SetCellBackColor(column < InventoryFieldCount ? LIGHTGRAY : LIGHTBLUE, row, column);
    }
}

int SetUpGrid(CColorListCtrl &grid)
{
    LayOutGridColumns(grid, CurrentGridColumns());
    grid.SetFullRowSelection(true);

    for (int clock = 0; clock < DeviceInventory.Count; ++clock) {
        const QStringList texts = InventoryTexts(clock);
        grid.AddRow(&texts, static_cast<unsigned>(-1));
        ColourClockRow(grid, clock, ColumnCatalogue.Count);
    }
    // No row is selected: a write goes to a clock that the operator has picked, never to one by default.
    return 1;
}

std::vector<std::vector<std::string>> GridRecordTexts(const CColorListCtrl &grid)
{
    const int columns = InventoryFieldCount + ColumnCatalogue.Count;
    std::vector<std::vector<std::string>> rows(static_cast<size_t>(DeviceInventory.Count));
    for (int row = 0; row < DeviceInventory.Count; ++row) {
        std::vector<std::string> &texts = rows[static_cast<size_t>(row)];
        bool failed = false;
        for (int column = 0; column < columns; ++column) {
            const std::string text = failed ? std::string() : grid.GetItemText(row, column).toStdString();
            failed = failed || (column >= InventoryFieldCount && text == UnknownValue);
            texts.push_back(text);
        }
    }
    return rows;
}
