#include "workbook/driver/SqlText.h"

namespace {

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
