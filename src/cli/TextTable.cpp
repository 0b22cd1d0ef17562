/*
 * Lays out rows in two passes: the first finds each column's width, the second pads the cells to
 * it. Both measure the text after TerminalText, because escaping changes its width.
 */
#include "cli/TextTable.h"

#include "cli/TerminalText.h"

#include <algorithm>
#include <cstdint>

namespace {

bool IsWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0xA4CF)
        || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
        || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F)
        || (c >= 0x20000 && c <= 0x3FFFD);
}

bool IsCombining(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F);
}

} // namespace

int DisplayWidth(std::string_view utf8)
{
    int width = 0;
    for (size_t i = 0; i < utf8.size();) {
        const Utf8Character c = Utf8CharacterAt(utf8, i);
        // A byte that is no valid UTF-8 carries its own value as code point, which lies in neither
        // range, and so counts as one column.
        width += IsWide(c.CodePoint) ? 2 : IsCombining(c.CodePoint) ? 0 : 1;
        i += c.Length;
    }
    return width;
}

std::string FormatTable(const std::vector<std::vector<std::string>> &rows, const std::string &indent)
{
    std::vector<int> widths;
    for (const auto &row : rows) {
        // Rows may differ in length; the list only grows, and a new column starts at width 0.
        widths.resize(std::max(widths.size(), row.size()));
        for (size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], DisplayWidth(TerminalText(row[column])));
    }
    std::string table;
    for (const auto &row : rows) {
        std::string line = indent;
        for (size_t column = 0; column < row.size(); ++column) {
            const std::string cell = TerminalText(row[column]);
            if (column > 0)
                line += "  ";
            line += cell;
            // The last cell of a row gets no padding. In a column 6 wide, a cell of two Chinese
            // characters takes 4 and gets 2 blanks, before the separator.
            if (column + 1 < row.size())
                line.append(static_cast<size_t>(widths[column] - DisplayWidth(cell)), ' ');
        }
        // On a line of nothing but blanks the search gives npos, and npos + 1 is 0, so the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        table += line + "\n";
    }
    return table;
}
