#pragma once

#include <string>
#include <vector>

// What a CSV file begins with: the UTF-8 byte order mark, without which a spreadsheet program on a
// Chinese Windows takes the file for GBK.
inline constexpr const char *Utf8ByteOrderMark = "\xEF\xBB\xBF";

// One CSV record: the fields separated by commas, a field that holds a comma, a double quote or a line
// break put in double quotes with its double quotes doubled; ended by a line feed.
std::string CsvLine(const std::vector<std::string> &fields);

// The rows as CSV, one record each. On a terminal every field is shown as TerminalText gives it, so that
// no text can drive the terminal.
std::string CsvDocument(const std::vector<std::vector<std::string>> &rows, bool forTerminal);

// A clock's text as it goes into CSV: one that begins with = + - or @ and is not a number ("-5" is)
// gets a leading ', so that a spreadsheet program shows it as text instead of running it as a formula.
std::string SpreadsheetText(const std::string &text);
