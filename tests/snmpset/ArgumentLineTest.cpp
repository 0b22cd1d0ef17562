/*
 * Checks how a clock write is turned into the argument list of the set tool. ObjectPiece gives the
 * fixed middle of the line, SplitArgumentLine cuts a line into arguments, and the two builders
 * produce the finished lists, with text converted to the clock's GBK. The tests tie these together
 * by splitting a full command line and requiring the builder to give the same arguments, apart
 * from the community.
 */
#include "snmpset/ArgumentLine.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

using Arguments = std::vector<std::string>;

TEST(ArgumentLine, StoresOnePiecePerSettableObject)
{
    // The pieces carry their own blanks at both ends, so address, piece and value can be joined
    // without separators. Objects 5 and 25 have no piece and give an empty string.
    const struct
    {
        int Object;
        const char *Piece;
    } cases[] = {
        {2, " 1.3.6.1.4.1.12.807.3.1.1.2.2.0 a "},   {3, " 1.3.6.1.4.1.12.807.3.1.1.2.3.0 a "},
        {4, " 1.3.6.1.4.1.12.807.3.1.1.2.4.0 a "},   {6, " 1.3.6.1.4.1.12.807.3.1.1.2.6.0 a "},
        {8, " 1.3.6.1.4.1.12.807.3.1.1.2.8.0 a "},   {9, " 1.3.6.1.4.1.12.807.3.1.1.2.9.0 a "},
        {18, " 1.3.6.1.4.1.12.807.3.1.1.2.18.0 i "}, {19, " 1.3.6.1.4.1.12.807.3.1.1.2.19.0 s "},
        {20, " 1.3.6.1.4.1.12.807.3.1.1.2.20.0 s "}, {21, " 1.3.6.1.4.1.12.807.3.1.1.2.21.0 i "},
        {24, " 1.3.6.1.4.1.12.807.3.1.1.2.24.0 i "}, {5, ""},
        {25, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ObjectPiece(c.Object), c.Piece) << c.Object;
}

TEST(ArgumentLine, SplitsAtBlanksAndKeepsQuotedRunsTogether)
{
    // Quotes decide only whether a blank splits, and are dropped themselves: ab"c d"e f gives "abc
    // de" and "f". An empty pair still yields an argument, and an unclosed quote runs to the end
    // of the line.
    const struct
    {
        const char *Name;
        const char *Line;
        Arguments Expected;
    } cases[] = {
        {"single-blanks", "a b c", {"a", "b", "c"}},
        {"runs-of-blanks-and-tabs", "  a \t b  ", {"a", "b"}},
        {"quoted-run", "x s \"5 30\"", {"x", "s", "5 30"}},
        {"quotes-inside-a-word", "ab\"c d\"e f", {"abc de", "f"}},
        {"empty-quotes", "a \"\" b", {"a", "", "b"}},
        {"unclosed-quote", "a \"b c", {"a", "b c"}},
        {"empty", "", {}},
        {"blanks-only", "   ", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitArgumentLine(c.Line), c.Expected) << c.Name;
}

TEST(ArgumentLine, WriteArgumentsAreTheLineWithTheCommunityTakenOut)
{
    // The argument line as the clock tools take it: "-v1 -c", the community, one blank, the address,
    // the object piece, the value.
    const struct
    {
        int Object;
        std::string Value;
        std::string Line;
    } cases[] = {
        {21, "5", "-v1 -cvendrix 127.0.0.5 1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 5"},
        {8, "10.1.2.3", "-v1 -cvendrix 127.0.0.5 1.3.6.1.4.1.12.807.3.1.1.2.8.0 a 10.1.2.3"},
        {19, "5 30", "-v1 -cvendrix 127.0.0.5 1.3.6.1.4.1.12.807.3.1.1.2.19.0 s \"5 30\""},
        {20, "19:00:00", "-v1 -cvendrix 127.0.0.5 1.3.6.1.4.1.12.807.3.1.1.2.20.0 s \"19:00:00\""},
    };
    for (const auto &c : cases) {
        Arguments fromLine = SplitArgumentLine(c.Line);
        ASSERT_EQ(fromLine[1], "-cvendrix");
        // The list has "--" where the line has the community, so the count and the later positions
        // stay the same. By the usual convention "--" ends the options, so an address or value
        // that starts with a dash is not read as one.
        fromLine[1] = "--";
        EXPECT_EQ(ObjectWriteArguments("127.0.0.5", c.Object, c.Value, "GBK"), fromLine) << c.Object;
    }
}

TEST(ArgumentLine, UntrustedAddressesAndValuesStayOneArgumentEach)
{
    const std::string hostile[] = {"a \"b\" c", "x; rm -rf /", "$(touch /tmp/x)", "-Dall", "倒计时 19:00", "\"", ""};
    for (const std::string &value : hostile) {
        const Arguments arguments = ObjectWriteArguments("127.0.0.5", 20, value, "GBK");
        // The six are "-v1", "--", the address, the identifier, the type letter and the value.
        // Blanks, quotes or an empty value must not change that count.
        ASSERT_EQ(arguments.size(), 6u) << value;
        EXPECT_EQ(arguments[1], "--");
        EXPECT_EQ(ClockTextToUtf8(arguments[5], "GBK"), value);
    }
    // A text value goes to the clock in GBK.
    EXPECT_EQ(ObjectWriteArguments("127.0.0.5", 20, "倒计时", "GBK")[5], "\xB5\xB9\xBC\xC6\xCA\xB1");
    const Arguments spaced = ObjectWriteArguments("127.0.0.5 -Dall", 21, "7", "GBK");
    EXPECT_EQ(spaced[2], "127.0.0.5 -Dall");
    EXPECT_EQ(spaced.size(), 6u);
}

TEST(ArgumentLine, CommandButtonTextIsTheRestOfTheLine)
{
    // Here the button's text is split by the quoting rules, so the quoted run with its blank
    // arrives as one argument, already in GBK.
    EXPECT_EQ(CommandButtonArguments("127.0.0.5", "1.3.6.1.4.1.12.807.3.1.1.2.19.0 s \"测试 图案\"", "GBK"),
              (Arguments{"-v1", "--", "127.0.0.5", "1.3.6.1.4.1.12.807.3.1.1.2.19.0", "s", "\xB2\xE2\xCA\xD4 \xCD\xBC\xB0\xB8"}));
    // With no text, just the three leading arguments remain.
    EXPECT_EQ(CommandButtonArguments("127.0.0.5", "", "GBK"), (Arguments{"-v1", "--", "127.0.0.5"}));
}
