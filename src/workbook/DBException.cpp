/*
 * Stores a database failure's text and wraps names in curly quotation marks.
 */
#include "workbook/DBException.h"

#include <utility>

CDBException::CDBException(std::string text)
    : m_text(std::move(text))
{
}

std::string Quoted(const std::string &name)
{
    return "“" + name + "”";
}
