/*
 * Checks the text functions directly, without starting the program: escaping for a terminal, table
 * layout, and marking texts that a spreadsheet would run. The case tables pair each input with the
 * exact expected text, and the trace or message names the case that failed.
 */
#include "cli/CsvText.h"
#include "cli/TerminalText.h"
#include "cli/TextTable.h"

#include <gtest/gtest.h>

TEST(TerminalText, EscapesEveryControlCharacterAndKeepsEveryOtherCharacter)
{
    const struct
    {
        const char *Name;
        std::string Text;
        std::string Shown;
    } cases[] = {
        {"plain", "192.0.2.10 ok", "192.0.2.10 ok"},
        {"Chinese and other wide text", "一号楼大厅时钟…🕒", "一号楼大厅时钟…🕒"},
        {"no-break space, a C1 neighbour", "a\302\240b", "a\302\240b"}, // octal: a hex escape runs on into "b"
        {"escape sequences", "\x1b[31m红\x07\x1b]0;pwned\x07\x1b[2J", "\\x1b[31m红\\x07\\x1b]0;pwned\\x07\\x1b[2J"},
        {"line breaks and tabs", "a\nb\tc\r", "a\\x0ab\\x09c\\x0d"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"C1 control sequence introducer", "\302\2332J", "\\u009b2J"},
        {"C1 next line", "a\302\205b", "a\\u0085b"},
        {"a lone byte of a C1 code", "\2332J", "\\x9b2J"},
        {"a cut sequence", "时\xe4\xb8", "时\\xe4\\xb8"},
        {"an overlong form of ESC", "\xc0\x9b", "\\xc0\\x9b"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TerminalText(c.Text), c.Shown);
    }
}

TEST(TerminalText, TableColumnsLineUpWithTheEscapesAsShown)
{
    // The widest first cell, a\x0ab, takes 6 columns as shown and is followed by 2 spaces. 名称
    // takes 4 columns, so it gets 4 spaces.
    const std::string table = FormatTable({{"名称", "值"}, {"\x1b", "一"}, {"a\nb", "二"}});
    EXPECT_EQ(table,
              "名称    值\n"
              "\\x1b    一\n"
              "a\\x0ab  二\n");
}

TEST(SpreadsheetText, ATextThatASpreadsheetWouldRunGetsAQuoteAndANumberStays)
{
    // A leading sign alone does not decide: -1e3 is a complete number and stays, while -1e is not
    // and gets the quote.
    const struct
    {
        std::string Text;
        std::string InCsv;
    } cases[] = {
        {"=1+1", "'=1+1"},
        {"+连接", "'+连接"},
        {"-", "'-"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"=", "'="},
        {"-5abc", "'-5abc"},
        {"-1e", "'-1e"},
        {"+.", "'+."},
        {"-5", "-5"},
        {"+3.5", "+3.5"},
        {"-.5", "-.5"},
        {"-1e3", "-1e3"},
        {"-2.5E-3", "-2.5E-3"},
        {"1-2", "1-2"},
        {"a=b", "a=b"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SpreadsheetText(c.Text), c.InCsv) << c.Text;
}
