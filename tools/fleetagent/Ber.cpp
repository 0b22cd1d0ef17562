/*
 * Reads and writes the tag, length and content triples of BER. Reading walks a view over the
 * caller's bytes and hands out items as views into those same bytes, so they must outlive the
 * items. Writing goes from the inside out: one of the content functions makes the bytes of a
 * number or object identifier, and AppendBerItem then puts tag and length before them.
 */
#include "Ber.h"

#include <charconv>
#include <vector>

// Moves m_rest on only past a whole item, so after a false the reader stands where it stood, and
// AtEnd tells a proper end from a broken item.
bool BerReader::Next(BerItem &item)
{
    if (m_rest.size() < 2)
        return false;
    const auto byte = [this](size_t i) { return static_cast<uint8_t>(m_rest[i]); };
    size_t header = 2;
    size_t length = byte(1);
    if (length & 0x80) {
        // The long form: up to four bytes of length; 0x80 alone (an indefinite length) is not BER's
        // definite form, which SNMP always uses.
        const size_t bytes = length & 0x7f;
        if (bytes == 0 || bytes > 4 || m_rest.size() < 2 + bytes)
            return false;
        // The bytes 82 01 2c give 1 * 256 + 44 = 300, with a header of 4 bytes.
        length = 0;
        for (size_t i = 0; i < bytes; ++i)
            length = (length << 8) | byte(2 + i);
        header += bytes;
    }
    // The header is known to fit by now, so this subtraction cannot wrap.
    if (m_rest.size() - header < length)
        return false;
    item.Tag = byte(0);
    item.Content = m_rest.substr(header, length);
    item.Whole = m_rest.substr(0, header + length);
    m_rest.remove_prefix(header + length);
    return true;
}

// Picks the shortest length form: 5 bytes of content give 05, 200 give 81 c8, 300 give 82 01 2c.
void AppendBerItem(std::string &out, uint8_t tag, std::string_view content)
{
    out.push_back(static_cast<char>(tag));
    const size_t length = content.size();
    if (length < 0x80) {
        out.push_back(static_cast<char>(length));
    } else if (length <= 0xff) {
        out.push_back(static_cast<char>(0x81));
        out.push_back(static_cast<char>(length));
    } else {
        out.push_back(static_cast<char>(0x82));
        out.push_back(static_cast<char>(length >> 8));
        out.push_back(static_cast<char>(length & 0xff));
    }
    out.append(content);
}

std::string BerSignedContent(long long value)
{
    std::string bytes;
    for (;;) {
        bytes.insert(bytes.begin(), static_cast<char>(value & 0xff));
        const long long rest = value >> 8; // arithmetic: a negative value keeps its sign
        // The reader takes the sign from the top bit of the first byte, so stopping is right only
        // when that bit agrees. 128 gives 80 with rest 0, a mismatch, and goes on to 00 80; -128
        // gives 80 with rest -1 and stops there.
        const bool signBitMatches = ((static_cast<uint8_t>(bytes.front()) & 0x80) != 0) == (rest < 0);
        if ((rest == 0 || rest == -1) && signBitMatches)
            return bytes;
        value = rest;
    }
}

std::string BerUnsignedContent(unsigned long long value)
{
    std::string bytes;
    // Runs at least once, so that zero becomes one 00 byte and not an empty content.
    do {
        bytes.insert(bytes.begin(), static_cast<char>(value & 0xff));
        value >>= 8;
    } while (value != 0);
    if (static_cast<uint8_t>(bytes.front()) & 0x80)
        bytes.insert(bytes.begin(), '\0');
    return bytes;
}

bool BerSignedValue(std::string_view content, long long &value)
{
    if (content.empty() || content.size() > 8)
        return false;
    // Starting from all ones extends the sign of a short negative number: ff 7f becomes -129.
    unsigned long long bits = (static_cast<uint8_t>(content[0]) & 0x80) ? ~0ULL : 0;
    for (const char c : content)
        bits = (bits << 8) | static_cast<uint8_t>(c);
    value = static_cast<long long>(bits);
    return true;
}

bool BerObjectIdContent(std::string_view text, std::string &content)
{
    if (!text.empty() && text.front() == '.')
        text.remove_prefix(1);
    std::vector<unsigned long long> parts;
    while (!text.empty()) {
        const size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        unsigned long long number = 0;
        const auto [stop, failure] = std::from_chars(part.data(), part.data() + part.size(), number);
        if (part.empty() || failure != std::errc() || stop != part.data() + part.size() || number > 0xffffffffULL)
            return false;
        parts.push_back(number);
        if (dot == std::string_view::npos)
            break;
        text.remove_prefix(dot + 1);
        if (text.empty())
            return false; // a trailing dot
    }
    // A second part up to 39 keeps the joined first number unambiguous: 0.40 would otherwise
    // encode like 1.0.
    if (parts.size() < 2 || parts[0] > 2 || (parts[0] < 2 && parts[1] > 39))
        return false;
    // Cleared only once the whole text has passed, so a refused text leaves content as it was.
    content.clear();
    const auto append = [&content](unsigned long long number) {
        // Base 128, most significant first, every byte but the last with its top bit set.
        char groups[10];
        size_t count = 0;
        // Collects the groups lowest first and writes them out backwards: 311 = 2 * 128 + 55
        // becomes 82 37.
        do {
            groups[count++] = static_cast<char>(number & 0x7f);
            number >>= 7;
        } while (number != 0);
        while (count > 1)
            content.push_back(static_cast<char>(groups[--count] | 0x80));
        content.push_back(groups[0]);
    };
    // The first two parts share one number: 1.3 becomes 43, the byte 2b.
    append(parts[0] * 40 + parts[1]);
    for (size_t i = 2; i < parts.size(); ++i)
        append(parts[i]);
    return true;
}
