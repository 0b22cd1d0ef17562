/*
 * Drives the creating side of CDatabase: a connection takes CREATE TABLE and INSERT statements,
 * keeps the tables to itself, and turns them into the sheets of one .xls file on Close. The tests
 * read that file back with ReadXls, and once through CRecordset, to check names, headers and cell
 * types. They also pin down what is refused, and that a connection dropped without Close, or
 * closed without tables, leaves the folder as it was.
 */
#include "WorkbookFolderTest.h"
#include "XlsFixtures.h"

#include "workbook/driver/ConnectString.h"
#include "workbook/driver/DBException.h"
#include "workbook/driver/Database.h"
#include "workbook/driver/InstalledDrivers.h"
#include "workbook/driver/Recordset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// The path fills two places of the create form, so both always name the same file.
std::string CreateConnect(const std::string &path)
{
    return FormatConnectString(CreateForm, {CreateDriverName, path, path});
}

const char *RecordTable =
    "CREATE TABLE demo (IP地址 TEXT,编号 INTEGER,位置 TEXT,楼层 TEXT,时钟描述 TEXT,类型 TEXT,交换机编号 TEXT,时间 TEXT,亮度 TEXT)";
// The columns stand in the order of RecordTable and RecordHeader, so a row's values can be
// compared by position with what is read back.
const char *RecordColumns = "INSERT INTO demo (IP地址,编号,位置,楼层,时钟描述,类型,交换机编号,时间,亮度) VALUES ";
const XlsRow RecordHeader = {"IP地址", "编号", "位置", "楼层", "时钟描述", "类型", "交换机编号", "时间", "亮度"};

using WorkbookCreation = WorkbookFolderTest;

TEST_F(WorkbookCreation, WritesTablesThatIndependentReadersRead)
{
    const std::string path = File("记录 2012.xls");
    CDatabase database;
    database.Open(CreateConnect(path));
    database.ExecuteSQL(RecordTable);
    // A doubled quote inside an SQL text stands for one, so the cell reads 走廊's "时钟". The quoted
    // '12' goes into an INTEGER column and comes back as the number 12.
    database.ExecuteSQL(std::string(RecordColumns) + "('127.0.0.1:1161','12','A座大厅','3楼','走廊''s \"时钟\"','NTP-9','SW1','12:00:01','未知')");
    // Blanks around the digits do not stop ' 7 ' from being stored as the number 7.
    database.ExecuteSQL(std::string(RecordColumns) + "('127.0.0.1:1162',' 7 ','B座','','','','','','')");
    // Quoted names may hold blanks and, doubled, the quote itself: the header cell becomes a"b.
    database.ExecuteSQL("CREATE TABLE \"第二 张\" (\"a\"\"b\" TEXT, n INTEGER)");
    database.ExecuteSQL("INSERT INTO \"第二 张\" VALUES (NULL, -3)");
    EXPECT_FALSE(std::filesystem::exists(path)); // nothing is written before the close
    database.Close();
    EXPECT_FALSE(database.IsOpen());

    const std::vector<XlsSheet> sheets = ReadXls(path);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].Name, "demo");
    ASSERT_EQ(sheets[0].Rows.size(), 3u);
    EXPECT_EQ(sheets[0].Rows[0], RecordHeader);
    EXPECT_EQ(sheets[0].Rows[1], (XlsRow{"127.0.0.1:1161", 12, "A座大厅", "3楼", "走廊's \"时钟\"", "NTP-9", "SW1", "12:00:01", "未知"}));
    // An empty text is an empty cell.
    EXPECT_EQ(sheets[0].Rows[2], (XlsRow{"127.0.0.1:1162", 7, "B座", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}));
    EXPECT_EQ(sheets[1].Name, "第二 张");
    EXPECT_EQ(sheets[1].Rows, (std::vector<XlsRow>{{"a\"b", "n"}, {nullptr, -3}}));

    // Our own reader sees the same, with numbers as the driver's text.
    CDatabase reader;
    reader.Open(FormatConnectString(ReadForm, {WorkbookDriverDescription, path}));
    CRecordset records(reader);
    // The sort makes the row inserted second come first, as 7 is less than 12. It also shows that
    // the column is compared as numbers, since as texts "12" would precede "7".
    records.Open("SELECT * FROM [demo$] ORDER BY 编号");
    std::string text;
    records.GetFieldValue("编号", text);
    EXPECT_EQ(text, "7.0");
    records.MoveNext();
    records.GetFieldValue("时钟描述", text);
    EXPECT_EQ(text, "走廊's \"时钟\"");
    int32_t number = 0;
    // The same column read into an int32_t gives 12, without the decimals that the text form
    // shows.
    records.GetFieldValue("编号", number);
    EXPECT_EQ(number, 12);
}

TEST_F(WorkbookCreation, IntegerColumnRefusesTextThatIsNotAWholeNumber)
{
    const std::string path = File("refused.xls");
    CDatabase database;
    database.Open(CreateConnect(path));
    database.ExecuteSQL(RecordTable);
    database.ExecuteSQL(std::string(RecordColumns) + "('127.0.0.1','1','','','','','','','')");
    // None of these is a whole number, the empty text included: it is an empty cell in a TEXT
    // column but an error in an INTEGER one. The message must name both the column and its type.
    for (const char *number : {"A-12", "", "1.5"}) {
        const std::string error = ErrorOf([&] {
            database.ExecuteSQL(std::string(RecordColumns) + "('127.0.0.2','" + number + "','','','','','','','')");
        });
        EXPECT_NE(error.find("“demo.编号”"), std::string::npos) << number << ": " << error;
        EXPECT_NE(error.find("INTEGER"), std::string::npos) << error;
    }
    database.Close();
    // What was inserted before the failures is written.
    const std::vector<XlsSheet> sheets = ReadXls(path);
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].Rows.size(), 2u);
    // Row 0 is the header, so this is the number of the one record that was accepted.
    EXPECT_EQ(sheets[0].Rows[1][1], XlsCell(1));
}

TEST_F(WorkbookCreation, EmptyTableGivesTheHeaderRowAlone)
{
    const std::string path = File("empty.xls");
    CDatabase database;
    database.Open(CreateConnect(path));
    database.ExecuteSQL(RecordTable);
    database.Close();
    const std::vector<XlsSheet> sheets = ReadXls(path);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].Rows, std::vector<XlsRow>{RecordHeader});
}

TEST_F(WorkbookCreation, FailingStatementsRaiseTheDatabaseError)
{
    CDatabase database;
    database.Open(CreateConnect(File("x.xls")));
    database.ExecuteSQL("CREATE TABLE t (a TEXT, n INTEGER)");
    // One connection goes through all the cases, so a refused statement must leave it usable. The
    // case with two statements must not run its second part, because t is filled further down. The
    // long table name has 32 characters, one more than a sheet name may have.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"CREATE TABLE t (a TEXT)", "已经有表“t”"},
        {"INSERT INTO t (a, b) VALUES ('x', 'y')", "“b”"},
        {"INSERT INTO missing VALUES ('x')", "“missing”"},
        {"CREATE TABLE demo (IP地址 TEXT,主 时间 TEXT)", "demo"},                // an item name with a blank
        {"CREATE TABLE u (a VARCHAR(20))", "VARCHAR"},                           // only the types a strict table knows
        {"INSERT INTO t VALUES ('x', 1); DROP TABLE t", "一条"},
        {"ATTACH 'other.db' AS other", "不支持"},
        {"PRAGMA writable_schema = 1", "不支持"},
        {"CREATE TABLE \"a/b\" (x TEXT)", "“a/b”不能成为工作表"},
        {"CREATE TABLE abcdefghijklmnopqrstuvwxyz012345 (x TEXT)", "不能成为工作表"},
        {"this is not SQL", "syntax"},
    };
    for (const auto &[sql, fragment] : cases) {
        // The init-capture is needed because before C++20 a lambda cannot capture a structured
        // binding by its own name.
        const std::string error = ErrorOf([&database, &sql = sql] { database.ExecuteSQL(sql); });
        EXPECT_NE(error.find(fragment), std::string::npos) << sql << ": " << error;
    }
    // A refused ATTACH must not have created the other database on disk.
    EXPECT_FALSE(std::filesystem::exists(File("other.db")));
    // A trailing comment cannot take the strictness away.
    database.ExecuteSQL("CREATE TABLE v (n INTEGER) -- trailing comment");
    EXPECT_NE(ErrorOf([&] { database.ExecuteSQL("INSERT INTO v VALUES ('A-12')"); }).find("INTEGER"), std::string::npos);
    database.ExecuteSQL("INSERT INTO t VALUES ('x', 1)");
    database.Close();
    const std::vector<XlsSheet> sheets = ReadXls(File("x.xls"));
    // Only t and v became tables; the refused statements left no sheet behind. The sheets follow
    // the order of creation.
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].Rows, (std::vector<XlsRow>{{"a", "n"}, {"x", 1}}));
    EXPECT_EQ(sheets[1].Rows, std::vector<XlsRow>{{"n"}});
}

// The missing folder shows up only at Close, since opening and filling the connection touch no
// file. Close must throw and still end the connection, so that a second call has nothing left to
// write and does not throw.
TEST_F(WorkbookCreation, CloseReportsAFailedWriteAndLeavesTheConnectionClosed)
{
    const std::string path = File("no such folder/record.xls");
    CDatabase database;
    database.Open(CreateConnect(path));
    database.ExecuteSQL("CREATE TABLE demo (a TEXT)");
    const std::string error = ErrorOf([&] { database.Close(); });
    EXPECT_NE(error.find("无法写入工作簿“" + path + "”"), std::string::npos) << error;
    EXPECT_FALSE(database.IsOpen());
    EXPECT_NO_THROW(database.Close());
}

TEST_F(WorkbookCreation, ReplacesAnExistingFileWhole)
{
    const std::string path = File("old.xls");
    // The old content is no workbook, so this fails if the connection tries to read what it is
    // about to replace.
    WriteBytes(path, "not a workbook at all");
    CDatabase database;
    database.Open(CreateConnect(path));
    database.ExecuteSQL("CREATE TABLE demo (a TEXT)");
    database.ExecuteSQL("INSERT INTO demo VALUES ('新的')");
    database.Close();
    EXPECT_EQ(ReadXls(path)[0].Rows, (std::vector<XlsRow>{{"a"}, {"新的"}}));
}

// The refused CREATE TABLE must not count as a table, or Close would write a workbook for it.
TEST_F(WorkbookCreation, ConnectionWithoutTablesWritesNothing)
{
    {
        CDatabase database;
        database.Open(CreateConnect(File("none.xls")));
        const std::string error = ErrorOf([&] { database.ExecuteSQL("CREATE TABLE \"x:y\" (a TEXT)"); });
        EXPECT_FALSE(error.empty());
        database.Close();
    }
    EXPECT_TRUE(std::filesystem::is_empty(Folder()));
}

// The inner block destroys the connection with a filled table still pending. Only Close may write,
// so the earlier file must survive byte for byte.
TEST_F(WorkbookCreation, ConnectionDroppedWithoutCloseWritesNothing)
{
    const std::string path = File("kept.xls");
    WriteBytes(path, "the earlier record");
    {
        CDatabase database;
        database.Open(CreateConnect(path));
        database.ExecuteSQL("CREATE TABLE demo (a TEXT)");
        database.ExecuteSQL("INSERT INTO demo VALUES ('new')");
    }
    EXPECT_EQ(ReadBytes(path), "the earlier record");
}

} // namespace
