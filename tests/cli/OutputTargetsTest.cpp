/*
 * Checks what clockadmin-cli read does to the place its output goes to when that name is a FIFO, a
 * symbolic link or has a link beside it. Each test prepares a folder, runs the command from there
 * with relative names, then compares the contents with a fresh reading of the same clocks and the
 * folder's entries with an exact list. The comparison holds because the clocks' values stay the
 * same between the two readings.
 */
#include "CliOutput.h"
#include "CliProcess.h"
#include "CliSite.h"
#include "FifoReader.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const std::string ByteOrderMark = "\xEF\xBB\xBF";

// lstat looks at the name itself, so a link that leads to a FIFO does not count as one.
bool IsFifo(const std::string &path)
{
    struct stat status = {};
    return lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

class OutputTargets : public testing::Test
{
protected:
    SimClockFleet fleet;
    // Members are initialised in this order: the peers need the running fleet, and the site's
    // inventory needs the peers. Both clocks give every item, hence status 0 in the tests.
    std::vector<std::string> peers = {fleet.Start(StandardClockValues(0)), fleet.Start(StandardClockValues(2))};
    CTestSite site{InventorySheet(peers), ScheduleSheet({"083000"}, "records")};
    TemporaryFolder caller;
};

} // namespace

TEST_F(OutputTargets, AFifoIsWrittenInPlaceAndStaysAFifo)
{
    for (const std::string record : {"record.xls", "record.xlsx"}) {
        SCOPED_TRACE(record);
        TemporaryFolder fifos;
        // Opening a FIFO for writing waits for a reader, so both readers are set up before the
        // command runs.
        FifoReader csv(fifos.File("rows.csv"));
        FifoReader fifo(fifos.File(record));
        const CliResult result = RunCli({"--site", site.Path(), "read", "--csv", "rows.csv", "--export", record},
                                        fifos.Path());
        EXPECT_EQ(result.Status, 0) << result.Err;

        // What standard output would get: no byte order mark on a pipe.
        EXPECT_EQ(csv.Text(), ExpectedCsv(site.Path()));
        const std::string workbook = fifo.Text();
        EXPECT_TRUE(IsFifo(fifos.File("rows.csv")));
        EXPECT_TRUE(IsFifo(fifos.File(record)));
        // The exact list also shows that no temporary file is left behind.
        EXPECT_EQ(FolderEntries(fifos.Path()), (std::vector<std::string>{record, "rows.csv"}));

        // The workbook that came through the FIFO is the one "保存记录" writes.
        TemporaryFolder check;
        WriteBytes(check.File("through-fifo-" + record), workbook);
        WriteConsoleRecord(site.Path(), check.File("console-" + record));
        EXPECT_TRUE(SameWorkbook(ReadRecordFile(check.File("through-fifo-" + record)),
                                 ReadRecordFile(check.File("console-" + record))));
    }
}

TEST_F(OutputTargets, ASymlinksFileIsReplacedAndTheLinkStays)
{
    std::filesystem::create_directory(caller.File("files"));
    WriteBytes(caller.File("files/rows.csv"), "an earlier CSV");
    WriteBytes(caller.File("files/record.xls"), "an earlier record");
    // One link is relative and one absolute. The relative target counts from the folder of the
    // link, which here is also the caller's.
    std::filesystem::create_symlink("files/rows.csv", caller.File("rows.csv"));
    std::filesystem::create_symlink(caller.File("files/record.xls"), caller.File("record.xls"));

    const CliResult result = RunCli({"--site", site.Path(), "read", "--csv", "rows.csv", "--export", "record.xls"},
                                    caller.Path());
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(std::filesystem::read_symlink(caller.File("rows.csv")), "files/rows.csv");
    EXPECT_EQ(std::filesystem::read_symlink(caller.File("record.xls")), caller.File("files/record.xls"));
    EXPECT_EQ(FileText(caller.File("files/rows.csv")), ByteOrderMark + ExpectedCsv(site.Path()));
    const std::vector<XlsSheet> record = ReadXls(caller.File("files/record.xls"));
    ASSERT_EQ(record.size(), 1u);
    // The header row and one row for each of the two clocks.
    EXPECT_EQ(record[0].Rows.size(), 3u);
    EXPECT_EQ(FolderEntries(caller.Path()), (std::vector<std::string>{"files", "record.xls", "rows.csv"}));
    EXPECT_EQ(FolderEntries(caller.File("files")), (std::vector<std::string>{"record.xls", "rows.csv"}));
}

TEST_F(OutputTargets, APlantedPartLinkIsNotFollowed)
{
    // The fixed name through which the CSV was once written, planted as a link to someone's file.
    WriteBytes(caller.File("victim"), "someone's file");
    std::filesystem::create_symlink(caller.File("victim"), caller.File("rows.csv.part"));

    const CliResult result = RunCli({"--site", site.Path(), "read", "--csv", "rows.csv"}, caller.Path());
    EXPECT_EQ(result.Status, 0) << result.Err;
    EXPECT_EQ(FileText(caller.File("victim")), "someone's file");
    EXPECT_EQ(std::filesystem::read_symlink(caller.File("rows.csv.part")), caller.File("victim"));
    // symlink_status does not follow links, so this proves that rows.csv itself is a regular file
    // and not a link to one.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(caller.File("rows.csv"))));
    EXPECT_EQ(FileText(caller.File("rows.csv")), ByteOrderMark + ExpectedCsv(site.Path()));
    EXPECT_EQ(FolderEntries(caller.Path()), (std::vector<std::string>{"rows.csv", "rows.csv.part", "victim"}));
}
