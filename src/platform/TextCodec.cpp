/*
 * Converts text between encodings with iconv and checks or repairs UTF-8. ConvertText and the two
 * clock-text functions go through Convert, which puts a replacement wherever iconv stops and then
 * carries on behind that place. CharactersNotInClockEncoding runs the same conversion for its list
 * of skipped pieces and discards the output, so it reports just what sending would replace.
 * WellFormedUtf8 works without iconv, one character at a time.
 */
#include "platform/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view Utf8Replacement = "\xEF\xBF\xBD";

bool IsUtf8(const char *encoding)
{
    return strcasecmp(encoding, "UTF-8") == 0 || strcasecmp(encoding, "UTF8") == 0;
}

// The conversion of ConvertText; each piece of the input that the target cannot hold is also added to
// skipped, when given, as one entry.
std::string Convert(std::string_view input, const char *fromEncoding, const char *toEncoding,
                    std::vector<std::string> *skipped)
{
    iconv_t cd = iconv_open(toEncoding, fromEncoding);
    // With an encoding iconv does not know, the input comes back unchanged and skipped stays
    // empty, which looks like success. Names therefore have to pass IsUsableEncoding first.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(input);

    const std::string replacement = IsUtf8(toEncoding) ? std::string(Utf8Replacement) : std::string("?");
    std::string output;
    output.reserve(input.size() * 2 + 4);
    char buffer[256];
    char *in = const_cast<char *>(input.data());
    size_t inLeft = input.size();

    // Each iconv call moves in and inLeft past what it converted, even when it then fails, so the
    // output is appended before the result is looked at.
    while (inLeft > 0) {
        char *out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        output.append(buffer, out - buffer);
        if (result != static_cast<size_t>(-1))
            continue;
        // The 256-byte buffer was full; its content is already in output, and the next round goes
        // on with an empty buffer.
        if (errno == E2BIG)
            continue;
        output += replacement;
        if (errno == EINVAL) { // a truncated sequence at the end of the input
            if (skipped)
                skipped->emplace_back(in, inLeft);
            break;
        }
        // EILSEQ: skip the offending byte, or the whole character when the input is UTF-8 that the
        // target cannot represent.
        size_t skip = 1;
        // A four-byte character that GBK lacks is skipped whole and gives one '?', not four. The
        // count from the lead byte is cut short at the first byte that is no continuation: for E4
        // 41 it falls from 3 to 1, so the 'A' is still converted.
        if (IsUtf8(fromEncoding)) {
            const auto lead = static_cast<unsigned char>(*in);
            skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            for (size_t i = 1; i < skip; ++i) {
                if (i >= inLeft || (static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) {
                    skip = i;
                    break;
                }
            }
        }
        if (skip > inLeft)
            skip = inLeft;
        if (skipped)
            skipped->emplace_back(in, skip);
        in += skip;
        inLeft -= skip;
    }

    // A call without input writes what a stateful target encoding needs to return to its initial
    // shift state; other encodings add nothing here.
    char *out = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &out, &outLeft);
    output.append(buffer, out - buffer);
    iconv_close(cd);
    return output;
}

// The length of the well-formed UTF-8 character at the start of text, 0 when none starts there.
size_t WellFormedLength(std::string_view text)
{
    // Reads the first byte unchecked, so text must not be empty.
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;  // no overlong form
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else
        return 0;
    if (text.size() < length)
        return 0;
    // Only the second byte has a range that depends on the lead: E0 80 80 fails because 80 is
    // below A0, while E0 A0 80 passes with length 3.
    const auto second = static_cast<unsigned char>(text[1]);
    if (second < low || second > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 0;
    return length;
}

} // namespace

std::string WellFormedUtf8(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::string wellFormed;
    wellFormed.reserve(text.size());
    while (!text.empty()) {
        const size_t length = WellFormedLength(text);
        // Moving on by a single byte lets a character behind a broken one survive: E2 82 41
        // becomes two U+FFFD and an 'A'.
        if (length == 0) {
            wellFormed += Utf8Replacement;
            text.remove_prefix(1);
        } else {
            wellFormed += text.substr(0, length);
            text.remove_prefix(length);
        }
    }
    return wellFormed;
}

std::string ConvertText(std::string_view input, const char *fromEncoding, const char *toEncoding)
{
    return Convert(input, fromEncoding, toEncoding, nullptr);
}

bool IsUsableEncoding(const std::string &encoding)
{
    if (encoding.empty() || encoding.find('/') != std::string::npos)
        return false;
    // Both directions are opened because clock texts are read as well as written.
    for (const auto &[from, to] : {std::pair{"UTF-8", encoding.c_str()}, std::pair{encoding.c_str(), "UTF-8"}}) {
        iconv_t cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            return false;
        iconv_close(cd);
    }
    return true;
}

std::string ClockTextToUtf8(std::string_view clockBytes, const std::string &clockEncoding)
{
    return ConvertText(clockBytes, clockEncoding.c_str(), "UTF-8");
}

std::string Utf8ToClockText(std::string_view utf8, const std::string &clockEncoding)
{
    return ConvertText(utf8, "UTF-8", clockEncoding.c_str());
}

std::string CharactersNotInClockEncoding(std::string_view utf8, const std::string &clockEncoding)
{
    std::vector<std::string> skipped;
    Convert(utf8, "UTF-8", clockEncoding.c_str(), &skipped);
    std::string characters;
    std::vector<std::string> seen;
    for (std::string &piece : skipped) {
        // Pieces are made printable before duplicates are looked for, so different broken bytes
        // share a single U+FFFD in the result.
        if (WellFormedUtf8(piece) != piece)
            piece = Utf8Replacement;
        if (std::find(seen.begin(), seen.end(), piece) != seen.end())
            continue;
        seen.push_back(piece);
        characters += piece;
    }
    return characters;
}
