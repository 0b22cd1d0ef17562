/*
 * Runs the probe and read commands of clockadmin-cli against simulated clocks and checks exit
 * status, standard output, standard error and exported workbooks. The expected rows come from
 * ExpectedCsv and WriteConsoleRecord, which read the same clocks on their own, so the served
 * values must not change between the two readings. Status 0 means that every clock gave all its
 * items, 3 that some value stayed unknown, and 1 that the record could not be written. Later tests
 * build their own fleet for settings, limits and special answers.
 */
#include "CliOutput.h"
#include "CliProcess.h"
#include "CliSite.h"
#include "platform/Settings.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

class ReadingCommands : public testing::Test
{
protected:
    MixedFleet fleet;
    // Declared after fleet because its inventory is made from the fleet's peers.
    CTestSite site{InventorySheet(fleet.Peers), ScheduleSheet({"083000"}, "records")};
};

} // namespace

TEST_F(ReadingCommands, ProbeReadsEveryItemOfOneClockAndNamesEachThatGaveNone)
{
    // The second case shows that probe goes on after an item without a value: the third is 未知, yet
    // the fourth still reads 60. read, in contrast, ends a clock's row at its first failure.
    const struct
    {
        const char *Name;
        std::string Peer;
        int Status;
        std::vector<std::string> Values; // in catalogue order
    } cases[] = {
        {"live clock", fleet.Peers[0], 0, {"一号楼大厅时钟0", "198.51.100.1", "0", "60"}},
        {"clock without the third item", fleet.Peers[3], 3, {"一号楼大厅时钟3", "198.51.100.1", "未知", "60"}},
        {"silent clock", SimClockFleet::DeadPeer(), 3, {"未知", "未知", "未知", "未知"}},
    };
    // Names and object numbers in catalogue order, which is not the order of the numbers. 主服务器 is
    // the hidden item, and probe shows it too.
    const std::pair<const char *, int> items[] = {{"时钟名称", 1}, {"主服务器", 8}, {"亮度等级", 21}, {"同步周期", 18}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const CliResult result = RunCli({"--site", site.Path(), "probe", c.Peer}, site.Path());
        EXPECT_EQ(result.Status, c.Status) << result.Out << result.Err;
        const std::vector<std::string> lines = Lines(result.Out);
        // The address, one further line that is not checked here, then the four items; hence the
        // offset of 2 below.
        ASSERT_EQ(lines.size(), 6u) << result.Out;
        EXPECT_EQ(lines[0], c.Peer);
        for (size_t item = 0; item < std::size(items); ++item) {
            const std::string &line = lines[item + 2];
            EXPECT_TRUE(Contains(line, items[item].first));
            // The space ends the OID, so a longer one with the same beginning does not match.
            EXPECT_TRUE(Contains(line, ClockOid(items[item].second) + " "));
            // The two spaces make this a test of the whole value: a line ending in "  60" does not
            // pass for "0".
            EXPECT_TRUE(line.ends_with("  " + c.Values[item])) << line;
        }
    }
}

TEST_F(ReadingCommands, ReadPrintsTheRecordsRowsAndSaysWhenClocksAreUnknown)
{
    const std::string expected = ExpectedCsv(site.Path());
    // Tests the expectation itself first: a header and five clocks, some of them unknown.
    // Otherwise an empty expectation could agree with an empty output.
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 6) << expected;
    ASSERT_TRUE(Contains(expected, "未知"));

    // CSV on standard output, from within the site folder.
    const CliResult csv = RunCli({"read", "--csv", "-"}, site.Path());
    // Unknown clocks give status 3, but the rows are still printed in full.
    EXPECT_EQ(csv.Status, 3) << csv.Err;
    EXPECT_EQ(csv.Out, expected);
    EXPECT_EQ(csv.Err, std::to_string(fleet.UnknownClocks) + " 台时钟未知\n"); // no progress off a terminal

    // The table: a header line, then one line per clock with its texts in record order.
    const CliResult table = RunCli({"--site", site.Path(), "read", "--concurrency", "1"}, site.Path());
    EXPECT_EQ(table.Status, 3);
    const std::vector<std::string> lines = Lines(table.Out);
    ASSERT_EQ(lines.size(), 6u) << table.Out;
    EXPECT_NE(LineWith(lines[0], {"IP地址", "交换机编号", "时钟名称", "主服务器", "亮度等级", "同步周期"}), "");
    EXPECT_NE(LineWith(lines[1], {fleet.Peers[0], "1100", "O'Brien 厅", "一号楼大厅时钟0", "198.51.100.1", "60"}), "");
    // The silent clock fails at its first item, so 未知 is the last text of its line.
    EXPECT_TRUE(lines[2].ends_with("  未知")) << lines[2];
    // The clock without the third item: its fourth would answer, but nothing may follow the
    // failure.
    EXPECT_TRUE(lines[4].ends_with("198.51.100.1  未知")) << lines[4];

    // Every clock read: status 0.
    site.WriteInventory(InventorySheet({fleet.Peers[0], fleet.Peers[2]}), ScheduleSheet({"083000"}, "records"));
    const CliResult complete = RunCli({"--site", site.Path(), "read", "--csv", "-"}, site.Path());
    EXPECT_EQ(complete.Status, 0) << complete.Err;
    EXPECT_EQ(complete.Out, ExpectedCsv(site.Path()));
    EXPECT_FALSE(Contains(complete.Out, "未知"));
    EXPECT_EQ(complete.Err, "");
}

TEST_F(ReadingCommands, ReadExportWritesWhatTheConsolesSaveWritesForTheSameReading)
{
    for (const char *name : {"记录.xls", "记录.xlsx"}) {
        SCOPED_TRACE(name);
        TemporaryFolder caller, console;
        const std::string suffix = std::string(name).ends_with(".xlsx") ? ".xlsx" : ".xls";
        // The console's record is made in a folder of its own, so that the caller's folder holds
        // nothing but what the command wrote.
        WriteConsoleRecord(site.Path(), console.File("console" + suffix));
        const std::vector<XlsSheet> saved = ReadRecordFile(console.File("console" + suffix));

        // File names are taken against the caller's folder, not the site's.
        const CliResult result = RunCli({"--site", site.Path(), "read", "--export", name, "--csv", "rows.csv"},
                                        caller.Path());
        // Status 3 reports the unknown clocks; the export is written regardless.
        EXPECT_EQ(result.Status, 3) << result.Err;
        ASSERT_TRUE(std::filesystem::exists(caller.File(name))) << result.Err;
        EXPECT_FALSE(std::filesystem::exists(site.File(name)));
        const std::vector<XlsSheet> exported = ReadRecordFile(caller.File(name));
        EXPECT_TRUE(SameWorkbook(exported, saved));
        // The two agree on something that matters: every clock, 未知 in its place, nothing after it.
        ASSERT_EQ(exported.size(), 1u);
        EXPECT_EQ(exported[0].Name, RecordTableName);
        ASSERT_EQ(exported[0].Rows.size(), 6u);
        // A 编号 that is a whole number stays a number cell, and one such as A-1 stays text.
        EXPECT_EQ(exported[0].Rows[1][1], XlsCell(1100));
        EXPECT_EQ(exported[0].Rows[2][1], XlsCell("A-1"));
        // Columns 0 to 6 come from the inventory and 7 to 10 from the four catalogue items. The
        // silent clock therefore has 未知 in column 7, and the clock that lacks the third item has
        // it in column 9, with empty cells after it.
        EXPECT_EQ(exported[0].Rows[2][7], XlsCell("未知"));
        EXPECT_EQ(exported[0].Rows[2][8], XlsCell());
        EXPECT_EQ(exported[0].Rows[4][9], XlsCell("未知"));
        EXPECT_EQ(exported[0].Rows[4][10], XlsCell());
        // A file: the mark first.
        EXPECT_EQ(FileText(caller.File("rows.csv")), "\xEF\xBB\xBF" + ExpectedCsv(site.Path()));
        // The table still goes to standard output.
        EXPECT_EQ(Lines(result.Out).size(), 6u);

        // A record that cannot be written is a failure, whatever the reading gave.
        const std::string unwritable = caller.File(std::string("none/") + name);
        const CliResult failed = RunCli({"--site", site.Path(), "read", "--export", unwritable}, caller.Path());
        // The failed write takes precedence over the unknown clocks, which alone would give 3.
        EXPECT_EQ(failed.Status, 1);
        EXPECT_TRUE(Contains(failed.Err, "保存记录失败: 无法写入工作簿“" + unwritable + "”: ")) << failed.Err;
        EXPECT_TRUE(Contains(failed.Err, "文件夹不存在")) << failed.Err;
    }
}

TEST(ReadingCommand, ReadExportTakesTheFormatOfTheNamesEndingOrElseOfRecordFormat)
{
    SimClockFleet fleet;
    const std::vector<std::string> peers = {fleet.Start(StandardClockValues(0)), fleet.Start(StandardClockValues(2))};
    CTestSite site{InventorySheet(peers), ScheduleSheet({"083000"}, "records")};
    // A known ending decides, in capitals too, even against RecordFormat. Another ending such as
    // .dat leaves the choice to the setting, and without a setting the record is an xls.
    const struct
    {
        const char *Settings; // clockadmin.ini
        const char *Name;
        bool Xlsx;
    } cases[] = {
        {"", "nightly.dat", false},
        {"RecordFormat=xlsx\n", "nightly.dat", true},
        {"RecordFormat=xlsx\n", "记录.xls", false},
        {"", "记录.XLSX", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Settings) + c.Name);
        // The temporary stream replaces the former settings and is closed at the end of this
        // statement, so the text is on disk before the command starts.
        std::ofstream(site.File("clockadmin.ini")) << c.Settings;
        TemporaryFolder caller;
        const CliResult result = RunCli({"--site", site.Path(), "read", "--export", c.Name}, caller.Path());
        EXPECT_EQ(result.Status, 0) << result.Err;
        // An xlsx workbook is a ZIP archive, which begins with these four bytes; this checks the
        // content whatever the name says.
        EXPECT_EQ(ReadBytes(caller.File(c.Name)).starts_with("PK\x03\x04"), c.Xlsx);
        const std::vector<XlsSheet> record = c.Xlsx ? ReadXlsx(caller.File(c.Name)) : ReadXls(caller.File(c.Name));
        ASSERT_EQ(record.size(), 1u);
        EXPECT_EQ(record[0].Rows.size(), 3u);
        EXPECT_EQ(record[0].Rows[1][7], XlsCell("一号楼大厅时钟0"));
        EXPECT_EQ(FolderEntries(caller.Path()), std::vector<std::string>{c.Name});
    }
}

TEST(ReadingCommandsLimits, ReadUnderALowDescriptorLimitReadsEveryClockThatAnswers)
{
    SimClockFleet fleet;
    const std::vector<std::string> peers = fleet.StartShared(StandardClockValues(0), 150);
    CTestSite site(InventorySheet(peers), ScheduleSheet({"083000"}, "records"));

    // 150 clocks at once would need 150 sockets of the 64 descriptors the process may open.
    const CliResult result = RunCli({"read", "--concurrency", "150", "--csv", "-"}, site.Path(), {}, 64);
    EXPECT_EQ(result.Status, 0) << result.Err;
    // The header and 150 clocks: the limit may slow the reading down but must not cost a clock.
    EXPECT_EQ(Lines(result.Out).size(), 151u);
    EXPECT_FALSE(Contains(result.Out, "未知"));
    // The lowered concurrency is told in the site's log.
    EXPECT_TRUE(Contains(FileText(site.File("clockadmin.log")), "打开文件数上限只够同时读取 "));
}

TEST(ReadingCommandsLimits, ProbeAndReadTakeTheReadTimeOutFromTheSettings)
{
    const ClockAdminSettings defaults;
    // The defaults wait one time-out for the first try and one for each retry. With a time-out of
    // 1000 and 1 retry, for example, the delay would be 1000 * 2 + 300 = 2300 ms, too late for the
    // last try.
    const int delay = defaults.ReadTimeoutMs * (defaults.ReadRetries + 1) + 300; // later than the defaults wait
    SimClockFleet fleet;
    const std::string slow = fleet.Start(StandardClockValues(0), {"--delay", std::to_string(delay)});
    CTestSite site(InventorySheet({slow}), ScheduleSheet({"083000"}, "records"));

    // No clockadmin.ini exists yet, so the defaults apply and the answer comes too late.
    const CliResult unknown = RunCli({"probe", slow}, site.Path());
    EXPECT_EQ(unknown.Status, 3) << unknown.Out << unknown.Err;

    // Three times the delay lets the first try wait long enough for the answer.
    std::ofstream(site.File("clockadmin.ini")) << "ReadTimeoutMs=" << delay * 3 << "\n";
    const CliResult probe = RunCli({"probe", slow}, site.Path());
    EXPECT_EQ(probe.Status, 0) << probe.Out << probe.Err;
    EXPECT_TRUE(Contains(probe.Out, "198.51.100.1"));
    const CliResult read = RunCli({"read", "--csv", "-"}, site.Path());
    EXPECT_EQ(read.Status, 0) << read.Err;
    EXPECT_TRUE(Contains(read.Out, "一号楼大厅时钟0"));
}

TEST(ReadingCommand, ExportKeepsTheValuesAfterAnItemThatAnswersTheTextUnknownAndEndsAFailedClockAtItsFailure)
{
    SimClockFleet fleet;
    std::string answersUnknown = StandardClockValues(0);
    // Has to match the standard line exactly: if it were not found, replace would throw
    // out_of_range.
    const std::string nameLine = ClockOid(1) + " s ro 一号楼大厅时钟0";
    answersUnknown.replace(answersUnknown.find(nameLine), nameLine.size(), ClockOid(1) + " s ro 未知");
    std::string withoutServer = StandardClockValues(1); // the hidden second item
    const size_t line = withoutServer.find(ClockOid(8) + " ");
    // The + 1 takes the line feed along, so that no empty line stays among the values.
    withoutServer.erase(line, withoutServer.find('\n', line) + 1 - line);
    const std::vector<std::string> peers = {fleet.Start(answersUnknown), fleet.Start(withoutServer)};
    const CTestSite site{InventorySheet(peers), ScheduleSheet({"083000"}, "records")};

    const CliResult result = RunCli({"--site", site.Path(), "read", "--export", site.File("记录.xls")}, site.Path());
    EXPECT_EQ(result.Status, 3) << result.Err;
    const std::vector<XlsSheet> exported = ReadXls(site.File("记录.xls"));
    ASSERT_EQ(exported.size(), 1u);
    ASSERT_EQ(exported[0].Rows.size(), 3u);
    const XlsRow &unknownText = exported[0].Rows[1], &failed = exported[0].Rows[2];
    // Here 未知 is the text that the clock answered, so the values after it are kept. The other
    // clock failed at its second item: 未知 marks the failure and the rest stays empty. A row must
    // therefore be ended by the failure and not by comparing texts.
    EXPECT_EQ(XlsRow(unknownText.begin() + 7, unknownText.end()), (XlsRow{"未知", "198.51.100.1", "0", "60"}));
    EXPECT_EQ(XlsRow(failed.begin() + 7, failed.end()), (XlsRow{"一号楼大厅时钟1", "未知", XlsCell(), XlsCell()}));
}
