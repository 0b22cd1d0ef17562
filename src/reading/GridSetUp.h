#pragma once

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CClockGridModel;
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

// Lays the grid's columns out for these: widths from the percentages of the grid's width, and the hidden
// columns hidden.
void LayOutGridColumns(CColorListCtrl &grid, const GridColumns &columns);

// The model of clocks that the grid shows; made, and shown, when the grid shows none yet. The grid owns
// it.
CClockGridModel &ClockModelOf(CColorListCtrl &grid);

// Lays the grid out for the site: every clock listed with its inventory texts and nothing read, the
// columns of its catalogue, full-row selection, and no row selected. Returns 1.
int SetUpGrid(CColorListCtrl &grid, std::shared_ptr<const Site> site);
// The same for a copy of the site.
int SetUpGrid(CColorListCtrl &grid, const Site &site);
