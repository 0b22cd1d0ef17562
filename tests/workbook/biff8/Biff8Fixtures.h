#pragma once

#include "workbook/driver/biff8/Biff8Writer.h"

#include <cstddef>
#include <string>

// count Chinese characters (two bytes each in a workbook), varied by seed so that texts differ.
std::string ChineseText(size_t count, size_t seed);

// count Latin-1 characters (one byte each in a workbook), varied by seed.
std::string LatinText(size_t count, size_t seed);

// Many long unique texts, Chinese and Latin, so that the shared strings run over many records and
// strings of both kinds straddle record boundaries.
WorksheetData LongTextsSheet();

// A first shared string that leaves exactly room bytes of the first SST record (8224 bytes, 8 of them
// counts) for the string that follows it, then target, then more texts. Shared strings are numbered
// in the order in which the cells are written, row by row.
WorksheetData SharedStringBoundarySheet(const std::string &name, size_t room, const std::string &target);
