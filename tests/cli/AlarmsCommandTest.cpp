/*
 * Runs the alarms command as a child process and checks its table and its CSV against alarms
 * recorded beforehand. The fixture writes three alarms into the store of a test site, and the
 * tests build the expected times from the same StoreTime values through ShownTime, as the command
 * prints them. The last test has no fixture: it starts from a site without a store and then puts a
 * damaged file in its place, to tell "nothing recorded" from "cannot be read".
 */
#include "CliOutput.h"
#include "CliProcess.h"
#include "WatchSite.h"

#include "cli/CsvText.h"
#include "store/HistoryStore.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Unlike an id, the address and number differ from alarm to alarm here, so a row that mixed up two
// alarms would show. The alarm starts without an acknowledgement.
Alarm MakeAlarm(int64_t id, const std::string &ip, const std::string &number, const std::string &item,
                const std::string &value, const std::string &rule, int since)
{
    return {id, ip, number, "一号楼", item, value, rule, StoreTime(since), std::nullopt};
}

// Three alarms: one active, one active and acknowledged, one cleared; texts that a spreadsheet or a
// terminal would take for something else.
class AlarmsListing : public testing::Test
{
protected:
    void SetUp() override
    {
        Alarm lost = MakeAlarm(2, "127.0.0.1:1602", "A-1", LostContactItem, "", "", 20);
        Alarm cleared = MakeAlarm(3, "127.0.0.1:1603", "1102", "同步周期", "30", PeriodRule, 30);
        std::vector<AlarmEvent> events = {{AlarmEvent::Kind::Raised, bright, bright.Since},
                                          {AlarmEvent::Kind::Raised, lost, lost.Since},
                                          {AlarmEvent::Kind::Raised, cleared, cleared.Since}};
        // The comma and the quotes in the remark force the CSV to quote the field and double the
        // quotes inside it. It is set after the raised event is built, so only the event at 50 is
        // made with it.
        lost.Acknowledged = AlarmAcknowledgement{"zhang", StoreTime(50), "已通知机房, 说\"明早修\""};
        events.push_back({AlarmEvent::Kind::Acknowledged, lost, StoreTime(50)});
        events.push_back({AlarmEvent::Kind::Cleared, cleared, StoreTime(90)});
        RecordInStore(site.Path(), events);
    }

    CWatchSite site{{"127.0.0.1:1601"}, ""};
    // "=1+1" would be a formula in a spreadsheet, and ESC [2J clears a terminal's screen. The hex
    // escape ends at "[", which is no hex digit.
    Alarm bright = MakeAlarm(1, "127.0.0.1:1601", "1100", "亮度等级", "=1+1\x1b[2J", BrightnessRule, 10);
};

// The columns without --all. With --all, the time of clearing follows as one more.
const std::vector<std::string> Header = {"告警号",   "IP地址",   "编号",   "位置",     "项目",    "值",
                                         "告警条件", "告警时间", "确认人", "确认时间", "确认备注"};

} // namespace

TEST_F(AlarmsListing, TheTableShowsTheActiveAlarmsInIdOrderAndWithAllTheClearedOnesToo)
{
    const CliResult active = RunCli({"--site", site.Path(), "alarms"}, site.Path());
    EXPECT_EQ(active.Status, 0) << active.Err;
    EXPECT_EQ(active.Err, "");
    const std::vector<std::string> lines = Lines(active.Out);
    // The heading and alarms 1 and 2; the cleared alarm 3 is left out.
    ASSERT_EQ(lines.size(), 3u) << active.Out;
    EXPECT_NE(LineWith(lines[0], Header), "") << lines[0];
    EXPECT_FALSE(Contains(lines[0], "解除时间"));
    // The two spaces after the number make it the whole first column: "10" would not match.
    EXPECT_TRUE(lines[1].starts_with("1  ")) << lines[1];
    // The table writes the escape byte out as the four characters \x1b but leaves the "=" alone,
    // which means nothing to a terminal.
    EXPECT_NE(LineWith(lines[1],
                       {"127.0.0.1:1601", "1100", "一号楼", "亮度等级", "=1+1\\x1b[2J", "0..20",
                        ShownTime(StoreTime(10))}),
              "")
        << lines[1];
    EXPECT_TRUE(lines[2].starts_with("2  ")) << lines[2];
    EXPECT_NE(LineWith(lines[2],
                       {"127.0.0.1:1602", "A-1", "失联", ShownTime(StoreTime(20)), "zhang", ShownTime(StoreTime(50)),
                        "已通知机房, 说\"明早修\""}),
              "")
        << lines[2];
    // No raw escape byte may reach the terminal from any part of the output.
    EXPECT_FALSE(Contains(active.Out, "\x1b"));

    const CliResult all = RunCli({"--site", site.Path(), "alarms", "--all"}, site.Path());
    EXPECT_EQ(all.Status, 0) << all.Err;
    const std::vector<std::string> allLines = Lines(all.Out);
    ASSERT_EQ(allLines.size(), 4u) << all.Out;
    EXPECT_NE(LineWith(allLines[0], {"确认备注", "解除时间"}), "") << allLines[0];
    EXPECT_TRUE(allLines[3].starts_with("3  ")) << allLines[3];
    // Raised at 30 and cleared at 90: both times have to be in the row.
    EXPECT_NE(LineWith(allLines[3],
                       {"127.0.0.1:1603", "同步周期", "30", PeriodRule, ShownTime(StoreTime(30)),
                        ShownTime(StoreTime(90))}),
              "")
        << allLines[3];
}

TEST_F(AlarmsListing, CsvGivesEveryFieldWithFormulasDisarmedToStandardOutputOrAFile)
{
    // With "-" the CSV takes the place of the table on standard output, so the whole output has to
    // parse as these records.
    const CliResult csv = RunCli({"--site", site.Path(), "alarms", "--all", "--csv", "-"}, site.Path());
    EXPECT_EQ(csv.Status, 0) << csv.Err;
    std::vector<std::string> header = Header;
    header.push_back("解除时间");
    // An apostrophe goes before the value "=1+1" and before PeriodRule, so that a spreadsheet
    // takes them as text. The escape byte stays as it is, unlike in the table.
    const std::vector<std::vector<std::string>> expected = {
        header,
        {"1", "127.0.0.1:1601", "1100", "一号楼", "亮度等级", "'=1+1\x1b[2J", BrightnessRule, ShownTime(StoreTime(10)),
         "", "", "", ""},
        {"2", "127.0.0.1:1602", "A-1", "一号楼", "失联", "", "", ShownTime(StoreTime(20)), "zhang",
         ShownTime(StoreTime(50)), "已通知机房, 说\"明早修\"", ""},
        {"3", "127.0.0.1:1603", "1102", "一号楼", "同步周期", "30", "'" + PeriodRule, ShownTime(StoreTime(30)), "", "",
         "", ShownTime(StoreTime(90))},
    };
    EXPECT_EQ(ParseCsv(csv.Out), expected) << csv.Out;

    // Into a file: the byte order mark, the same records, and the table on standard output as well.
    TemporaryFolder caller;
    // The relative name is resolved against the folder the command runs in, not against the site.
    const CliResult file = RunCli({"--site", site.Path(), "alarms", "--csv", "active.csv"}, caller.Path());
    EXPECT_EQ(file.Status, 0) << file.Err;
    const std::string written = FileText(caller.File("active.csv"));
    ASSERT_TRUE(written.starts_with(Utf8ByteOrderMark)) << written;
    std::vector<std::vector<std::string>> activeOnly = {Header, expected[1], expected[2]};
    // The expected rows were written for --all and have twelve fields. Without it there are
    // eleven, so the last, empty for alarms 1 and 2, is cut off; the heading row keeps its length.
    for (auto &row : activeOnly)
        row.resize(Header.size());
    // The byte order mark takes three bytes in UTF-8 and is no part of the first field.
    EXPECT_EQ(ParseCsv(written.substr(3)), activeOnly);
    EXPECT_EQ(Lines(file.Out).size(), 3u) << file.Out;
}

TEST(AlarmsCommand, ASiteNeverWatchedHasNoAlarmsAndAStoreThatCannotBeReadIsAFailure)
{
    CWatchSite site({"127.0.0.1:1601"}, "");
    const CliResult table = RunCli({"--site", site.Path(), "alarms"}, site.Path());
    // A missing store is no failure: the table says there are no alarms, and standard error says
    // why.
    EXPECT_EQ(table.Status, 0);
    EXPECT_EQ(table.Out, "没有未解除的告警\n");
    EXPECT_TRUE(Contains(table.Err, "历史数据库“" + site.File(HistoryFileName) + "”还不存在：本站点还没有读取或监视过"));
    const CliResult all = RunCli({"--site", site.Path(), "alarms", "--all"}, site.Path());
    EXPECT_EQ(all.Out, "没有告警\n");
    const CliResult csv = RunCli({"--site", site.Path(), "alarms", "--csv", "-"}, site.Path());
    EXPECT_EQ(csv.Status, 0);
    // The heading is written even when there are no records, so a reader of the CSV still finds
    // the columns.
    EXPECT_EQ(ParseCsv(csv.Out), (std::vector<std::vector<std::string>>{Header}));
    // Nothing is made by a reader.
    EXPECT_FALSE(std::filesystem::exists(site.File(HistoryFileName)));

    // The file now exists but is no database, so the command must report a failure and not an
    // empty list.
    WriteBytes(site.File(HistoryFileName), "not a database at all, but long enough to be read as one's header");
    const CliResult damaged = RunCli({"--site", site.Path(), "alarms"}, site.Path());
    EXPECT_EQ(damaged.Status, 1);
    EXPECT_EQ(damaged.Out, "");
    EXPECT_TRUE(Contains(damaged.Err, "不是 SQLite 数据库"));

    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"alarms", "--bogus"}, {"alarms", "12"}, {"alarms", "--csv"}}) {
        const CliResult usage = RunCli(arguments, site.Path());
        // The damaged store would give status 1 if it were read; 2 shows that the arguments are
        // refused first. The command takes no alarm number, and --csv needs a file name or "-".
        EXPECT_EQ(usage.Status, 2) << arguments.back();
        EXPECT_TRUE(Contains(usage.Err, "clockadmin-cli --help"));
    }
}
