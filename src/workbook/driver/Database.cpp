/*
 * Runs a workbook as an in-memory SQLite database. Open parses the connection string and chooses
 * one of two modes: an existing workbook is imported into tables and then set to query only, while
 * a new one starts empty. ExecuteSQL runs one statement at a time and, in a new workbook, checks a
 * created table against the worksheet limits at once. The new file is written by Close and not by
 * the destructor, so Close must be called to keep the result. SQLite's and the driver's own
 * failures leave as CDBException in the operator's language.
 */
#include "workbook/driver/Database.h"

#include "workbook/driver/ConnectString.h"
#include "workbook/driver/DBException.h"
#include "workbook/driver/InstalledDrivers.h"
#include "workbook/driver/SheetTables.h"
#include "workbook/driver/WorkbookReader.h"
#include "workbook/driver/WorksheetLimits.h"
#include "workbook/driver/biff8/Biff8Writer.h"

#include <sqlite3.h>

#include <strings.h>

namespace {

// The caller owns the handle and must close it. fileName serves the error message alone; no file
// is touched here.
sqlite3 *OpenMemoryDatabase(const std::string &fileName)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, and it must still be closed;
        // closing null does nothing.
        sqlite3_close(db);
        throw CDBException("无法为工作簿" + Quoted(fileName) + "建立内存数据库");
    }
    // No statement can reach a database file or load code.
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    return db;
}

// What preparing a statement revealed about it.
struct StatementKind
{
    bool CreatesTable = false;
    std::string Table;
    bool Denied = false;
};

// SQLite calls this while it prepares a statement, before anything runs. For SQLITE_CREATE_TABLE
// the first name is the table's. A denial makes the prepare fail, and Denied lets ExecuteSQL tell
// that from a plain SQL error.
int Authorize(void *context, int action, const char *first, const char *, const char *, const char *)
{
    auto *kind = static_cast<StatementKind *>(context);
    switch (action) {
    case SQLITE_CREATE_TABLE:
        kind->CreatesTable = true;
        kind->Table = first ? first : "";
        return SQLITE_OK;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_VTABLE:
        kind->Denied = true;
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

bool IsBlankTail(const char *tail)
{
    // A comment after the semicolon is not blank: "SELECT 1; -- x" counts as more than one
    // statement.
    return !tail || std::string(tail).find_first_not_of(" \t\r\n;") == std::string::npos;
}

} // namespace

CDatabase::~CDatabase()
{
    sqlite3_close(m_db);
}

void CDatabase::Open(const std::string &connect, const std::vector<std::string> &sheets)
{
    if (m_db)
        throw CDBException("连接已经打开");
    std::string text = connect;
    if (text.size() >= 5 && strncasecmp(text.c_str(), "ODBC;", 5) == 0)
        text.erase(0, 5);
    const ConnectionAttributes attributes = ParseConnectString(text);

    const std::string driver = attributes.Get("DRIVER");
    if (driver.empty())
        throw CDBException("连接字符串中没有指定驱动程序 (DRIVER)");
    if (strcasecmp(driver.c_str(), WorkbookDriverDescription) != 0)
        throw CDBException("没有安装驱动程序" + Quoted(driver));
    // CREATE_DB decides the mode: when it is present, DBQ and the wanted sheets are not looked at.
    if (attributes.Has("CREATE_DB")) {
        m_fileName = attributes.Get("CREATE_DB");
        if (m_fileName.empty())
            throw CDBException("连接字符串中要新建的工作簿 (CREATE_DB) 为空");
        OpenForCreation();
        return;
    }
    m_fileName = attributes.Get("DBQ");
    if (m_fileName.empty())
        throw CDBException("连接字符串中没有指定工作簿文件 (DBQ)");
    OpenForReading(sheets);
}

void CDatabase::OpenForReading(const std::vector<std::string> &wanted)
{
    const std::vector<SheetContents> sheets = ReadWorkbookContents(m_fileName, m_fileName, wanted);
    sqlite3 *db = OpenMemoryDatabase(m_fileName);
    try {
        ImportSheets(db, sheets, m_fileName);
    } catch (...) {
        // m_db is not set yet, so the destructor would not close this handle. After a failed
        // import the object stays unopened.
        sqlite3_close(db);
        throw;
    }
    sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    m_db = db;
    m_creating = false;
}

void CDatabase::OpenForCreation()
{
    m_db = OpenMemoryDatabase(m_fileName);
    m_creating = true;
}

void CDatabase::ExecuteSQL(const std::string &sql)
{
    if (!m_db)
        throw CDBException("连接没有打开");
    StatementKind kind;
    // The authorizer keeps a pointer to the local kind, so it has to be removed before this
    // function returns or throws.
    sqlite3_set_authorizer(m_db, Authorize, &kind);
    sqlite3_stmt *statement = nullptr;
    const char *tail = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &statement, &tail);
    if (rc == SQLITE_OK && statement && m_creating && kind.CreatesTable) {
        // Every table of a new workbook is STRICT: the statement is prepared again with the option.
        sqlite3_finalize(statement);
        statement = nullptr;
        // tail points into sql just after the first statement, so "CREATE TABLE t (a TEXT); "
        // becomes "CREATE TABLE t (a TEXT)", then gets STRICT. What followed is still judged below
        // through the same tail.
        std::string strict = sql.substr(0, tail ? static_cast<size_t>(tail - sql.c_str()) : sql.size());
        while (!strict.empty() && (strict.back() == ';' || isspace(static_cast<unsigned char>(strict.back()))))
            strict.pop_back();
        strict += "\nSTRICT"; // after a newline, so that a trailing -- comment cannot swallow it
        rc = sqlite3_prepare_v2(m_db, strict.c_str(), static_cast<int>(strict.size()), &statement, nullptr);
    }
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        if (kind.Denied)
            throw CDBException("工作簿" + Quoted(m_fileName) + "不支持这种 SQL 语句");
        throw CDBException(LastErrorText());
    }
    // Blank text or a lone comment prepares without error but yields no statement.
    if (!statement)
        throw CDBException("SQL 语句为空");
    // Checked before the first step, so text holding two statements runs neither of them.
    if (!IsBlankTail(tail)) {
        sqlite3_finalize(statement);
        throw CDBException("一次只能执行一条 SQL 语句");
    }
    // Result rows are discarded; stepping on to the end is what completes the statement.
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        throw CDBException(LastErrorText());
    if (kind.CreatesTable)
        CheckNewTable(kind.Table);
}

// A table that no worksheet could hold is taken back at once, so that the failure comes with the
// statement that caused it rather than with the close.
void CDatabase::CheckNewTable(const std::string &table)
{
    // The table has just been made, so its header row is all that is checked here.
    WorksheetData sheet{table, {TableHeader(m_db, table)}};
    std::string error;
    // Appending STRICT does not always make a strict table: in "CREATE TABLE t AS SELECT a FROM s"
    // the added word is read as an alias of s.
    if (!IsStrictTable(m_db, table))
        error = "只能建立 STRICT 表";
    else if (CheckWorksheets({sheet}, Biff8SheetLimits, error))
        return;
    sqlite3_exec(m_db, ("DROP TABLE " + QuoteIdentifier(table)).c_str(), nullptr, nullptr, nullptr);
    throw CDBException("表" + Quoted(table) + "不能成为工作表: " + error);
}

// Does nothing when not open. A failed export or write throws only after the connection is closed,
// so a second call does not try again. A new workbook without tables writes no file.
void CDatabase::Close()
{
    if (!m_db)
        return;
    std::vector<WorksheetData> sheets;
    std::string error;
    bool written = true;
    if (m_creating) {
        try {
            // The tables live only in memory, so they are copied out before the database closes.
            // The error is held back until then.
            sheets = ExportTables(m_db);
        } catch (const CDBException &e) {
            error = e.ErrorText();
            written = false;
        }
    }
    sqlite3_close(m_db);
    m_db = nullptr;
    if (written && !sheets.empty())
        written = WriteBiff8Workbook(m_fileName, sheets, error);
    if (!written)
        throw CDBException("无法写入工作簿" + Quoted(m_fileName) + ": " + error);
}

// Recognises SQLite's English messages by their wording; the numbers in substr are the lengths of
// the matched phrases. Call it before any other SQLite call on m_db replaces the message.
std::string CDatabase::LastErrorText() const
{
    const std::string message = m_db ? sqlite3_errmsg(m_db) : "连接没有打开";
    const std::string workbook = "工作簿" + Quoted(m_fileName);
    if (message.starts_with("no such table: ")) {
        if (m_creating)
            return workbook + "中没有表" + Quoted(message.substr(15));
        return workbook + "中没有工作表" + Quoted(message.substr(15)) + "（表名为工作表名加 $）";
    }
    if (message.starts_with("table ")) {
        const size_t named = message.find(" has no column named ");
        // For "table demo has no column named x", named is 10: the table is the 4 characters from
        // 6, the column starts at 31.
        if (named != std::string::npos)
            return workbook + "的表" + Quoted(message.substr(6, named - 6)) + "中没有列" + Quoted(message.substr(named + 21));
        const size_t exists = message.find(" already exists");
        if (exists != std::string::npos)
            return workbook + "中已经有表" + Quoted(message.substr(6, exists - 6));
    }
    if (message.starts_with("no such column: "))
        return workbook + "中没有列" + Quoted(message.substr(16));
    if (message.starts_with("cannot store ")) {
        // "cannot store TEXT value in INTEGER column demo.编号", from a STRICT table
        const size_t valueEnd = message.find(" value in ");
        // In the example valueEnd is 17 and typeEnd 34: TEXT is taken from 13, INTEGER from 27 and
        // demo.编号 from 42. A message without both marks falls through to the general sentence.
        const size_t typeEnd = message.find(" column ", valueEnd == std::string::npos ? 0 : valueEnd);
        if (valueEnd != std::string::npos && typeEnd != std::string::npos) {
            const size_t typeStart = valueEnd + 10;
            return workbook + "的列" + Quoted(message.substr(typeEnd + 8)) + "是 " + message.substr(typeStart, typeEnd - typeStart)
                + " 类型，不能存入 " + message.substr(13, valueEnd - 13) + " 类型的值";
        }
    }
    if (message.starts_with("duplicate column name: "))
        return workbook + "的表中列名" + Quoted(message.substr(23)) + "重复（列名不分大小写）";
    if (message.starts_with("too many columns on "))
        return workbook + "的表" + Quoted(message.substr(20)) + "列太多";
    if (message == "string or blob too big")
        return workbook + "中的文字太长";
    if (message == "out of memory")
        return workbook + "的 SQL 语句出错: 内存不足";
    // Anything else is named in SQLite's words after a sentence of ours.
    return workbook + "的 SQL 语句出错（SQLite: " + message + "）";
}
