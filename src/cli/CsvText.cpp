/*
 * Makes CSV text from rows and guards texts meant for a spreadsheet. SpreadsheetText works on
 * single fields beforehand, where the caller chooses; CsvDocument then joins the rows through
 * CsvLine, which does the quoting.
 */
#include "cli/CsvText.h"

#include "cli/TerminalText.h"

#include <cctype>
#include <string_view>

std::string CsvLine(const std::vector<std::string> &fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::string &field = fields[i];
        if (i > 0)
            line += ',';
        // Quotes go only around a field that needs them: a,b becomes "a,b", and a quote inside is
        // doubled, so 5" becomes "5""".
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            line += field;
            continue;
        }
        line += '"';
        for (const char c : field) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return line + "\n";
}

std::string CsvDocument(const std::vector<std::vector<std::string>> &rows, bool forTerminal)
{
    std::string text;
    std::vector<std::string> shown;
    for (const auto &row : rows) {
        if (!forTerminal) {
            text += CsvLine(row);
            continue;
        }
        shown.clear();
        // Escaped before CsvLine sees the field, so the quoting is decided on the text that is
        // really shown.
        for (const std::string &field : row)
            shown.push_back(TerminalText(field));
        text += CsvLine(shown);
    }
    return text;
}

namespace {

// A decimal number as a spreadsheet program reads one: a sign, digits with at most one point, an
// exponent.
bool IsNumber(const std::string &text)
{
    // Reads the first character unchecked, so the text must not be empty; SpreadsheetText tests
    // that first.
    size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
    size_t digits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            ++digits;
    }
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // Steps over the letter and a sign if one follows. In "-1.5e+3" the e is at 4, so i
        // becomes 6, the 3 is read and i ends at 7, the length. "1e" has no digit there and is no
        // number.
        i += i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-') ? 2 : 1;
        const size_t exponent = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == exponent)
            return false;
    }
    return i == text.size();
}

} // namespace

std::string SpreadsheetText(const std::string &text)
{
    // "-5.5" stays a number as it is, while "-abc" and "=A1" get the apostrophe.
    if (text.empty() || std::string_view("=+-@").find(text[0]) == std::string_view::npos || IsNumber(text))
        return text;
    return "'" + text;
}
