/*
 * Saves a site and a reading as .xls and .xlsx records, reads the workbooks back and compares
 * their cells with rows built from the same site and reading. The fixture sets up three clocks and
 * their values; a test changes these two members first, then saves through WriteRecordWorkbook,
 * AutoSaveRecords or SaveManualAndScheduled, and checks each file that results. Tests that expect
 * a scheduled file name fix the clock before saving, because the name is made from the time.
 * Failure tests also list the folders afterwards, to show that nothing half-written stays behind.
 * For saves killed midway, the test program starts itself again as a child process.
 */
#include "RecordFixture.h"
#include "FifoReader.h"
#include "FixedClock.h"
#include "ReadingValues.h"
#include "RecordSaveTest.h"
#include "SiteEditing.h"
#include "TestSupport.h"
#include "XlsFixtures.h"
#include "platform/Clock.h"
#include "platform/SiteLog.h"
#include "platform/SystemError.h"
#include "platform/TextCodec.h"
#include "site/RecordColumns.h"
#include "site/RecordExport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <utility>

// POSIX has the program declare this variable itself. The killed-save test copies its entries into
// the environment of the child.
extern char **environ;

namespace {

// The record of a site and a reading, written and read back, as every save makes it.
class RecordExportTest : public RecordSaveTest
{
protected:
    RecordExportTest()
    {
        // Three clocks give the four rows (header and clocks) that many tests below count on.
        site.DeviceInventory = NumberedClocks({"127.0.0.10", "127.0.0.11", "127.0.0.12"});
        site.DeviceInventory[1].Location = "二号楼 O'Brien 厅";
        AddRecordTestItems(site);
        reading = ReadingOf(RecordTestValues());
    }

    // Seven inventory columns, then the three items that AddRecordTestItems adds. So the first
    // value of a clock is in column 7, counted from 0, and 编号 is in column 1; the tests index the
    // rows by these positions.
    static XlsRow Header()
    {
        return {"IP地址", "编号", "位置", "楼层", "时钟描述", "类型", "交换机编号", "亮度等级", "同步周期", "主服务器"};
    }

    // Clock i, which the reading has read, as a record holds it: its inventory texts, then the values found.
    XlsRow ExpectedRow(int clock, bool numberAsInteger) const
    {
        std::vector<std::string> texts;
        for (const InventoryField &field : InventoryFields)
            texts.push_back(site.DeviceInventory[clock].*field.Column);
        // Both at() and value() throw for a clock that the reading does not hold, so a caller must
        // use UnreadRow for such a clock.
        const std::vector<std::string> &values = reading.Clocks.at(clock).value().Values;
        texts.insert(texts.end(), values.begin(), values.end());
        // A reading may hold fewer values than there are items: {"值0"} gives seven texts and one
        // value, and the two missing columns become empty texts, which turn into empty cells
        // below.
        texts.resize(Header().size());
        XlsRow cells;
        for (size_t column = 0; column < texts.size(); ++column) {
            const std::string &text = texts[column];
            // std::stoi throws on a text such as "A-01", so pass true only when the inventory
            // numbers are plain integers. A caller that passes false gets the text and can put its
            // own cell in column 1.
            if (column == 1 && numberAsInteger)
                cells.emplace_back(std::stoi(text));
            else if (text.empty())
                cells.emplace_back();
            else
                cells.emplace_back(text);
        }
        return cells;
    }

    // Clock i as a record holds it when the reading has not read it: its inventory texts, no values.
    XlsRow UnreadRow(int clock) const
    {
        XlsRow cells;
        for (const InventoryField &field : InventoryFields) {
            const std::string &text = site.DeviceInventory[clock].*field.Column;
            if (text.empty())
                cells.emplace_back();
            else
                cells.emplace_back(text);
        }
        // Adds an empty cell for each item, so that the row is as wide as the header and compares
        // equal to what is read back.
        cells.resize(Header().size());
        return cells;
    }

    // GoogleTest builds a new fixture for each test, so a test may change both members freely.
    // Within one test the changes last, also from one round of a loop to the next.
    Site site;
    SiteReading reading;
};

// The site of the killed saves: 500 clocks and twelve items, so that a save takes a while.
Site LargeSite()
{
    std::vector<std::string> addresses;
    // The last part of the address runs from 1 to 250 and then starts again: i = 249 gives 250 and
    // i = 250 gives 1. Each address thus occurs twice, and the record still has to hold 500 rows
    // for them.
    for (int i = 0; i < 500; ++i)
        addresses.push_back("127.0.0." + std::to_string(i % 250 + 1));
    Site site;
    site.DeviceInventory = NumberedClocks(addresses);
    for (int item = 0; item < 12; ++item)
        site.ColumnCatalogue.push_back({"项目" + std::to_string(item), "", "", 0});
    return site;
}

} // namespace

TEST_F(RecordExportTest, ManualAndScheduledSavesHoldEveryClockAndEveryItem)
{
    for (const std::string &path : SaveManualAndScheduled(site, reading)) {
        const std::vector<XlsSheet> sheets = ReadRecordFile(path);
        // An ASSERT, not an EXPECT: the lines below index into the vector, which must not happen
        // when the sheet is missing. The other size checks before an index serve the same end.
        ASSERT_EQ(sheets.size(), 1u) << path;
        EXPECT_EQ(sheets[0].Name, RecordTableName) << path;
        ASSERT_EQ(sheets[0].Rows.size(), 4u) << path;
        EXPECT_EQ(sheets[0].Rows[0], Header()) << path;
        // Row 0 of the sheet is the header, so clock i is in row i + 1.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(sheets[0].Rows[row + 1], ExpectedRow(row, true)) << path << ", row " << row;
    }
}

TEST_F(RecordExportTest, AnEmptyInventoryGivesTheHeaderAlone)
{
    // The reading keeps its three clocks. A header alone therefore shows that the rows follow the
    // inventory and not the reading.
    site.DeviceInventory.clear();
    for (const std::string &path : SaveManualAndScheduled(site, reading)) {
        const std::vector<XlsSheet> sheets = ReadRecordFile(path);
        ASSERT_EQ(sheets[0].Rows.size(), 1u) << path;
        EXPECT_EQ(sheets[0].Rows[0], Header()) << path;
    }
}

TEST_F(RecordExportTest, EveryInventoryRowIsWrittenWhateverTheReadingHolds)
{
    const std::vector<std::vector<std::string>> readEveryClock = {{"值0"}, {"值1"}, {"值2"}};
    const struct
    {
        const char *Name;
        SiteReading Reading;
        const char *Numbers[3]; // 编号 in the inventory
        XlsCell Number[3];      // 编号 as the workbook holds it, row by row
    } cases[] = {
        {"no reading, as after 新  建", SiteReading(), {"1", "2", "3"}, {1, 2, 3}},
        {"a stopped reading that got to the first clock", ReadingOf({{"值0"}}), {"1", "2", "3"}, {1, 2, 3}},
        // "1.0" is how a number cell of the inventory reads: kept as written.
        {"编号 numbers and one that is not", ReadingOf(readEveryClock), {"A-01", "7", "1.0"}, {"A-01", 7, "1.0"}},
    };
    for (const auto &c : cases) {
        for (int clock = 0; clock < 3; ++clock)
            site.DeviceInventory[clock].Number = c.Numbers[clock];
        // ExpectedRow takes its values from the member, so the member has to hold the same reading
        // as the case.
        reading = c.Reading;
        for (const std::string &path : SaveManualAndScheduled(site, reading)) {
            // A row of empty cells holds no cell at all, so a reader ends the sheet at the last row with a value.
            std::vector<XlsRow> rows = ReadRecordFile(path)[0].Rows;
            // Checked before the resize, which would silently cut off any surplus row.
            ASSERT_LE(rows.size(), 4u) << c.Name << ", " << path;
            rows.resize(4, XlsRow(Header().size()));
            EXPECT_EQ(rows[0], Header()) << c.Name << ", " << path;
            for (int row = 0; row < 3; ++row) {
                // A clock that the reading has not read still has its inventory texts.
                const bool read = static_cast<size_t>(row) < c.Reading.Clocks.size() && c.Reading.Clocks[row];
                // With a reading of the first clock alone, row 0 takes ExpectedRow and rows 1 and
                // 2 take UnreadRow. False is passed because "A-01" would make std::stoi throw; the
                // next line sets the 编号 cell from the case in either branch.
                XlsRow expected = read ? ExpectedRow(row, false) : UnreadRow(row);
                expected[1] = c.Number[row];
                EXPECT_EQ(rows[row + 1], expected) << c.Name << ", " << path << ", row " << row;
            }
        }
    }
}

// A text becomes a number cell only if the number reads back as the same text. As numbers, "007"
// would come back as 7, "2E1" as 20 and "12.0" as 12. The limit is 15 digits: 999999999999999 is a
// number, and one digit more stays text.
TEST_F(RecordExportTest, OnlyPlainWholeNumbersBecomeNumberCellsInEveryRecord)
{
    const struct
    {
        const char *Number;
        XlsCell Cell; // as xlrd reads it
    } cases[] = {
        {"0", 0}, {"7", 7}, {"1100", 1100}, {"-5", -5}, {"999999999999999", 999999999999999.0},
        {"1000000000000000", "1000000000000000"}, // a 16th digit
        {"2E1", "2E1"}, {"1e3", "1e3"}, {"007", "007"}, {"+5", "+5"}, {" 12", " 12"}, {"12 ", "12 "},
        {"12.0", "12.0"}, {"-0", "-0"}, {"-007", "-007"}, {"0x10", "0x10"}, {"A-01", "A-01"}, {"１２", "１２"},
        {"", XlsCell()},
    };
    std::vector<std::string> clocks;
    for (size_t clock = 0; clock < std::size(cases); ++clock)
        clocks.push_back("127.0.0." + std::to_string(clock + 1));
    site.DeviceInventory = NumberedClocks(clocks);
    for (size_t clock = 0; clock < std::size(cases); ++clock)
        site.DeviceInventory[clock].Number = cases[clock].Number;

    // An empty reading is enough here, since only the 编号 column is compared.
    for (const std::string &path : SaveManualAndScheduled(site, SiteReading())) {
        const std::vector<XlsRow> rows = ReadRecordFile(path)[0].Rows;
        // The last case has an empty 编号, yet its row is expected in the sheet: the clock's address
        // still fills a cell of it.
        ASSERT_EQ(rows.size(), std::size(cases) + 1) << path;
        for (size_t clock = 0; clock < std::size(cases); ++clock)
            EXPECT_EQ(rows[clock + 1][1], cases[clock].Cell) << path << ": 编号 \"" << cases[clock].Number << "\"";
    }
}

// A column name may occur once in a record, so a later item that clashes gets the first free
// suffix. The second "状态" becomes "状态_3", because the third item is itself called "状态_2" and keeps
// that name. A clash with an inventory column, as for "编号", gives a suffix too.
TEST_F(RecordExportTest, ClashingItemNamesGetASuffixAndTheRecordsStillSave)
{
    // SQLite compares names without the case of ASCII letters: "a" clashes with "A", "ip地址" with "IP地址".
    const char *names[] = {"状态", "状态", "状态_2", "A", "a", "编号", "ip地址"};
    site.ColumnCatalogue.clear();
    for (const char *name : names)
        site.ColumnCatalogue.push_back({name, "", "1.0", 0});
    std::vector<std::string> values;
    for (size_t item = 0; item < std::size(names); ++item)
        values.push_back("值" + std::to_string(item));
    reading = ReadingOf({values});

    XlsRow header = Header();
    // Keeps the seven inventory columns and drops the fixture's items, whose place the renamed
    // ones take.
    header.resize(7);
    for (const char *name : {"状态", "状态_3", "状态_2", "A", "a_2", "编号_2", "ip地址_2"})
        header.emplace_back(name);
    for (const std::string &path : SaveManualAndScheduled(site, reading)) {
        const std::vector<XlsRow> rows = ReadRecordFile(path)[0].Rows;
        ASSERT_EQ(rows.size(), 4u) << path;
        EXPECT_EQ(rows[0], header) << path;
        // Item i, counted from 0, is in column 7 + i: 值1 in column 8 and 值6 in column 13. Values
        // stored by name instead of position would get mixed up between the items that share one.
        EXPECT_EQ(rows[1][8], XlsCell("值1")) << path; // each value under its own item
        EXPECT_EQ(rows[1][13], XlsCell("值6")) << path;
    }
    // Only the renamed items are reported, with positions counted from 1. The third item, "状态_2",
    // is not among them, although it forced the suffix _3 on the second.
    EXPECT_EQ(RecordColumnProblems(site),
              (std::vector<std::string>{"ZZ.dat Sheet1 第 2 项“状态”与第 1 项“状态”重名，记录中写作“状态_3”",
                                        "ZZ.dat Sheet1 第 5 项“a”与第 4 项“A”重名，记录中写作“a_2”",
                                        "ZZ.dat Sheet1 第 6 项“编号”与记录的列“编号”重名，记录中写作“编号_2”",
                                        "ZZ.dat Sheet1 第 7 项“ip地址”与记录的列“IP地址”重名，记录中写作“ip地址_2”"}));
}

TEST_F(RecordExportTest, AFailedSaveKeepsTheEarlierFileAndSaysWhy)
{
    for (const char *name : {"records.xls", "records.xlsx"}) {
        SCOPED_TRACE(name);
        TemporaryFolder records;
        const std::string path = records.File(name);
        // The round before leaves "A-12" here. Without this reset the earlier file of the .xlsx
        // round would already hold the new text, and the last check of the round would prove
        // nothing.
        site.DeviceInventory[1].Number = "2";
        std::string error;
        ASSERT_TRUE(WriteRecordWorkbook(site, reading, path, error)) << error;
        const std::string earlier = ReadBytes(path);

        site.DeviceInventory[1].Number = "A-12";
        {
            // The block ends the limit, so that the save further down has room again.
            FileSizeLimit full(1024); // far below any workbook
            EXPECT_FALSE(WriteRecordWorkbook(site, reading, path, error));
        }
        EXPECT_TRUE(error.starts_with("无法写入工作簿“" + path + "”: ")) << error;
        // EFBIG is the error of a write that goes past the file size limit. Its text must be in
        // the message, so that the user learns the cause and not just that the save failed.
        EXPECT_NE(error.find(SystemErrorText(EFBIG)), std::string::npos) << error;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print the bytes of both workbooks on
        // a mismatch.
        EXPECT_TRUE(ReadBytes(path) == earlier) << "the earlier record was replaced";
        // A temporary left beside the record would show up as a second entry. The next line checks
        // the same for the temp folder.
        EXPECT_EQ(FolderEntries(records.Path()), std::vector<std::string>{name});
        EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{});

        // The same save with room to write takes the new text.
        ASSERT_TRUE(WriteRecordWorkbook(site, reading, path, error)) << error;
        EXPECT_EQ(ReadRecordFile(path)[0].Rows[2][1], XlsCell("A-12"));
    }
}

TEST_F(RecordExportTest, SavesWriteAFifoInPlaceAndReplaceTheFileOfALink)
{
    // Must be set before the links are made: the scheduled save finds its link only if the time
    // gives exactly the name 20120120190000.
    FixedClock clock(LocalTime(2012, 1, 20, 19, 0, 0));
    for (RecordFileFormat format : RecordFormats) {
        const std::string suffix = RecordFileSuffix(format);
        SCOPED_TRACE(suffix);
        TemporaryFolder records;
        site.Settings.RecordFormat = format;
        // A save into a FIFO: the workbook goes through it, and it stays a FIFO.
        {
            // Opening a FIFO for writing waits until someone reads it, so the reader has to be
            // there before the save starts.
            FifoReader fifo(records.File("fifo." + suffix));
            std::string error;
            EXPECT_TRUE(WriteRecordWorkbook(site, reading, records.File("fifo." + suffix), error)) << error;
            TemporaryFolder check;
            // Workbook readers jump about in a file, which a FIFO does not allow, so the bytes
            // that came through are put into a regular file first.
            WriteBytes(check.File("through-fifo." + suffix), fifo.Text());
            const std::vector<XlsSheet> sheets = ReadRecordFile(check.File("through-fifo." + suffix));
            ASSERT_EQ(sheets.size(), 1u);
            EXPECT_EQ(sheets[0].Rows[0], Header());
            EXPECT_EQ(sheets[0].Rows.size(), 4u);
            // A save that renamed a finished temporary onto the path would have left a regular
            // file here.
            EXPECT_EQ(std::filesystem::status(records.File("fifo." + suffix)).type(), std::filesystem::file_type::fifo);
        }

        // Through links, a save to a chosen file and the scheduled save replace the file that each link
        // points at, in its own folder; the links stay.
        const std::string files = records.File("files");
        std::filesystem::create_directory(files);
        site.ScheduleTable.ExportFolder = records.Path();
        WriteBytes(files + "/manual." + suffix, "an earlier record");
        // This target is relative, so it counts from the folder of the link and not from the
        // current folder. The scheduled link below has an absolute target, so both kinds are
        // covered.
        std::filesystem::create_symlink("files/manual." + suffix, records.File("manual." + suffix));
        // Nothing has been written at files/scheduled yet, so this link dangles until the
        // scheduled save creates its target.
        std::filesystem::create_symlink(files + "/scheduled." + suffix, records.File("20120120190000." + suffix));
        std::string error;
        EXPECT_TRUE(WriteRecordWorkbook(site, reading, records.File("manual." + suffix), error)) << error;
        const AutoSaveOutcome scheduled = AutoSaveRecords(site, reading);
        EXPECT_TRUE(scheduled.Saved) << scheduled.Message;

        // read_symlink gives the text of the link and throws if the path is no link. An equal text
        // shows that the save neither replaced the link nor rewrote it.
        EXPECT_EQ(std::filesystem::read_symlink(records.File("manual." + suffix)), "files/manual." + suffix);
        EXPECT_EQ(std::filesystem::read_symlink(records.File("20120120190000." + suffix)),
                  files + "/scheduled." + suffix);
        for (const std::string record : {"manual.", "scheduled."}) {
            const std::vector<XlsSheet> sheets = ReadRecordFile(files + "/" + record + suffix);
            ASSERT_EQ(sheets.size(), 1u) << record;
            EXPECT_EQ(sheets[0].Rows.size(), 4u) << record;
        }
        // Each save may leave just its record in the folder of the target; a temporary forgotten
        // there would be a third entry.
        EXPECT_EQ(FolderEntries(files), (std::vector<std::string>{"manual." + suffix, "scheduled." + suffix}));
    }
}

TEST_F(RecordExportTest, ScheduledSavesAreNamedByTheirSecondInTheFormatOfTheSettingAndReplaceEachOther)
{
    FixedClock clock(LocalTime(2012, 1, 20, 19, 0, 0));
    for (RecordFileFormat format : RecordFormats) {
        const std::string suffix = RecordFileSuffix(format);
        SCOPED_TRACE(suffix);
        TemporaryFolder records;
        site.Settings.RecordFormat = format;
        site.ScheduleTable.ExportFolder = records.Path();
        AutoSaveRecords(site, reading);
        // The clock stands still, so this save gets the same name as the one before. The folder
        // must then hold one file, and that file the second reading.
        const AutoSaveOutcome second = AutoSaveRecords(site, ReadingOf({{"第二次"}}));

        const std::string name = "20120120190000." + suffix;
        EXPECT_EQ(second.Message, "定时保存记录 " + records.File(name));
        ASSERT_EQ(FolderEntries(records.Path()), std::vector<std::string>{name});
        EXPECT_EQ(ReadRecordFile(records.File(name))[0].Rows[1][7], XlsCell("第二次"));
    }
    // The slash between folder and name is added only when the folder does not already end in one.
    EXPECT_EQ(AutoSavePath("/srv/records", "20120120190000", RecordFileFormat::Xls), "/srv/records/20120120190000.xls");
    EXPECT_EQ(AutoSavePath("/srv/records/", "20120120190000", RecordFileFormat::Xlsx),
              "/srv/records/20120120190000.xlsx");
}

TEST_F(RecordExportTest, EveryScheduledSaveGoesToTheSiteLogWithItsFileOrWhyNot)
{
    FixedClock clock(LocalTime(2012, 1, 20, 19, 0, 0));
    // Makes the case of "文件/记录" fail: a folder cannot be created below a regular file, and the
    // system reports ENOTDIR.
    WriteBytes(current.File("文件"), "x"); // a file where a folder would have to be made
    const std::string windows = "带盘符或反斜杠";
    constexpr RecordFileFormat xls = RecordFileFormat::Xls, xlsx = RecordFileFormat::Xlsx;
    const struct
    {
        const char *Name;
        std::string ExportFolder;
        std::string Record; // the file written; empty when the save fails
        std::string Reason; // part of the failure's message
        bool DiskFull = false;
        RecordFileFormat Format = RecordFileFormat::Xls;
    } cases[] = {
        {"an empty folder: the current one", "", current.File("20120120190000.xls"), ""},
        {"an empty folder, as .xlsx", "", current.File("20120120190000.xlsx"), "", false, xlsx},
        {"a missing folder: made with its parents", folder.File("新/记录"), folder.File("新/记录/20120120190000.xls"), ""},
        {"a drive letter and a backslash", "D:\\记录", "", windows},
        {"a drive letter alone", "d:/records", "", windows},
        {"backslashes alone", "records\\2012", "", windows},
        {"a folder that cannot be made", current.File("文件/记录"), "", SystemErrorText(ENOTDIR), false, xlsx},
        {"a record that cannot be written", folder.Path(), "", SystemErrorText(EFBIG), true, xls},
        {"an .xlsx that cannot be written", folder.Path(), "", SystemErrorText(EFBIG), true, xlsx},
    };
    for (const auto &c : cases) {
        // Each case starts without a log, so the exact comparison at the end of the loop also
        // shows that a save adds one line and no more.
        std::filesystem::remove(current.File(SiteLog::FileName));
        site.ScheduleTable.ExportFolder = c.ExportFolder;
        site.Settings.RecordFormat = c.Format;
        AutoSaveOutcome outcome;
        {
            // An optional, so that the limit exists only in the cases that ask for it. It ends
            // with the block, before the record and the log are read back.
            std::optional<FileSizeLimit> full;
            if (c.DiskFull)
                full.emplace(1024);
            outcome = AutoSaveRecords(site, reading);
        }
        // An empty Record marks a case that must fail, so the table needs no separate flag for the
        // outcome.
        EXPECT_EQ(outcome.Saved, !c.Record.empty()) << c.Name << ": " << outcome.Message;
        if (outcome.Saved) {
            EXPECT_EQ(outcome.Message, "定时保存记录 " + c.Record) << c.Name;
            EXPECT_EQ(ReadRecordFile(c.Record)[0].Rows.size(), 4u) << c.Name;
        } else {
            EXPECT_TRUE(outcome.Message.starts_with("定时保存记录失败: ")) << c.Name << ": " << outcome.Message;
            // A scheduled save runs with nobody watching, so the message has to name the folder as
            // well as the reason.
            EXPECT_NE(outcome.Message.find(c.ExportFolder), std::string::npos) << c.Name << ": " << outcome.Message;
            EXPECT_NE(outcome.Message.find(c.Reason), std::string::npos) << c.Name << ": " << outcome.Message;
        }
        EXPECT_EQ(FileText(current.File(SiteLog::FileName)), "2012-01-20 19:00:00 " + outcome.Message + "\n") << c.Name;
    }
    // Nothing of a refused folder appeared in the current folder, and a failed write left nothing.
    EXPECT_EQ(FolderEntries(current.Path()),
              (std::vector<std::string>{"20120120190000.xls", "20120120190000.xlsx", SiteLog::FileName, "文件"}));
    // Only the missing-folder case may leave something here, the parent it made. The two saves
    // that ran into the size limit had this folder as their target too.
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"新"});
    EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{});
}

// Only the last ending counts, in either case of letters: "记录.xlsx.bak" ends in .bak and falls
// back to the setting. So do a name that is nothing but ".xlsx", and "记录.xls " with its trailing
// space.
TEST_F(RecordExportTest, TheRecordsFormatIsThatOfItsNamesEndingOrElseTheSettings)
{
    constexpr RecordFileFormat xls = RecordFileFormat::Xls, xlsx = RecordFileFormat::Xlsx;
    const struct
    {
        const char *Path;
        // Where the ending decides, the setting is the other format; a result equal to Format then
        // cannot have come from the setting.
        RecordFileFormat Setting;
        RecordFileFormat Format;
    } cases[] = {
        {"记录.xls", xlsx, xls},     {"记录.xlsx", xls, xlsx},
        {"记录.XLS", xlsx, xls},     {"records/2026.Xlsx", xls, xlsx},
        {"记录", xls, xls},          {"记录", xlsx, xlsx},
        {"记录.xlsx.bak", xls, xls}, {"记录.xlsx.bak", xlsx, xlsx},
        {"nightly.dat", xlsx, xlsx}, {"/dev/stdout", xlsx, xlsx},
        {"/dev/stdout", xls, xls},   {".xlsx", xls, xls},
        {"记录.xlsm", xlsx, xlsx},   {"记录.xls ", xlsx, xlsx},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecordFormatOfPath(c.Path, c.Setting), c.Format)
            << "\"" << c.Path << "\" with RecordFormat=" << RecordFileSuffix(c.Setting);

    // What the file holds follows: an .xlsx is a zip archive, an .xls a compound file.
    const std::string zip = "PK\x03\x04", compoundFile = "\xD0\xCF\x11\xE0";
    for (const auto &[name, setting, magic] :
         {std::tuple{"a.dat", xlsx, zip}, std::tuple{"b.dat", xls, compoundFile}, std::tuple{"c.XLSX", xls, zip},
          std::tuple{"d.xls", xlsx, compoundFile}}) {
        site.Settings.RecordFormat = setting;
        std::string error;
        ASSERT_TRUE(WriteRecordWorkbook(site, reading, folder.File(name), error)) << error;
        EXPECT_TRUE(ReadBytes(folder.File(name)).starts_with(magic)) << name;
        // The reader is chosen by the expected content, since a name such as a.dat does not tell
        // the format.
        const std::vector<XlsSheet> sheets = magic == zip ? ReadXlsx(folder.File(name)) : ReadXls(folder.File(name));
        ASSERT_EQ(sheets.size(), 1u) << name;
        EXPECT_EQ(sheets[0].Rows[0], Header()) << name;
    }
}

// An .xls sheet has at most 256 columns. Seven are taken by the inventory, which leaves 249 for
// items; the 250 items here make 257 columns, one too many.
TEST_F(RecordExportTest, ACatalogueOfMoreThan249ItemsFitsAnXlsxRecordOnly)
{
    site.ColumnCatalogue.clear();
    for (int item = 0; item < 250; ++item)
        site.ColumnCatalogue.push_back({"项目" + std::to_string(item), "", "1.0", 0});
    std::string error;
    EXPECT_FALSE(WriteRecordWorkbook(site, reading, folder.File("记录.xls"), error));
    EXPECT_NE(error.find("一个工作表最多 256 列"), std::string::npos) << error;
    ASSERT_TRUE(WriteRecordWorkbook(site, reading, folder.File("记录.xlsx"), error)) << error;
    const std::vector<XlsSheet> sheets = ReadXlsx(folder.File("记录.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].Rows[0].size(), 257u);
    // The last item, number 249 counted from 0, lands in column 7 + 249 = 256.
    EXPECT_EQ(sheets[0].Rows[0][256], XlsCell("项目249"));
    // The refused .xls save must not leave an empty or partial file behind.
    EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"记录.xlsx"});
}

TEST_F(RecordExportTest, AnXlsxRecordReadsInOpenpyxlAndLibreOfficeAsTheXlsRecordInXlrd)
{
    // 位置 from a clock's GBK (一号楼大厅, with a byte that is no GBK), a number and texts under 编号, and
    // values that a spreadsheet could take for numbers or formulas.
    site.DeviceInventory = NumberedClocks({"127.0.0.10", "127.0.0.11", "127.0.0.12", "127.0.0.13"});
    const char *numbers[] = {"1100", "A-01", "007", "-5"};
    for (int clock = 0; clock < 4; ++clock)
        site.DeviceInventory[clock].Number = numbers[clock];
    // Two bytes for each of the five characters, then 0xFF, which is no GBK. It comes out as the
    // replacement character U+FFFD, whose UTF-8 bytes EF BF BD are expected further down.
    site.DeviceInventory[0].Location = ClockTextToUtf8("\xD2\xBB\xBA\xC5\xC2\xA5\xB4\xF3\xCC\xFC\xFF", "GBK");
    site.DeviceInventory[1].Location = "二号楼 O'Brien 厅";
    reading = ReadingOf({{"64", "=1+1", "未知"}, {"12.0", "+5", " 12"}, {"同步中", "1e3", "0"}});

    std::string error;
    ASSERT_TRUE(WriteRecordWorkbook(site, reading, folder.File("记录.xls"), error)) << error;
    ASSERT_TRUE(WriteRecordWorkbook(site, reading, folder.File("记录.xlsx"), error)) << error;
    const std::vector<XlsSheet> xls = ReadXls(folder.File("记录.xls"));
    ASSERT_EQ(xls.size(), 1u);
    ASSERT_EQ(xls[0].Rows.size(), 5u);
    EXPECT_EQ(xls[0].Name, RecordTableName);
    EXPECT_EQ(xls[0].Rows[0], Header());
    EXPECT_EQ(xls[0].Rows[1][1], XlsCell(1100));
    EXPECT_EQ(xls[0].Rows[2][1], XlsCell("A-01"));
    EXPECT_EQ(xls[0].Rows[3][1], XlsCell("007"));
    EXPECT_EQ(xls[0].Rows[4][1], XlsCell(-5));
    EXPECT_EQ(xls[0].Rows[1][2], XlsCell("一号楼大厅\xEF\xBF\xBD"));
    // Values stay text even when they look like numbers: "64" is a text cell here, while the 编号
    // 1100 above is a number cell.
    EXPECT_EQ(xls[0].Rows[1][7], XlsCell("64"));

    for (const auto &[reader, sheets] : {std::pair{"openpyxl", ReadXlsx(folder.File("记录.xlsx"))},
                                         std::pair{"LibreOffice", ReadWithCalc(folder.File("记录.xlsx"))}}) {
        SCOPED_TRACE(reader);
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].Name, xls[0].Name);
        // The .xls rows were checked above and now serve as the expected result, so any difference
        // in the type or text of a cell between the formats fails here.
        EXPECT_EQ(sheets[0].Rows, xls[0].Rows);
    }
}

TEST_F(RecordExportTest, AClocksControlCharactersReachTheXlsxRecordAsTheXlsOne)
{
    // openpyxl leaves the escapes by which an .xlsx holds them as they are: LibreOffice reads them.
    reading = ReadingOf({{"\x1b[31m告警\x1b[0m", "a\x01b", "_x0041_"}});
    std::string error;
    ASSERT_TRUE(WriteRecordWorkbook(site, reading, folder.File("记录.xls"), error)) << error;
    ASSERT_TRUE(WriteRecordWorkbook(site, reading, folder.File("记录.xlsx"), error)) << error;
    const std::vector<XlsSheet> xls = ReadXls(folder.File("记录.xls"));
    const std::vector<XlsSheet> xlsx = ReadWithCalc(folder.File("记录.xlsx"));
    ASSERT_EQ(xls.size(), 1u);
    ASSERT_EQ(xlsx.size(), 1u);
    EXPECT_EQ(xls[0].Rows[1][7], XlsCell("\x1b[31m告警\x1b[0m"));
    EXPECT_EQ(xlsx[0].Rows, xls[0].Rows);
}

// Run in a child process by the test below: saves a large record again and again until killed.
TEST(RecordExportChild, DISABLED_SavesUntilKilled)
{
    // Set only by the parent test. Without it the loop below would have no target and a run of all
    // disabled tests would never end, so the test skips itself.
    const char *target = std::getenv("RECORD_EXPORT_TARGET");
    if (!target)
        GTEST_SKIP() << "runs only as the child of KilledSaveLeavesTheEarlierFileWhole";
    const Site site = LargeSite();
    // Ends only when the parent kills the process. The result of a save is not looked at, because
    // the parent judges the file.
    for (;;) {
        std::string error;
        WriteRecordWorkbook(site, SiteReading(), target, error);
    }
}

TEST_F(RecordExportTest, AKilledSaveLeavesTheEarlierFileWhole)
{
    for (const char *name : {"records.xls", "records.xlsx"}) {
        SCOPED_TRACE(name);
        TemporaryFolder records;
        const std::string path = records.File(name);
        std::string error;
        // This record has four rows and those of the child 501, so the parent can tell which of
        // the two it finds.
        ASSERT_TRUE(WriteRecordWorkbook(site, reading, path, error));
        const std::string earlier = ReadBytes(path);

        std::string self = "/proc/self/exe";
        std::string filter = "--gtest_filter=RecordExportChild.DISABLED_SavesUntilKilled";
        // Needed as well as the filter: GoogleTest does not run a test with the prefix DISABLED_
        // unless this flag is given.
        std::string disabled = "--gtest_also_run_disabled_tests";
        std::string variable = "RECORD_EXPORT_TARGET=" + path;
        // The child's scratch folders go into this test's temp folder: TMPDIR is in the environment.
        std::vector<char *> environment;
        for (char **entry = environ; *entry; ++entry)
            environment.push_back(*entry);
        environment.push_back(variable.data());
        // posix_spawn finds the end of both arrays by a null pointer, as in argv below.
        environment.push_back(nullptr);
        char *argv[] = {self.data(), filter.data(), disabled.data(), nullptr};

        int replaced = 0;
        for (int round = 0; round < 8; ++round) {
            pid_t child = 0;
            // /proc/self/exe is the running program itself, so the child is the same test binary
            // wherever it was built or started from.
            ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environment.data()), 0);
            // Kills at a different moment of the saves each round.
            std::this_thread::sleep_for(std::chrono::milliseconds(300 + 97 * round));
            kill(child, SIGKILL);
            // Waits until the child is really gone. Before that it could still change the file
            // that is read next, and it would stay behind as a zombie.
            waitpid(child, nullptr, 0);
            // Whatever moment the kill hit, the record is either the earlier one or a complete new one.
            const std::string now = ReadBytes(path);
            if (now == earlier)
                continue;
            // The bytes in earlier stay those of the first save. Once a child has replaced the
            // record, the later rounds come here too and check the workbook again.
            ++replaced;
            const std::vector<XlsSheet> sheets = ReadRecordFile(path);
            ASSERT_EQ(sheets.size(), 1u);
            // The header and the 500 clocks of LargeSite; a partly written sheet would have fewer
            // rows or could not be read at all.
            EXPECT_EQ(sheets[0].Rows.size(), 501u);
        }
        // A default-made directory_iterator is the end of the range. One of the entries counted is
        // the record itself, hence the 1 taken off below.
        const auto entries = std::distance(std::filesystem::directory_iterator(records.Path()), {});
        // Printed, not asserted: how many saves got through and what they left depends on where
        // the kills happened to hit.
        std::printf("%s: killed saves: 8, of which the record was replaced whole in %d; temporaries left: %d, "
                    "scratch folders left: %d\n",
                    name, replaced, static_cast<int>(entries) - 1, static_cast<int>(FolderEntries(temp.Path()).size()));

        // The next save removes what the killed ones left.
        ASSERT_TRUE(WriteRecordWorkbook(site, reading, path, error));
        EXPECT_EQ(FolderEntries(records.Path()), std::vector<std::string>{name});
        EXPECT_EQ(FolderEntries(temp.Path()), std::vector<std::string>{});
    }
}
