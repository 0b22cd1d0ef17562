/*
 * Converts text between UTF-8 and UTF-16 and lowers its letters, working one code point at a time.
 * AppendCodePoint splits characters above the BMP for both Utf8ToUtf16 and FoldCase, while
 * Utf16ToUtf8 joins the pairs again itself. Ill-formed input never stops a conversion: U+FFFD
 * takes its place. The only state kept between calls is the locale that FoldCase creates on first
 * use.
 */
#include "workbook/driver/Utf16Text.h"

#include <algorithm>
#include <locale.h>
#include <wctype.h>

namespace {

constexpr char16_t ReplacementCharacter = 0xFFFD;

// Expects at most U+10FFFF. U+1F600 less 0x10000 is 0xF600, whose upper ten bits give 0xD83D and
// lower ten 0xDE00. A lone surrogate is below 0x10000 and goes out unchanged, which FoldCase
// relies on.
void AppendCodePoint(std::u16string &out, char32_t codePoint)
{
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Enough for any input: one to three bytes give at most one unit, four bytes give two.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int trailing = 0;
        char32_t codePoint = 0;
        // The range of the first trailing byte excludes overlong forms, surrogates and values above U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII; they
        // fall to the last branch with stray continuation bytes and 0xF5 to 0xFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            trailing = 1;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            trailing = 2;
            codePoint = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            trailing = 3;
            codePoint = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            out.push_back(ReplacementCharacter);
            ++i;
            continue;
        }
        size_t next = i + 1;
        bool complete = true;
        for (int k = 0; k < trailing; ++k, ++next) {
            if (next >= utf8.size()) {
                complete = false;
                break;
            }
            const unsigned char byte = static_cast<unsigned char>(utf8[next]);
            if (byte < low || byte > high) {
                complete = false;
                break;
            }
            // E4 BD A0 builds 0x4, 0x13D, then 0x4F60. The narrowed range holds for the first
            // trailing byte only, so it widens again here.
            codePoint = (codePoint << 6) | (byte & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        if (complete)
            AppendCodePoint(out, codePoint);
        else
            out.push_back(ReplacementCharacter);
        // After a failure, next stands on the byte that did not fit, which is then read as a new
        // lead: E2 82 41 gives one U+FFFD and then "A", so the letter is not swallowed.
        i = next;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t codePoint = utf16[i];
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            const bool paired = codePoint <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00
                && utf16[i + 1] <= 0xDFFF;
            // The low half is consumed by the ++i, which runs only when paired is true; a lone
            // surrogate therefore leaves the following unit to be read by itself.
            codePoint = paired ? 0x10000 + ((codePoint - 0xD800) << 10) + (utf16[++i] - 0xDC00) : ReplacementCharacter;
        }
        if (codePoint < 0x80) {
            out.push_back(static_cast<char>(codePoint));
        } else if (codePoint < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else if (codePoint < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
        }
    }
    return out;
}

bool FitsOneByte(const std::u16string &text)
{
    // Holds for an empty text; a surrogate pair fails, as both its units exceed 0xFF.
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit <= 0xFF; });
}

std::u16string FoldCase(const std::u16string &text)
{
    // The C.UTF-8 locale carries the full Unicode case tables whatever the process locale is.
    static const locale_t utf8Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i];
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        // The mapping is one code point to one, so no letter expands into several. If the locale
        // could not be created, only A to Z are folded, and names differing in the case of other
        // letters then count as different.
        if (utf8Locale)
            codePoint = static_cast<char32_t>(towlower_l(static_cast<wint_t>(codePoint), utf8Locale));
        else if (codePoint >= 'A' && codePoint <= 'Z')
            codePoint += 'a' - 'A';
        AppendCodePoint(out, codePoint);
    }
    return out;
}
