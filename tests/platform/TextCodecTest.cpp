/*
 * Checks conversion between the clocks' encoding, mostly GBK, and UTF-8, with the stress on
 * damaged input. Decoding puts U+FFFD where bytes make no character, and encoding puts a question
 * mark, so a loss stays visible and the text around it survives.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

namespace {

// U+FFFD, the replacement character, in UTF-8.
const std::string Replacement = "\xEF\xBF\xBD";

// Gbk is the input and Utf8 the expected result; the well-formedness test reuses the type with
// input that is not GBK.
struct DecodeCase
{
    const char *Name;
    std::string Gbk;
    std::string Utf8;
};

} // namespace

TEST(TextCodec, DecodesClockTextFromGbk)
{
    // Some literals are split because a hex escape takes in each hex digit that follows: "\xFF"
    // "B" in one piece would be a single escape.
    const DecodeCase cases[] = {
        {"ascii", "12:00", "12:00"},
        {"chinese", "\xCA\xB1\xD6\xD3", "时钟"},
        {"mixed", "A\xC2\xA5" "1", "A楼1"},
        {"empty", "", ""},
        {"invalid-lead-byte", "A\xFF" "B", "A" + Replacement + "B"},
        {"truncated-at-end", "\xCA\xB1\xD6", "时" + Replacement},
        {"lead-byte-without-trail", "\xCA" " x", Replacement + " x"},
    };
    for (const DecodeCase &c : cases)
        EXPECT_EQ(ClockTextToUtf8(c.Gbk, "GBK"), c.Utf8) << c.Name;
}

TEST(TextCodec, EncodesForTheClockAndRoundTrips)
{
    EXPECT_EQ(Utf8ToClockText("时钟 19:00", "GBK"), "\xCA\xB1\xD6\xD3 19:00");
    const std::string text = "二号楼三层走廊 2012-01-20 19:00:00";
    EXPECT_EQ(ClockTextToUtf8(Utf8ToClockText(text, "GBK"), "GBK"), text);
}

TEST(TextCodec, UnrepresentableOrInvalidInputIsMarkedNotDropped)
{
    EXPECT_EQ(Utf8ToClockText("A\xF0\x9F\x98\x80" "B", "GBK"), "A?B"); // an emoji has no GBK form
    // C3 opens a two-byte sequence that B cannot continue, so only C3 is marked and B is kept.
    EXPECT_EQ(Utf8ToClockText("A\xC3" "B", "GBK"), "A?B"); // a broken UTF-8 sequence
}

TEST(TextCodec, FollowsTheClockEncodingSetting)
{
    EXPECT_EQ(ClockTextToUtf8("时钟", "UTF-8"), "时钟");
    EXPECT_NE(ClockTextToUtf8("时钟", "GBK"), "时钟");
}

TEST(TextCodec, NamesTheCharactersTheClockEncodingCannotHold)
{
    // Unencodable lists each character once, in order of first appearance; broken UTF-8 is
    // reported as U+FFFD.
    const struct
    {
        const char *Name;
        std::string Utf8;
        std::string Unencodable;
    } cases[] = {
        {"gbk-text", "19:00 除夕 €★", ""},
        {"emoji", "19:00 😀", "😀"},
        {"each-once-in-order", "☃a😀b☃", "☃😀"},
        {"not-utf8",
         "a\xFF"
         "b",
         Replacement},
        {"truncated-at-end", "a\xE9\x99", Replacement},
        {"empty", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CharactersNotInClockEncoding(c.Utf8, "GBK"), c.Unencodable) << c.Name;
}

TEST(TextCodec, KeepsWellFormedUtf8AndMarksEveryByteThatIsNot)
{
    const std::string r = Replacement;
    const DecodeCase cases[] = {
        // Name, text, the text as the toolkit reads UTF-8.
        {"ascii", "Reason: (noSuchName)", "Reason: (noSuchName)"},
        {"chinese-and-emoji", "时钟😀", "时钟😀"},
        {"empty", "", ""},
        {"last-code-point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {"byte-order-mark-at-the-start-dropped", "\xEF\xBB\xBF-", "-"},
        {"byte-order-mark-later-kept", "A\xEF\xBB\xBF", "A\xEF\xBB\xBF"},
        {"gbk-bytes", "\xCA\xB1\xD6\xD3", "\xCA\xB1" + r + r}, // CA B1 is also U+02B1
        {"stray-continuation", "A\x80-", "A" + r + "-"},
        {"truncated-three-byte", "\xE6\x97-", r + r + "-"},
        {"truncated-at-end", "A\xF0\x9F\x98", "A" + r + r + r},
        {"overlong-slash", "\xC0\xAF", r + r},
        {"overlong-three-byte", "\xE0\x80\xAF", r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"past-the-last-code-point", "\xF4\x90\x80\x80", r + r + r + r},
        {"invalid-lead", "\xFF\xF5", r + r},
    };
    // Each bad byte gets its own mark: E6 97 without its third byte gives two, and a surrogate's
    // three bytes give three.
    for (const DecodeCase &c : cases)
        EXPECT_EQ(WellFormedUtf8(c.Gbk), c.Utf8) << c.Name;
}
