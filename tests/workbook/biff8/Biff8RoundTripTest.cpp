/*
 * Writes workbooks with WriteBiff8Workbook and compares what two independent readers, xlrd and
 * FreeXL, give back cell by cell. The cases aim at places where the format is delicate: strings
 * that cross shared string records, numbers at the edges of the compact encoding, broken UTF-8 and
 * the largest sizes. A case's workbook is also its expectation unless it supplies another one.
 * Texts too long for FreeXL form a suite of their own that runs with xlrd only.
 */
#include "Biff8Fixtures.h"
#include "TestSupport.h"
#include "WorkbookReaders.h"
#include "workbook/driver/biff8/Biff8Writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>

namespace {

using Workbook = std::vector<WorksheetData>;

// The workbooks are built when a case runs, not when the cases are listed.
struct RoundTripCase
{
    const char *Name;
    std::function<Workbook()> Sheets;
    // What a reader gives back, where that differs from what was written.
    std::function<Workbook()> Expected = nullptr;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RoundTripCase &c, std::ostream *out)
{
    *out << c.Name;
}

// Seventeen significant digits tell any two different doubles apart, so a mismatch never prints as
// two equal numbers. Long texts are cut at 60 bytes, which may fall inside a character, and their
// full size is added.
std::string Describe(const WorkbookCell &cell)
{
    if (const auto *number = std::get_if<double>(&cell)) {
        char text[40];
        std::snprintf(text, sizeof text, "number %.17g", *number);
        return text;
    }
    if (const auto *text = std::get_if<std::string>(&cell)) {
        if (text->size() <= 60)
            return "text \"" + *text + "\"";
        return "text \"" + text->substr(0, 60) + "...\" of " + std::to_string(text->size()) + " bytes";
    }
    return "empty";
}

void ExpectSameSheets(const std::vector<WorksheetData> &expected, const std::vector<ReadSheet> &read, bool checkSize)
{
    // Must hold before the loop, which indexes both lists with the same number.
    ASSERT_EQ(read.size(), expected.size());
    for (size_t s = 0; s < expected.size(); ++s) {
        EXPECT_EQ(read[s].Name, expected[s].Name);
        const size_t width = GridWidth(expected[s].Rows);
        if (checkSize) {
            // A sheet whose rows hold no cells counts as having no height, however many rows were
            // listed. Empty texts still count towards the size: a row of "", "x", "" is three
            // columns wide.
            EXPECT_EQ(read[s].Height, width == 0 ? 0 : expected[s].Rows.size()) << expected[s].Name;
            EXPECT_EQ(read[s].Width, width) << expected[s].Name;
        }
        // The loops cover the larger of both grids, so a cell that the reader found beyond the
        // expected ones is reported too.
        const size_t rows = std::max(expected[s].Rows.size(), read[s].Rows.size());
        const size_t columns = std::max(width, GridWidth(read[s].Rows));
        // Five reports for a sheet are enough; a shift in a large one would otherwise print
        // thousands.
        int mismatches = 0;
        for (size_t r = 0; r < rows && mismatches < 5; ++r) {
            for (size_t c = 0; c < columns && mismatches < 5; ++c) {
                const WorkbookCell want = CellAt(expected[s].Rows, r, c);
                const WorkbookCell got = CellAt(read[s].Rows, r, c);
                if (want != got) {
                    ++mismatches;
                    ADD_FAILURE() << expected[s].Name << " row " << r << " column " << c << ": expected "
                                  << Describe(want) << ", read " << Describe(got);
                }
            }
        }
    }
}

// The RK rows surround the range of the 30-bit signed integer that a compact number cell can hold:
// 536870911 and -536870912 are its ends, and 536870912 and -536870913 lie just outside. 0.1 and
// 1/3 need the full double. The rows differ in length on purpose.
std::vector<WorksheetData> ChineseRecords()
{
    WorksheetData records{"记录",
                          {{"序号", "名称", "IP地址", "数值", "备注"},
                           {1.0, "一号楼大厅", "192.168.1.10", 25.5, "正常"},
                           {2.0, "O'Brien's 子钟", "192.168.1.11", -3.0, std::monostate{}},
                           {3.0, std::monostate{}, "192.168.1.12", -0.125},
                           {4.0, "三层'走廊'", std::monostate{}, 1e10, "未知"},
                           {5.0, "RK 边界", 536870911.0, 536870912.0, -536870912.0},
                           {6.0, "RK 以外", -536870913.0, 0.1, 1.0 / 3.0},
                           {7.0, "零", 0.0, -7.0, std::monostate{}}}};
    WorksheetData second{"Sheet2", {{"项目", "值"}, {"同步周期", 64.0}, {std::monostate{}, "第二页"}}};
    return {records, second};
}

// Columns take turns by c % 3: unique texts, whole numbers from -19999 to 19997, and fractions in
// 64ths, which a double holds exactly. A third-column cell is left empty where r + c is a multiple
// of 7, as at row 5, column 2, so gaps fall at changing places.
std::vector<WorksheetData> ThousandByForty()
{
    WorksheetData sheet{"Sheet1", {}};
    for (size_t r = 0; r < 1000; ++r) {
        std::vector<WorkbookCell> row;
        for (size_t c = 0; c < 40; ++c) {
            if (c % 3 == 0)
                row.emplace_back(std::in_place_type<std::string>, "设备" + std::to_string(r * 40 + c));
            else if (c % 3 == 1)
                row.emplace_back(std::in_place_type<double>, static_cast<double>(r * 40 + c) - 20000.0);
            else if ((r + c) % 7 != 0)
                row.emplace_back(std::in_place_type<double>, r + c / 64.0);
            else
                row.emplace_back();
        }
        sheet.Rows.push_back(std::move(row));
    }
    return {sheet};
}

// The counterpart of the refusals: 65536 rows, 256 columns and names of 31 characters must pass.
// The text in the last row and the number in each other row show that none was dropped or moved.
std::vector<WorksheetData> LimitsAtTheirMaximum()
{
    WorksheetData tall{"65536 rows", std::vector<std::vector<WorkbookCell>>(65536)};
    for (size_t r = 0; r < tall.Rows.size(); ++r)
        tall.Rows[r] = {static_cast<double>(r)};
    tall.Rows.back() = {"最后"};
    WorksheetData wide{ChineseText(31, 7), {{}}};
    for (size_t c = 0; c < 256; ++c)
        wide.Rows[0].push_back("列" + std::to_string(c));
    return {tall, wide, WorksheetData{"abcdefghijklmnopqrstuvwxyz01234", {{"x"}}}};
}

// U+FFFD in UTF-8, the character expected wherever the input bytes are not valid.
const char *const Replacement = "\xEF\xBF\xBD";

enum Script { Latin, Chinese };

// A workbook whose first shared string leaves room bytes of its record to a text of the script.
std::function<Workbook()> Boundary(size_t room, Script script, size_t length)
{
    // Captures by value, because the returned function runs long after the arguments are gone.
    return [=] {
        const std::string text = script == Chinese ? ChineseText(length, 9) : LatinText(length, 9);
        return Workbook{SharedStringBoundarySheet("s", room, text)};
    };
}

std::vector<RoundTripCase> Cases()
{
    // The rooms follow from a three-byte string header and one or two bytes a character. Room 2
    // cannot hold the header; room 4 leaves one byte after it, too few for a Chinese character;
    // room 5 holds exactly one. 3 + 2 * 40 = 83 lets 40 of them end with the record.
    return {
        {"ChineseRecordsOnTwoSheets", ChineseRecords},
        {"ThousandRowsByFortyColumns", ThousandByForty},
        {"LongTextsStraddleSharedStringRecords", [] { return Workbook{LongTextsSheet()}; }},
        {"LatinStringStraddlesFirstRecord", Boundary(100, Latin, 500)},
        {"ChineseStringStraddlesOddRoom", Boundary(101, Chinese, 500)},
        {"ChineseStringStraddlesEvenRoom", Boundary(102, Chinese, 500)},
        {"HeaderFitsButNotFirstChineseChar", Boundary(4, Chinese, 30)},
        {"HeaderFitsButNotFirstLatinChar", Boundary(3, Latin, 30)},
        {"HeaderDoesNotFit", Boundary(2, Chinese, 30)},
        {"OneChineseCharFitsExactly", Boundary(5, Chinese, 30)},
        {"StringEndsAtRecordEnd", Boundary(3 + 2 * 40, Chinese, 40)},
        // The longest texts that start mid-record and still end within the next record.
        {"LongestTextsWithinTwoRecords",
         [] {
             // Two whole records hold 8221 + 8223 = 16444 Latin characters, as the first gives
             // three bytes to the header and the second one to a repeated flag byte. In Chinese
             // that is 4110 + 4111 = 8221.
             return Workbook{SharedStringBoundarySheet("s", 5000, ChineseText(8221, 4)),
                             {"t", {{LatinText(3000, 1)}, {LatinText(16444, 5)}}}};
         }},
        {"LatinOneAndEmoji",
         [] {
             // é alone fits one byte, but together with 时 the whole string needs two bytes a
             // character. Emoji and U+10FFFF lie beyond 16 bits and take surrogate pairs.
             return Workbook{
                 {"Café", {{"café", "é", "naïve ÀÿÞ×"}, {"时钟⏰😀", "😀", "é时"}, {"\U0010FFFF", "a\tb\nc"}}}};
         }},
        {"EmptyTextsAndEmptySheet",
         [] { return Workbook{{"空", {}}, {"Empty texts", {{"", "x", ""}, {}, {std::monostate{}, ""}}}}; },
         [] { return Workbook{{"空", {}}, {"Empty texts", {{std::monostate{}, "x", std::monostate{}}, {}, {}}}}; }},
        {"InvalidUtf8IsReplaced",
         [] {
             // The first literal is split because a b right after \xFF would be read as another
             // hex digit. The sequence cut short gives one replacement, while the overlong form,
             // the encoded surrogate and the value above U+10FFFF give one for each of their
             // bytes: two, three and four. The last text is valid and must stay.
             return Workbook{{"bad\xFFname",
                              {{"a\xFF" "b", "\xE6\x97", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                "ok\xE4\xB8\xAD"}}}};
         },
         [] {
             const std::string r = Replacement;
             return Workbook{{"bad" + r + "name", {{"a" + r + "b", r, r + r, r + r + r, r + r + r + r, "ok中"}}}};
         }},
        {"LimitsAtTheirMaximum", LimitsAtTheirMaximum},
    };
}

// FreeXL 1.0.6 reads no string that runs over more than two records (8221 Chinese or 16444 Latin
// characters at most), so texts longer than that are checked with xlrd alone.
std::vector<RoundTripCase> CasesBeyondFreeXl()
{
    return {
        {"LongestCellTexts",
         [] {
             // 32767 is the most a cell may hold, counted in UTF-16 units: the emoji's two and
             // 32765 letters reach it exactly. 8222 Chinese characters are one more than two
             // records can take.
             return Workbook{{"s",
                              {{ChineseText(32767, 3), LatinText(32767, 2)},
                               {"😀" + std::string(32765, 'y'), ChineseText(8222, 1)}}}};
         }},
    };
}

using Reader = bool (*)(const std::string &path, std::vector<ReadSheet> &sheets, std::string &error);

class Biff8RoundTrip : public testing::TestWithParam<RoundTripCase>
{
protected:
    // Writes the case's workbook and checks what the reader gives back; checkSize for a reader that
    // takes the sheet's size from its DIMENSIONS record rather than from its cells.
    void ExpectReadBack(Reader reader, bool checkSize)
    {
        const std::string path = m_folder.File("记录 1.xls");
        const Workbook sheets = GetParam().Sheets();
        std::string error;
        ASSERT_TRUE(WriteBiff8Workbook(path, sheets, error)) << error;
        // Nothing but the workbook may remain, so a leftover temporary file fails the test.
        EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string>{"记录 1.xls"});
        std::vector<ReadSheet> read;
        ASSERT_TRUE(reader(path, read, error)) << error;
        ExpectSameSheets(GetParam().Expected ? GetParam().Expected() : sheets, read, checkSize);
    }

private:
    TemporaryFolder m_folder;
};

} // namespace

TEST_P(Biff8RoundTrip, ReadsBackInXlrd)
{
    ExpectReadBack(ReadWithXlrd, false);
}

TEST_P(Biff8RoundTrip, ReadsBackInFreeXl)
{
    ExpectReadBack(ReadWithFreeXl, true);
}

INSTANTIATE_TEST_SUITE_P(Workbooks, Biff8RoundTrip, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<RoundTripCase> &info) { return info.param.Name; });

using Biff8RoundTripBeyondFreeXl = Biff8RoundTrip;

// The alias gives these cases a suite name of their own. Tests are registered by that name, so the
// FreeXL test of the other suite does not run for them.
TEST_P(Biff8RoundTripBeyondFreeXl, ReadsBackInXlrd)
{
    ExpectReadBack(ReadWithXlrd, false);
}

INSTANTIATE_TEST_SUITE_P(Workbooks, Biff8RoundTripBeyondFreeXl, testing::ValuesIn(CasesBeyondFreeXl()),
                         [](const testing::TestParamInfo<RoundTripCase> &info) { return info.param.Name; });

// The format has no infinity or NaN, so such cells are written as the error #NUM!, whose code is
// 36. The reader hands an error back as text. The plain numbers on both sides show that the
// neighbouring cells keep their values and places.
TEST(Biff8Numbers, NonFiniteNumbersBecomeNumErrors)
{
    TemporaryFolder folder;
    const std::string path = folder.File("n.xls");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::string error;
    ASSERT_TRUE(WriteBiff8Workbook(path, {{"n", {{1.0, inf, -inf, nan, 2.0}}}}, error)) << error;
    std::vector<ReadSheet> sheets;
    ASSERT_TRUE(ReadWithXlrd(path, sheets, error)) << error;
    const std::string numError = "#ERROR 36";
    ExpectSameSheets({{"n", {{1.0, numError, numError, numError, 2.0}}}}, sheets, false);
}
