#pragma once

#include <string>
#include <vector>

// Writes the rows as CSV (CsvDocument) to path, as the console writes its records: a file is replaced
// whole and begins with the byte order mark; a FIFO, a terminal or another device is written in place
// with the CSV that standard output would get. False with the reason in error.
bool WriteCsvFile(const std::string &path, const std::vector<std::vector<std::string>> &rows, std::string &error);
