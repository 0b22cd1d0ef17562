#pragma once

#include <string>
#include <variant>
#include <vector>

// One cell of a worksheet to write: empty, a number, or UTF-8 text. An empty text is written as no
// cell at all, as an empty cell is.
using WorkbookCell = std::variant<std::monostate, double, std::string>;

// One worksheet to write, for either writer (.xls or .xlsx).
struct WorksheetData
{
    std::string Name;                            // at most 31 characters, none of : \ / ? * [ ]
    std::vector<std::vector<WorkbookCell>> Rows; // row 0 is the header row
};
