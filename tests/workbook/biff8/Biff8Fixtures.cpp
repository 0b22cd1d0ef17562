/*
 * Builds texts and sheets for the workbook tests by arithmetic alone, so that a given count and
 * seed always yield the same bytes. The text makers append one code point at a time as UTF-8, and
 * the sheet makers combine them at lengths chosen to meet record boundaries.
 */
#include "Biff8Fixtures.h"

namespace {

// Goes up to three bytes, enough for code points below 0x10000; larger ones need a fourth. For
// example, é (0xE9) becomes C3 A9.
void AppendUtf8(std::string &out, char32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

std::string ChineseText(size_t count, size_t seed)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        AppendUtf8(text, 0x4E00 + (seed * 7919 + i * 131) % 0x5000);
    return text;
}

std::string LatinText(size_t count, size_t seed)
{
    static const char32_t alphabet[] = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       U"0123456789 'éèüßÀÿ×";
    // The literal ends in a NUL, which must not be picked as a character.
    constexpr size_t size = sizeof(alphabet) / sizeof(alphabet[0]) - 1;
    std::string text;
    for (size_t i = 0; i < count; ++i)
        AppendUtf8(text, alphabet[(seed * 31 + i * 7) % size]);
    return text;
}

WorksheetData LongTextsSheet()
{
    WorksheetData sheet{"长文本", {{"序号", "中文", "Latin"}}};
    for (size_t i = 0; i < 120; ++i) {
        // Lengths vary so that record boundaries fall at every kind of place within the strings.
        sheet.Rows.push_back({static_cast<double>(i), ChineseText(700 + (i * 37) % 1300, i),
                              LatinText(1001 + (i * 53) % 2500, i)});
    }
    return sheet;
}

// room may be at most 8213, or the unsigned subtraction wraps. A room of 100 gives a filler of
// 8113 characters: 8 + 3 + 8113 = 8124, which is 100 short of 8224.
WorksheetData SharedStringBoundarySheet(const std::string &name, size_t room, const std::string &target)
{
    // The filler takes its three header bytes plus one byte a character.
    const size_t filler = 8224 - 8 - 3 - room;
    WorksheetData sheet{name, {{LatinText(filler, 0)}, {target}, {"其后"}, {"after"}}};
    for (size_t i = 0; i < 5; ++i)
        sheet.Rows.push_back({ChineseText(3000, i), LatinText(4001, i)});
    return sheet;
}
