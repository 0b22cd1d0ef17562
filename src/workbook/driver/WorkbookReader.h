#pragma once

#include <string>
#include <variant>
#include <vector>

// A cell as read from a workbook: none, a number, or text (UTF-8; dates and times come as text).
using SheetCell = std::variant<std::monostate, double, std::string>;

struct SheetCellAt
{
    unsigned Row = 0;
    unsigned Column = 0;
    SheetCell Value;
};

struct SheetContents
{
    std::string Name;
    unsigned RowCount = 0; // from A1, as the sheet's dimensions say
    unsigned ColumnCount = 0;
    std::vector<SheetCellAt> Cells; // the cells that hold something, row by row, left to right
};

inline constexpr const char *ReaderProgramName = "clockadmin-xls-reader";

// Reads the worksheets named in sheets (ASCII letters without case), or every worksheet when it is
// empty, of the .xls workbook at path (BIFF5 or BIFF8, whatever the file's name). Other worksheets
// count against no limit, and a failure inside one of them fails nothing. The parsing runs in the
// reader program, a process of its own, so that no file, however damaged, can bring this process down.
// Throws CDBException naming fileName when the workbook cannot be read.
std::vector<SheetContents> ReadWorkbookContents(const std::string &path, const std::string &fileName,
                                                const std::vector<std::string> &sheets = {});
