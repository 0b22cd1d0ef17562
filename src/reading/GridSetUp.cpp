#include "reading/GridSetUp.h"

#include "controls/ColorListCtrl.h"
#include "site/Site.h"

namespace {

// Width in percent of each inventory column; the seven take half of the grid together.
constexpr uint8_t InventoryColumnWidths[InventoryFieldCount] = {12, 4, 8, 4, 8, 6, 8};

} // namespace

GridColumns GridColumnsOf(const Site &site)
{
    GridColumns columns;
    for (int column = 0; column < InventoryFieldCount; ++column) {
        columns.Headings << QString::fromUtf8(InventoryFields[column].Heading);
        columns.WidthPercents.push_back(InventoryColumnWidths[column]);
        columns.Hidden.push_back(false);
    }
    for (const CatalogueItem &item : site.ColumnCatalogue) {
        columns.Headings << QString::fromStdString(item.ItemName);
        columns.WidthPercents.push_back(static_cast<uint8_t>(item.DisplayWidth & 0xFF));
        columns.Hidden.push_back(!item.IsShown());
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

QStringList InventoryTexts(const Site &site, int clock)
{
    QStringList texts;
    for (const InventoryField &field : InventoryFields)
        texts << QString::fromStdString(site.DeviceInventory[clock].*field.Column);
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

int SetUpGrid(CColorListCtrl &grid, const Site &site)
{
    LayOutGridColumns(grid, GridColumnsOf(site));
    grid.SetFullRowSelection(true);

    for (int clock = 0; clock < static_cast<int>(site.DeviceInventory.size()); ++clock) {
        const QStringList texts = InventoryTexts(site, clock);
        grid.AddRow(&texts, static_cast<unsigned>(-1));
        ColourClockRow(grid, clock, static_cast<int>(site.ColumnCatalogue.size()));
    }
    // No row is selected: a write goes to a clock that the operator has picked, never to one by default.
    return 1;
}
