#include "workbook/driver/DBException.h"

#include <utility>

CDBException::CDBException(std::string text)
    : m_text(std::move(text))
{
}

std::string Quoted(const std::string &name)
{
    return "“" + name + "”";
}

std::string QuotedValue(const std::string &value)
{
    constexpr int ShownCharacters = 40;
    // UTF-8: a character begins at every byte that is not a continuation byte (10xxxxxx).
    int characters = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if ((static_cast<unsigned char>(value[i]) & 0xC0) != 0x80 && ++characters > ShownCharacters)
            return Quoted(value.substr(0, i) + "…");
    }
    return Quoted(value);
}
