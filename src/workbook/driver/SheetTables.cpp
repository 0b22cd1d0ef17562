/*
 * Moves worksheets into SQLite tables and tables back into worksheets. ImportSheets wraps the
 * whole load in one transaction and hands each sheet to ImportSheet, which takes the column names
 * from row 0 and inserts the later rows. ExportTables goes the other way, putting the header from
 * TableHeader in front of the rows it selects. Names are compared in folded form but stored as
 * written, because SQLite ignores ASCII letter case in them.
 */
#include "workbook/driver/SheetTables.h"

#include "workbook/driver/DBException.h"

#include <sqlite3.h>

#include <set>

namespace {

std::string FoldedAscii(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A numeric header goes through NumberText, so a cell holding 2 names its column "2.0"; a cell
// with neither text nor number counts as an empty header.
std::string HeaderText(const SheetCell &cell)
{
    if (const auto *text = std::get_if<std::string>(&cell))
        return *text;
    if (const auto *number = std::get_if<double>(&cell))
        return NumberText(*number);
    return {};
}

// Owns one prepared statement and finalizes it on scope exit, also when an exception passes. The
// constructor does not throw; callers test Ok first, which is false too for SQL that holds no
// statement.
class Statement
{
public:
    Statement(sqlite3 *db, const std::string &sql)
    {
        m_rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &m_statement, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    bool Ok() const { return m_rc == SQLITE_OK && m_statement; }
    sqlite3_stmt *Get() const { return m_statement; }

private:
    sqlite3_stmt *m_statement = nullptr;
    int m_rc = SQLITE_OK;
};

[[noreturn]] void Fail(sqlite3 *db, const std::string &fileName)
{
    throw CDBException("无法载入工作簿" + Quoted(fileName) + ": " + sqlite3_errmsg(db));
}

void Execute(sqlite3 *db, const std::string &sql, const std::string &fileName)
{
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail(db, fileName);
}

// Relies on the order of the cells: row 0 comes first and the cells of a row are adjacent. A row
// split into two runs would become two records.
void ImportSheet(sqlite3 *db, const SheetContents &sheet, const std::string &tableName, const std::string &fileName)
{
    // At least one column, because SQLite cannot create a table without any; a sheet with no cells
    // thus gets a single empty header, which becomes F1.
    std::vector<std::string> headers(std::max(sheet.ColumnCount, 1u));
    size_t next = 0;
    for (; next < sheet.Cells.size() && sheet.Cells[next].Row == 0; ++next) {
        if (sheet.Cells[next].Column < headers.size())
            headers[sheet.Cells[next].Column] = HeaderText(sheet.Cells[next].Value);
    }
    const std::vector<std::string> names = MakeColumnNames(headers);

    // The columns are declared without a type, so SQLite stores each value as it is bound and does
    // not turn the text "12" into a number.
    std::string create = "CREATE TABLE " + QuoteIdentifier(tableName) + " (";
    std::string insert = "INSERT INTO " + QuoteIdentifier(tableName) + " VALUES (";
    for (size_t c = 0; c < names.size(); ++c) {
        create += (c ? ", " : "") + QuoteIdentifier(names[c]);
        insert += c ? ", ?" : "?";
    }
    Execute(db, create + ")", fileName);
    // Prepared after the table exists, since preparing looks the table up, and then reused for all
    // rows.
    Statement statement(db, insert + ")");
    if (!statement.Ok())
        Fail(db, fileName);

    // Rows without a single cell are not records; the loop only ever sees rows that hold something.
    while (next < sheet.Cells.size()) {
        const unsigned row = sheet.Cells[next].Row;
        // A statement must be reset before it can be bound again. A reset keeps the old bindings,
        // so without the clearing a column with no cell in this row would repeat the value of an
        // earlier row instead of being NULL.
        sqlite3_reset(statement.Get());
        sqlite3_clear_bindings(statement.Get());
        for (; next < sheet.Cells.size() && sheet.Cells[next].Row == row; ++next) {
            const SheetCellAt &cell = sheet.Cells[next];
            // SQLite numbers parameters from 1, columns count from 0. A cell that is neither
            // number nor text is left unbound and stored as NULL.
            const int parameter = static_cast<int>(cell.Column) + 1;
            if (const auto *number = std::get_if<double>(&cell.Value))
                sqlite3_bind_double(statement.Get(), parameter, *number);
            else if (const auto *text = std::get_if<std::string>(&cell.Value))
                sqlite3_bind_text(statement.Get(), parameter, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(statement.Get()) != SQLITE_DONE)
            Fail(db, fileName);
    }
}

} // namespace

// Earlier headers win, and generated names take part in the comparison: "A", "a", "F2" become "A",
// "F2", "F3", because the second is replaced by F2 before the third is looked at. The headers
// "F2", "" become "F2", "F2_".
std::vector<std::string> MakeColumnNames(const std::vector<std::string> &headers)
{
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (size_t c = 0; c < headers.size(); ++c) {
        std::string name = headers[c];
        if (name.empty() || taken.count(FoldedAscii(name)))
            name = "F" + std::to_string(c + 1);
        while (taken.count(FoldedAscii(name)))
            name += '_';
        taken.insert(FoldedAscii(name));
        names.push_back(name);
    }
    return names;
}

std::string NumberText(double value)
{
    char buffer[64];
    // The "!" makes SQLite's printf write a decimal point with at least one digit after it, so 1
    // gives "1.0". The function takes the size before the buffer, unlike snprintf, and terminates
    // the text.
    sqlite3_snprintf(sizeof buffer, buffer, "%!.15g", value);
    return buffer;
}

void ImportSheets(sqlite3 *db, const std::vector<SheetContents> &sheets, const std::string &fileName)
{
    // Outside a transaction SQLite would commit each INSERT by itself, which is far slower for a
    // sheet of many rows.
    Execute(db, "BEGIN", fileName);
    std::set<std::string> tables;
    for (const SheetContents &sheet : sheets) {
        const std::string tableName = sheet.Name + "$";
        // Two sheets whose names differ only in letter case cannot both be tables: the first is kept.
        // SQLite keeps names that begin with "sqlite_" for itself; such a sheet cannot be queried.
        if (FoldedAscii(tableName).starts_with("sqlite_") || !tables.insert(FoldedAscii(tableName)).second)
            continue;
        ImportSheet(db, sheet, tableName, fileName);
    }
    Execute(db, "COMMIT", fileName);
}

std::vector<WorkbookCell> TableHeader(sqlite3 *db, const std::string &table)
{
    std::vector<WorkbookCell> header;
    Statement columns(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
    if (!columns.Ok())
        throw CDBException(std::string("无法读出表的列: ") + sqlite3_errmsg(db));
    sqlite3_bind_text(columns.Get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(columns.Get()) == SQLITE_ROW)
        header.emplace_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(columns.Get(), 0))));
    return header;
}

bool IsStrictTable(sqlite3 *db, const std::string &table)
{
    Statement strict(db, "SELECT strict FROM pragma_table_list WHERE schema = 'main' AND name = ?");
    if (!strict.Ok())
        return false;
    sqlite3_bind_text(strict.Get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
    return sqlite3_step(strict.Get()) == SQLITE_ROW && sqlite3_column_int(strict.Get(), 0) == 1;
}

std::vector<WorksheetData> ExportTables(sqlite3 *db)
{
    std::vector<std::string> names;
    {
        // The names are collected first, and the scope ends this statement before the tables
        // themselves are read.
        Statement tables(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rowid");
        if (!tables.Ok())
            throw CDBException(std::string("无法列出表: ") + sqlite3_errmsg(db));
        while (sqlite3_step(tables.Get()) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(tables.Get(), 0)));
    }
    std::vector<WorksheetData> sheets;
    for (const std::string &name : names) {
        WorksheetData sheet{name, {TableHeader(db, name)}};
        Statement rows(db, "SELECT * FROM " + QuoteIdentifier(name) + " ORDER BY rowid");
        if (!rows.Ok())
            throw CDBException("无法读出表" + Quoted(name) + ": " + sqlite3_errmsg(db));
        // Kept after the loop to tell the end of the rows from a failure halfway, which would
        // otherwise pass for a shorter table.
        int rc;
        while ((rc = sqlite3_step(rows.Get())) == SQLITE_ROW) {
            std::vector<WorkbookCell> row;
            for (int c = 0; c < sqlite3_column_count(rows.Get()); ++c) {
                switch (sqlite3_column_type(rows.Get(), c)) {
                case SQLITE_INTEGER:
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(rows.Get(), c));
                    break;
                case SQLITE_NULL:
                    // An empty cell is added for NULL, so that the cells after it stay under their
                    // own headers.
                    row.emplace_back();
                    break;
                default:
                    row.emplace_back(std::string(reinterpret_cast<const char *>(sqlite3_column_text(rows.Get(), c)),
                                                 static_cast<size_t>(sqlite3_column_bytes(rows.Get(), c))));
                    break;
                }
            }
            sheet.Rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE)
            throw CDBException("无法读出表" + Quoted(name) + ": " + sqlite3_errmsg(db));
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}
