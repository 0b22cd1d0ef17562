#include "XlsFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

// Runs xls_tool.py; false with what it wrote on stderr when it fails.
bool RunTool(const QStringList &arguments, std::string &error)
{
    QProcess python;
    python.start("/usr/bin/python3", QStringList{QStringLiteral(XLS_TOOL)} + arguments);
    // With -1 the wait has no time limit; it gives false when the interpreter could not be
    // started. The exit code means nothing after a crash, so the exit status is checked first.
    if (python.waitForFinished(-1) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0)
        return true;
    // errorString explains a process that did not start, stderr a script that ended with an error,
    // so the message carries both.
    error = "xls_tool.py " + arguments.join(' ').toStdString() + " failed: " + python.errorString().toStdString()
            + "\n" + python.readAllStandardError().toStdString();
    return false;
}

// Numbers and texts become plain JSON values and an empty cell null. Dates and errors need an
// object whose key tells them apart: Error{36} becomes {"error": 36}.
QJsonValue JsonCell(const XlsCell &cell)
{
    const auto &value = cell.Value();
    if (const auto *number = std::get_if<double>(&value))
        return *number;
    if (const auto *text = std::get_if<std::string>(&value))
        return QString::fromStdString(*text);
    if (const auto *date = std::get_if<XlsCell::Date>(&value))
        return QJsonObject{{"date", QString::fromStdString(date->Text)}};
    if (const auto *failure = std::get_if<XlsCell::Error>(&value))
        return QJsonObject{{"error", failure->Code}};
    return QJsonValue(QJsonValue::Null);
}

// Takes an object as an Error whatever its keys; no branch yields a Date. Null gives an empty
// cell.
XlsCell CellFromJson(const QJsonValue &cell)
{
    if (cell.isDouble())
        return cell.toDouble();
    if (cell.isString())
        return cell.toString().toStdString();
    if (cell.isObject())
        return XlsCell::Error{cell["error"].toInt()};
    return {};
}

} // namespace

void WriteXls(const std::string &path, const std::vector<XlsSheet> &sheets, bool encrypted)
{
    QJsonArray sheetArray;
    for (const XlsSheet &sheet : sheets) {
        QJsonArray rows;
        for (const XlsRow &row : sheet.Rows) {
            QJsonArray cells;
            for (const XlsCell &cell : row)
                cells.append(JsonCell(cell));
            rows.append(cells);
        }
        QJsonObject sheetObject{{"name", QString::fromStdString(sheet.Name)}, {"rows", rows}};
        // Without fill rows, the default, the layout has no "fill" key at all.
        if (sheet.Fill.Rows > 0)
            sheetObject["fill"] = QJsonObject{{"rows", sheet.Fill.Rows}, {"columns", sheet.Fill.Columns},
                                              {"value", JsonCell(sheet.Fill.Value)}};
        sheetArray.append(sheetObject);
    }
    const QJsonObject layout{{"sheets", sheetArray}, {"encrypted", encrypted}};
    const std::string json = path + ".json";
    WriteBytes(json, QJsonDocument(layout).toJson(QJsonDocument::Compact).toStdString());
    std::string error;
    const bool written = RunTool({"workbook", QString::fromStdString(path), QString::fromStdString(json)}, error);
    // Must come before the assertion, which returns on failure and would leave the JSON file
    // behind.
    std::remove(json.c_str());
    ASSERT_TRUE(written) << error;
}

namespace {

// Runs one of the tool's reading modes on the workbook.
bool ReadWithTool(const char *mode, const std::string &path, std::vector<XlsSheet> &sheets, std::string &error)
{
    const std::string json = path + ".read.json";
    const bool read = RunTool({mode, QString::fromStdString(path), QString::fromStdString(json)}, error);
    const QByteArray bytes = QByteArray::fromStdString(ReadBytes(json));
    std::remove(json.c_str());
    if (!read)
        return false;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (!document.isObject()) {
        error = std::string("unreadable result of xls_tool.py ") + mode + ": " + parseError.errorString().toStdString();
        return false;
    }
    sheets.clear();
    for (const QJsonValue &sheetValue : document["sheets"].toArray()) {
        XlsSheet sheet{sheetValue["name"].toString().toStdString(), {}};
        for (const QJsonValue &rowValue : sheetValue["rows"].toArray()) {
            XlsRow row;
            for (const QJsonValue &cell : rowValue.toArray())
                row.push_back(CellFromJson(cell));
            sheet.Rows.push_back(std::move(row));
        }
        sheets.push_back(std::move(sheet));
    }
    return true;
}

std::vector<XlsSheet> ReadWithTool(const char *mode, const std::string &path)
{
    std::vector<XlsSheet> sheets;
    std::string error;
    // Callers index the sheets straight away: an empty list would crash the test instead of failing it.
    if (!ReadWithTool(mode, path, sheets, error))
        throw std::runtime_error(error);
    return sheets;
}

} // namespace

bool ReadXls(const std::string &path, std::vector<XlsSheet> &sheets, std::string &error)
{
    return ReadWithTool("read", path, sheets, error);
}

std::vector<XlsSheet> ReadXls(const std::string &path)
{
    return ReadWithTool("read", path);
}

bool ReadXlsx(const std::string &path, std::vector<XlsSheet> &sheets, std::string &error)
{
    return ReadWithTool("read-xlsx", path, sheets, error);
}

std::vector<XlsSheet> ReadXlsx(const std::string &path)
{
    return ReadWithTool("read-xlsx", path);
}

std::vector<XlsSheet> ReadWithCalc(const std::string &path)
{
    return ReadWithTool("read-calc", path);
}

std::vector<XlsSheet> ReadRecordFile(const std::string &path)
{
    return path.ends_with(".xlsx") ? ReadXlsx(path) : ReadXls(path);
}

// GoogleTest calls this to show cells in a failed comparison. The quotes keep the text "3" apart
// from the number 3.
void PrintTo(const XlsCell &cell, std::ostream *out)
{
    const auto &value = cell.Value();
    if (const auto *number = std::get_if<double>(&value))
        *out << *number;
    else if (const auto *text = std::get_if<std::string>(&value))
        *out << '"' << *text << '"';
    else if (const auto *date = std::get_if<XlsCell::Date>(&value))
        *out << "date " << date->Text;
    else if (const auto *failure = std::get_if<XlsCell::Error>(&value))
        *out << "error " << failure->Code;
    else
        *out << "(empty)";
}

void WriteZip(const std::string &path)
{
    std::string error;
    ASSERT_TRUE(RunTool({"zip", QString::fromStdString(path)}, error)) << error;
}

void WriteBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << "cannot write " << path;
}

// A file that cannot be opened yields an empty string, just as an empty file does.
std::string ReadBytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteInventoryWorkbook(const std::vector<std::string> &clockAddresses)
{
    XlsSheet clocks{"Sheet1", {{"序号", "ip地址", "编号", "位置", "楼层", "时钟描述", "类型", "交换机编号"}}};
    // Two addresses give rows numbered 1 and 2 below the headings. The casts are needed: a size_t
    // would convert equally well to XlsCell's int and double constructors.
    for (size_t i = 0; i < clockAddresses.size(); ++i)
        clocks.Rows.push_back({static_cast<int>(i + 1), clockAddresses[i], static_cast<int>(i + 1), "一号楼", "3", "大厅",
                               "数显", "SW1"});
    XlsSheet schedule{"Sheet2", {{"序号", "时间", "路径"}, {1, "083000", "records"}}};
    WriteXls("基表.xls", {clocks, schedule});
}
