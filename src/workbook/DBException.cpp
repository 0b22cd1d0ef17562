#include "workbook/DBException.h"

#include <utility>

CDBException::CDBException(std::string text)
    : m_text(std::move(text))
{
}
