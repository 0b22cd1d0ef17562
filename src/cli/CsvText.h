#pragma once

#include <string>
#include <vector>

// One CSV record: the fields separated by commas, a field that holds a comma, a double quote or a line
// break put in double quotes with its double quotes doubled; ended by a line feed.
std::string CsvLine(const std::vector<std::string> &fields);
