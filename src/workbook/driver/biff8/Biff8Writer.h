#pragma once

#include "workbook/driver/WorksheetData.h"

#include <string>
#include <vector>

// Writes the worksheets as one BIFF8 (.xls) workbook at path. The workbook is written to a temporary
// file in the same folder and renamed over path only when it is complete, so an existing file at path
// is either replaced whole or left as it was. Returns false with a description in error.
bool WriteBiff8Workbook(const std::string &path, const std::vector<WorksheetData> &sheets, std::string &error);
