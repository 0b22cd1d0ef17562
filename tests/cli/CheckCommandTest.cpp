/*
 * Runs the check command on small sites built from test workbooks and compares its report with
 * what the site holds. For faulty sites the expected problems come from the same loaders the
 * console uses, called inside the test process, so the command and the console cannot drift apart
 * in wording or order. The remaining tests cover clashing names, alarm rules, escaping of control
 * characters, usage errors of several commands, and the libraries the program is linked with.
 */
#include "CliOutput.h"
#include "CliProcess.h"
#include "CliSite.h"
#include "platform/Settings.h"
#include "site/SiteLoader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

// What the console shows for the site at start-up, in its order: the settings' problems, then the
// loaders' messages.
std::vector<std::string> ConsoleMessages(const std::string &site)
{
    // LoadSettings takes no path, so the site must be the current directory before it is called,
    // and must stay so while LoadSite runs.
    CurrentDirectory here(site);
    const ClockAdminSettings settings = LoadSettings();
    std::vector<std::string> messages = settings.Problems;
    for (const std::string &text : LoadSite(settings).Problems)
        messages.push_back(text);
    return messages;
}

// The closing section of the report as the command prints it: the count, then one indented line
// per problem in the given order. Comparing it as a whole checks the number and the order as well
// as the texts.
std::string ProblemsSection(const std::vector<std::string> &problems)
{
    std::string section = "问题: " + std::to_string(problems.size()) + " 个\n";
    for (const std::string &problem : problems)
        section += "  " + problem + "\n";
    return section;
}

// Two clocks and three schedule times, chosen to be read in three ways: 083000 is ordinary, 006000
// has sixty minutes and carries over to 01:00:00, and 250000 lies past the end of the day. None of
// them counts as a problem.
CTestSite GoodSite()
{
    return CTestSite(InventorySheet({"127.0.0.1:1601", "127.0.0.1:1602"}),
                     ScheduleSheet({"083000", "006000", "250000"}, "records"));
}

} // namespace

TEST(CheckCommand, PrintsWhatTheFourSheetsHoldAndNoCommunity)
{
    const CTestSite site = GoodSite();
    std::ofstream(site.File("clockadmin.ini")) << "ReadCommunity=read-secret-7\nWriteCommunity=write-secret-9\n";
    // From within the site folder, and from elsewhere with --site.
    TemporaryFolder elsewhere;
    // Both runs must give the same report, so the command may not depend on the folder it is
    // started from once --site is given.
    for (const CliResult &result :
         {RunCli({"check"}, site.Path()), RunCli({"--site", site.Path(), "check"}, elsewhere.Path())}) {
        EXPECT_EQ(result.Status, 0) << result.Out << result.Err;
        const std::string &out = result.Out;
        EXPECT_TRUE(Contains(out, "基表.xls\n  Sheet1 时钟: 2 台\n  Sheet2 定时时间: 3 个\n"));
        EXPECT_NE(LineWith(out, {"083000", "08:30:00"}), "");
        EXPECT_NE(LineWith(out, {"006000", "01:00:00"}), "");
        EXPECT_NE(LineWith(out, {"250000", "超过 24 小时"}), "");
        EXPECT_TRUE(Contains(out, "  导出文件夹: records\n"));
        EXPECT_TRUE(Contains(out, "ZZ.dat\n  Sheet1 项目: 4 项\n"));
        // The space after the identifier marks its end, so a longer identifier that merely begins
        // with the same characters cannot match.
        EXPECT_NE(LineWith(out, {"时钟名称", ClockOid(1) + " ", "显示"}), "");
        EXPECT_NE(LineWith(out, {"主服务器", ClockOid(8) + " ", "隐藏"}), "");
        EXPECT_NE(LineWith(out, {"亮度等级", ClockOid(21) + " ", "显示"}), "");
        EXPECT_TRUE(Contains(out, "  Sheet2 命令按钮: 2 个\n"));
        EXPECT_FALSE(Contains(LineWith(out, {"1001", "重启时钟"}), "不可用"));
        EXPECT_TRUE(Contains(LineWith(out, {"1002", "备用"}), "按钮不可用"));
        EXPECT_TRUE(EndsWith(out, "没有问题\n"));
        EXPECT_EQ(result.Err, "");
        // The communities act as passwords for the clocks, so neither may show up in the report or
        // in the error output.
        for (const char *secret : {"read-secret-7", "write-secret-9"}) {
            EXPECT_FALSE(Contains(out, secret));
            EXPECT_FALSE(Contains(result.Err, secret));
        }
    }
}

TEST(CheckCommand, ListsEveryProblemWithTheConsolesMessagesOnceAndFails)
{
    // Each case damages one thing in a good site and names a line that must survive, which shows
    // that a fault in one sheet or file does not stop the others from being read.
    const struct
    {
        const char *Name;
        std::function<void(const CTestSite &)> Spoil;
        std::string ReadAnyway; // a line that shows what was still read
        bool BothSheetsFail;    // both sheets of one workbook give the console the same message
    } cases[] = {
        {"missing inventory workbook", [](const CTestSite &site) { std::filesystem::remove(site.File("基表.xls")); },
         "  Sheet1 项目: 4 项\n", true},
        {"missing button sheet", [](const CTestSite &site) { WriteXls(site.File("ZZ.dat"), {TestCatalogue()}); },
         "  Sheet1 项目: 4 项\n", false},
        {"missing inventory column",
         [](const CTestSite &site) {
             XlsSheet inventory = InventorySheet({"127.0.0.1:1601"});
             for (XlsRow &row : inventory.Rows)
                 row.erase(row.begin() + 6); // 类型
             site.WriteInventory(inventory, ScheduleSheet({"083000"}, "records"));
         },
         "  Sheet2 定时时间: 1 个\n", false},
        {"damaged configuration workbook",
         [](const CTestSite &site) { WriteBytes(site.File("ZZ.dat"), Repeated("not a workbook ", 100)); },
         "  Sheet1 时钟: 2 台\n", true},
        {"unusable setting",
         [](const CTestSite &site) { std::ofstream(site.File("clockadmin.ini")) << "ReadingConcurrency=abc\n"; },
         "  Sheet1 项目: 4 项\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // A new site for each case, so the damage of one cannot carry over to the next. It is
        // built whole and spoiled afterwards.
        const CTestSite site = GoodSite();
        c.Spoil(site);
        const std::vector<std::string> console = ConsoleMessages(site.Path());
        std::vector<std::string> expected;
        // Duplicates are dropped but the first occurrence keeps its place, since the report has to
        // follow the console's order. Sorting would be simpler and would lose that.
        for (const std::string &message : console) {
            if (std::find(expected.begin(), expected.end(), message) == expected.end())
                expected.push_back(message);
        }
        ASSERT_FALSE(expected.empty());
        // When a workbook cannot be opened, both of its sheets give the console the same message,
        // so the console has exactly one message more than the report. This guards the case
        // itself: without a real duplicate, the check for single listing would prove nothing.
        EXPECT_EQ(console.size(), expected.size() + (c.BothSheetsFail ? 1 : 0));
        const CliResult result = RunCli({"--site", site.Path(), "check"}, site.Path());
        EXPECT_EQ(result.Status, 1) << result.Out << result.Err;
        EXPECT_TRUE(EndsWith(result.Out, ProblemsSection(expected)));
        EXPECT_TRUE(Contains(result.Out, c.ReadAnyway));
        for (const std::string &message : expected) {
            EXPECT_TRUE(message.starts_with("数据库错误: ") || message.starts_with("clockadmin.ini: ")) << message;
            // The first and the last place a message is found are the same only if it occurs once
            // in the whole report, including the part above the list of problems.
            EXPECT_EQ(result.Out.find(message), result.Out.rfind(message)) << "listed twice: " << message;
        }
    }
}

TEST(CheckCommand, ListsItemNamesThatClashInARecordWithTheNameTheRecordGives)
{
    const CTestSite site = GoodSite();
    XlsSheet catalogue = TestCatalogue();
    // Row 0 holds the headings, so the row index equals the item's number in the messages: row 2
    // is item 2. Column 1 is the item's name.
    catalogue.Rows[2][1] = "编号";     // the inventory's own column
    catalogue.Rows[3][1] = "时钟名称"; // the first item's name again
    catalogue.Rows[4][1] = "ip地址";   // "IP地址" without case
    WriteXls(site.File("ZZ.dat"), {catalogue, TestButtons()});
    const CliResult result = RunCli({"--site", site.Path(), "check"}, site.Path());
    EXPECT_EQ(result.Status, 1) << result.Out << result.Err;
    // The clashes are listed as problems together with the name used instead. The suffix is added
    // to the item's own spelling, so ip地址 becomes ip地址_2, although the comparison ignored case.
    EXPECT_TRUE(EndsWith(result.Out,
                         ProblemsSection({
                             "ZZ.dat Sheet1 第 2 项“编号”与记录的列“编号”重名，记录中写作“编号_2”",
                             "ZZ.dat Sheet1 第 3 项“时钟名称”与第 1 项“时钟名称”重名，记录中写作“时钟名称_2”",
                             "ZZ.dat Sheet1 第 4 项“ip地址”与记录的列“IP地址”重名，记录中写作“ip地址_2”",
                         })))
        << result.Out;
}

TEST(CheckCommand, ListsTheItemsRulesAndARuleThatIsNoRuleAsAProblem)
{
    const CTestSite site = GoodSite();
    XlsSheet catalogue = TestCatalogue();
    // The column is optional and goes at the end of the heading row. Item 2 gets no cell for it,
    // which leaves that row one cell shorter and must read as no rule, not as an error.
    catalogue.Rows[0].push_back("告警条件");
    catalogue.Rows[1].push_back("时差±2");
    catalogue.Rows[3].push_back("1..");
    catalogue.Rows[4].push_back("=60|120");
    WriteXls(site.File("ZZ.dat"), {catalogue, TestButtons()});
    const CliResult result = RunCli({"--site", site.Path(), "check"}, site.Path());
    EXPECT_EQ(result.Status, 1) << result.Out << result.Err;
    EXPECT_NE(LineWith(result.Out, {"序", "项目", "对象标识", "显示", "告警条件"}), "") << result.Out;
    EXPECT_NE(LineWith(result.Out, {"时钟名称", ClockOid(1) + " ", "显示", "时差±2"}), "") << result.Out;
    EXPECT_NE(LineWith(result.Out, {"同步周期", ClockOid(18) + " ", "显示", "=60|120"}), "") << result.Out;
    // The rule that cannot be read is left out of the listing, but its item is kept: the count
    // just below is still four. The text 1.. appears in the problem instead.
    EXPECT_FALSE(Contains(LineWith(result.Out, {"亮度等级", ClockOid(21) + " "}), "1..")) << result.Out;
    EXPECT_TRUE(Contains(result.Out, "ZZ.dat\n  Sheet1 项目: 4 项\n"));
    EXPECT_TRUE(EndsWith(result.Out,
                         ProblemsSection({"ZZ.dat 中“亮度等级”的告警条件“1..”无法识别：范围缺少上限（如 1..20）"})))
        << result.Out;

    // Without a rule, the listing is as it was.
    WriteXls(site.File("ZZ.dat"), {TestCatalogue(), TestButtons()});
    const CliResult plain = RunCli({"--site", site.Path(), "check"}, site.Path());
    EXPECT_EQ(plain.Status, 0) << plain.Out << plain.Err;
    EXPECT_FALSE(Contains(plain.Out, "告警条件"));
}

TEST(CheckCommand, AWorkbooksControlCharactersReachTheTerminalEscaped)
{
    // The escape character comes in by two routes, a workbook cell and the settings file. The
    // first is printed as plain data and the second inside a problem message, so both ways of
    // printing have to escape it.
    const CTestSite site(InventorySheet({"127.0.0.1:1601"}), ScheduleSheet({"083000"}, "records\x1b[2J"));
    std::ofstream(site.File("clockadmin.ini")) << "ReadingConcurrency=\x1b[31m\n";
    const CliResult result = RunCli({"--site", site.Path(), "check"}, site.Path());
    EXPECT_EQ(result.Status, 1) << result.Out << result.Err;
    for (const std::string &output : {result.Out, result.Err})
        EXPECT_FALSE(Contains(output, "\x1b"));
    EXPECT_TRUE(Contains(result.Out, "  导出文件夹: records\\x1b[2J\n"));
    EXPECT_NE(LineWith(result.Out, {"clockadmin.ini", "\\x1b[31m"}), "");
}

TEST(CheckCommand, UsageErrorsGiveStatusTwoAndEveryCommandHasHelp)
{
    // The folder is empty, with no site in it. Status 2 instead of a complaint about absent
    // workbooks shows that the arguments are checked before anything is loaded.
    TemporaryFolder folder;
    const struct
    {
        std::vector<std::string> Arguments;
        const char *Says;
    } usageErrors[] = {
        {{}, "缺少命令"},
        {{"show"}, "不认识的命令: show"},
        {{"--verbose", "check"}, "不认识的参数: --verbose"},
        {{"check", "extra"}, "不认识的参数: extra"},
        {{"probe"}, "probe 缺少地址"},
        {{"probe", "127.0.0.1", "127.0.0.2"}, "probe 只要一个地址: 127.0.0.2"},
        {{"probe", "-v"}, "probe 不认识的参数: -v"},
        {{"probe", "127.0.0.1", "--verbose"}, "probe 不认识的参数: --verbose"},
        {{"read", "--concurrency", "0"}, "--concurrency 应为 1 到 1000 的整数: 0"},
        {{"read", "--concurrency=many"}, "--concurrency 应为 1 到 1000 的整数: many"},
        {{"read", "--csv"}, "--csv 缺少值"},
        {{"read", "--export", "-"}, "--export 要一个文件名"},
        {{"read", "--all"}, "read 不认识的参数: --all"},
        {{"check", "--site"}, "--site 缺少值"},
    };
    for (const auto &c : usageErrors) {
        const CliResult result = RunCli(c.Arguments, folder.Path());
        EXPECT_EQ(result.Status, 2) << c.Says;
        EXPECT_TRUE(Contains(result.Err, c.Says));
        // The complaint goes to standard error alone, so output piped into another program is
        // never mixed with usage text.
        EXPECT_EQ(result.Out, "");
    }
    // Help must work here too, where there is no site to load, and it states the exit statuses on
    // which scripts rely.
    for (const char *command : {"check", "probe", "read", "schedule"}) {
        const CliResult result = RunCli({command, "--help"}, folder.Path());
        EXPECT_EQ(result.Status, 0) << command;
        EXPECT_TRUE(result.Out.starts_with(std::string("用法: clockadmin-cli [--site 文件夹] ") + command));
        EXPECT_TRUE(Contains(result.Out, "退出状态: 0 "));
    }
    const CliResult general = RunCli({"--help"}, folder.Path());
    EXPECT_EQ(general.Status, 0);
    // The line break and two spaces in front tie the match to an entry in the list of commands,
    // not to a mention in running text.
    for (const char *command : {"check", "probe", "read", "schedule"})
        EXPECT_TRUE(Contains(general.Out, std::string("\n  ") + command + " "));

    const CliResult missingSite = RunCli({"--site", folder.File("none"), "check"}, folder.Path());
    // A site folder that cannot be entered gives status 1, unlike the cases above: the arguments
    // are well formed and the fault lies in the file system.
    EXPECT_EQ(missingSite.Status, 1);
    EXPECT_TRUE(Contains(missingSite.Err, "无法进入站点文件夹"));
}

// ldd also lists libraries that come in through others, so an indirect dependency on the graphical
// parts of Qt is caught as well. The command-line program has to run on machines without them.
TEST(CliProgram, LinksNeitherQtWidgetsNorQtGui)
{
    // The quotes keep the shell from splitting the program's path at a space.
    const std::string command = std::string("ldd '") + CLOCKADMIN_CLI + "'";
    FILE *ldd = popen(command.c_str(), "r");
    ASSERT_NE(ldd, nullptr);
    std::string libraries;
    char buffer[4096];
    // fread returns 0 at the end of the output. A block may end in the middle of a library's name,
    // so the blocks are joined first and searched afterwards.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, ldd)) > 0;)
        libraries.append(buffer, n);
    // pclose waits for the command and returns its status; a failed ldd must stop the test,
    // because the two absence checks would pass on empty output.
    ASSERT_EQ(pclose(ldd), 0) << libraries;
    EXPECT_TRUE(Contains(libraries, "libnetsnmp")); // the list is the program's own
    EXPECT_FALSE(Contains(libraries, "libQt6Widgets"));
    EXPECT_FALSE(Contains(libraries, "libQt6Gui"));
}
