#pragma once

#include <ostream>
#include <string>
#include <variant>
#include <vector>

// One cell of a test workbook: nothing, a number, a text, a date (a number formatted as a date) or an
// error such as #NUM! (code 36).
class XlsCell
{
public:
    struct Date
    {
        std::string Text;
        bool operator==(const Date &) const = default;
    };
    struct Error
    {
        int Code;
        bool operator==(const Error &) const = default;
    };
    using Variant = std::variant<std::monostate, double, std::string, Date, Error>;

    XlsCell() = default;
    XlsCell(std::nullptr_t) {}
    XlsCell(int number) : m_value(static_cast<double>(number)) {}
    XlsCell(double number) : m_value(number) {}
    XlsCell(const char *text) : m_value(std::string(text)) {}
    XlsCell(std::string text) : m_value(std::move(text)) {}
    XlsCell(Date date) : m_value(std::move(date)) {}
    XlsCell(Error error) : m_value(error) {}
    const Variant &Value() const { return m_value; }
    bool operator==(const XlsCell &) const = default;

private:
    Variant m_value;
};

void PrintTo(const XlsCell &cell, std::ostream *out);

using XlsRow = std::vector<XlsCell>;

// Rows that all hold one value, after a sheet's listed rows: a text is stored once in the workbook's
// shared string table, however many cells hold it.
struct XlsFill
{
    int Rows = 0;
    int Columns = 0;
    XlsCell Value;
};

struct XlsSheet
{
    std::string Name;
    std::vector<XlsRow> Rows;
    XlsFill Fill = {};
};

// Writes the sheets as an .xls workbook with python3-xlwt. encrypted adds the record with which a
// workbook saved with a password announces itself. Fails the running test when the writer fails.
void WriteXls(const std::string &path, const std::vector<XlsSheet> &sheets, bool encrypted = false);

// "基表.xls" in the current folder: these clocks (编号 1, 2, … in 一号楼) and one scheduled time, 08:30:00,
// saving into "records".
void WriteInventoryWorkbook(const std::vector<std::string> &clockAddresses);

// Reads every sheet of the workbook with python3-xlrd; every row as long as the sheet is wide. False
// with xlrd's reason in error when it cannot read the workbook or meets a cell of another kind.
bool ReadXls(const std::string &path, std::vector<XlsSheet> &sheets, std::string &error);

// The same, throwing (which fails the running test) when the workbook cannot be read.
std::vector<XlsSheet> ReadXls(const std::string &path);

// Reads every sheet of an .xlsx with python3-openpyxl, in the same form.
bool ReadXlsx(const std::string &path, std::vector<XlsSheet> &sheets, std::string &error);
std::vector<XlsSheet> ReadXlsx(const std::string &path);

// Reads every sheet of a workbook (.xls or .xlsx) with LibreOffice (headless, through CSV with every text
// quoted), in the same form; the sheets in the order of their names. Throws when LibreOffice is missing
// or cannot read it.
std::vector<XlsSheet> ReadWithCalc(const std::string &path);

// A record workbook as the reader of its format reads it: a name ending in ".xlsx" with openpyxl, any
// other with xlrd.
std::vector<XlsSheet> ReadRecordFile(const std::string &path);

// Writes an .xlsx-style file: a zip archive.
void WriteZip(const std::string &path);

void WriteBytes(const std::string &path, const std::string &bytes);
std::string ReadBytes(const std::string &path);

