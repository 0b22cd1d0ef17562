#pragma once

#include "workbook/driver/WorksheetData.h"

#include <string>
#include <vector>

// A worksheet as an independent reader delivers it. An error cell comes back as the text "#ERROR <code>".
struct ReadSheet
{
    std::string Name;
    std::vector<std::vector<WorkbookCell>> Rows;
    unsigned Height = 0; // the sheet's size as the reader reports it (FreeXL only)
    unsigned Width = 0;
};

// Reads the workbook with python3-xlrd (through ReadXls); false with the reason in error when it cannot.
bool ReadWithXlrd(const std::string &path, std::vector<ReadSheet> &sheets, std::string &error);

// Reads an .xlsx workbook with python3-openpyxl (through ReadXlsx); false with the reason in error when it
// cannot.
bool ReadWithOpenpyxl(const std::string &path, std::vector<ReadSheet> &sheets, std::string &error);

// Reads the workbook with FreeXL; false with the reason in error when it cannot.
bool ReadWithFreeXl(const std::string &path, std::vector<ReadSheet> &sheets, std::string &error);

// The cell at (row, column), empty outside the grid.
WorkbookCell CellAt(const std::vector<std::vector<WorkbookCell>> &rows, size_t row, size_t column);

// The number of columns of the widest row.
size_t GridWidth(const std::vector<std::vector<WorkbookCell>> &rows);
