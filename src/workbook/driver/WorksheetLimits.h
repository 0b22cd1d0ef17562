#pragma once

#include "workbook/driver/WorksheetData.h"

#include <cstddef>
#include <string>
#include <vector>

// What one worksheet of a workbook format holds.
struct SheetLimits
{
    size_t Rows;
    size_t Columns;
    // .xlsx names cannot begin or end with an apostrophe: the writer refuses them.
    bool ApostropheAtNameEnds;
    // An .xls holds an infinity or a NaN as the error #NUM!; an .xlsx cell has no number for them.
    bool NonFiniteNumbers;
};

inline constexpr SheetLimits Biff8SheetLimits{65536, 256, true, true};
inline constexpr SheetLimits XlsxSheetLimits{1048576, 16384, false, false};
inline constexpr size_t MaxCellTextUnits = 32767;
inline constexpr size_t MaxSheetNameUnits = 31;

// A cell's reference in A1 style ("B2"), from indices counted from 0, as a problem with the cell names it.
std::string CellReference(size_t row, size_t column);

// True when the worksheets fit a workbook of these limits; otherwise false with the first problem in
// error.
bool CheckWorksheets(const std::vector<WorksheetData> &sheets, const SheetLimits &limits, std::string &error);
