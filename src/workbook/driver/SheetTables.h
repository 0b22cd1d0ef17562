#pragma once

#include "workbook/driver/SqlText.h"
#include "workbook/driver/WorkbookReader.h"
#include "workbook/driver/biff8/Biff8Writer.h"

#include <string>
#include <vector>

struct sqlite3;

// Column names from the header cells of a sheet. An empty header, or one that repeats an earlier
// name (SQL names ignore ASCII letter case), is named F<n> after its 1-based column number, as the
// Excel driver names unnamed columns; should that be taken too, underscores are added.
std::vector<std::string> MakeColumnNames(const std::vector<std::string> &headers);

// How a number reads as text: up to 15 significant digits, whole numbers with ".0" ("1.0", "12.5",
// "1.0e+20"), which is SQLite's own rendering of a REAL.
std::string NumberText(double value);

// One table per worksheet, named "<sheet name>$", columns named by the sheet's first row, one row
// per further sheet row that holds anything. Numbers are stored as REAL, texts as TEXT, empty cells
// as NULL. A sheet with no cells at all gets a single column F1. Throws CDBException.
void ImportSheets(sqlite3 *db, const std::vector<SheetContents> &sheets, const std::string &fileName);

// The column names of a table, in their order, as a header row.
std::vector<WorkbookCell> TableHeader(sqlite3 *db, const std::string &table);

bool IsStrictTable(sqlite3 *db, const std::string &table);

// Every table, in the order of creation, as a worksheet of the same name: the header row, then the
// rows in the order of insertion. Numbers become numeric cells, texts text cells, NULL empty cells.
// Throws CDBException.
std::vector<WorksheetData> ExportTables(sqlite3 *db);
