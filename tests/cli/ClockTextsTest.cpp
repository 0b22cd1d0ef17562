#include "CliOutput.h"
#include "CliProcess.h"
#include "CliSite.h"
#include "PseudoTerminal.h"

#include <gtest/gtest.h>

namespace {

// What a hostile agent serves as its clock name (GBK bytes): shown raw, it turns a terminal red (1b5b33316d),
// shows "…" (a1ad), rings it (07), retitles it "pwned" (1b5d303b70776e656407) and clears it (1b5b324a).
const std::string HostileHex = "1b5b33316da1ad071b5d303b70776e6564071b5b324a";
const std::string HostileRaw = "\x1b[31m…\x07\x1b]0;pwned\x07\x1b[2J";
const std::string HostileShown = "\\x1b[31m…\\x07\\x1b]0;pwned\\x07\\x1b[2J";
const std::string ByteOrderMark = "\xEF\xBB\xBF";

// A clock's values with the line of object n put in place of its standard one.
std::string WithObject(std::string values, int n, const std::string &typeAccessValue)
{
    const size_t line = values.find(ClockOid(n) + " ");
    values.replace(line, values.find('\n', line) - line, ClockOid(n) + " " + typeAccessValue);
    return values;
}

testing::AssertionResult ReachesNoTerminalRaw(const std::string &output)
{
    for (const char control : {'\x1b', '\x07'}) {
        if (output.find(control) != std::string::npos)
            return testing::AssertionFailure() << "a raw control character in:\n" << output;
    }
    return testing::AssertionSuccess();
}

class ClockTexts : public testing::Test
{
protected:
    SimClockFleet fleet;
    std::string hostile = fleet.Start(WithObject(StandardClockValues(0), 1, "x ro " + HostileHex));
    // A name that a spreadsheet would run as a formula, and a brightness that is a negative number.
    std::string formula = fleet.Start(WithObject(WithObject(StandardClockValues(1), 1, "s ro =1+1"), 21, "i rw -5"));
    CTestSite site{InventorySheet({hostile, formula}), ScheduleSheet({"083000"}, "records")};
};

} // namespace

TEST_F(ClockTexts, ProbeAndTheReadingsTableShowAClocksControlCharactersEscaped)
{
    const struct
    {
        const char *Name;
        std::vector<std::string> Arguments;
        std::vector<std::string> Line; // what the hostile clock's line shows
    } cases[] = {
        {"probe", {"--site", site.Path(), "probe", hostile}, {"时钟名称", HostileShown}},
        {"read's table", {"--site", site.Path(), "read"}, {hostile, "一号楼", HostileShown, "198.51.100.1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const CliResult result = RunCli(c.Arguments, site.Path());
        EXPECT_EQ(result.Status, 0) << result.Err;
        EXPECT_TRUE(ReachesNoTerminalRaw(result.Out));
        EXPECT_TRUE(ReachesNoTerminalRaw(result.Err));
        EXPECT_NE(LineWith(result.Out, c.Line), "") << result.Out;
    }
}

TEST_F(ClockTexts, CsvEscapesOnlyForATerminalAndKeepsClockTextsFromBeingFormulas)
{
    // Into a pipe or a file, CSV holds the clock's text as it came; a text that a spreadsheet would run
    // gets its ', a negative number stays a number.
    const CliResult piped = RunCli({"--site", site.Path(), "read", "--csv", "-"}, site.Path());
    ASSERT_EQ(piped.Status, 0) << piped.Err;
    EXPECT_TRUE(piped.Out.starts_with("IP地址,编号,")) << "no byte order mark on standard output";
    EXPECT_NE(LineWith(piped.Out, {hostile + ",", "," + HostileRaw + ",198.51.100.1,"}), "") << piped.Out;
    EXPECT_NE(LineWith(piped.Out, {formula + ",", ",'=1+1,198.51.100.1,-5,60"}), "") << piped.Out;

    // A CSV file: the same, after the byte order mark.
    const CliResult toFile = RunCli({"--site", site.Path(), "read", "--csv", "rows.csv"}, site.Path());
    ASSERT_EQ(toFile.Status, 0) << toFile.Err;
    EXPECT_EQ(FileText(site.File("rows.csv")), ByteOrderMark + piped.Out);

    // On a terminal, standard output or a terminal named as the file (a device node, written in place),
    // control characters are escaped.
    const std::string lastField = ",-5,60\n";
    PseudoTerminal terminal;
    const CliResult onTerminal = RunCli({"--site", site.Path(), "read", "--csv", "-"}, site.Path(), terminal.Device());
    EXPECT_EQ(onTerminal.Status, 0) << onTerminal.Err;
    const std::string shown = terminal.TakeUntil(lastField);
    const CliResult toDevice = RunCli({"--site", site.Path(), "read", "--csv", terminal.Device()}, site.Path(),
                                      site.File("table.txt"));
    EXPECT_EQ(toDevice.Status, 0) << toDevice.Err;
    for (const std::string &csv : {shown, terminal.TakeUntil(lastField)}) {
        EXPECT_TRUE(ReachesNoTerminalRaw(csv));
        EXPECT_TRUE(csv.starts_with("IP地址,编号,")) << csv;
        EXPECT_NE(LineWith(csv, {hostile + ",", "," + HostileShown + ",198.51.100.1,"}), "") << csv;
        EXPECT_NE(LineWith(csv, {formula + ",", ",'=1+1,198.51.100.1,-5,60"}), "") << csv;
    }
}
