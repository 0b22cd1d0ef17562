/*
 * Tests the .xlsx writer from end to end and the check that a finished package is whole. The
 * fixture gives each test its own target, temp and current folders, so that a write can be
 * followed by a look at what it left behind. Workbooks are written, read back through openpyxl or
 * LibreOffice and compared cell by cell; refusals and failures must name their reason and spare an
 * earlier file. The package check is fed small zip archives built here byte by byte, so that
 * damage can be placed in a chosen part.
 */
#include "Biff8Fixtures.h"
#include "FifoReader.h"
#include "TestSupport.h"
#include "WorkbookReaders.h"
#include "XlsFixtures.h"
#include "platform/SystemError.h"
#include "workbook/driver/xlsx/XlsxPackage.h"
#include "workbook/driver/xlsx/XlsxWriter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <utility>
#include <zlib.h>

namespace {

using Workbook = std::vector<WorksheetData>;

// U+FFFD in UTF-8, which the writer puts in place of bytes that are not UTF-8.
const char *const Replacement = "\xEF\xBF\xBD";

// Every write here has a temp folder of its own ($TMPDIR, where the writer's scratch folder goes) and a
// current folder of its own (where libxlsxwriter would fall back to), so that what a write leaves behind
// can be seen.
class XlsxWriterTest : public testing::Test
{
protected:
    // Covers only the temp and current folders. The target folder holds the workbook after a
    // success, so each test checks that one itself.
    void ExpectNothingLeftBehind()
    {
        EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{});
        EXPECT_EQ(FolderEntries(current.Path()), std::vector<std::string>{});
    }

    // Each sheet's cells as openpyxl reads them, row by row, padded to the longer of the two grids.
    void ExpectReadBack(const Workbook &expected, const std::vector<ReadSheet> &read)
    {
        // A failed ASSERT leaves only this helper and not the calling test; here it keeps the loop
        // from indexing sheets that were not read.
        ASSERT_EQ(read.size(), expected.size());
        for (size_t s = 0; s < expected.size(); ++s) {
            EXPECT_EQ(read[s].Name, expected[s].Name);
            const size_t rows = std::max(expected[s].Rows.size(), read[s].Rows.size());
            // Taking the larger grid finds surplus cells as well as lost ones. CellAt gives an
            // empty cell outside a grid, so a short row equals the same row padded with empty
            // cells.
            const size_t columns = std::max(GridWidth(expected[s].Rows), GridWidth(read[s].Rows));
            // Stops after five differences per sheet, so that one shifted column does not flood
            // the log. Rows and columns in the message count from 0.
            int mismatches = 0;
            for (size_t r = 0; r < rows && mismatches < 5; ++r) {
                for (size_t c = 0; c < columns && mismatches < 5; ++c) {
                    if (CellAt(expected[s].Rows, r, c) != CellAt(read[s].Rows, r, c)) {
                        ++mismatches;
                        ADD_FAILURE() << expected[s].Name << " row " << r << " column " << c << " differs";
                    }
                }
            }
        }
    }

    TemporaryFolder folder;
    TemporaryFolder temp;
    // Needs temp to be constructed already, and members are constructed in the order of
    // declaration. Destruction runs backwards, so this object goes before the folder it points to.
    ScopedVariable tmpdir{"TMPDIR", temp.Path().c_str()};
    TemporaryFolder current;
    // Declared after current for the same reason.
    CurrentDirectory here{current.Path()};
};

WorksheetData NumbersAndChinese()
{
    // Holds gaps, a row one cell short, negative numbers and a number of 15 digits, about as many
    // as a double is sure to keep. The LibreOffice test picks cells out by position, so moving
    // rows or columns here means changing it too.
    return {"记录",
            {{"序号", "名称", "IP地址", "数值", "备注"},
             {1.0, "一号楼大厅", "192.168.1.10", 25.5, "正常"},
             {2.0, "O'Brien's 子钟", "192.168.1.11", -3.0, std::monostate{}},
             {3.0, std::monostate{}, "192.168.1.12", -0.125},
             {999999999999999.0, "三层'走廊'", std::monostate{}, 1e10, "未知"},
             {-5.0, "零", 0.0, 0.1, 536870912.0}}};
}

// Texts that the package's XML holds as they are.
WorksheetData PlainTexts()
{
    // Includes DEL and U+009B, control characters that XML 1.0 still allows, and U+10FFFF, the
    // highest code point.
    return {"plain", {{"a\tb\nc", "<&>\"'", "\x7f\xC2\x9B", "100%"}, {"café", "naïve ÀÿÞ×", "时钟⏰😀", "\U0010FFFF"}}};
}

// Texts that the package's XML holds escaped ("_x001B_"): control characters (those that a clock's
// text may hold), texts that look like such escapes, and the two characters that XML cannot hold.
// openpyxl 3.0 does not read these escapes back (it leaves "_x001B_" as it is and drops every "x005F_"),
// and LibreOffice gives a carriage return ("_x000D_") as a line feed.
WorksheetData EscapedTexts()
{
    // The second row is the widest with nine texts, a number that the LibreOffice test relies on.
    // The last row holds U+FFFE and U+FFFF; its first literal is split so that the hex escape does
    // not take in the b.
    return {"escaped",
            {{"\x01\x1b[31m红\x1b[0m", "\x08\x0b\x0c", "\x1f"},
             {"_x0041_", "_X00e9_", "a_x000D_b", "__x0041__", "_x004_", "_x005F_", "_xyz", "_x_", "x_"},
             {"a\xEF\xBF\xBE"
              "b",
              "\xEF\xBF\xBF"}}};
}

} // namespace

TEST_F(XlsxWriterTest, WorkbooksReadBackInOpenpyxlAsWritten)
{
    const std::string r = Replacement;
    // Expected lists only the cells that hold something, as ExpectReadBack pads the rest: after
    // empty texts are written, just the "x" in the second column is left to find. The longest
    // texts hit the limit exactly, with the emoji's 2 units and 32765 letters making 32767, and
    // 16384 columns is the full width of a sheet.
    const struct
    {
        const char *Name;
        Workbook Sheets;
        Workbook Expected = {}; // where a reader gives back something else than was written
    } cases[] = {
        {"numbers and Chinese on two sheets",
         {NumbersAndChinese(), {"Sheet2", {{"项目", "值"}, {"同步周期", 64.0}, {std::monostate{}, "第二页"}}}}},
        {"markup characters, line breaks, Latin-1 and emoji", {PlainTexts()}},
        {"empty texts and an empty sheet",
         {{"空", {}}, {"Empty texts", {{"", "x", ""}, {}, {std::monostate{}, ""}}}},
         {{"空", {}}, {"Empty texts", {{std::monostate{}, "x"}}}}},
        {"bytes that are not UTF-8",
         {{"bad\xFFname",
           {{"a\xFF"
             "b",
             "\xE6\x97", "\xC0\xAF", "\xED\xA0\x80", "ok\xE4\xB8\xAD"}}}},
         {{"bad" + r + "name", {{"a" + r + "b", r, r + r, r + r + r, "ok中"}}}}},
        {"the longest texts and the widest row",
         {{"s",
           {{ChineseText(32767, 3), LatinText(32767, 2), "😀" + std::string(32765, 'y')},
            std::vector<WorkbookCell>(16384, "列")}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The same path serves each case, so from the second one on the write also replaces an
        // earlier workbook.
        const std::string path = folder.File("记录 1.xlsx");
        std::string error;
        ASSERT_TRUE(WriteXlsxWorkbook(path, c.Sheets, error)) << error;
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"记录 1.xlsx"});
        ExpectNothingLeftBehind();
        std::vector<ReadSheet> read;
        ASSERT_TRUE(ReadWithOpenpyxl(path, read, error)) << error;
        // An empty Expected means that the workbook must come back just as it was written.
        ExpectReadBack(c.Expected.empty() ? c.Sheets : c.Expected, read);
    }
}

// A second reader guards against a file that suits openpyxl alone. The numbers and the plain texts
// are compared between the two readers, the escaped texts with their source.
TEST_F(XlsxWriterTest, LibreOfficeReadsEveryTextAsWrittenAndTheCellsAsOpenpyxlDoes)
{
    const Workbook sheets = {NumbersAndChinese(), PlainTexts(), EscapedTexts()};
    const std::string path = folder.File("calc.xlsx");
    std::string error;
    ASSERT_TRUE(WriteXlsxWorkbook(path, sheets, error)) << error;
    const std::vector<XlsSheet> calc = ReadWithCalc(path);
    const std::vector<XlsSheet> openpyxl = ReadXlsx(path);
    // LibreOffice gives the sheets in the order of their names.
    ASSERT_EQ(calc.size(), 3u);
    ASSERT_EQ(openpyxl.size(), 3u);
    EXPECT_EQ(calc[0].Name, "escaped");
    EXPECT_EQ(calc[1].Name, "plain");
    EXPECT_EQ(calc[1].Rows, openpyxl[1].Rows);
    EXPECT_EQ(calc[2].Name, "记录");
    // The sheet written first comes last from LibreOffice, hence index 2 against 0.
    EXPECT_EQ(calc[2].Rows, openpyxl[0].Rows);
    EXPECT_EQ(calc[2].Rows[4][0], XlsCell(999999999999999.0));
    EXPECT_EQ(calc[2].Rows[1][2], XlsCell("192.168.1.10"));

    // The expected rows are built from the texts themselves, because openpyxl does not undo the
    // escapes. std::get throws if a cell of that sheet is not text, so the fixture has to stay
    // free of numbers and gaps.
    std::vector<XlsRow> escaped;
    for (const auto &row : EscapedTexts().Rows) {
        XlsRow &cells = escaped.emplace_back();
        for (const WorkbookCell &cell : row)
            cells.emplace_back(std::get<std::string>(cell));
        // LibreOffice's rows come back as wide as the widest one, so the rows of three and two
        // texts are padded to nine cells.
        cells.resize(9);
    }
    EXPECT_EQ(calc[0].Rows, escaped);
}

TEST_F(XlsxWriterTest, RefusesWhatAnXlsxCannotHoldAndWritesNothing)
{
    // Sizes lie one beyond the limit: 1048577 rows where 1048576 fit, 16385 columns where 16384
    // fit, 32768 units of text where 32767 fit. The rows of the tall sheet are empty, so their
    // count alone must lead to the refusal. Cells are named as in a spreadsheet: the second value
    // of the second row is B2.
    const struct
    {
        const char *Name;
        Workbook Sheets;
        const char *Mentions;
    } cases[] = {
        {"no sheets", {}, "至少要有一个工作表"},
        {"a name of 32 characters", {{std::string(32, 'a'), {{1.0}}}}, "应有 1 到 31 个字符"},
        {"a name with a bracket", {{"a[b", {}}}, "含有“[”"},
        {"a name that begins with an apostrophe", {{"'记录", {}}}, "以 ' 开头或结尾"},
        {"a name that ends with an apostrophe", {{"记录'", {}}}, "以 ' 开头或结尾"},
        {"too many rows", {{"s", std::vector<std::vector<WorkbookCell>>(1048577)}}, "有 1048577 行"},
        {"too many columns", {{"s", {{1.0}, std::vector<WorkbookCell>(16385, 1.0)}}}, "第 2 行有 16385 列"},
        {"a text too long", {{"s", {{1.0, LatinText(32768, 1)}}}}, "单元格 B1"},
        {"a number that is not finite",
         {{"s", {{1.0}, {2.0, std::numeric_limits<double>::infinity()}}}},
         "单元格 B2 不是有限的数"},
        {"not a number", {{"s", {{std::nan("")}}}}, "单元格 A1 不是有限的数"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::string error;
        EXPECT_FALSE(WriteXlsxWorkbook(folder.File("out.xlsx"), c.Sheets, error));
        EXPECT_NE(error.find(c.Mentions), std::string::npos) << error;
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{});
        // A refusal must not leave a scratch folder either.
        ExpectNothingLeftBehind();
    }
}

TEST_F(XlsxWriterTest, AScratchFileCutShortFailsTheWriteAndKeepsTheEarlierFile)
{
    // libxlsxwriter writes each part into a scratch file and then packs it; a part cut short there (here
    // by a limit of the file size that the packed workbook stays under) would go into the package as it is.
    WorksheetData large{"s", {}};
    // The size has to suit the limit below: 524288 bytes leave about 26 for each of the 20000
    // rows, less than the XML of five cells takes, while the repeated values pack well. A smaller
    // sheet might fit and the write would succeed.
    for (int r = 0; r < 20000; ++r)
        large.Rows.push_back({static_cast<double>(r), "一号楼大厅", "192.168.1.10", 25.5, "正常"});
    const std::string path = folder.File("out.xlsx");
    WriteBytes(path, "the earlier record");
    std::string error;
    {
        // The limit object lives only for this block, so that the second write has room.
        FileSizeLimit limit(512 * 1024);
        EXPECT_FALSE(WriteXlsxWorkbook(path, {large}, error));
    }
    EXPECT_NE(error.find("不完整"), std::string::npos) << error;
    // The message has to name the temp folder, because the lack of room is there and not at the
    // target.
    EXPECT_NE(error.find("临时文件夹“" + temp.Path() + "”中的文件没有写完整"), std::string::npos) << error;
    // Compared inside EXPECT_TRUE, so that a failure does not print a whole binary workbook.
    EXPECT_TRUE(ReadBytes(path) == "the earlier record") << "the earlier record was replaced";
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"out.xlsx"});
    ExpectNothingLeftBehind();

    // With room the same workbook is written whole.
    ASSERT_TRUE(WriteXlsxWorkbook(path, {large}, error)) << error;
    const std::vector<XlsSheet> read = ReadXlsx(path);
    ASSERT_EQ(read.size(), 1u);
    ASSERT_EQ(read[0].Rows.size(), 20000u);
    // The last row holds its own index, which shows that the sheet was written to its end.
    EXPECT_EQ(read[0].Rows[19999][0], XlsCell(19999));
}

TEST_F(XlsxWriterTest, ATempFolderThatCannotTakeTheScratchFolderIsNamedWithTheReason)
{
    // A plain file to serve as TMPDIR: a folder cannot be created below it, and the attempt gives
    // ENOTDIR.
    WriteBytes(temp.File("file"), "x");
    const struct
    {
        const char *Name;
        std::string TempFolder;
        std::string Reason;
    } cases[] = {
        {"missing", temp.File("missing"), "文件夹不存在"},
        {"a file", temp.File("file"), SystemErrorText(ENOTDIR)},
    };
    const std::string path = folder.File("out.xlsx");
    WriteBytes(path, "the earlier record");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Takes the place of the fixture's TMPDIR for one pass of the loop, as the object ends
        // with the loop body.
        ScopedVariable elsewhere("TMPDIR", c.TempFolder.c_str());
        std::string error;
        EXPECT_FALSE(WriteXlsxWorkbook(path, {NumbersAndChinese()}, error));
        // The text is matched from the target through the temp folder to the reason, so that a
        // user can tell which of the two folders is at fault.
        EXPECT_NE(error.find("无法写入“" + path + "”：无法在临时文件夹“" + c.TempFolder + "”中建立文件夹：" + c.Reason),
                  std::string::npos)
            << error;
        EXPECT_TRUE(ReadBytes(path) == "the earlier record") << "the earlier record was replaced";
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"out.xlsx"});
    }
    // The planted file is all that may be there; ExpectNothingLeftBehind would stumble over it.
    EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{"file"});
}

TEST_F(XlsxWriterTest, AFifoIsWrittenInPlaceWithTheWholePackage)
{
    // The reader is set up before the write, because opening a FIFO for writing waits until some
    // process has it open for reading.
    FifoReader fifo(folder.File("fifo.xlsx"));
    std::string error;
    ASSERT_TRUE(WriteXlsxWorkbook(folder.File("fifo.xlsx"), {NumbersAndChinese()}, error)) << error;
    TemporaryFolder check;
    // A zip archive is read from the directory at its end, which needs a file that can be sought
    // in, so the bytes from the pipe are stored first.
    WriteBytes(check.File("through-fifo.xlsx"), fifo.Text());
    std::vector<ReadSheet> read;
    ASSERT_TRUE(ReadWithOpenpyxl(check.File("through-fifo.xlsx"), read, error)) << error;
    ExpectReadBack({NumbersAndChinese()}, read);
    struct stat status = {};
    // lstat looks at the entry itself without following a link. Still finding a FIFO shows that
    // the writer did not put a regular file in its place by renaming.
    ASSERT_EQ(lstat(folder.File("fifo.xlsx").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"fifo.xlsx"});
    ExpectNothingLeftBehind();
}

namespace {

// Appends the low 16 bits with the lower byte first, as zip fields are stored; higher bits are
// dropped.
void PutU16(std::string &out, uint32_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// The lower half goes first, so 0x04034b50 becomes the bytes 50 4B 03 04, which begin with the
// letters PK.
void PutU32(std::string &out, uint32_t value)
{
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// A zip archive whose members are stored as they are, as an independent maker of packages would make it;
// badChecksum gives the first member a wrong one.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>> &members, bool badChecksum = false)
{
    // Members go into archive while their directory entries gather apart, since the directory has
    // to follow the last member.
    std::string archive, directory;
    for (size_t i = 0; i < members.size(); ++i) {
        const auto &[name, content] = members[i];
        const auto bytes = reinterpret_cast<const Bytef *>(content.data());
        // Flipping the lowest bit is sure to give a different checksum. The wrong value goes into
        // the member's header and its directory entry alike, so only a check against the content
        // can find it.
        const uint32_t checksum = static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(content.size())))
            ^ (badChecksum && i == 0 ? 1u : 0u);
        // Taken before the member's header is appended, because the directory entry must point to
        // that header.
        const auto offset = static_cast<uint32_t>(archive.size());
        const auto size = static_cast<uint32_t>(content.size());
        PutU32(archive, 0x04034b50);
        for (uint32_t field : {20u, 0u, 0u, 0u, 0u})
            PutU16(archive, field);
        // The size is given twice, packed and unpacked, and the two are equal because nothing is
        // compressed.
        for (uint32_t field : {checksum, size, size})
            PutU32(archive, field);
        PutU16(archive, static_cast<uint32_t>(name.size()));
        PutU16(archive, 0);
        archive += name + content;

        PutU32(directory, 0x02014b50);
        for (uint32_t field : {20u, 20u, 0u, 0u, 0u, 0u})
            PutU16(directory, field);
        for (uint32_t field : {checksum, size, size})
            PutU32(directory, field);
        for (uint32_t field : {static_cast<uint32_t>(name.size()), 0u, 0u, 0u, 0u})
            PutU16(directory, field);
        PutU32(directory, 0);
        PutU32(directory, offset);
        directory += name;
    }
    // Must be read before the directory is appended; the closing record leads a reader back to
    // this place.
    const auto directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    PutU32(archive, 0x06054b50);
    // The number of members appears twice: for this disk and for the whole archive, which has just
    // one disk.
    for (uint32_t field : {0u, 0u, static_cast<uint32_t>(members.size()), static_cast<uint32_t>(members.size())})
        PutU16(archive, field);
    PutU32(archive, static_cast<uint32_t>(directory.size()));
    PutU32(archive, directoryOffset);
    PutU16(archive, 0);
    return archive;
}

// Goes first in each test archive, so it is the part that badChecksum spoils and that the expected
// problem then names.
const std::pair<std::string, std::string> ContentTypes = {
    "[Content_Types].xml",
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types xmlns=\"t\"><Default Extension=\"xml\" "
    "ContentType=\"application/xml\"/></Types>"};

} // namespace

TEST(XlsxPackage, APartCutShortOrAlteredIsFound)
{
    // The declaration and comment before the root element and the line feed after it are
    // deliberate variety: a whole part need not begin with its root or stop right at the end tag.
    const std::string sheet = "<?xml version=\"1.0\"?>\n<!-- s -->\n<worksheet xmlns=\"w\"><sheetData><row r=\"1\"><c "
                              "r=\"A1\"><v>1</v></c></row></sheetData></worksheet>\n";
    const std::string name = "xl/worksheets/sheet1.xml";
    // Damage is told apart by kind. Halving the sheet loses most of its end, while dropping 6
    // bytes takes only the last letters of the end tag, its bracket and the line feed. Both
    // archives carry checksums that match the shortened content, so the checksum cannot reveal the
    // cut and the XML itself must.
    const struct
    {
        const char *Name;
        std::string Archive;
        const char *Problem; // empty when the package is whole
    } cases[] = {
        {"whole parts", StoredZip({ContentTypes, {"xl/workbook.xml", "<workbook/>"}, {name, sheet}}), ""},
        {"a part cut short", StoredZip({ContentTypes, {name, sheet.substr(0, sheet.size() / 2)}}),
         "“xl/worksheets/sheet1.xml”不完整"},
        {"a part cut just before its end tag", StoredZip({ContentTypes, {name, sheet.substr(0, sheet.size() - 6)}}),
         "“xl/worksheets/sheet1.xml”不完整"},
        {"an empty part", StoredZip({ContentTypes, {name, ""}}), "“xl/worksheets/sheet1.xml”不完整"},
        {"a part whose checksum is wrong", StoredZip({ContentTypes, {name, sheet}}, true),
         "“[Content_Types].xml”不完整"},
        {"a part that is not XML is taken as it is", StoredZip({ContentTypes, {"xl/media/image1.png", "\x89PNG"}}), ""},
        {"no directory", std::string("PK\x03\x04 and nothing else", 21), "不是完整的 zip 压缩包"},
        {"nothing", "", "不是完整的 zip 压缩包"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::string problem;
        const bool whole = IsCompleteXlsxPackage(reinterpret_cast<const unsigned char *>(c.Archive.data()),
                                                 c.Archive.size(), problem);
        // The verdict and the text are checked separately, so a package that is refused over the
        // wrong part still fails its case.
        EXPECT_EQ(whole, std::string(c.Problem).empty()) << problem;
        EXPECT_NE(problem.find(c.Problem), std::string::npos) << problem;
    }
}
