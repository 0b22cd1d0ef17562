/*
 * Runs one query on SQLite and walks its rows forward, finding fields by name and converting them
 * on request. Open prepares the statement and already steps to the first row, so a caller tests
 * IsEOF before reading and calls MoveNext after each record. Close drops the statement and
 * restores the end-of-set state, after which Open may be called again. The database is held by
 * reference and has to outlive the recordset.
 */
#include "workbook/driver/Recordset.h"

#include "workbook/driver/DBException.h"
#include "workbook/driver/Database.h"
#include "workbook/driver/FieldConversion.h"
#include "workbook/driver/SheetTables.h"

#include <sqlite3.h>

#include <strings.h>

CRecordset::CRecordset(CDatabase &database)
    : m_database(database)
{
}

CRecordset::~CRecordset()
{
    sqlite3_finalize(m_statement);
}

void CRecordset::Open(const std::string &sql)
{
    if (m_statement)
        throw CDBException("结果集已经打开");
    if (!m_database.IsOpen())
        throw CDBException("连接没有打开");
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(m_database.Handle(), sql.c_str(), static_cast<int>(sql.size()), &m_statement, &tail) != SQLITE_OK) {
        Close();
        throw CDBException(m_database.LastErrorText());
    }
    // Text that is empty or holds just a comment prepares without error but yields no statement.
    if (!m_statement)
        throw CDBException("SQL 语句为空");
    // Blanks and semicolons may follow the statement, so "SELECT 1; " passes, while a second
    // statement or one that writes to the database is refused.
    if ((tail && std::string(tail).find_first_not_of(" \t\r\n;") != std::string::npos) || !sqlite3_stmt_readonly(m_statement)) {
        Close();
        throw CDBException("结果集只能由一条 SELECT 语句打开");
    }
    m_record = 0;
    Step();
}

void CRecordset::MoveNext()
{
    if (!m_statement || m_eof)
        throw CDBException("已经到了结果集的末尾");
    Step();
}

void CRecordset::Step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) {
        m_eof = false;
        ++m_record;
        return;
    }
    // Set before the throw, so that after a failed step there is no current record and MoveNext
    // refuses to go on.
    m_eof = true;
    if (rc != SQLITE_DONE)
        throw CDBException(m_database.LastErrorText());
}

// The exact pass runs over all columns first, so a result with both "name" and "NAME" gives the
// one that was asked for.
int CRecordset::FindColumn(const std::string &name) const
{
    if (!m_statement)
        return -1;
    const int count = sqlite3_column_count(m_statement);
    for (int i = 0; i < count; ++i) {
        const char *column = sqlite3_column_name(m_statement, i);
        if (column && name == column)
            return i;
    }
    // SQL names ignore ASCII letter case; so does the lookup when no name matches exactly.
    for (int i = 0; i < count; ++i) {
        const char *column = sqlite3_column_name(m_statement, i);
        if (column && strcasecmp(name.c_str(), column) == 0)
            return i;
    }
    return -1;
}

bool CRecordset::HasField(const std::string &name) const
{
    return FindColumn(name) >= 0;
}

int CRecordset::ColumnIndex(const std::string &name) const
{
    if (!m_statement || m_eof)
        throw CDBException("结果集中没有当前记录");
    const int column = FindColumn(name);
    if (column < 0)
        throw CDBException("结果集中没有字段" + Quoted(name));
    return column;
}

void CRecordset::GetFieldValue(const std::string &name, std::string &value) const
{
    const int i = ColumnIndex(name);
    // The text is fetched before its byte count, because the fetch may convert a number to UTF-8
    // and the count then belongs to that form. Taking the count keeps NUL bytes inside the text.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, i));
    value.assign(text ? text : "", text ? static_cast<size_t>(sqlite3_column_bytes(m_statement, i)) : 0);
}

void CRecordset::GetFieldValue(const std::string &name, int32_t &value) const
{
    const int i = ColumnIndex(name);
    std::optional<int32_t> number;
    std::string text;
    // The type is asked before any value is fetched, since a fetch may convert the value and leave
    // the type undefined. The text variable is kept for the error message: 12.5 gives 12, but
    // 3000000000.0 finds no 32-bit value and is quoted there.
    switch (sqlite3_column_type(m_statement, i)) {
    case SQLITE_NULL:
        value = 0;
        return;
    case SQLITE_INTEGER: {
        const sqlite3_int64 whole = sqlite3_column_int64(m_statement, i);
        if (whole >= INT32_MIN && whole <= INT32_MAX)
            number = static_cast<int32_t>(whole);
        text = std::to_string(whole);
        break;
    }
    case SQLITE_FLOAT:
        number = IntegerFromNumber(sqlite3_column_double(m_statement, i));
        text = NumberText(sqlite3_column_double(m_statement, i));
        break;
    default:
        GetFieldValue(name, text);
        if (text.find_first_not_of(" \t") == std::string::npos) {
            value = 0;
            return;
        }
        number = IntegerFromText(text);
        break;
    }
    if (!number)
        throw CDBException("工作簿" + Quoted(m_database.WorkbookName()) + "中第 " + std::to_string(m_record) + " 条记录的字段" + Quoted(name) + "的值" + QuotedValue(text)
                           + "不能转换为 32 位整数");
    value = *number;
}

void CRecordset::Close()
{
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
    m_eof = true;
}
