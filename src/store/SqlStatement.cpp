/*
 * Wraps SQLite's C calls so that statements and transactions clean up after themselves. A
 * statement is prepared once, then goes round binding, stepping, reading the current row and
 * resetting. Binding reports no failure; stepping and committing return result codes. A
 * transaction begins in its constructor, and its destructor rolls back one still open.
 */
#include "store/SqlStatement.h"

#include <sqlite3.h>

int64_t StoreMilliseconds(std::chrono::system_clock::time_point moment)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
}

std::chrono::system_clock::time_point StoreMoment(int64_t milliseconds)
{
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(milliseconds));
}

CSqlStatement::CSqlStatement(sqlite3 *db, std::string_view sql)
{
    m_prepared = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                    &m_statement, nullptr);
    if (m_prepared != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

CSqlStatement::~CSqlStatement()
{
    sqlite3_finalize(m_statement);
}

void CSqlStatement::Bind(int index, int64_t value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

void CSqlStatement::Bind(int index, std::string_view text)
{
    // SQLite copies the text here, so the caller's buffer may go before the statement runs.
    sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void CSqlStatement::Bind(int index, std::optional<int64_t> value)
{
    if (value)
        Bind(index, *value);
    else
        sqlite3_bind_null(m_statement, index);
}

void CSqlStatement::Bind(int index, const std::optional<std::string> &text)
{
    if (text)
        Bind(index, std::string_view(*text));
    else
        sqlite3_bind_null(m_statement, index);
}

void CSqlStatement::BindBlob(int index, std::string_view bytes)
{
    sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

int CSqlStatement::Step()
{
    // Without a statement the code from preparing it comes back, so a caller that checks only this
    // still learns why.
    return m_statement ? sqlite3_step(m_statement) : m_prepared;
}

int CSqlStatement::Run()
{
    const int result = Step();
    Reset();
    // A row counts as success, but the reset has already ended the run after that first row.
    return result == SQLITE_ROW ? SQLITE_DONE : result;
}

void CSqlStatement::Reset()
{
    sqlite3_reset(m_statement);
    // A reset alone keeps the bound values; clearing them makes a parameter left out next time
    // NULL, not the previous run's value.
    sqlite3_clear_bindings(m_statement);
}

bool CSqlStatement::IsNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

int64_t CSqlStatement::Integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::string CSqlStatement::Text(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    // The size is asked for after the text, so it counts UTF-8 bytes, and zero bytes inside the
    // text survive.
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_statement, column))) : std::string();
}

std::optional<int64_t> CSqlStatement::OptionalInteger(int column) const
{
    if (IsNull(column))
        return std::nullopt;
    return Integer(column);
}

std::optional<std::string> CSqlStatement::OptionalText(int column) const
{
    if (IsNull(column))
        return std::nullopt;
    return Text(column);
}

CSqlTransaction::CSqlTransaction(sqlite3 *db, Kind kind)
    : m_db(db)
{
    // A plain BEGIN takes no lock yet: a reader's view of the database is fixed at its first read.
    m_began = ExecuteSql(db, kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
    m_open = m_began == SQLITE_OK;
}

CSqlTransaction::~CSqlTransaction()
{
    if (m_open)
        ExecuteSql(m_db, "ROLLBACK");
}

int CSqlTransaction::Commit()
{
    // A second commit after a successful one gives SQLITE_MISUSE.
    if (!m_open)
        return m_began == SQLITE_OK ? SQLITE_MISUSE : m_began;
    const int result = ExecuteSql(m_db, "COMMIT");
    // A COMMIT that failed on SQLITE_BUSY leaves the transaction open; the destructor rolls it back.
    m_open = result != SQLITE_OK && sqlite3_get_autocommit(m_db) == 0;
    return result;
}

int ExecuteSql(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

std::string CSqlStatement::Blob(int column) const
{
    const void *bytes = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    // SQLite gives a null pointer for an empty blob too, so NULL and empty both become an empty
    // string.
    return bytes ? std::string(static_cast<const char *>(bytes), static_cast<size_t>(size)) : std::string();
}
