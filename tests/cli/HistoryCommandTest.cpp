// What the store remembers of every reading, from a shell: clockadmin-cli read records each reading, and
// history lists the changes or sums them up per clock.
#include "CliOutput.h"
#include "CliProcess.h"
#include "WatchSite.h"

#include "cli/HistoryCommand.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The options follow the fixed arguments, so a test passes only its filters. The returned rows
// begin with the header row: a listing without changes has size 1.
Rows HistoryCsv(const std::string &site, std::vector<std::string> options)
{
    std::vector<std::string> arguments = {"--site", site, "history", "--csv", "-"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const CliResult listed = RunCli(arguments, site);
    EXPECT_EQ(listed.Status, 0) << listed.Err;
    return ParseCsv(listed.Out);
}

// Columns 项目 and 值 (and 编号 before them) of the change rows.
std::vector<std::string> Changes(const Rows &rows)
{
    // Starts at 1 to skip the header row. A row with 1100, 亮度等级 and 15 in columns 2, 4 and 5
    // becomes "1100 亮度等级=15"; the time is left out because it differs from run to run.
    std::vector<std::string> changes;
    for (size_t i = 1; i < rows.size(); ++i)
        changes.push_back(rows[i][2] + " " + rows[i][4] + "=" + rows[i][5]);
    return changes;
}

void Read(const std::string &site)
{
    const CliResult read = RunCli({"--site", site, "read"}, site);
    // Status 3 is accepted because the silent clock makes a reading end with an unknown clock on
    // purpose.
    EXPECT_TRUE(read.Status == 0 || read.Status == 3) << read.Err;
}

} // namespace

TEST(HistoryCommand, EveryReadingIsRecordedAsChangesThatHistoryListsAndSumsUpPerClock)
{
    SimClockFleet fleet;
    const std::string first = fleet.Start(StandardClockValues(0));
    const std::string second = fleet.Start(StandardClockValues(1));
    // A short time-out without retries keeps the readings of the silent clock quick.
    CWatchSite site({first, second}, "ReadTimeoutMs=50\nReadRetries=0\n");

    Read(site.Path());
    // Both changes fall between the first and the second reading, and the third finds nothing new.
    // That separates one row per change from one row per reading.
    fleet.SetValue(first, ClockOid(21), "15");
    fleet.SetSilent(second, true);
    Read(site.Path());
    Read(site.Path());
    EXPECT_EQ(StoreRows(site.Path(), "SELECT id, program, purpose, outcome, clocks, reached, unknown FROM readings"),
              (std::vector<std::string>{"1|clockadmin-cli|read|complete|2|2|0", "2|clockadmin-cli|read|complete|2|2|1",
                                        "3|clockadmin-cli|read|complete|2|2|1"}));

    const Rows all = HistoryCsv(site.Path(), {});
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0], (std::vector<std::string>{"时间", "IP地址", "编号", "位置", "项目", "值", "时差（秒）"}));
    const std::vector<std::string> changes = Changes(all);
    // Ordered by reading, the front value is the one recorded before the brightness was set to 15.
    const std::string firstValues = StoreRows(site.Path(),
                                              "SELECT value FROM value_changes v JOIN items i ON i.id = v.item_id "
                                              "WHERE v.clock_id = 1 AND i.name = '亮度等级' ORDER BY reading_id")
                                        .front();
    // Each clock's four items and its answering at the first reading, then only what changed: the first
    // clock's brightness, and the second clock falling silent (once, not at each silent reading).
    EXPECT_EQ(changes.size(), 2u * 5 + 2) << testing::PrintToString(changes);
    EXPECT_EQ(std::count(changes.begin(), changes.end(), "1100 亮度等级=15"), 1) << testing::PrintToString(changes);
    EXPECT_EQ(std::count(changes.begin(), changes.end(), "1100 亮度等级=" + firstValues), 1);
    // rfind at position 0 tests for a prefix; the moment that follows varies with the run.
    const auto silent = std::find_if(changes.begin(), changes.end(), [](const std::string &line) {
        return line.rfind("A-1 应答情况=无应答（最后应答 ", 0) == 0;
    });
    EXPECT_NE(silent, changes.end()) << testing::PrintToString(changes);
    // Three rows: both clocks answering at the first reading, then the second clock's silence.
    EXPECT_EQ(std::count_if(changes.begin(), changes.end(),
                            [](const std::string &line) { return line.find("应答情况") != std::string::npos; }),
              3);

    // One clock by 编号 or by address, one item.
    for (const std::string &clock : {std::string("1100"), first}) {
        const Rows brightness = HistoryCsv(site.Path(), {"--clock", clock, "--item", "亮度等级"});
        EXPECT_EQ(Changes(brightness), (std::vector<std::string>{"1100 亮度等级=" + firstValues, "1100 亮度等级=15"}));
    }
    // Nothing from now on.
    EXPECT_EQ(HistoryCsv(site.Path(), {"--since", "0d"}).size(), 1u);

    const Rows summary = HistoryCsv(site.Path(), {"--summary"});
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[0],
              (std::vector<std::string>{"IP地址", "编号", "位置", "读取次数", "未知次数", "告警次数", "现在",
                                        "最后应答"}));
    // The eighth column is a moment, so only the first seven are compared with fixed texts.
    EXPECT_EQ(std::vector<std::string>(summary[1].begin(), summary[1].begin() + 7),
              (std::vector<std::string>{first, "1100", "一号楼", "3", "0", "0", "应答"}));
    EXPECT_EQ(std::vector<std::string>(summary[2].begin(), summary[2].begin() + 7),
              (std::vector<std::string>{second, "A-1", "一号楼", "3", "2", "0", "无应答"}));
    // The silent clock last answered at the first reading.
    EXPECT_EQ(summary[2][7], silent->substr(silent->find("最后应答 ") + std::string("最后应答 ").size(), 19));
}

TEST(HistoryCommand, RefusesWhatItCannotListWithTheReason)
{
    SimClockFleet fleet;
    const std::string clock = fleet.Start(StandardClockValues(0));
    CWatchSite site({clock}, "");
    // No store yet: said on standard error, and nothing listed.
    CliResult listed = RunCli({"--site", site.Path(), "history"}, site.Path());
    EXPECT_EQ(listed.Status, 0);
    EXPECT_TRUE(Contains(listed.Err, "还不存在")) << listed.Err;
    EXPECT_EQ(listed.Out, "没有变化\n");

    // Creates the store in which the first case below looks for clock 9999.
    Read(site.Path());
    struct Case
    {
        std::vector<std::string> Options;
        int Status;
        std::string Says;
    };
    // Status 1 is for a well-formed request that the store cannot meet, 2 for options that are
    // wrong in themselves. 2026-02-30 has the shape of a date but names no day, so a check of its
    // digits alone would let it through.
    const Case cases[] = {
        {{"--clock", "9999"}, 1, "历史数据库中没有编号或 IP 地址为“9999”的时钟"},
        {{"--since", "yesterday"}, 2, "--since 应为天数（如 7d）或日期（如 2026-12-01）: yesterday"},
        {{"--since", "2026-02-30"}, 2, "--since 应为"},
        {{"--summary", "--item", "亮度等级"}, 2, "--summary 不与 --item 同用"},
        {{"--clock", ""}, 2, "--clock 要一个编号或 IP 地址"},
    };
    for (const Case &test : cases) {
        std::vector<std::string> arguments = {"--site", site.Path(), "history"};
        arguments.insert(arguments.end(), test.Options.begin(), test.Options.end());
        listed = RunCli(arguments, site.Path());
        EXPECT_EQ(listed.Status, test.Status) << testing::PrintToString(test.Options);
        EXPECT_TRUE(Contains(listed.Err, test.Says)) << listed.Err;
    }
}

TEST(HistoryCommand, SinceTakesDaysBackOrTheStartOfALocalDay)
{
    // A fixed moment, 2026-03-14 00:00:00 UTC, keeps the expected results independent of the time
    // of the run.
    const auto now = StoreTime(10 * 86400);
    EXPECT_EQ(HistorySince("7d", now), now - std::chrono::hours(24 * 7));
    EXPECT_EQ(HistorySince("0d", now), now);
    std::tm day = {};
    // tm counts years from 1900 and months from 0, so December 2026 is 126 and 11. The date lies
    // after now and is accepted nonetheless.
    day.tm_year = 2026 - 1900;
    day.tm_mon = 11;
    day.tm_mday = 1;
    // -1 lets mktime work out whether daylight saving time holds on that day; a fixed value could
    // shift the expected midnight by an hour.
    day.tm_isdst = -1;
    EXPECT_EQ(HistorySince("2026-12-01", now), std::chrono::system_clock::from_time_t(std::mktime(&day)));
    // The whole text has to match: a count needs its d, with no sign, space or further letters,
    // and a date needs a real month, a two-digit day and nothing after it.
    for (const char *bad : {"7", "d", "-1d", "7 d", "7days", "2026-13-01", "2026-12-1", "2026-12-01x", ""})
        EXPECT_FALSE(HistorySince(bad, now)) << bad;
}
