#pragma once

#include "workbook/driver/biff8/Biff8Writer.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr size_t MaxWorksheetRows = 65536;
constexpr size_t MaxWorksheetColumns = 256;
constexpr size_t MaxCellTextUnits = 32767;
constexpr size_t MaxSheetNameUnits = 31;

// True when the worksheets fit a BIFF8 workbook; otherwise false with the first problem in error.
bool CheckWorksheets(const std::vector<WorksheetData> &sheets, std::string &error);
