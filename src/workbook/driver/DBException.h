#pragma once

#include <exception>
#include <string>

// The one error of the workbook driver: a failed connection, query, field read or workbook write.
// The text is the driver's message, in the operator's language.
class CDBException : public std::exception
{
public:
    explicit CDBException(std::string text);
    const std::string &ErrorText() const { return m_text; }
    const char *what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// A file, sheet, column or value named in a driver message: in Chinese quotation marks.
std::string Quoted(const std::string &name);

// A cell's value in a message: its first 40 characters at most, "…" after them when more follow.
std::string QuotedValue(const std::string &value);
