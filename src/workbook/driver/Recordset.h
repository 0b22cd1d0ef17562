#pragma once

#include <cstdint>
#include <string>

class CDatabase;
struct sqlite3_stmt;

// A forward-only, read-only result of one query over an open CDatabase, in the manner of an ODBC
// result set. Fields are read by column name. Every failure throws CDBException.
class CRecordset
{
public:
    explicit CRecordset(CDatabase &database);
    ~CRecordset();
    CRecordset(const CRecordset &) = delete;
    CRecordset &operator=(const CRecordset &) = delete;

    void Open(const std::string &sql);
    bool IsOpen() const { return m_statement != nullptr; }
    bool IsEOF() const { return m_eof; }
    void MoveNext();
    // Whether the result has a field of this name, as GetFieldValue finds it; false when not open.
    bool HasField(const std::string &name) const;
    // An empty cell reads as empty text.
    void GetFieldValue(const std::string &name, std::string &value) const;
    // See IntegerFromText and IntegerFromNumber for what converts; an empty cell, or a text of
    // blanks only, reads as 0.
    void GetFieldValue(const std::string &name, int32_t &value) const;
    void Close();

private:
    int FindColumn(const std::string &name) const; // -1 when there is none
    int ColumnIndex(const std::string &name) const;
    void Step();

    CDatabase &m_database;
    sqlite3_stmt *m_statement = nullptr;
    bool m_eof = true;
    long m_record = 0; // 1-based number of the current record, for messages
};
