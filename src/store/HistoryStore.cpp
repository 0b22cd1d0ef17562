#include "store/HistoryStore.h"

#include "platform/SystemError.h"
#include "store/HistorySchema.h"
#include "store/SqlStatement.h"
#include "store/StoreError.h"

#include <cerrno>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The value of a pragma or query that gives one integer, or the failure's code.
int QueryInteger(sqlite3 *db, const char *sql, int64_t &value)
{
    CSqlStatement statement(db, sql);
    const int result = statement.Step();
    if (result == SQLITE_ROW)
        value = statement.Integer(0);
    return result == SQLITE_ROW ? SQLITE_OK : result;
}

} // namespace

CHistoryStore::~CHistoryStore()
{
    Close();
}

void CHistoryStore::Close()
{
    // Every statement is finalized by its owner before this; sqlite3_close_v2 would wait for any left.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

std::string CHistoryStore::ErrorText(int code) const
{
    return StoreErrorText(m_path, m_db, code);
}

std::string CHistoryStore::UseWal()
{
    // WAL stays set in the file; every later connection, a reader's too, finds it.
    CSqlStatement wal(m_db, "PRAGMA journal_mode = WAL");
    const int result = wal.Step();
    if (result != SQLITE_ROW)
        return ErrorText(result);
    if (wal.Text(0) != "wal")
        return StoreName(m_path) + "不能使用 WAL 日志模式（仍为 " + wal.Text(0) + "）";
    return {};
}

bool CHistoryStore::Fail(int code, std::string &error)
{
    error = ErrorText(code);
    Close();
    return false;
}

bool CHistoryStore::Fail(const std::string &reason, std::string &error)
{
    error = reason;
    Close();
    return false;
}

bool CHistoryStore::Open(const std::string &path, HistoryAccess access, std::string &error)
{
    Close();
    m_path = path;
    const bool writing = access == HistoryAccess::ReadWrite;
    struct stat status = {};
    if (stat(path.c_str(), &status) != 0) {
        const int reason = errno;
        if (reason == ENOENT && !writing)
            return Fail(StoreName(path) + "还不存在：本站点还没有读取或监视过", error);
        if (reason != ENOENT)
            return Fail("无法打开" + StoreName(path) + "：" + SystemErrorText(reason), error);
        // Made here rather than by SQLite, which tries to open a file it could not make read-only
        // and then reports why that failed; an empty file is an empty database.
        const int made = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (made < 0 && errno != EEXIST)
            return Fail("无法建立" + StoreName(path) + "：" + SystemErrorText(errno), error);
        if (made >= 0)
            close(made);
    }
    const int flags = writing ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    const int opened = sqlite3_open_v2(path.c_str(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK)
        return Fail(opened, error);
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, HistoryBusyTimeoutMs);
    // The first read of the file: a file that is no database fails here.
    int64_t version = 0;
    if (const int result = QueryInteger(m_db, "PRAGMA user_version", version); result != SQLITE_OK)
        return Fail(result, error);
    if (std::string problem = SchemaProblem(static_cast<int>(version)); !problem.empty())
        return Fail(problem, error);
    if (!writing) {
        if (version == 0)
            return Fail(StoreName(path) + "是空的：本站点还没有读取或监视过", error);
        return true;
    }
    if (const int result = ExecuteSql(m_db, "PRAGMA foreign_keys = ON"); result != SQLITE_OK)
        return Fail(result, error);
    // The -wal and -shm files stay when the last connection closes (the -wal emptied), so that a reader
    // who may not write the site folder can still open the store: SQLite needs the -shm file for WAL, and
    // only a writer of the folder could make it again.
    int persist = 1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    if (const int result = ExecuteSql(m_db, "PRAGMA journal_size_limit = 4194304"); result != SQLITE_OK)
        return Fail(result, error);
    if (std::string problem = UseWal(); !problem.empty())
        return Fail(problem, error);
    if (std::string problem = UpgradeSchema(); !problem.empty())
        return Fail(problem, error);
    return true;
}

std::string CHistoryStore::SchemaProblem(int version) const
{
    if (version > HistorySchemaVersion())
        return StoreName(m_path) + "由较新版本的程序建立（架构版本 " + std::to_string(version)
            + "），本程序只认识到版本 " + std::to_string(HistorySchemaVersion());
    if (version < 0)
        return StoreName(m_path) + "不是本程序的历史数据库（架构版本 " + std::to_string(version) + "）";
    if (version == 0) {
        int64_t objects = 0;
        if (const int result = QueryInteger(m_db, "SELECT count(*) FROM sqlite_schema", objects); result != SQLITE_OK)
            return ErrorText(result);
        if (objects != 0)
            return StoreName(m_path) + "不是本程序的历史数据库（其中已有别的表）";
    }
    return {};
}

std::string CHistoryStore::UpgradeSchema()
{
    // Under the write lock, so that two programs opening a new store at once make its tables once.
    CSqlTransaction transaction(m_db, CSqlTransaction::Kind::Write);
    if (transaction.Began() != SQLITE_OK)
        return ErrorText(transaction.Began());
    int64_t version = 0;
    if (const int result = QueryInteger(m_db, "PRAGMA user_version", version); result != SQLITE_OK)
        return ErrorText(result);
    if (std::string problem = SchemaProblem(static_cast<int>(version)); !problem.empty())
        return problem;
    if (version == HistorySchemaVersion())
        return {};
    for (const HistorySchemaStep &step : HistorySchemaSteps()) {
        if (step.Version <= version)
            continue;
        if (const int result = ExecuteSql(m_db, step.Sql); result != SQLITE_OK)
            return ErrorText(result);
    }
    // A pragma takes no parameter; the number is this program's own.
    const std::string setVersion = "PRAGMA user_version = " + std::to_string(HistorySchemaVersion());
    if (const int result = ExecuteSql(m_db, setVersion.c_str()); result != SQLITE_OK)
        return ErrorText(result);
    if (const int result = transaction.Commit(); result != SQLITE_OK)
        return ErrorText(result);
    return {};
}
