/*
 * Writes small workbooks into a test folder and reads them back through the driver's CDatabase and
 * CRecordset, as the program's own queries would. Most tests go through ReadTexts, which opens a
 * connection, runs one SELECT and collects one field of each record. Failures arrive as
 * exceptions, whose text ErrorOf returns so that a test can look for the file, sheet or column it
 * should name. The later tests feed the driver files that are no workbooks or are damaged, and
 * check that it refuses them with an error and leaves no descriptor open.
 */
#include "WorkbookFolderTest.h"
#include "XlsFixtures.h"

#include "workbook/driver/ConnectString.h"
#include "workbook/driver/DBException.h"
#include "workbook/driver/Database.h"
#include "workbook/driver/InstalledDrivers.h"
#include "workbook/driver/Recordset.h"
#include "workbook/driver/SheetTables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

namespace {

// Uses the form without a password. A relative file name is looked up in the current folder, which
// is the test's own.
std::string Connect(const std::string &file)
{
    return FormatConnectString(ReadForm, {WorkbookDriverDescription, file});
}

// Exceptions are passed on, so a caller can wrap the whole call in ErrorOf. The database is opened
// anew each time, and no state is carried from one query to the next.
std::vector<std::string> ReadTexts(const std::string &file, const std::string &query, const std::string &field)
{
    CDatabase database;
    database.Open(Connect(file));
    CRecordset records(database);
    records.Open(query);
    std::vector<std::string> texts;
    // IsEOF is asked before each step because MoveNext raises an error once the end has been
    // reached.
    for (; !records.IsEOF(); records.MoveNext()) {
        std::string text;
        records.GetFieldValue(field, text);
        texts.push_back(text);
    }
    return texts;
}

// One value per row under 值, in 序号 order.
XlsSheet ValueSheet(const std::vector<XlsCell> &values)
{
    // The first row holds the column names; records start with the second.
    XlsSheet sheet{"Sheet1", {{"序号", "值"}}};
    // Numbering starts at 1, so values[0] is record 1. A query ordered by 序号 gives the values back
    // in the order of the vector.
    for (size_t i = 0; i < values.size(); ++i)
        sheet.Rows.push_back({static_cast<int>(i + 1), values[i]});
    return sheet;
}

using DriverRead = WorkbookFolderTest;

TEST_F(DriverRead, NumbersReadAsTextWithTheirDecimalPoint)
{
    // A numeric cell always shows a decimal point, so 1 reads as "1.0", while the text "1" stays
    // "1". An empty cell and an empty text both read as an empty string.
    const std::vector<std::pair<XlsCell, std::string>> cases = {
        {1, "1.0"}, {12.5, "12.5"}, {0.1, "0.1"}, {-3, "-3.0"}, {123456789, "123456789.0"}, {1e20, "1.0e+20"},
        {"1", "1"}, {"1.00", "1.00"}, {"", ""}, {nullptr, ""}, {XlsCell::Date{"2024-03-05"}, "2024-03-05"},
        {"主时钟 A座", "主时钟 A座"},
    };
    std::vector<XlsCell> values;
    for (const auto &c : cases)
        values.push_back(c.first);
    // A fatal failure inside a helper returns from the helper alone. This macro ends the test too,
    // instead of letting it go on without a workbook.
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {ValueSheet(values)}));

    const auto texts = ReadTexts("ZZ.dat", "SELECT 值 FROM [Sheet1$] ORDER BY 序号", "值");
    // The sizes are compared first, since the loop below indexes texts by case.
    ASSERT_EQ(texts.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(texts[i], cases[i].second) << "row " << i + 1;
}

TEST_F(DriverRead, IntegersReadFromNumbersAndNumericTexts)
{
    // Fractions are cut towards zero, so 12.5 gives 12 and -12.5 gives -12. An empty cell gives 0,
    // and blanks around a number are ignored. Text that is no number is refused, and so is 3e9,
    // which is above the int32_t limit of 2147483647.
    const std::vector<std::pair<XlsCell, std::optional<int32_t>>> cases = {
        {40, 40}, {300, 300}, {12.5, 12}, {-12.5, -12}, {nullptr, 0}, {" 7 ", 7}, {"1.0", 1},
        {"abc", std::nullopt}, {3e9, std::nullopt}, {"1.2.3", std::nullopt},
    };
    std::vector<XlsCell> values;
    for (const auto &c : cases)
        values.push_back(c.first);
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {ValueSheet(values)}));

    CDatabase database;
    database.Open(Connect("ZZ.dat"));
    CRecordset records(database);
    records.Open("SELECT 值 FROM [Sheet1$] ORDER BY 序号");
    // Moving on after a refused field must work too: a failed GetFieldValue leaves the recordset
    // on its record.
    for (size_t i = 0; i < cases.size(); ++i, records.MoveNext()) {
        ASSERT_FALSE(records.IsEOF());
        // No case expects -1, so a call that left the value untouched would be noticed.
        int32_t value = -1;
        if (cases[i].second) {
            EXPECT_NO_THROW(records.GetFieldValue("值", value)) << "row " << i + 1;
            EXPECT_EQ(value, *cases[i].second) << "row " << i + 1;
        } else {
            const std::string error = ErrorOf([&] { records.GetFieldValue("值", value); });
            // The message counts records from 1, as 序号 does, and also names the field.
            EXPECT_NE(error.find("第 " + std::to_string(i + 1) + " 条记录"), std::string::npos) << error;
            EXPECT_NE(error.find("“值”"), std::string::npos) << error;
        }
    }
    EXPECT_TRUE(records.IsEOF());
}

TEST_F(DriverRead, QueryOrdersBySortKeyAndSheetsAreFoundByName)
{
    // Columns in another order than the query's, an unused column, rows out of order, and the
    // sheet read is not the last one, which the reading library makes the active sheet.
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("基表.xls"), {
        {"Sheet1", {{"备注", "项目", "序号"}, {"x", "三", 3}, {"y", "一", 1}, {"z", "二", 2}}},
        {"Sheet2", {{"序号", "项目"}, {1, "另一张表"}}},
        {"汇总", {{"序号", "项目"}, {1, "最后一张表"}}},
    }));
    EXPECT_EQ(ReadTexts("基表.xls", "SELECT 项目 FROM [Sheet1$] ORDER BY 序号", "项目"),
              (std::vector<std::string>{"一", "二", "三"}));
    // The sheet is called Sheet2; the query finds it in spite of the small s.
    EXPECT_EQ(ReadTexts("基表.xls", "SELECT 项目 FROM [sheet2$] ORDER BY 序号", "项目"),
              (std::vector<std::string>{"另一张表"}));
    EXPECT_EQ(ReadTexts("基表.xls", "SELECT 项目 FROM [汇总$] ORDER BY 序号", "项目"),
              (std::vector<std::string>{"最后一张表"}));
}

TEST_F(DriverRead, RowsWithoutAnyCellAreNotRecords)
{
    // The empty row and the row of two empty cells are skipped. The last row has no 序号 but does
    // have a value, so it counts as a record.
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {{"Sheet1", {
        {"序号", "值"}, {1, "a"}, {}, {nullptr, nullptr}, {3, "c"}, {nullptr, "no key"},
    }}}));
    // A missing sort key comes before the numbers, which puts the last row first.
    EXPECT_EQ(ReadTexts("ZZ.dat", "SELECT 值 FROM [Sheet1$] ORDER BY 序号", "值"),
              (std::vector<std::string>{"no key", "a", "c"}));
}

TEST_F(DriverRead, UnnamedAndRepeatedHeadersGetColumnNumbers)
{
    // The blank header in column 2 becomes F2 and the second 名称 in column 4 becomes F4. The real
    // header F4 then finds its name taken and becomes F5 after its own column. The number 7 is
    // named like any numeric cell, "7.0".
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {{"Sheet1", {
        {"序号", nullptr, "名称", "名称", "F4", 7},
        {1, "b", "c", "d", "e", "f"},
    }}}));
    CDatabase database;
    database.Open(Connect("ZZ.dat"));
    CRecordset records(database);
    records.Open("SELECT * FROM [Sheet1$]");
    ASSERT_FALSE(records.IsEOF());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"F2", "b"}, {"名称", "c"}, {"F4", "d"}, {"F5", "e"}, {"7.0", "f"}};
    for (const auto &[name, value] : expected) {
        std::string text;
        EXPECT_NO_THROW(records.GetFieldValue(name, text)) << name;
        EXPECT_EQ(text, value) << name;
    }
}

TEST_F(DriverRead, HeaderAndSheetNamesCannotChangeWhatAStatementDoes)
{
    // Put between double quotes as it stands, this header would close the name, finish the
    // statement and drop the table of Sheet2. It works as a plain column name only if its quote is
    // doubled.
    const std::string header = "x\" TEXT); DROP TABLE \"Sheet2$\"; --";
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {
        {"Sheet1", {{"序号", header, "a]b"}, {1, "v", "w"}}},
        {"Sheet2", {{"序号"}, {1}}},
        {"it's \"q\"", {{"序号", "值"}, {1, "q"}}},
    }));
    CDatabase database;
    database.Open(Connect("ZZ.dat"));
    CRecordset records(database);
    records.Open("SELECT * FROM [Sheet1$]");
    std::string text;
    records.GetFieldValue(header, text);
    EXPECT_EQ(text, "v");
    records.GetFieldValue("a]b", text);
    EXPECT_EQ(text, "w");
    records.Close();
    // Opening the workbook again loads the awkward header once more, and Sheet2 must still be
    // there with its row.
    EXPECT_EQ(ReadTexts("ZZ.dat", "SELECT * FROM [Sheet2$]", "序号"), (std::vector<std::string>{"1.0"}));
    // Inside a double-quoted name each quote is written twice, so this names the sheet it's "q"
    // followed by the dollar sign.
    EXPECT_EQ(ReadTexts("ZZ.dat", "SELECT 值 FROM \"it's \"\"q\"\"$\"", "值"), (std::vector<std::string>{"q"}));
}

TEST_F(DriverRead, HeaderOnlySheetIsAnEmptyResult)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {{"Sheet1", {{"序号", "值"}}}, {"Sheet2", {}}}));
    // The columns are known from the header row, so the query is valid and finds no records.
    EXPECT_TRUE(ReadTexts("ZZ.dat", "SELECT 值 FROM [Sheet1$] ORDER BY 序号", "值").empty());
    // A sheet without cells has no named columns at all.
    const std::string error = ErrorOf([] { ReadTexts("ZZ.dat", "SELECT 值 FROM [Sheet2$] ORDER BY 序号", "值"); });
    EXPECT_NE(error.find("没有列“值”"), std::string::npos) << error;
}

TEST_F(DriverRead, PathWithBlanksWorksUnquotedAfterDbq)
{
    std::filesystem::create_directory(File("my books"));
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("my books/基表 副本.xls"), {ValueSheet({"甲"})}));
    EXPECT_EQ(ReadTexts("my books/基表 副本.xls", "SELECT 值 FROM [Sheet1$]", "值"), (std::vector<std::string>{"甲"}));
    // The same file by its full path; the query above used one relative to the current folder.
    EXPECT_EQ(ReadTexts(File("my books/基表 副本.xls"), "SELECT 值 FROM [Sheet1$]", "值"), (std::vector<std::string>{"甲"}));
}

TEST_F(DriverRead, MissingSheetColumnAndFieldAreNamed)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {ValueSheet({"甲"})}));
    CDatabase database;
    database.Open(Connect("ZZ.dat"));

    CRecordset noSheet(database);
    std::string error = ErrorOf([&] { noSheet.Open("SELECT 值 FROM [Sheet3$] ORDER BY 序号"); });
    EXPECT_NE(error.find("“ZZ.dat”"), std::string::npos) << error;
    EXPECT_NE(error.find("没有工作表“Sheet3$”"), std::string::npos) << error;

    CRecordset noColumn(database);
    // Both columns are missing, and the message names the first.
    error = ErrorOf([&] { noColumn.Open("SELECT 项目, 显示 FROM [Sheet1$] ORDER BY 序号"); });
    EXPECT_NE(error.find("没有列“项目”"), std::string::npos) << error;

    CRecordset records(database);
    records.Open("SELECT 值 FROM [Sheet1$]");
    std::string text;
    // The query succeeded, so this error comes from asking for a field its result lacks, not from
    // the sheet.
    error = ErrorOf([&] { records.GetFieldValue("显示", text); });
    EXPECT_NE(error.find("没有字段“显示”"), std::string::npos) << error;
    // The sheet has one record, so a single step reaches the end. After that both reading a field
    // and moving on raise an error.
    records.MoveNext();
    ASSERT_TRUE(records.IsEOF());
    EXPECT_FALSE(ErrorOf([&] { records.GetFieldValue("值", text); }).empty());
    EXPECT_FALSE(ErrorOf([&] { records.MoveNext(); }).empty());
}

TEST_F(DriverRead, ReadingConnectionRunsOneSelectOnly)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {ValueSheet({"甲"})}));
    CDatabase database;
    database.Open(Connect("ZZ.dat"));
    // A second statement after a valid SELECT, a change, another database file and an empty text:
    // Open must refuse them all.
    for (const char *sql : {"SELECT 1; DROP TABLE [Sheet1$]", "DELETE FROM [Sheet1$]", "ATTACH 'x.db' AS x", ""}) {
        CRecordset records(database);
        EXPECT_FALSE(ErrorOf([&] { records.Open(sql); }).empty()) << sql;
    }
    EXPECT_FALSE(ErrorOf([&] { database.ExecuteSQL("DROP TABLE [Sheet1$]"); }).empty());
    // Reads the file through a new connection, to show that the workbook itself is unchanged. The
    // check below shows that ATTACH created no file.
    EXPECT_EQ(ReadTexts("ZZ.dat", "SELECT 值 FROM [Sheet1$]", "值"), (std::vector<std::string>{"甲"}));
    EXPECT_FALSE(std::filesystem::exists(File("x.db")));
}

TEST_F(DriverRead, ConnectionNeedsThisDriverAndAWorkbook)
{
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("ZZ.dat"), {ValueSheet({"甲"})}));
    // The second text must occur in the error: the name of the foreign driver, or the attribute
    // that is missing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ODBC;DRIVER={SQL Server};DBQ=ZZ.dat", "SQL Server"},
        {"ODBC;DSN='''';DBQ=ZZ.dat", "DRIVER"},
        {"ODBC;DRIVER={Microsoft Excel Driver (*.xls)};DSN=''''", "DBQ"},
    };
    for (const auto &[connect, fragment] : cases) {
        CDatabase database;
        // A lambda cannot capture a structured binding directly in C++17, hence the named
        // reference to it.
        const std::string error = ErrorOf([&database, &connect = connect] { database.Open(connect); });
        EXPECT_NE(error.find(fragment), std::string::npos) << connect << ": " << error;
        EXPECT_FALSE(database.IsOpen());
    }
    CDatabase database;
    // Keys, driver name and the leading ODBC are accepted in any mix of capitals.
    database.Open("odbc;driver={MICROSOFT EXCEL DRIVER (*.XLS)};dbq=ZZ.dat");
    EXPECT_TRUE(database.IsOpen());
}

struct BadFileCase
{
    const char *Name;
    // Puts the bad file at path. The folder is for cases that need a second file to build it from.
    std::function<void(const std::string &path, const std::string &folder)> Make;
    const char *Fragment; // in the error text, after the file's name
};

// Test names and failure reports show the case's name rather than its bytes.
void PrintTo(const BadFileCase &c, std::ostream *out)
{
    *out << c.Name;
}

// The fragments tell the causes apart, so a zip file or an encrypted workbook is not simply called
// unreadable. LongText is 4096 bytes long, to show that the content decides and not just a short
// length.
const BadFileCase BadFileCases[] = {
    {"Missing", [](const std::string &, const std::string &) {}, "找不到工作簿文件“ZZ.dat”"},
    {"Empty", [](const std::string &path, const std::string &) { WriteBytes(path, ""); }, "“ZZ.dat”不是 Excel 工作簿"},
    {"ShortText", [](const std::string &path, const std::string &) { WriteBytes(path, "序号,项目\n1,时间\n"); },
     "“ZZ.dat”不是 Excel 工作簿"},
    {"LongText", [](const std::string &path, const std::string &) { WriteBytes(path, std::string(4096, 'a')); },
     "“ZZ.dat”不是 Excel 工作簿"},
    {"ZipAsXlsx", [](const std::string &path, const std::string &) { WriteZip(path); }, "“ZZ.dat”是 zip 格式"},
    {"Directory", [](const std::string &path, const std::string &) { std::filesystem::create_directory(path); },
     "“ZZ.dat”不是文件"},
    {"Encrypted",
     [](const std::string &path, const std::string &) { WriteXls(path, {ValueSheet({"甲"})}, true); },
     "“ZZ.dat”已加密"},
    {"TruncatedToHalf",
     [](const std::string &path, const std::string &folder) {
         // A valid workbook is written beside the target and its first half copied. Where the
         // damage is noticed depends on the cut, so the fragment asks for the file name alone.
         WriteXls(folder + "/good.xls", {ValueSheet({"甲", "乙"})});
         const std::string bytes = ReadBytes(folder + "/good.xls");
         WriteBytes(path, bytes.substr(0, bytes.size() / 2));
     },
     "“ZZ.dat”"},
};

// WorkbookFolderTest is already a GoogleTest fixture, so the parameter comes through
// WithParamInterface. TestWithParam would bring in a second testing::Test base.
class BadWorkbookFile : public WorkbookFolderTest, public testing::WithParamInterface<BadFileCase>
{
};

TEST_P(BadWorkbookFile, RaisesDatabaseErrorNamingTheFile)
{
    ASSERT_NO_FATAL_FAILURE(GetParam().Make(File("ZZ.dat"), Folder()));
    CDatabase database;
    const std::string error = ErrorOf([&] { database.Open(Connect("ZZ.dat")); });
    EXPECT_NE(error.find(GetParam().Fragment), std::string::npos) << error;
    // A failed Open must leave the object closed, not half open.
    EXPECT_FALSE(database.IsOpen());
}

// These case names are plain letters already and can serve as test names unchanged.
INSTANTIATE_TEST_SUITE_P(Files, BadWorkbookFile, testing::ValuesIn(BadFileCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Truncations at every length step and files with four bytes overwritten at random. A few of these
// (with this seed, one) make the reading library itself crash; the driver must come back with an
// error anyway, and keep no descriptor open.
TEST_F(DriverRead, NoDamagedFileBringsTheProcessDown)
{
    std::vector<XlsCell> values;
    // Three hundred different texts make the file long enough for many cuts and for random damage
    // in different places.
    for (int i = 0; i < 300; ++i)
        values.push_back("时钟 " + std::to_string(i));
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("good.xls"), {ValueSheet(values), {"Sheet2", {{"序号", "时间"}, {1, "083000"}}}}));
    const std::string good = ReadBytes(File("good.xls"));
    // Counted before the first damaged file is opened, and compared with the count at the end.
    const int descriptors = CountOpenDescriptors();

    std::vector<std::string> damaged;
    // Lengths 0, 1021, 2042 and so on. The first is an empty file, so at least one refusal is
    // certain.
    for (size_t length = 0; length < good.size(); length += 1021)
        damaged.push_back(good.substr(0, length));
    // The fixed seed gives the same damaged files on every run, so a failure can be repeated.
    std::mt19937 random(20240305);
    for (int k = 0; k < 120; ++k) {
        std::string bytes = good;
        // Two draws may hit the same byte or write the value already there, so at most four bytes
        // differ from the good file.
        for (int m = 0; m < 4; ++m)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        damaged.push_back(bytes);
    }

    int opened = 0, refused = 0;
    for (const std::string &bytes : damaged) {
        WriteBytes(File("ZZ.dat"), bytes);
        // Damage may go unnoticed, so opening is allowed to succeed. What counts is that each file
        // ends in a full read or a CDBException; another exception type would fail the test. Both
        // objects are destroyed before the next file is written.
        try {
            CDatabase database;
            database.Open(Connect("ZZ.dat"));
            CRecordset records(database);
            records.Open("SELECT * FROM [Sheet1$]");
            // The empty loop walks through all records, so that an error raised while moving is
            // met as well.
            for (; !records.IsEOF(); records.MoveNext()) {
            }
            ++opened;
        } catch (const CDBException &e) {
            EXPECT_FALSE(e.ErrorText().empty());
            ++refused;
        }
    }
    EXPECT_EQ(opened + refused, static_cast<int>(damaged.size()));
    EXPECT_GT(refused, 0);
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
}

TEST(ColumnNames, EmptyAndRepeatedHeadersAreNumbered)
{
    // A blank or repeated header becomes F and its position. The second 名称 is fourth and becomes
    // F4, so the real F4 in fifth place becomes F5. Case is ignored when comparing, which makes
    // NAME a repeat of Name and gives F8.
    EXPECT_EQ(MakeColumnNames({"序号", "", "名称", "名称", "F4", "f3", "Name", "NAME"}),
              (std::vector<std::string>{"序号", "F2", "名称", "F4", "F5", "f3", "Name", "F8"}));
    // The blank in second place would be F2, but that name is in use, so an underscore is added.
    EXPECT_EQ(MakeColumnNames({"F2", ""}), (std::vector<std::string>{"F2", "F2_"}));
    EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
}

} // namespace
