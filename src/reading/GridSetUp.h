#pragma once

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

class CColorListCtrl;
struct Site;

// The grid's columns: the seven inventory columns, then one column per catalogue item in catalogue
// order. Items whose display flag is not "1.0" get a hidden column, so that value k of a row always
// stands in column 7 + k under its own item's heading.
struct GridColumns
{
    QStringList Headings;
    std::vector<uint8_t> WidthPercents;
    std::vector<bool> Hidden;

    bool operator==(const GridColumns &) const = default;
};

// The columns for the site's catalogue.
GridColumns GridColumnsOf(const Site &site);

// Replaces the grid's columns with these (the grid must hold no rows).
void LayOutGridColumns(CColorListCtrl &grid, const GridColumns &columns);

// The seven inventory texts of the site's clock i, in grid column order.
QStringList InventoryTexts(const Site &site, int clock);

// Colours row as the grid shows clock rows: black or blue text by row parity, light grey behind the
// inventory cells and light blue behind the value cells, for catalogueCount value columns.
void ColourClockRow(CColorListCtrl &grid, int row, int catalogueCount);

// Lays the grid out at start-up: the columns, full-row selection, one row per clock with its inventory
// texts and colours, and no row selected. Returns 1.
int SetUpGrid(CColorListCtrl &grid, const Site &site);
