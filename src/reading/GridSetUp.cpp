/*
 * Derives the grid's columns from a site's catalogue and brings a site into the grid through its
 * clock model. SetUpGrid finds or makes the model, gives it the site, and only then sizes and
 * hides columns, because the layout works on the sections that the model supplies. Calling it
 * again for another site reuses the model already in the grid.
 */
#include "reading/GridSetUp.h"

#include "controls/ColorListCtrl.h"
#include "controls/GridGeometry.h"
#include "reading/ClockGridModel.h"
#include "site/Site.h"

#include <QHeaderView>
#include <QItemSelectionModel>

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
        // Only the low byte of the display width is kept: 300 becomes 300 - 256 = 44 percent.
        columns.WidthPercents.push_back(static_cast<uint8_t>(item.DisplayWidth & 0xFF));
        columns.Hidden.push_back(!item.IsShown());
    }
    return columns;
}

void LayOutGridColumns(CColorListCtrl &grid, const GridColumns &columns)
{
    const int outerWidth = grid.width();
    // Stops at the shorter of the two lists, so neither is read past its end.
    for (size_t column = 0; column < columns.Hidden.size() && column < columns.WidthPercents.size(); ++column) {
        const int section = static_cast<int>(column);
        grid.header()->resizeSection(section, ColumnWidthFromPercent(outerWidth, columns.WidthPercents[column]));
        grid.setColumnHidden(section, columns.Hidden[column]);
    }
}

CClockGridModel &ClockModelOf(CColorListCtrl &grid)
{
    if (auto *shown = qobject_cast<CClockGridModel *>(grid.model()))
        return *shown;
    auto *model = new CClockGridModel(&grid);
    grid.ShowModel(model);
    return *model;
}

int SetUpGrid(CColorListCtrl &grid, std::shared_ptr<const Site> site)
{
    CClockGridModel &model = ClockModelOf(grid);
    model.ShowSite(std::move(site));
    LayOutGridColumns(grid, model.Columns());
    grid.SetFullRowSelection(true);
    // No row is selected: a write goes to a clock that the operator has picked, never to one by default.
    grid.clearSelection();
    // Clearing the selection leaves the current index where it was; an invalid index resets that
    // too, and NoUpdate keeps the selection itself untouched.
    grid.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    return 1;
}

int SetUpGrid(CColorListCtrl &grid, const Site &site)
{
    return SetUpGrid(grid, std::make_shared<const Site>(site));
}
