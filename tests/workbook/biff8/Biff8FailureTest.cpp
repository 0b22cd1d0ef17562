/*
 * Drives the workbook writers into failure and checks that an error is reported and the disk stays
 * as it was. One parameterised suite hands the BIFF8 writer workbooks beyond the format's limits
 * and expects an empty folder afterwards. A second crosses file system failures with the .xls and
 * the .xlsx writer and compares a snapshot of the folder, taken once the case is prepared, with
 * one taken after the write. The last tests cover success: an earlier file is replaced, and a bare
 * file name works. New limits or failures are added as rows of the two case tables.
 */
#include "Biff8Fixtures.h"
#include "TestSupport.h"
#include "WorkbookReaders.h"
#include "XlsFixtures.h"
#include "workbook/driver/biff8/Biff8Writer.h"
#include "workbook/driver/xlsx/XlsxWriter.h"
#include "platform/SystemError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>

namespace {

using Workbook = std::vector<WorksheetData>;

struct RefusalCase
{
    const char *Name;
    std::function<Workbook()> Sheets; // built when the case runs
    const char *Mentions; // a part of the error text that tells what is wrong
};

// One number per row keeps the sheet valid in everything but its height: 65537 rows is one more
// than the 65536 that a BIFF8 sheet can hold.
WorksheetData SheetWithRows(size_t rows)
{
    return {"Sheet1", std::vector<std::vector<WorkbookCell>>(rows, std::vector<WorkbookCell>{1.0})};
}

// GoogleTest finds this overload by argument-dependent lookup and prints the name of a failing
// case in place of the raw bytes of the struct.
void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << c.Name;
}

std::vector<RefusalCase> RefusalCases()
{
    // Sizes lie just beyond a limit: 257 columns where 256 fit, 32 characters where 31 fit. Text
    // length counts in UTF-16 units, so the emoji's 2 units and 32766 letters make 32768, one over
    // 32767, though the text has only 32767 characters. The cell names pin row and column: two
    // empty rows before that text put it in A4.
    return {
        {"NoSheets", [] { return Workbook{}; }, "至少要有一个工作表"},
        {"EmptyName", [] { return Workbook{{"", {{1.0}}}}; }, "应有 1 到 31 个字符"},
        {"NameOf32Characters", [] { return Workbook{{std::string(32, 'a'), {{1.0}}}}; }, "应有 1 到 31 个字符"},
        {"ChineseNameOf32Characters", [] { return Workbook{{ChineseText(32, 1), {{1.0}}}}; }, "应有 1 到 31 个字符"},
        {"NameWithColon", [] { return Workbook{{"a:b", {}}}; }, "含有“:”"},
        {"NameWithBackslash", [] { return Workbook{{"a\\b", {}}}; }, "含有“\\”"},
        {"NameWithSlash", [] { return Workbook{{"a/b", {}}}; }, "含有“/”"},
        {"NameWithQuestionMark", [] { return Workbook{{"a?b", {}}}; }, "含有“?”"},
        {"NameWithAsterisk", [] { return Workbook{{"a*b", {}}}; }, "含有“*”"},
        {"NameWithOpeningBracket", [] { return Workbook{{"[a", {}}}; }, "含有“[”"},
        {"NameWithClosingBracket", [] { return Workbook{{"a]", {}}}; }, "含有“]”"},
        {"SameNameTwice", [] { return Workbook{{"记录", {}}, {"记录", {}}}; }, "用了不止一次"},
        {"NamesDifferingInCase", [] { return Workbook{{"Sheet1", {}}, {"SHEET1", {}}}; }, "用了不止一次"},
        {"NamesDifferingInCaseBeyondAscii", [] { return Workbook{{"Été", {}}, {"éTÉ", {}}}; }, "用了不止一次"},
        {"TooManyRows", [] { return Workbook{SheetWithRows(65537)}; }, "有 65537 行"},
        {"TooManyColumns", [] { return Workbook{{"Sheet1", {{1.0}, std::vector<WorkbookCell>(257, 1.0)}}}; },
         "第 2 行有 257 列"},
        {"CellTooLong", [] { return Workbook{{"Sheet1", {{1.0, LatinText(32768, 1)}}}}; }, "单元格 B1"},
        {"CellTooLongInSurrogatePairs",
         [] { return Workbook{{"Sheet1", {{1.0}, {}, {}, {"😀" + std::string(32766, 'x')}}}}; }, "单元格 A4"},
    };
}

class Biff8Refusal : public testing::TestWithParam<RefusalCase>
{
};

} // namespace

TEST_P(Biff8Refusal, RefusesWithAnErrorAndWritesNothing)
{
    TemporaryFolder folder;
    std::string error;
    EXPECT_FALSE(WriteBiff8Workbook(folder.File("out.xls"), GetParam().Sheets(), error));
    EXPECT_NE(error.find(GetParam().Mentions), std::string::npos) << error;
    // Not even a temporary file may stay, so the whole folder is looked at and not just out.xls.
    EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to differ,
// so each Name in the table has to keep to that.
INSTANTIATE_TEST_SUITE_P(Limits, Biff8Refusal, testing::ValuesIn(RefusalCases()),
                         [](const testing::TestParamInfo<RefusalCase> &info) { return info.param.Name; });

namespace {

const std::vector<WorksheetData> Records = {{"记录", {{"序号", "名称"}, {1.0, "一号楼"}}}};
const std::string OldContent = "an earlier workbook that must survive";

// The test writes Sheets under SizeLimit to the path that Prepare returned. The two defaults let a
// case that fails on its path alone leave both out.
struct FailedWriteCase
{
    const char *Name;
    // Prepares the folder and returns the path to write to.
    std::function<std::string(const TemporaryFolder &)> Prepare;
    int Reason; // the errno whose text the error carries
    std::function<std::vector<WorksheetData>()> Sheets = [] { return Records; };
    rlim_t SizeLimit = RLIM_INFINITY;
};

void PrintTo(const FailedWriteCase &c, std::ostream *out)
{
    *out << c.Name;
}

std::vector<FailedWriteCase> FailedWriteCases()
{
    return {
        {"MissingFolder", [](const TemporaryFolder &f) { return f.File("missing/out.xls"); }, ENOENT},
        {"ParentIsAFile",
         [](const TemporaryFolder &f) {
             WriteBytes(f.File("plain"), OldContent);
             return f.File("plain/out.xls");
         },
         ENOTDIR},
        {"TargetIsAFolder",
         [](const TemporaryFolder &f) {
             std::filesystem::create_directory(f.File("out.xls"));
             // The inner file lets the snapshot show whether the folder was emptied or replaced.
             WriteBytes(f.File("out.xls/inside"), OldContent);
             return f.File("out.xls");
         },
         EISDIR},
        {"WriteFailsPartWay",
         [](const TemporaryFolder &f) {
             // The earlier file must survive a write that breaks off at 65536 bytes. A write
             // beyond RLIMIT_FSIZE gives EFBIG only while SIGXFSZ does not end the process.
             WriteBytes(f.File("out.xls"), OldContent);
             return f.File("out.xls");
         },
         EFBIG, [] { return std::vector<WorksheetData>{LongTextsSheet()}; }, 64 * 1024},
    };
}

// Maps each path below the folder to its bytes, or to a marker when it is not a regular file, so
// that comparing two maps shows entries added, removed or altered. Permissions and times are not
// part of it.
std::map<std::string, std::string> Snapshot(const std::string &folder)
{
    std::map<std::string, std::string> contents;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        contents[entry.path().string()] = entry.is_regular_file() ? ReadBytes(entry.path().string()) : "<folder>";
    return contents;
}

// Both writers replace a file through CAtomicFile, so they fail and replace alike.
struct Writer
{
    const char *Name;
    bool (*Write)(const std::string &path, const std::vector<WorksheetData> &sheets, std::string &error);
    // Has to read the format that Write produces, since the replacement test reads back with it.
    bool (*Read)(const std::string &path, std::vector<ReadSheet> &sheets, std::string &error);
};

const Writer Writers[] = {{"Xls", WriteBiff8Workbook, ReadWithXlrd}, {"Xlsx", WriteXlsxWorkbook, ReadWithOpenpyxl}};

class WriterFailedWrite : public testing::TestWithParam<std::tuple<FailedWriteCase, Writer>>
{
};

} // namespace

TEST_P(WriterFailedWrite, ReportsTheReasonAndLeavesEverythingAsItWas)
{
    const auto &[failure, writer] = GetParam();
    TemporaryFolder folder;
    const std::string path = failure.Prepare(folder);
    // Taken after Prepare, so that the files it made count as the state to keep.
    const auto before = Snapshot(folder.Path());
    const int descriptors = CountOpenDescriptors();
    // Built ahead of the limit, so that only the write itself runs under it.
    const std::vector<WorksheetData> sheets = failure.Sheets();
    std::string error;
    bool written = false;
    {
        // The block confines the limit object to the write and keeps the assertions out of its
        // reach.
        FileSizeLimit limit(failure.SizeLimit);
        written = writer.Write(path, sheets, error);
    }
    EXPECT_FALSE(written);
    // A missing folder is named as such; every other reason by its meaning.
    const std::string reason = failure.Reason == ENOENT ? "文件夹不存在" : SystemErrorText(failure.Reason);
    EXPECT_NE(error.find(reason), std::string::npos) << error;
    EXPECT_EQ(Snapshot(folder.Path()), before);
    // A failed write must close what it opened; a descriptor left open would raise the count.
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
}

// Four failures times two writers give eight tests, with names such as MissingFolder_Xls.
INSTANTIATE_TEST_SUITE_P(Failures, WriterFailedWrite,
                         testing::Combine(testing::ValuesIn(FailedWriteCases()), testing::ValuesIn(Writers)),
                         [](const testing::TestParamInfo<std::tuple<FailedWriteCase, Writer>> &info) {
                             return std::string(std::get<0>(info.param).Name) + "_" + std::get<1>(info.param).Name;
                         });

TEST(WriterReplace, ReplacesAnExistingFileWholeWithTheUsualPermissions)
{
    for (const Writer &writer : Writers) {
        SCOPED_TRACE(writer.Name);
        TemporaryFolder folder;
        const std::string path = folder.File("out.xls");
        // Gives the old file a long tail that must not outlive the replacement.
        WriteBytes(path, std::string(200000, 'x'));
        // A file created with mode 0666 ends up as 0640 under this mask. The 0600 that mkstemp
        // gives a temporary file would fail the permission check below.
        const mode_t savedMask = umask(027);
        std::string error;
        const bool written = writer.Write(path, Records, error);
        // The mask belongs to the whole process, so it is put back before ASSERT_TRUE can leave
        // the test.
        umask(savedMask);
        ASSERT_TRUE(written) << error;

        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"out.xls"});
        struct stat status{};
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0640u);
        std::vector<ReadSheet> sheets;
        ASSERT_TRUE(writer.Read(path, sheets, error)) << error;
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].Rows, Records[0].Rows);
    }
}

TEST(WriterReplace, WritesIntoTheCurrentFolderByBareName)
{
    for (const Writer &writer : Writers) {
        SCOPED_TRACE(writer.Name);
        TemporaryFolder folder;
        // A bare name has no folder part, so the file must land in the current folder. This object
        // is declared after folder and is therefore destroyed before it.
        CurrentDirectory current(folder.Path());
        std::string error;
        ASSERT_TRUE(writer.Write("记录.xls", Records, error)) << error;
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"记录.xls"});
    }
}
