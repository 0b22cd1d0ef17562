/*
 * Lays a Site out in the grid and reads the grid back as record texts. The inventory columns come
 * first and the catalogue items follow, so item i stands in column InventoryFieldCount + i.
 * SetUpGrid makes the columns before it adds a row per clock, and MarkClockRow notes on the row
 * which clock it shows. GridRecordTexts follows these notes, so records come out in inventory
 * order whatever the order of the rows. Columns are found by position alone, so the grid must be
 * laid out for the same site.
 */
#include "snmp/GridSetUp.h"

#include "controls/ColorListCtrl.h"
#include "site/Site.h"
#include "snmp/ReadingEngine.h"
#include "snmp/RecordRow.h"

namespace {

// Where a row keeps what MarkClockRow notes on it.
constexpr int ClockRole = Qt::UserRole;
constexpr int FailedItemRole = Qt::UserRole + 1;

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
        // Only the low byte is kept: 300 becomes 44, and -1 becomes 255.
        columns.WidthPercents.push_back(static_cast<uint8_t>(item.DisplayWidth & 0xFF));
        columns.Hidden.push_back(!item.IsShown());
    }
    return columns;
}

void LayOutGridColumns(CColorListCtrl &grid, const GridColumns &columns)
{
    // Drops the columns of an earlier layout first, so that the new ones start at column 0.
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
        // The clock's index serves as its row too, which holds only when the grid had no rows
        // before the loop.
        MarkClockRow(grid, clock, clock, std::nullopt);
        ColourClockRow(grid, clock, static_cast<int>(site.ColumnCatalogue.size()));
    }
    // No row is selected: a write goes to a clock that the operator has picked, never to one by default.
    return 1;
}

// The notes are stored on the row's item, so they move with it when rows change places. A row
// number that the grid does not have is ignored.
void MarkClockRow(CColorListCtrl &grid, int row, int clock, std::optional<size_t> failedItem)
{
    QTreeWidgetItem *item = grid.topLevelItem(row);
    if (!item)
        return;
    item->setData(0, ClockRole, clock);
    // Item 0 is stored as a valid 0, while no failure is stored as an invalid QVariant, which also
    // wipes an earlier note.
    item->setData(0, FailedItemRole, failedItem ? QVariant(static_cast<qulonglong>(*failedItem)) : QVariant());
}

std::vector<std::vector<std::string>> GridRecordTexts(const CColorListCtrl &grid, const Site &site)
{
    const size_t clocks = site.DeviceInventory.size();
    const size_t items = site.ColumnCatalogue.size();
    // Row of each clock, -1 while none is found. With three clocks and two rows marked 2 and 0 it
    // ends as {1, -1, 0}.
    std::vector<int> rowOfClock(clocks, -1);
    for (int row = 0; row < grid.RowCount(); ++row) {
        const QVariant clock = grid.topLevelItem(row)->data(0, ClockRole);
        // A row without a note counts as the clock with the row's own number.
        const int index = clock.isValid() ? clock.toInt() : row;
        // The first row found for a clock wins, and a note outside the inventory is passed over,
        // so rowOfClock is never indexed out of range.
        if (index >= 0 && static_cast<size_t>(index) < clocks && rowOfClock[index] < 0)
            rowOfClock[index] = row;
    }
    std::vector<std::vector<std::string>> rows;
    rows.reserve(clocks);
    for (size_t clock = 0; clock < clocks; ++clock) {
        const int row = rowOfClock[clock];
        std::vector<std::string> inventory, values;
        std::optional<size_t> failedItem;
        // A clock without a row still gets its record, keeping record i with clock i: the
        // inventory texts come from the site, and there are no values and no failed item.
        if (row < 0) {
            for (const QString &text : InventoryTexts(site, static_cast<int>(clock)))
                inventory.push_back(text.toStdString());
        } else {
            for (int column = 0; column < InventoryFieldCount; ++column)
                inventory.push_back(grid.GetItemText(row, column).toStdString());
            for (size_t item = 0; item < items; ++item)
                values.push_back(grid.GetItemText(row, InventoryFieldCount + static_cast<int>(item)).toStdString());
            const QVariant failed = grid.topLevelItem(row)->data(0, FailedItemRole);
            if (failed.isValid())
                failedItem = static_cast<size_t>(failed.toULongLong());
        }
        rows.push_back(MakeRecordRow(std::move(inventory), values, failedItem, items));
    }
    return rows;
}
