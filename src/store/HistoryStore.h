#pragma once

#include <string>

struct sqlite3;

// The name of a site's store in its site folder.
inline constexpr const char *HistoryFileName = "clockadmin-history.db";

enum class HistoryAccess {
    // Makes the store when it is missing and brings its schema up to this program's version.
    ReadWrite,
    // Reads a store that exists, changing nothing; what a listing from a shell needs.
    ReadOnly,
};

// A connection to a site's store: one SQLite database file in WAL mode, so that readers in other
// processes never wait for the watcher that writes it, nor it for them. A connection belongs to one
// thread at a time. Only the holder of the site's watch lock (CWatchLock) records alarms; see the
// README for who writes what.
class CHistoryStore
{
public:
    CHistoryStore() = default;
    ~CHistoryStore();
    CHistoryStore(const CHistoryStore &) = delete;
    CHistoryStore &operator=(const CHistoryStore &) = delete;

    // Opens the store at path. False with the reason in error (a file that is no SQLite database, a
    // store of a newer program, a folder that cannot be written, no store yet for ReadOnly); the store
    // is closed then.
    bool Open(const std::string &path, HistoryAccess access, std::string &error);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }

    const std::string &Path() const { return m_path; }
    sqlite3 *Handle() const { return m_db; }
    // The reason of a failure with SQLite's result code on this connection, for the operator.
    std::string ErrorText(int code) const;
    // Puts that reason into error; false, for its caller to return.
    bool Failure(int code, std::string &error) const
    {
        error = ErrorText(code);
        return false;
    }

private:
    bool Fail(int code, std::string &error);
    bool Fail(const std::string &reason, std::string &error);
    // Each gives the reason of a failure, or nothing; the connection stays open for its caller to close.
    std::string SchemaProblem(int version) const;
    std::string UseWal();
    std::string UpgradeSchema();

    sqlite3 *m_db = nullptr;
    std::string m_path;
};

// How long a statement waits for another connection's write lock (a shell's request beside the
// watcher) before it gives up with SQLITE_BUSY.
inline constexpr int HistoryBusyTimeoutMs = 5000;
