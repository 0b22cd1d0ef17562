/*
 * Decodes UTF-8 strictly and replaces what a terminal might obey with visible escapes.
 * TerminalText walks the text with Utf8CharacterAt, which yields at least one byte each time, so
 * the walk ends on any input.
 */
#include "cli/TerminalText.h"

#include <cstdio>

namespace {

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Bytes of the sequence that lead starts; 0 for a byte that starts none.
size_t SequenceLength(unsigned char lead)
{
    // C0 and C1 are left out because they could only start overlong forms; leads above F4 would
    // pass 10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

std::string Escape(const char *form, unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

} // namespace

Utf8Character Utf8CharacterAt(std::string_view text, size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1, true};
    const size_t length = SequenceLength(lead);
    const Utf8Character invalid{lead, 1, false};
    if (length == 0 || at + length > text.size())
        return invalid;
    // The shift leaves the lead's payload bits. For E4 BD A0 the mask is 0F, giving 4; the next
    // bytes make it 13D and then 4F60.
    char32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(byte))
            return invalid;
        code = (code << 6) | (byte & 0x3F);
    }
    // A code below the smallest for its length is overlong: E0 80 80 decodes to 0, under 0x800,
    // and is refused.
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < smallest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return invalid;
    return {code, length, true};
}

std::string TerminalText(std::string_view utf8)
{
    std::string shown;
    shown.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        const Utf8Character c = Utf8CharacterAt(utf8, at);
        if (!c.Valid || c.CodePoint < 0x20 || c.CodePoint == 0x7F)
            shown += Escape("\\x%02x", c.CodePoint);
        else if (c.CodePoint >= 0x80 && c.CodePoint <= 0x9F)
            shown += Escape("\\u%04x", c.CodePoint);
        else
            shown.append(utf8.substr(at, c.Length));
        // An invalid byte advances by one, so a cut E4 BD shows as \xe4\xbd.
        at += c.Length;
    }
    return shown;
}
