#pragma once

#include <string>
#include <vector>

// An SQL identifier in double quotes, with every double quote inside doubled: whatever a sheet, a
// header or a catalogue item says, it stays one name.
std::string QuoteIdentifier(const std::string &name);

// An SQL string literal in single quotes, with every single quote inside doubled.
std::string QuoteLiteral(const std::string &text);

// The worksheets that a query names as "[Sheet1$]", without the brackets and the dollar sign.
std::vector<std::string> SheetsNamedIn(const std::string &query);
