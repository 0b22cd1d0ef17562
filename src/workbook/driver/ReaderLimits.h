#pragma once

#include <cstddef>
#include <cstdint>

// What the workbook reader takes from one workbook, all its sheets together, before it calls the
// workbook damaged. Real sites stay below: the largest inventory a record can hold, 65 535 clocks of
// eight cells, is some 525 000 cells and a few MB of text; a catalogue of 3000 items some 18 000 cells.
// Without a bound, one long text shared by thousands of cells (a workbook of 200 KB) would cost hundreds
// of MB.
inline constexpr uint64_t WorkbookCellLimit = 600000;          // cells that hold something, sheets count as one
inline constexpr uint64_t WorkbookTextByteLimit = 16u << 20;   // UTF-8 bytes of cell texts and sheet names

// Counts a workbook against the limits; false from the cell or text that passes one of them.
class WorkbookBudget
{
public:
    bool TakeCell() { return ++m_cells <= WorkbookCellLimit; }
    bool TakeText(size_t bytes)
    {
        m_textBytes += bytes;
        return m_textBytes <= WorkbookTextByteLimit;
    }

private:
    uint64_t m_cells = 0;
    uint64_t m_textBytes = 0;
};
