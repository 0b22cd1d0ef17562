/*
 * Pins down the text conversions that the workbook writers build on: UTF-8 to UTF-16 and back, the
 * test for one-byte storage, and case folding. A table of well-formed and ill-formed texts is run
 * in both directions, with U+FFFD standing for what cannot be decoded. The remaining tests take
 * single functions to their edges, such as lone surrogates and letters outside the BMP.
 */
#include "workbook/driver/Utf16Text.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase
{
    const char *Name;
    std::string Utf8;
    std::u16string Utf16;
};

} // namespace

TEST(Utf16Text, DecodesUtf8AndReplacesWhatIsNotUtf8)
{
    // The number of U+FFFD matters as well as their place. A sequence cut short but valid so far
    // gives one: E6 97 at the end becomes a single U+FFFD. Where the second byte is already
    // impossible, each byte gives its own: F4 90 80 80 would be U+110000 and becomes four.
    const DecodeCase cases[] = {
        {"empty", "", u""},
        {"ascii", "NTP 12:00", u"NTP 12:00"},
        {"latin-1", "café", u"café"},
        {"chinese", "子钟", u"子钟"},
        {"emoji-as-surrogate-pair", "😀", u"\xD83D\xDE00"},
        {"highest-code-point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        {"nul-kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"stray-continuation", "a\x80z", u"a\xFFFDz"},
        {"invalid-lead-bytes", "\xC0\xC1\xF5\xFF", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"overlong-two-byte", "\xC0\xAF", u"\xFFFD\xFFFD"},
        {"overlong-three-byte", "\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},
        {"encoded-surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},
        {"above-unicode", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"truncated-three-byte-at-end", "钟\xE6\x97", u"钟\xFFFD"},
        {"truncated-four-byte-before-text", "\xF0\x9F\x98" "a", u"\xFFFD" "a"},
        {"lead-byte-before-lead-byte", "\xE6\xE6\x97\xB6", u"\xFFFD时"},
    };
    for (const DecodeCase &c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.Utf8), c.Utf16) << c.Name;
        // Back to UTF-8: a well-formed text as it was, any other with U+FFFD where it was ill-formed.
        EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(c.Utf16)), c.Utf16) << c.Name;
        if (c.Utf16.find(u'\xFFFD') == std::u16string::npos) {
            EXPECT_EQ(Utf16ToUtf8(c.Utf16), c.Utf8) << c.Name;
        }
    }
}

TEST(Utf16Text, ASurrogateWithoutItsPartnerBecomesTheReplacementCharacter)
{
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    EXPECT_EQ(Utf16ToUtf8(u"a\xD800" "b"), "a\xEF\xBF\xBD" "b");
    // Both halves are there but in the wrong order, so neither has a partner and each is replaced.
    EXPECT_EQ(Utf16ToUtf8(u"\xDC00\xD83D"), "\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(u"\xD83D\xDE00"), "😀");
}

TEST(Utf16Text, OneByteOnlyWhenEveryUnitIsLatinOne)
{
    EXPECT_TRUE(FitsOneByte(u""));
    EXPECT_TRUE(FitsOneByte(u"naïve ÿ"));
    EXPECT_FALSE(FitsOneByte(u"Œ")); // U+0152 is in Windows-1252 but not in Latin-1
    EXPECT_FALSE(FitsOneByte(u"é时"));
    EXPECT_FALSE(FitsOneByte(u"😀"));
}

TEST(Utf16Text, FoldsCaseBeyondAscii)
{
    EXPECT_EQ(FoldCase(u"Sheet1"), FoldCase(u"SHEET1"));
    EXPECT_EQ(FoldCase(u"ÉTÉ"), u"été");
    EXPECT_EQ(FoldCase(u"ΣΑΣ"), FoldCase(u"σασ"));
    EXPECT_EQ(FoldCase(u"记录"), u"记录");
    // The pair D801 DC00 is U+10400 and folds to U+10428, which is D801 DC28; folding unit by unit
    // would miss it.
    EXPECT_EQ(FoldCase(u"\xD801\xDC00"), u"\xD801\xDC28"); // Deseret, outside the BMP
    EXPECT_NE(FoldCase(u"Sheet1"), FoldCase(u"Sheet2"));
}
