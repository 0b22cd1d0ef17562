/*
 * Runs the site maker as a separate program and checks what it leaves behind: its listing on
 * standard output, the spreadsheets, the clocks' values and changes files, the settings and the
 * records folder. The DemoSiteTest fixture makes a fresh site for each test; the tests then read
 * the files back and compare them with one another, so that inventory, catalogue, command buttons
 * and clocks agree. Further tests run the maker with foreign folders and bad arguments, and the
 * last one compares the build script with the CMake install rules.
 */
#include "ClockChanges.h"
#include "ClockValues.h"
#include "TestSupport.h"
#include "XlsFixtures.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; it is handed to posix_spawn so that the maker
// inherits the test's environment.
extern char **environ;

namespace fs = std::filesystem;

namespace {

// Ends in a dot, so that object 10 becomes the prefix followed by "10.0".
const std::string ObjectPrefix = "1.3.6.1.4.1.12.807.3.1.1.2.";
constexpr int ClockCount = 12;

struct MakerRun
{
    int ExitCode = -1;
    std::string Output;
};

// Runs the maker to its end and returns its exit code and standard output. ExitCode stays -1 if
// the program cannot be started and is also -1 if a signal ended it, so 0 stands for a normal,
// successful exit.
MakerRun RunSiteMaker(const TemporaryFolder &scratch, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), DEMO_SITE_MAKER);
    std::vector<char *> argv;
    // argv points into the strings of arguments, which must therefore not change until the spawn
    // is done. posix_spawn finds the end of the list by the null pointer.
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const std::string outputPath = scratch.File("maker.out");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to a file rather than a pipe, so the maker cannot block on a full pipe while
    // waitpid waits for it. A later run in the same scratch folder overwrites the file, but Output
    // already holds its own copy.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    MakerRun run;
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    waitpid(child, &status, 0);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Output = ReadBytes(outputPath);
    return run;
}

// One line of the maker's listing: values file, port, further options of the clock.
struct ListedClock
{
    std::string ValuesFile;
    int Port = 0;
    std::vector<std::string> Options;
};

// A line such as "clock-06.values 40105 --time-offset -90" gives the file, the port 40105 and two
// options. The order of the lines is kept, so an index here is the clock's number less one.
std::vector<ListedClock> Listing(const std::string &output)
{
    std::vector<ListedClock> clocks;
    for (const std::string &line : Lines(output)) {
        std::istringstream fields(line);
        ListedClock &clock = clocks.emplace_back();
        fields >> clock.ValuesFile >> clock.Port;
        for (std::string option; fields >> option;)
            clock.Options.push_back(option);
    }
    return clocks;
}

// Column index by header text in a sheet's first row.
std::map<std::string, size_t> Headers(const XlsSheet &sheet)
{
    // Header cells that are not text are skipped, and of two equal headers the later column wins.
    // Looking up an absent header with operator[] gives column 0, so the header row needs a check
    // of its own.
    std::map<std::string, size_t> columns;
    for (size_t c = 0; c < sheet.Rows.at(0).size(); ++c)
        if (const auto *text = std::get_if<std::string>(&sheet.Rows[0][c].Value()))
            columns[*text] = c;
    return columns;
}

// Null when the cell holds no text, which lets callers test the cell's type and its value with one
// call. The pointer leads into the cell, so the sheet must outlive it.
const std::string *Text(const XlsCell &cell)
{
    return std::get_if<std::string>(&cell.Value());
}

const double *Number(const XlsCell &cell)
{
    return std::get_if<double>(&cell.Value());
}

std::vector<std::string> HeaderRow(const XlsSheet &sheet)
{
    std::vector<std::string> headers;
    // A cell that is not text leaves a placeholder, so the headers after it keep their positions
    // and the comparison fails at the right place.
    for (const XlsCell &cell : sheet.Rows.at(0))
        headers.push_back(Text(cell) ? *Text(cell) : "(not text)");
    return headers;
}

// A command text splits into object identifier, type letter and value.
struct Command
{
    std::string Oid;
    char Type = 0;
    std::string Value;
};

// The first two words are the identifier and the type; the rest of the line is the value, so a
// quoted value such as "a b" keeps its inner blank. A type that is missing or longer than one
// letter becomes '?' instead of being cut to its first letter.
Command SplitCommand(const std::string &text)
{
    Command command;
    std::istringstream fields(text);
    std::string type;
    fields >> command.Oid >> type;
    std::getline(fields >> std::ws, command.Value);
    command.Type = type.size() == 1 ? type[0] : '?';
    return command;
}

class DemoSiteTest : public ::testing::Test
{
protected:
    // The fixture's tests only read the files that name these ports and start no clocks, so the
    // ports need not be free.
    static constexpr int BasePort = 40100;

    void SetUp() override
    {
        // Symbolic links in the temporary path are resolved first, because the schedule test
        // compares the folder written by the maker with m_site as plain text.
        m_site = (fs::weakly_canonical(m_scratch.Path()) / "site").string();
        m_run = RunSiteMaker(m_scratch, {m_site, std::to_string(BasePort)});
        ASSERT_EQ(m_run.ExitCode, 0);
    }

    std::vector<XlsSheet> Read(const std::string &name) { return ReadXls(m_site + "/" + name); }

    // Every clock's objects by identifier, from the values files that the maker listed.
    std::vector<std::map<std::string, ClockObject>> ClockObjects()
    {
        std::vector<std::map<std::string, ClockObject>> clocks;
        for (const ListedClock &listed : Listing(m_run.Output)) {
            const std::string &file = listed.ValuesFile;
            std::vector<ClockObject> objects;
            std::string error;
            // A file that does not parse is reported but still gets its entry below, so the
            // indexes stay in step with the clock numbers. ASSERT cannot be used in a function
            // that returns a value.
            EXPECT_TRUE(ParseClockValues(ReadBytes(m_site + "/" + file), objects, error)) << file << ": " << error;
            auto &byOid = clocks.emplace_back();
            for (const ClockObject &object : objects)
                byOid[object.Oid] = object;
        }
        return clocks;
    }

    TemporaryFolder m_scratch;
    std::string m_site;
    MakerRun m_run;
};

TEST_F(DemoSiteTest, CatalogueHasOneHiddenItemAndShownItemsFitBesideTheInventory)
{
    const std::vector<XlsSheet> book = Read("ZZ.dat");
    ASSERT_GE(book.size(), 2u);
    const XlsSheet &catalogue = book[0];
    EXPECT_EQ(catalogue.Name, "Sheet1");
    EXPECT_EQ(HeaderRow(catalogue),
              (std::vector<std::string>{"序号", "项目", "oid全", "显示", "显示宽度", "告警条件"}));
    auto column = Headers(catalogue);

    // One header row and at least six items; the loop below starts at row 1 for the same reason.
    ASSERT_GE(catalogue.Rows.size(), 1u + 6u);
    int hidden = 0;
    double shownWidth = 0;
    for (size_t r = 1; r < catalogue.Rows.size(); ++r) {
        const XlsRow &row = catalogue.Rows[r];
        SCOPED_TRACE("catalogue row " + std::to_string(r));
        ASSERT_TRUE(Text(row[column["项目"]]) && !Text(row[column["项目"]])->empty());
        const std::string *oid = Text(row[column["oid全"]]);
        ASSERT_TRUE(oid);
        EXPECT_EQ(oid->rfind(ObjectPrefix, 0), 0u) << "a clock object without the leading dot: " << *oid;
        const double *shown = Number(row[column["显示"]]);
        const double *width = Number(row[column["显示宽度"]]);
        ASSERT_TRUE(shown && width) << "显示 and 显示宽度 are numeric cells";
        EXPECT_TRUE(*shown == 0 || *shown == 1);
        // Only shown items take up grid space, so the width of the hidden one does not count
        // towards the limit of 50.
        if (*shown == 1)
            shownWidth += *width;
        else
            ++hidden;
    }
    EXPECT_EQ(hidden, 1);
    EXPECT_LE(shownWidth, 50) << "the inventory columns take the other half of the grid";
}

TEST_F(DemoSiteTest, TenCommandButtonsOneOfThemTooShortToSend)
{
    const std::vector<XlsSheet> book = Read("ZZ.dat");
    ASSERT_GE(book.size(), 2u);
    const XlsSheet &buttons = book[1];
    EXPECT_EQ(buttons.Name, "Sheet2");
    EXPECT_EQ(HeaderRow(buttons), (std::vector<std::string>{"序号", "项目", "OID", "显示"}));
    auto column = Headers(buttons);
    ASSERT_EQ(buttons.Rows.size(), 1u + 10u);
    int tooShort = 0;
    for (size_t r = 1; r < buttons.Rows.size(); ++r) {
        const std::string *caption = Text(buttons.Rows[r][column["项目"]]);
        const std::string *command = Text(buttons.Rows[r][column["OID"]]);
        ASSERT_TRUE(caption && command) << "button row " << r;
        EXPECT_FALSE(caption->empty());
        // The length is in bytes: a command that is empty or a single byte counts as too short.
        // The test that checks the commands against the clocks skips it by the same limit.
        if (command->size() < 2)
            ++tooShort;
    }
    EXPECT_EQ(tooShort, 1);
}

TEST_F(DemoSiteTest, InventoryListsTwelveClocksOnTheListedLoopbackPorts)
{
    const std::vector<XlsSheet> book = Read("基表.xls");
    ASSERT_GE(book.size(), 2u);
    const XlsSheet &clocks = book[0];
    EXPECT_EQ(clocks.Name, "Sheet1");
    const std::vector<std::string> headers{"序号", "ip地址", "编号", "位置", "楼层", "时钟描述", "类型", "交换机编号"};
    EXPECT_EQ(HeaderRow(clocks), headers);
    ASSERT_EQ(clocks.Rows.size(), 1u + ClockCount);

    const std::vector<ListedClock> listed = Listing(m_run.Output);
    ASSERT_EQ(listed.size(), size_t{ClockCount});
    // A repeated number would leave the set smaller than the number of clocks.
    std::set<std::string> numbers;
    for (int i = 0; i < ClockCount; ++i) {
        const XlsRow &row = clocks.Rows[i + 1];
        SCOPED_TRACE("clock " + std::to_string(i + 1));
        const double *order = Number(row[0]);
        ASSERT_TRUE(order);
        EXPECT_EQ(*order, i + 1);
        // Every field is a text cell: a numeric cell would reach the grid as "1.0".
        for (size_t c = 1; c < headers.size(); ++c)
            EXPECT_TRUE(Text(row[c]) && !Text(row[c])->empty()) << headers[c];
        // The first clock has port 40100 and clock-01.values, the twelfth 40111 and
        // clock-12.values. The inventory row is one further down than the index because of the
        // header.
        const std::string peer = "127.0.0.1:" + std::to_string(BasePort + i);
        EXPECT_EQ(Text(row[1]) ? *Text(row[1]) : "", peer);
        numbers.insert(Text(row[2]) ? *Text(row[2]) : "");

        char expected[32];
        std::snprintf(expected, sizeof expected, "clock-%02d.values", i + 1);
        EXPECT_EQ(listed[i].ValuesFile, expected);
        EXPECT_EQ(listed[i].Port, BasePort + i) << "the values file and the inventory name the same port";
    }
    EXPECT_EQ(numbers.size(), size_t{ClockCount}) << "clock numbers are unique";
}

TEST_F(DemoSiteTest, ScheduleTimesAreTextsAndRecordsGoIntoTheSite)
{
    const std::vector<XlsSheet> book = Read("基表.xls");
    ASSERT_GE(book.size(), 2u);
    const XlsSheet &schedule = book[1];
    EXPECT_EQ(schedule.Name, "Sheet2");
    EXPECT_EQ(HeaderRow(schedule), (std::vector<std::string>{"序号", "时间", "路径"}));
    ASSERT_GE(schedule.Rows.size(), 1u + 2u);
    for (size_t r = 1; r < schedule.Rows.size(); ++r) {
        const std::string *time = Text(schedule.Rows[r][1]);
        ASSERT_TRUE(time) << "a time is a text cell, so that 083000 keeps its leading zero";
        ASSERT_EQ(time->size(), 6u) << *time;
        // Digits only, checked before the conversions, so std::stoi cannot throw. "083000" is then
        // read as 08, 30 and 00.
        ASSERT_EQ(time->find_first_not_of("0123456789"), std::string::npos) << *time;
        EXPECT_LT(std::stoi(time->substr(0, 2)), 24) << *time;
        EXPECT_LT(std::stoi(time->substr(2, 2)), 60) << *time;
        EXPECT_LT(std::stoi(time->substr(4, 2)), 60) << *time;
    }
    // Only the last row's path is compared; it must be the site's own records folder, which the
    // maker has to have created.
    const std::string *folder = Text(schedule.Rows.back()[2]);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, m_site + "/records");
    EXPECT_TRUE(fs::is_directory(*folder));
}

TEST_F(DemoSiteTest, ValuesFilesServeEverySettableObjectWithItsType)
{
    // Object number to the type letter that the clock must give it. Number 18, for example, is
    // looked up as the prefix followed by "18.0" and must be a writable 'i' in each clock.
    const std::map<int, char> settable = {{2, 'a'}, {3, 'a'}, {4, 'a'},  {6, 'a'},  {8, 'a'},  {9, 'a'},
                                          {18, 'i'}, {19, 's'}, {20, 's'}, {21, 'i'}, {24, 'i'}};
    const auto clocks = ClockObjects();
    ASSERT_EQ(clocks.size(), size_t{ClockCount});
    for (size_t i = 0; i < clocks.size(); ++i) {
        for (const auto &[n, type] : settable) {
            const std::string oid = ObjectPrefix + std::to_string(n) + ".0";
            SCOPED_TRACE("clock " + std::to_string(i + 1) + " object " + std::to_string(n));
            ASSERT_TRUE(clocks[i].count(oid));
            EXPECT_EQ(clocks[i].at(oid).Type, type);
            EXPECT_TRUE(clocks[i].at(oid).Writable);
        }
        for (const auto &[oid, object] : clocks[i]) {
            in_addr address{};
            if (object.Type == 'a') {
                // inet_pton returns 1 only for a well-formed dotted IPv4 address; the converted
                // address itself is not used.
                EXPECT_EQ(inet_pton(AF_INET, object.Value.c_str(), &address), 1) << oid << " " << object.Value;
            }
            if (object.Type == 's') {
                // A character that GBK lacks would not survive the way there and back, so the
                // result would differ from the original text.
                EXPECT_EQ(ClockTextToUtf8(Utf8ToClockText(object.Value, "GBK"), "GBK"), object.Value)
                    << oid << ": the clock's encoding cannot hold this text";
            }
        }
    }
}

TEST_F(DemoSiteTest, EveryClockAnswersEveryCatalogueItemWithAShownType)
{
    const std::vector<XlsSheet> book = Read("ZZ.dat");
    ASSERT_GE(book.size(), 1u);
    const XlsSheet &catalogue = book[0];
    const auto clocks = ClockObjects();
    ASSERT_EQ(clocks.size(), size_t{ClockCount});
    for (size_t r = 1; r < catalogue.Rows.size(); ++r) {
        const std::string *oid = Text(catalogue.Rows[r][2]);
        ASSERT_TRUE(oid);
        for (size_t i = 0; i < clocks.size(); ++i) {
            SCOPED_TRACE("clock " + std::to_string(i + 1) + " item " + *oid);
            // Comes before at(), which would throw on a missing identifier and end the test
            // without naming the clock and item.
            ASSERT_TRUE(clocks[i].count(*oid));
            const ClockObject &object = clocks[i].at(*oid);
            // Other types and an empty text show as "未知" although the clock answers; the clock's own
            // time (d) is a text that it makes at each request.
            EXPECT_NE(std::string("iasd").find(object.Type), std::string::npos);
            // The two sides must differ: a value is empty exactly when the type is 'd'. For an 'i'
            // with "5" this compares false with true, for a 'd' without a value true with false,
            // and both pass.
            EXPECT_NE(object.Value.empty(), object.Type != 'd');
        }
    }
}

TEST_F(DemoSiteTest, CatalogueCarriesHealthRulesThatEveryHealthyClockKeeps)
{
    const std::vector<XlsSheet> book = Read("ZZ.dat");
    ASSERT_GE(book.size(), 1u);
    const XlsSheet &catalogue = book[0];
    auto column = Headers(catalogue);
    ASSERT_TRUE(column.count("告警条件"));
    const std::map<std::string, std::string> expected = {{"同步状态", "=已同步|同步中"},
                                                         {"时钟时间", "时差±2"},
                                                         {"亮度等级", "0..20"}};
    std::map<std::string, std::string> rules;
    std::map<std::string, std::string> objects;
    for (size_t r = 1; r < catalogue.Rows.size(); ++r) {
        const XlsRow &row = catalogue.Rows[r];
        const std::string name = *Text(row[column["项目"]]);
        // Keeps the identifier under the item's name, so the checks on the clocks below follow the
        // catalogue instead of fixed object numbers.
        objects[name] = *Text(row[column["oid全"]]);
        const size_t c = column["告警条件"];
        // A row can end before the rule column or hold an empty cell there; both count as having
        // no rule.
        if (c < row.size() && row[c] != XlsCell())
            rules[name] = Text(row[c]) ? *Text(row[c]) : "(not text)";
    }
    // Comparing whole maps makes a surplus rule fail just as a missing or altered one does.
    EXPECT_EQ(rules, expected) << "the other items have no rule";

    const std::set<std::string> synchronised = {"已同步", "同步中"};
    const auto clocks = ClockObjects();
    ASSERT_EQ(clocks.size(), size_t{ClockCount});
    for (size_t i = 0; i < clocks.size(); ++i) {
        SCOPED_TRACE("clock " + std::to_string(i + 1));
        ASSERT_TRUE(clocks[i].count(objects["同步状态"]) && clocks[i].count(objects["亮度等级"]));
        // This is the state in the values file. The clock that loses its synchronisation passes
        // too, because its loss is in a separate changes file.
        EXPECT_TRUE(synchronised.contains(clocks[i].at(objects["同步状态"]).Value)) << "at the start";
        const int brightness = std::stoi(clocks[i].at(objects["亮度等级"]).Value);
        EXPECT_TRUE(brightness >= 0 && brightness <= 20) << brightness;
        EXPECT_EQ(clocks[i].at(objects["时钟时间"]).Type, 'd') << "the clock's own time runs";
    }
}

// 2201 runs 90 s late and 3101 loses its synchronisation after the maker's delay; the others keep within
// a second of this computer's time.
TEST_F(DemoSiteTest, OneClockRunsLateAndOneLosesItsSynchronisation)
{
    const std::vector<ListedClock> listed = Listing(m_run.Output);
    ASSERT_EQ(listed.size(), size_t{ClockCount});
    for (int i = 0; i < ClockCount; ++i) {
        SCOPED_TRACE("clock " + std::to_string(i + 1));
        const std::vector<std::string> &options = listed[i].Options;
        // Index 5 is the clock with clock-06.values and index 8 the one with clock-09.values.
        if (i == 5) {
            EXPECT_EQ(options, (std::vector<std::string>{"--time-offset", "-90"}));
        } else if (i == 8) {
            EXPECT_EQ(options, (std::vector<std::string>{"--changes", "clock-09.changes"}));
        } else if (!options.empty()) {
            // The remaining clocks have either no options or an offset of -1, 0 or 1 second, which
            // stays inside the catalogue's rule of two seconds either way.
            ASSERT_EQ(options.size(), 2u);
            EXPECT_EQ(options[0], "--time-offset");
            EXPECT_LE(std::abs(std::stoi(options[1])), 1);
        }
    }

    // Each case pairs the extra arguments with the delay expected in the changes file. The first
    // gives no option and so fixes the default at 120 seconds; the last shows that zero is
    // accepted.
    for (const auto &[arguments, seconds] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{}, 120}, {{"--sync-loss-after", "7"}, 7}, {{"--sync-loss-after", "0"}, 0}}) {
        SCOPED_TRACE(seconds);
        std::vector<std::string> makerArguments = {m_site, std::to_string(BasePort)};
        makerArguments.insert(makerArguments.end(), arguments.begin(), arguments.end());
        // Each run makes the site again in the same folder, so the changes file read next must
        // come from this run's delay and not the previous one.
        ASSERT_EQ(RunSiteMaker(m_scratch, makerArguments).ExitCode, 0);
        std::vector<TimedClockChange> changes;
        std::string error;
        ASSERT_TRUE(ParseClockChanges(ReadBytes(m_site + "/clock-09.changes"), changes, error)) << error;
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].After, std::chrono::seconds(seconds));
        EXPECT_EQ(changes[0].Change.What, ClockChange::Kind::Set);
        EXPECT_EQ(changes[0].Change.Oid, ObjectPrefix + "10.0");
        EXPECT_EQ(changes[0].Change.Value, "未同步");
    }
}

TEST_F(DemoSiteTest, EveryCommandButtonWritesAnObjectTheClocksAccept)
{
    const std::vector<XlsSheet> book = Read("ZZ.dat");
    ASSERT_GE(book.size(), 2u);
    const XlsSheet &buttons = book[1];
    const auto clocks = ClockObjects();
    ASSERT_EQ(clocks.size(), size_t{ClockCount});
    for (size_t r = 1; r < buttons.Rows.size(); ++r) {
        const std::string *text = Text(buttons.Rows[r][2]);
        ASSERT_TRUE(text);
        if (text->size() < 2)
            continue;
        // For a command the clocks accept, the object must exist, be writable and have the very
        // type letter that the command names, on each of the twelve clocks.
        const Command command = SplitCommand(*text);
        SCOPED_TRACE("command " + *text);
        EXPECT_FALSE(command.Value.empty());
        if (command.Type == 's') {
            // The length check keeps a lone quotation mark from counting as both the opening and
            // the closing one.
            EXPECT_TRUE(command.Value.size() >= 2 && command.Value.front() == '"' && command.Value.back() == '"')
                << "a text value is quoted, so that its blanks stay in one argument";
        }
        for (const auto &clock : clocks) {
            ASSERT_TRUE(clock.count(command.Oid));
            EXPECT_TRUE(clock.at(command.Oid).Writable);
            EXPECT_EQ(clock.at(command.Oid).Type, command.Type);
        }
    }
}

TEST_F(DemoSiteTest, MakingTheSiteAgainKeepsSettingsAndRecordsAndTakesTheNewPorts)
{
    const std::string settings = m_site + "/clockadmin.ini";
    struct stat info{};
    ASSERT_EQ(stat(settings.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the settings hold the write community";
    // Both files get contents that the maker would not write itself, so finding them unchanged
    // after the second run shows that it left them alone.
    WriteBytes(settings, "WriteCommunity=changed\n");
    WriteBytes(m_site + "/records/0830.xls", "kept");

    const MakerRun again = RunSiteMaker(m_scratch, {m_site, "41000"});
    ASSERT_EQ(again.ExitCode, 0);
    EXPECT_EQ(ReadBytes(settings), "WriteCommunity=changed\n");
    EXPECT_EQ(ReadBytes(m_site + "/records/0830.xls"), "kept");
    const std::vector<XlsSheet> book = Read("基表.xls");
    ASSERT_GE(book.size(), 1u);
    const XlsSheet &clocks = book[0];
    // Unlike settings and records, the inventory is written anew: its first clock moves to 41000
    // and its twelfth to 41011.
    EXPECT_EQ(clocks.Rows.at(1).at(1), XlsCell("127.0.0.1:41000"));
    EXPECT_EQ(clocks.Rows.back().at(1), XlsCell("127.0.0.1:" + std::to_string(41000 + ClockCount - 1)));
}

// A folder that exists but was not made by the maker must be left as it was, whereas its own site
// may be made again. The check for ZZ.dat shows that it stopped before adding files beside the
// foreign one.
TEST(DemoSiteMaker, RefusesAFolderHoldingOtherFiles)
{
    TemporaryFolder scratch;
    const std::string folder = scratch.File("someone-elses");
    fs::create_directory(folder);
    WriteBytes(folder + "/基表.xls", "not ours");
    EXPECT_NE(RunSiteMaker(scratch, {folder, "40100"}).ExitCode, 0);
    EXPECT_EQ(ReadBytes(folder + "/基表.xls"), "not ours");
    EXPECT_FALSE(fs::exists(folder + "/ZZ.dat"));
}

TEST(DemoSiteMaker, ChoosesConsecutivePortsWhenNoneIsGiven)
{
    TemporaryFolder scratch;
    const MakerRun run = RunSiteMaker(scratch, {scratch.File("site")});
    ASSERT_EQ(run.ExitCode, 0);
    std::vector<int> ports;
    for (const ListedClock &clock : Listing(run.Output))
        ports.push_back(clock.Port);
    ASSERT_EQ(ports.size(), size_t{ClockCount});
    // The first port is not known beforehand, so the others are measured against it. As they are
    // consecutive, checking the two ends against the range below covers those between.
    for (size_t i = 1; i < ports.size(); ++i)
        EXPECT_EQ(ports[i], ports[0] + static_cast<int>(i));
    EXPECT_GE(ports.front(), 1024);
    EXPECT_LE(ports.back(), 65535);
}

// Name also becomes part of the test's name, so it must be unique and consist of letters, digits
// and underscores.
struct BadArguments
{
    const char *Name;
    std::vector<std::string> Arguments; // after the site folder
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadArguments. Without it a failure would print the raw bytes of the struct.
void PrintTo(const BadArguments &arguments, std::ostream *out)
{
    *out << arguments.Name;
}

class DemoSiteMakerArguments : public ::testing::TestWithParam<BadArguments>
{
};

TEST_P(DemoSiteMakerArguments, AreRefusedWithoutWritingAnything)
{
    TemporaryFolder scratch;
    std::vector<std::string> arguments = GetParam().Arguments;
    arguments.insert(arguments.begin(), scratch.File("site"));
    EXPECT_NE(RunSiteMaker(scratch, arguments).ExitCode, 0);
    // The folder did not exist before the run, so its absence shows that the arguments were
    // refused before the site was begun.
    EXPECT_FALSE(fs::exists(scratch.File("site")));
}

// 65530 is itself a valid port, but the twelfth clock would need 65530 + 11 = 65541, beyond 65535.
// The last two cases leave out the port, so the option comes straight after the folder.
INSTANTIATE_TEST_SUITE_P(, DemoSiteMakerArguments,
                         ::testing::Values(BadArguments{"PortNotANumber", {"40k"}},
                                           BadArguments{"PortZero", {"0"}},
                                           BadArguments{"LastPortPastTheRange", {"65530"}},
                                           BadArguments{"ExtraArgument", {"40100", "more"}},
                                           BadArguments{"SyncLossWithoutSeconds", {"40100", "--sync-loss-after"}},
                                           BadArguments{"SyncLossNegative", {"--sync-loss-after", "-5"}},
                                           BadArguments{"SyncLossNotANumber", {"--sync-loss-after", "2m"}}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace

// The README installs right after run-console.sh has built: every program that "cmake --install" installs
// must be among the script's targets.
TEST(DemoSite, RunConsoleBuildsEveryProgramThatTheInstallNeeds)
{
    const fs::path source = PROJECT_SOURCE_DIR;
    const std::string script = ReadBytes((source / "scripts/run-console.sh").string());
    std::smatch targetList;
    // Captures everything between the brackets of the targets list, over several lines if need be,
    // up to the first closing bracket. The leading line break ties the match to the start of a
    // line.
    ASSERT_TRUE(std::regex_search(script, targetList, std::regex(R"(\ntargets=\(([^)]*)\))")));
    std::set<std::string> built;
    std::istringstream names(targetList[1].str());
    for (std::string name; names >> name;)
        built.insert(name);

    std::set<std::string> installed;
    // From a rule such as "install(TARGETS one two RUNTIME)" the group takes "one two RUNTIME".
    // Words made only of capitals and underscores are then dropped as CMake keywords, and the rest
    // count as targets.
    const std::regex installRule(R"(install\(TARGETS\s+([^)]*)\))");
    for (const auto &entry : fs::recursive_directory_iterator(source / "src")) {
        if (entry.path().filename() != "CMakeLists.txt")
            continue;
        const std::string rules = ReadBytes(entry.path().string());
        for (std::sregex_iterator rule(rules.begin(), rules.end(), installRule), end; rule != end; ++rule) {
            std::istringstream targets((*rule)[1].str());
            for (std::string target; targets >> target;)
                if (!std::regex_match(target, std::regex("[A-Z_]+"))) // RUNTIME, DESTINATION and the like
                    installed.insert(target);
        }
    }
    // If the pattern matched no rule, the loop below would check nothing and the test would pass
    // without having compared anything.
    ASSERT_FALSE(installed.empty());
    for (const std::string &target : installed)
        EXPECT_TRUE(built.contains(target)) << target << " is installed but run-console.sh does not build it";
}
