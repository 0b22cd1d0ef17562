#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// The store keeps a moment as whole milliseconds since 1970-01-01 00:00 UTC.
int64_t StoreMilliseconds(std::chrono::system_clock::time_point moment);
std::chrono::system_clock::time_point StoreMoment(int64_t milliseconds);

// One prepared statement of a connection, kept for as many runs as its caller has values for. Every
// value goes in as a parameter, never into the statement's text. Results are SQLite's result codes.
class CSqlStatement
{
public:
    CSqlStatement(sqlite3 *db, std::string_view sql);
    ~CSqlStatement();
    CSqlStatement(const CSqlStatement &) = delete;
    CSqlStatement &operator=(const CSqlStatement &) = delete;

    // SQLITE_OK when the statement was prepared, else why not; nothing else works then.
    int Prepared() const { return m_prepared; }

    // Parameters count from 1.
    void Bind(int index, int64_t value);
    void Bind(int index, std::string_view text);
    void Bind(int index, const std::string &text) { Bind(index, std::string_view(text)); }
    void Bind(int index, const char *text) { Bind(index, std::string_view(text)); }
    void Bind(int index, std::optional<int64_t> value);
    void Bind(int index, const std::optional<std::string> &text);
    void BindBlob(int index, std::string_view bytes);

    // One step: SQLITE_ROW with a row to read, SQLITE_DONE at the end, or the failure.
    int Step();
    // Runs a statement that gives no rows to its end and makes it ready for the next values:
    // SQLITE_DONE or the failure.
    int Run();
    void Reset();

    // The current row's columns, counted from 0.
    bool IsNull(int column) const;
    int64_t Integer(int column) const;
    std::string Text(int column) const;
    std::optional<int64_t> OptionalInteger(int column) const;
    std::optional<std::string> OptionalText(int column) const;
    std::string Blob(int column) const;

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_prepared = 0;
};

// A transaction that rolls back unless committed. A write transaction takes the database's write lock
// at its start (BEGIN IMMEDIATE), so that it waits for another writer there rather than fail later.
class CSqlTransaction
{
public:
    enum class Kind {
        Read,
        Write,
    };
    CSqlTransaction(sqlite3 *db, Kind kind);
    ~CSqlTransaction();
    CSqlTransaction(const CSqlTransaction &) = delete;
    CSqlTransaction &operator=(const CSqlTransaction &) = delete;

    // SQLITE_OK when the transaction began, else why not.
    int Began() const { return m_began; }
    // SQLITE_OK, or the failure (the transaction is rolled back then).
    int Commit();

private:
    sqlite3 *m_db;
    int m_began = 0;
    bool m_open = false;
};

// Runs statements that take no values and give no rows (the schema, pragmas): SQLITE_OK or the failure.
int ExecuteSql(sqlite3 *db, const char *sql);
