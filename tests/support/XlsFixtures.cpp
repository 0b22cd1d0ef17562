#include "XlsFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

std::string Script()
{
    return XLS_TOOL;
}

void RunWriter(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {"/usr/bin/python3", Script()});
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xls_tool.py " << arguments[2] << " failed";
}

QJsonValue JsonCell(const XlsCell &cell)
{
    const auto &value = cell.Value();
    if (const auto *number = std::get_if<double>(&value))
        return *number;
    if (const auto *text = std::get_if<std::string>(&value))
        return QString::fromStdString(*text);
    if (const auto *date = std::get_if<XlsCell::Date>(&value))
        return QJsonObject{{"date", QString::fromStdString(date->Text)}};
    return QJsonValue(QJsonValue::Null);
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
        sheetArray.append(QJsonObject{{"name", QString::fromStdString(sheet.Name)}, {"rows", rows}});
    }
    const QJsonObject layout{{"sheets", sheetArray}, {"encrypted", encrypted}};
    const std::string json = path + ".json";
    WriteBytes(json, QJsonDocument(layout).toJson(QJsonDocument::Compact).toStdString());
    RunWriter({"workbook", path, json});
    std::remove(json.c_str());
}

std::vector<XlsSheet> ReadXls(const std::string &path)
{
    const std::string json = path + ".read.json";
    std::vector<XlsSheet> sheets;
    RunWriter({"read", path, json});
    const QJsonObject result = QJsonDocument::fromJson(QByteArray::fromStdString(ReadBytes(json))).object();
    std::remove(json.c_str());
    for (const QJsonValue &sheetValue : result["sheets"].toArray()) {
        XlsSheet sheet{sheetValue["name"].toString().toStdString(), {}};
        for (const QJsonValue &rowValue : sheetValue["rows"].toArray()) {
            XlsRow row;
            for (const QJsonValue &cell : rowValue.toArray()) {
                if (cell.isDouble())
                    row.emplace_back(cell.toDouble());
                else if (cell.isString())
                    row.emplace_back(cell.toString().toStdString());
                else
                    row.emplace_back();
            }
            sheet.Rows.push_back(std::move(row));
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

bool XlsCell::operator==(const XlsCell &other) const
{
    if (m_value.index() != other.m_value.index())
        return false;
    if (const auto *date = std::get_if<Date>(&m_value))
        return date->Text == std::get<Date>(other.m_value).Text;
    return m_value.index() == 0 || (m_value.index() == 1 ? std::get<double>(m_value) == std::get<double>(other.m_value)
                                                          : std::get<std::string>(m_value) == std::get<std::string>(other.m_value));
}

void PrintTo(const XlsCell &cell, std::ostream *out)
{
    const auto &value = cell.Value();
    if (const auto *number = std::get_if<double>(&value))
        *out << *number;
    else if (const auto *text = std::get_if<std::string>(&value))
        *out << '"' << *text << '"';
    else if (const auto *date = std::get_if<XlsCell::Date>(&value))
        *out << "date " << date->Text;
    else
        *out << "(empty)";
}

void WriteZip(const std::string &path)
{
    RunWriter({"zip", path});
}

void WriteBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << "cannot write " << path;
}

std::string ReadBytes(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
