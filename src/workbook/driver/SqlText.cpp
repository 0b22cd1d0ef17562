/*
 * Quotes names and texts for use in SQL and picks the sheet names out of a query's brackets.
 */
#include "workbook/driver/SqlText.h"

namespace {

// Doubling keeps a quote inside from ending the token: a"b becomes "a""b".
std::string Quoted(const std::string &text, char quote)
{
    std::string quoted(1, quote);
    for (const char c : text) {
        quoted += c;
        if (c == quote)
            quoted += quote;
    }
    return quoted + quote;
}

} // namespace

std::string QuoteIdentifier(const std::string &name)
{
    return Quoted(name, '"');
}

std::string QuoteLiteral(const std::string &text)
{
    return Quoted(text, '\'');
}

std::vector<std::string> SheetsNamedIn(const std::string &query)
{
    std::vector<std::string> sheets;
    // For "[Sheet1$]" the brackets are at 0 and 8, so six characters from 1 are taken. Brackets
    // without a dollar sign before the close, as in "[Price]", are passed over; repeated names are
    // kept.
    for (size_t open = query.find('['); open != std::string::npos; open = query.find('[', open + 1)) {
        const size_t close = query.find(']', open + 1);
        if (close == std::string::npos)
            break;
        if (close > open + 1 && query[close - 1] == '$')
            sheets.push_back(query.substr(open + 1, close - open - 2));
        open = close;
    }
    return sheets;
}
