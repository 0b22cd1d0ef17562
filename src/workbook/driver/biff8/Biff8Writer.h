#pragma once

#include <string>
#include <variant>
#include <vector>

// One cell of a worksheet to write: empty, a number, or UTF-8 text.
using WorkbookCell = std::variant<std::monostate, double, std::string>;

struct WorksheetData
{
    std::string Name; // at most 31 characters, none of : \ / ? * [ ]
    std::vector<std::vector<WorkbookCell>> Rows; // row 0 is the header row
};

// Writes the worksheets as one BIFF8 (.xls) workbook at path. The workbook is written to a temporary
// file in the same folder and renamed over path only when it is complete, so an existing file at path
// is either replaced whole or left as it was. Returns false with a description in error.
bool WriteBiff8Workbook(const std::string &path, const std::vector<WorksheetData> &sheets, std::string &error);
