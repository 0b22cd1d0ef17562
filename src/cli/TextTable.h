#pragma once

#include <string>
#include <string_view>
#include <vector>

// Columns that a UTF-8 text takes on a terminal: East Asian wide and full-width characters take two,
// combining marks none, every other character one.
int DisplayWidth(std::string_view utf8);

// The rows as a table for a terminal: each cell padded to its column's widest, two blanks between
// columns, no blanks at the end of a line, every line after indent. Every cell is shown as TerminalText
// gives it, so that one row stays one line and no cell can drive the terminal.
std::string FormatTable(const std::vector<std::vector<std::string>> &rows, const std::string &indent = {});
