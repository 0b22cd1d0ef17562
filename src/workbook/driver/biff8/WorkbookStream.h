#pragma once

#include "workbook/driver/biff8/Biff8Writer.h"

#include <cstdint>
#include <vector>

// The bytes of a workbook's "Workbook" stream in BIFF8: the globals, then one substream per worksheet.
// The worksheets must have passed CheckWorksheets.
std::vector<uint8_t> BuildWorkbookStream(const std::vector<WorksheetData> &sheets);
