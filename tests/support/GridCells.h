#pragma once

#include "controls/ColorListCtrl.h"
#include "controls/ColorRowModel.h"
#include "reading/ClockGridModel.h"

#include <QAbstractItemModel>

#include <memory>

// What the grid's model gives a row to be drawn in: a palette index per colour slot (the defaults past
// the model's columns), or nothing for a row drawn without colours.
inline std::unique_ptr<RowColors> ShownRowColours(const CColorListCtrl &grid, int row)
{
    const QAbstractItemModel *shown = grid.model();
    if (row < 0 || row >= grid.RowCount() || !shown->index(row, 0).data(RowHasColoursRole).toBool())
        return nullptr;
    auto colours = std::make_unique<RowColors>(std::max(grid.ColumnCapacity, grid.columnCount()));
    for (int column = 0; column < grid.columnCount(); ++column) {
        const QVariant text = shown->index(row, column).data(PaletteTextRole);
        const QVariant back = shown->index(row, column).data(PaletteBackRole);
        if (text.isValid())
            colours->TextColors[column] = text.toInt();
        if (back.isValid())
            colours->BackColors[column] = back.toInt();
    }
    return colours;
}

// The rows of the grid that the reading it shows has filled: its clocks done.
inline int FilledRows(const CColorListCtrl &grid)
{
    const auto *clocks = qobject_cast<const CClockGridModel *>(grid.model());
    int filled = 0;
    if (clocks) {
        for (const std::optional<ClockReading> &clock : clocks->Reading().Clocks)
            filled += clock ? 1 : 0;
    }
    return filled;
}
