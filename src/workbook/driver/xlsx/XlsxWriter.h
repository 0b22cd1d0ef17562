#pragma once

#include "workbook/driver/WorksheetData.h"

#include <string>
#include <vector>

// Writes the worksheets as one Office Open XML (.xlsx) workbook at path, with libxlsxwriter: numbers as
// numbers, texts as texts (shared strings), empty cells and empty texts as no cell. The file at path is
// replaced as the .xls writer replaces it (CAtomicFile): whole or not at all, a symlink's file in its own
// folder, a device or a FIFO written in place, a folder refused. libxlsxwriter's own scratch files go
// into a private folder of the temp folder (CScratchFolder), the package is made in memory, and it is
// checked whole before it reaches the file. Returns false with the reason, in the operator's words, in
// error.
bool WriteXlsxWorkbook(const std::string &path, const std::vector<WorksheetData> &sheets, std::string &error);
