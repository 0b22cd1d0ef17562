#include "platform/TextCodec.h"

#include <QString>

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
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string(input);

    const std::string replacement = IsUtf8(toEncoding) ? std::string(Utf8Replacement) : std::string("?");
    std::string output;
    output.reserve(input.size() * 2 + 4);
    char buffer[256];
    char *in = const_cast<char *>(input.data());
    size_t inLeft = input.size();

    while (inLeft > 0) {
        char *out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        output.append(buffer, out - buffer);
        if (result != static_cast<size_t>(-1))
            continue;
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

    char *out = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &out, &outLeft);
    output.append(buffer, out - buffer);
    iconv_close(cd);
    return output;
}

} // namespace

std::string ConvertText(std::string_view input, const char *fromEncoding, const char *toEncoding)
{
    return Convert(input, fromEncoding, toEncoding, nullptr);
}

bool IsUsableEncoding(const std::string &encoding)
{
    if (encoding.empty() || encoding.find('/') != std::string::npos)
        return false;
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
        if (QString::fromUtf8(piece.data(), static_cast<qsizetype>(piece.size())).toUtf8().toStdString() != piece)
            piece = Utf8Replacement;
        if (std::find(seen.begin(), seen.end(), piece) != seen.end())
            continue;
        seen.push_back(piece);
        characters += piece;
    }
    return characters;
}
