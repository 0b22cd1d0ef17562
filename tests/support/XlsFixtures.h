#pragma once

#include <ostream>
#include <string>
#include <variant>
#include <vector>

// One cell of a test workbook: nothing, a number, a text, or a date (a number formatted as a date).
class XlsCell
{
public:
    struct Date { std::string Text; };
    XlsCell() = default;
    XlsCell(std::nullptr_t) {}
    XlsCell(int number) : m_value(static_cast<double>(number)) {}
    XlsCell(double number) : m_value(number) {}
    XlsCell(const char *text) : m_value(std::string(text)) {}
    XlsCell(std::string text) : m_value(std::move(text)) {}
    XlsCell(Date date) : m_value(std::move(date)) {}
    const std::variant<std::monostate, double, std::string, Date> &Value() const { return m_value; }
    bool operator==(const XlsCell &other) const;

private:
    std::variant<std::monostate, double, std::string, Date> m_value;
};

void PrintTo(const XlsCell &cell, std::ostream *out);

using XlsRow = std::vector<XlsCell>;

struct XlsSheet
{
    std::string Name;
    std::vector<XlsRow> Rows;
};

// Writes the sheets as an .xls workbook with python3-xlwt. encrypted adds the record with which a
// workbook saved with a password announces itself. Fails the running test when the writer fails.
void WriteXls(const std::string &path, const std::vector<XlsSheet> &sheets, bool encrypted = false);

// Reads every sheet of the workbook with python3-xlrd; every row as long as the sheet is wide.
std::vector<XlsSheet> ReadXls(const std::string &path);

// Writes an .xlsx-style file: a zip archive.
void WriteZip(const std::string &path);

void WriteBytes(const std::string &path, const std::string &bytes);
std::string ReadBytes(const std::string &path);

