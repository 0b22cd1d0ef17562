#pragma once

#include <string>
#include <vector>

struct sqlite3;

// A connection to one workbook through this program's workbook driver, in the manner of an ODBC
// connection.
// - Reading (DBQ=file): every worksheet of the workbook is loaded into an in-memory database, a
//   table "<sheet name>$" per worksheet, on which CRecordset runs SELECT statements.
// - Creation (CREATE_DB="path"): CREATE TABLE and INSERT run on an empty in-memory database whose
//   tables are STRICT (TEXT and INTEGER columns take only what they are declared for, ANY keeps a
//   value as it comes). Close writes every table as a worksheet of a new workbook at the path, named
//   after the table: a header row of column names, then the rows, integers as numbers and texts as
//   texts. The file is replaced whole or not at all. A connection that created no table writes nothing.
// Every failure throws CDBException.
class CDatabase
{
public:
    CDatabase() = default;
    // A creation connection that was not closed is dropped without writing: only Close writes, so
    // a caller that gives up after a failed statement leaves any existing file untouched.
    ~CDatabase();
    CDatabase(const CDatabase &) = delete;
    CDatabase &operator=(const CDatabase &) = delete;

    // The connection string names the driver after DRIVER= and the workbook after DBQ= (relative
    // to the current directory), or the workbook to create after CREATE_DB=; a leading "ODBC;" is
    // allowed. A read loads the worksheets named in sheets alone (as SQLite compares names), or every
    // one when sheets is empty: a worksheet nobody asked for, however large or damaged, is not read.
    void Open(const std::string &connect, const std::vector<std::string> &sheets = {});
    bool IsOpen() const { return m_db != nullptr; }
    // Runs one statement.
    void ExecuteSQL(const std::string &sql);
    // Ends the connection; a creation connection writes its workbook first. The connection is
    // closed even when the write fails (which throws); closing a closed connection does nothing.
    void Close();

    // The workbook's name as the connection string gave it, for messages.
    const std::string &WorkbookName() const { return m_fileName; }
    sqlite3 *Handle() const { return m_db; }
    // The database's last error as the driver's message.
    std::string LastErrorText() const;

private:
    void OpenForReading(const std::vector<std::string> &sheets);
    void OpenForCreation();
    void CheckNewTable(const std::string &table);

    sqlite3 *m_db = nullptr;
    std::string m_fileName;
    bool m_creating = false;
};
