/*
 * Reads small .xls workbooks through ReadWorkbookSheet and checks its result, the rows it hands
 * over, the count and the message shown. A test writes a workbook and calls Read, which passes in
 * two callbacks: one resets the count, the other takes a row. The result is 1 on success, also
 * when the row limit ends the read, and 0 after a failure, which shows one message. The count
 * starts at 7, so a test can tell whether the reset ran.
 */
#include "TestSupport.h"
#include "SheetReadTest.h"
#include "XlsFixtures.h"

#include "workbook/driver/InstalledDrivers.h"
#include "site/ReadWorkbookSheet.h"
#include "workbook/driver/Recordset.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace {

using namespace std::string_literals;

// Sorted by 序号, so the tests can say which rows come first and which are left out by a limit.
const char *Query = "SELECT 值, 宽度 FROM [Sheet1$] ORDER BY 序号";

class ReadSheet : public SheetReadTest
{
protected:
    // Reads every row into m_values as the loaders do: fields first, then the count.
    int Read(std::optional<int> limit, bool withCount = true)
    {
        return ReadWorkbookSheet(
            {"基表.xls", ReadForm, {}, Query}, limit,
            [this](CRecordset &records) {
                std::string value;
                int32_t width = 0;
                records.GetFieldValue("值", value);
                // Throws when the cell holds no number. Storing and counting come after it, so a
                // row that fails leaves neither a value nor a count.
                records.GetFieldValue("宽度", width);
                m_values.push_back(value);
                ++m_count;
            },
            withCount ? std::function<void()>([this] { m_count = 0; }) : nullptr, Messages);
    }
    void WriteRows(int rows, int badRow = 0)
    {
        // badRow counts from 1, and its default of 0 matches no row. WriteRows(5, 3) writes the
        // widths 10, 20, abc, 40 and 50.
        XlsSheet sheet{"Sheet1", {{"序号", "值", "宽度"}}};
        for (int i = 1; i <= rows; ++i)
            sheet.Rows.push_back({i, "第" + std::to_string(i) + "行", i == badRow ? XlsCell("abc") : XlsCell(i * 10)});
        WriteXls(File("基表.xls"), {sheet});
    }
    // The reset does not clear these, so the values of several reads in one test add up.
    std::vector<std::string> m_values;
    int32_t m_count = 7;
};

TEST_F(ReadSheet, WithoutDriverShowsMessageAndTouchesNothing)
{
    // A fatal failure inside a helper only leaves the helper. This wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(WriteRows(3));
    // A driver list is a run of texts, each ended by a NUL, with one more NUL at the end. The s
    // suffix keeps those inner NULs; a plain literal would be cut at the first. The second case
    // has no list at all.
    for (const std::optional<std::string> &list : {std::optional<std::string>("Text Driver\0excel\0\0"s),
                                                   std::optional<std::string>()}) {
        InstalledDrivers::SetListForTesting(list);
        EXPECT_EQ(Read(std::nullopt), 0);
        EXPECT_EQ(Messages.TakeRecorded(), QStringList{"没有安装Excel驱动!"});
        EXPECT_EQ(m_count, 7);
        EXPECT_TRUE(m_values.empty());
    }
}

TEST_F(ReadSheet, ReadsToTheEndAndCounts)
{
    ASSERT_NO_FATAL_FAILURE(WriteRows(5));
    EXPECT_EQ(Read(std::nullopt), 1);
    EXPECT_EQ(m_count, 5);
    EXPECT_EQ(m_values.front(), "第1行");
    EXPECT_EQ(m_values.back(), "第5行");
    EXPECT_TRUE(Messages.TakeRecorded().isEmpty());
}

TEST_F(ReadSheet, StopsAtTheRowLimit)
{
    ASSERT_NO_FATAL_FAILURE(WriteRows(12));
    EXPECT_EQ(Read(10), 1);
    // The limit of 10 ends the read before rows 11 and 12, and that still counts as success.
    EXPECT_EQ(m_count, 10);
    EXPECT_EQ(m_values.back(), "第10行");
    EXPECT_TRUE(Messages.TakeRecorded().isEmpty());
}

TEST_F(ReadSheet, HeaderOnlySheetGivesCountZeroAndSuccess)
{
    ASSERT_NO_FATAL_FAILURE(WriteRows(0));
    EXPECT_EQ(Read(std::nullopt), 1);
    // 0 and not 7: the reset runs once the query is open, even if no row follows.
    EXPECT_EQ(m_count, 0);
    EXPECT_TRUE(Messages.TakeRecorded().isEmpty());
}

TEST_F(ReadSheet, FailureMidwayKeepsEarlierRowsCounted)
{
    ASSERT_NO_FATAL_FAILURE(WriteRows(5, 3));
    EXPECT_EQ(Read(std::nullopt), 0);
    // Rows 1 and 2 were complete before the width of row 3 failed to convert, and the rows after
    // it are not read.
    EXPECT_EQ(m_count, 2);
    EXPECT_EQ(m_values, (std::vector<std::string>{"第1行", "第2行"}));
    const QStringList messages = Messages.TakeRecorded();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("数据库错误: ")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("“宽度”")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("“abc”")) << messages[0].toStdString();
}

struct QuotedValueCase
{
    const char *Name;
    std::string Width;
    std::string Quoted;
};

TEST_F(ReadSheet, ConversionMessageQuotesAtMostFortyCharactersOfTheValue)
{
    // The limit counts characters, not bytes. Exactly forty are quoted whole; beyond that an
    // ellipsis follows. "ab" leaves room for 38 of the fifty 宽, each of which is three bytes in
    // UTF-8.
    const QuotedValueCase cases[] = {
        {"Forty", Repeated("x", 40), "“" + Repeated("x", 40) + "”"},
        {"LongestText", Repeated("y", 16000), "“" + Repeated("y", 40) + "…”"},
        {"ChineseCutAtACharacter", "ab" + Repeated("宽", 50), "“ab" + Repeated("宽", 38) + "…”"},
    };
    for (const QuotedValueCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(WriteXls(File("基表.xls"), {{"Sheet1", {{"序号", "值", "宽度"}, {1, "甲", c.Width}}}}));
        EXPECT_EQ(Read(std::nullopt), 0);
        const QStringList messages = Messages.TakeRecorded();
        ASSERT_EQ(messages.size(), 1);
        const std::string message = messages[0].toStdString();
        EXPECT_NE(message.find("的值" + c.Quoted + "不能转换"), std::string::npos) << message.substr(0, 400);
        EXPECT_LT(message.size(), 300u);
    }
}

TEST_F(ReadSheet, AnyOtherFailureBecomesADatabaseErrorMessage)
{
    ASSERT_NO_FATAL_FAILURE(WriteRows(3));
    // Lack of memory gets a text of its own, while another exception is shown with its what()
    // text. Both are thrown at the second row, and rows == 2 below shows that no further row was
    // handed over.
    const std::function<void()> failures[] = {[] { throw std::bad_alloc(); },
                                              [] { throw std::length_error("basic_string::_M_create"); }};
    const char *shown[] = {"数据库错误: 内存不足，无法读取工作簿“基表.xls”",
                           "数据库错误: 读取工作簿“基表.xls”时出错（basic_string::_M_create）"};
    for (int k = 0; k < 2; ++k) {
        int rows = 0;
        const int result = ReadWorkbookSheet(
            {"基表.xls", ReadForm, {}, Query}, std::nullopt,
            [&](CRecordset &) {
                if (++rows == 2)
                    failures[k]();
            },
            nullptr, Messages);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(rows, 2);
        EXPECT_EQ(Messages.TakeRecorded(), QStringList{shown[k]});
    }
}

TEST_F(ReadSheet, FailureBeforeTheQueryOpensLeavesTheCount)
{
    // No workbook has been written yet, so the file is missing.
    EXPECT_EQ(Read(std::nullopt), 0);
    EXPECT_EQ(m_count, 7);
    EXPECT_EQ(Messages.TakeRecorded(), QStringList{"数据库错误: 找不到工作簿文件“基表.xls”"});

    // This file exists but lacks the column 宽度, so it is the query that fails. That too happens
    // before the reset, and the count stays 7.
    ASSERT_NO_FATAL_FAILURE(WriteXls(File("基表.xls"), {{"Sheet1", {{"序号", "值"}, {1, "a"}}}}));
    EXPECT_EQ(Read(std::nullopt), 0);
    EXPECT_EQ(m_count, 7);
    EXPECT_EQ(Messages.TakeRecorded(), QStringList{"数据库错误: 工作簿“基表.xls”中没有列“宽度”"});
}

TEST_F(ReadSheet, WorksWithoutACount)
{
    ASSERT_NO_FATAL_FAILURE(WriteRows(4));
    EXPECT_EQ(Read(std::nullopt, false), 1);
    EXPECT_EQ(m_values.size(), 4u);
    // No reset took place, so the four rows add to the initial 7.
    EXPECT_EQ(m_count, 11); // the action's own additions only
}

} // namespace
