/*
 * Words a SQLite failure for the operator, with the sentence chosen by result code and the cause
 * taken from the connection. It must be called before anything else runs on db, since a later call
 * can replace the error text kept there.
 */
#include "store/StoreError.h"

#include "platform/SystemError.h"

#include <sqlite3.h>

std::string StoreName(const std::string &path)
{
    return "历史数据库“" + path + "”";
}

std::string StoreErrorText(const std::string &path, sqlite3 *db, int code)
{
    const std::string store = StoreName(path);
    const std::string sqliteText = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    // SQLite keeps the system's error number of its last failed open, read or write alone.
    const int system = db ? sqlite3_system_errno(db) : 0;
    // The system's error, when there is one, says more than SQLite's general text; zero, as for a
    // null db, falls back to that text.
    const std::string cause = system ? SystemErrorText(system) : "SQLite: " + sqliteText;
    // The low byte is the primary code: SQLITE_IOERR_READ, 266, becomes 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return store + "不是 SQLite 数据库（是别的文件，或已损坏）";
    case SQLITE_CORRUPT:
        return store + "已损坏";
    case SQLITE_CANTOPEN:
        return "无法打开" + store + "：" + cause;
    case SQLITE_READONLY:
        return store + "不能写入（SQLite: " + sqliteText + "）";
    case SQLITE_FULL:
        return "写入" + store + "失败：磁盘已满";
    case SQLITE_IOERR:
        return "读写" + store + "出错：" + cause;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "访问" + store + "失败：权限不足";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return store + "正被另一个程序占用，等待后仍未放开";
    case SQLITE_NOMEM:
        return store + "的操作失败：内存不足";
    default:
        return store + "的 SQL 语句出错（SQLite: " + sqliteText + "）";
    }
}
