/*
 * Verifies that a zip archive held in memory is whole: it finds the end record, walks the central
 * directory into a member list, then unpacks each member and compares size and CRC-32 with the
 * directory's values. XML parts must also close their root element, which catches a part that was
 * cut short before it was packed, where the checksum would still match. The check stops at the
 * first bad member and names it in problem.
 */
#include "workbook/driver/xlsx/XlsxPackage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>
#include <zlib.h>

namespace {

constexpr uint32_t LocalHeaderSignature = 0x04034b50;
constexpr uint32_t DirectoryEntrySignature = 0x02014b50;
constexpr uint32_t DirectoryEndSignature = 0x06054b50;
constexpr size_t LocalHeaderSize = 30;
constexpr size_t DirectoryEntrySize = 46;
constexpr size_t DirectoryEndSize = 22;
constexpr size_t MaxArchiveComment = 65535;
// What an XML part keeps of its beginning and of its end to find its root element and the end tag.
constexpr size_t KeptXmlBytes = 512;

// Built byte by byte, so the result depends neither on the host's byte order nor on the alignment
// of p. Callers check the bounds first.
uint16_t U16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t U32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}

struct Member
{
    std::string Name;
    uint16_t Method = 0;
    uint32_t Checksum = 0;
    uint32_t PackedSize = 0;
    uint32_t Size = 0;
    // Offset of the member's local header from the start of the archive.
    uint32_t LocalHeader = 0;
};

// A member's content as it streams out: its size, checksum, first and last bytes.
struct Unpacked
{
    uint64_t Size = 0;
    uLong Checksum = crc32(0L, Z_NULL, 0);
    std::string Head;
    std::string Tail;

    void Take(const unsigned char *bytes, size_t count)
    {
        Size += count;
        Checksum = crc32(Checksum, bytes, static_cast<uInt>(count));
        if (Head.size() < KeptXmlBytes)
            Head.append(reinterpret_cast<const char *>(bytes), std::min(count, KeptXmlBytes - Head.size()));
        // Appending before trimming lets the tail span several chunks, even when the last one is
        // only a few bytes.
        Tail.append(reinterpret_cast<const char *>(bytes), count);
        if (Tail.size() > KeptXmlBytes)
            Tail.erase(0, Tail.size() - KeptXmlBytes);
    }
};

bool Inflate(const unsigned char *packed, size_t size, Unpacked &out)
{
    z_stream stream = {};
    // Negative window bits select raw deflate data, since zip members carry no zlib header or
    // trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return false;
    stream.next_in = const_cast<unsigned char *>(packed);
    stream.avail_in = static_cast<uInt>(size);
    std::vector<unsigned char> buffer(64 * 1024);
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        rc = inflate(&stream, Z_NO_FLUSH);
        out.Take(buffer.data(), buffer.size() - stream.avail_out);
        if (rc == Z_BUF_ERROR && stream.avail_in == 0)
            break; // the data ends before the stream does
    }
    inflateEnd(&stream);
    // Packed bytes left over after the end of the stream fail too, as the directory's packed size
    // must match exactly.
    return rc == Z_STREAM_END && stream.avail_in == 0;
}

// The name of the root element: the first element after the declaration and any comments.
std::string RootElement(std::string_view head)
{
    size_t at = 0;
    while ((at = head.find('<', at)) != std::string_view::npos) {
        if (at + 1 < head.size() && (head[at + 1] == '?' || head[at + 1] == '!')) {
            ++at;
            continue;
        }
        // A name that runs past the kept head gives an empty result, which EndsItsRoot rejects.
        const size_t end = head.find_first_of(" \t\r\n/>", at + 1);
        return end == std::string_view::npos ? std::string() : std::string(head.substr(at + 1, end - at - 1));
    }
    return {};
}

bool EndsItsRoot(const Unpacked &part)
{
    const std::string root = RootElement(part.Head);
    if (root.empty())
        return false;
    std::string_view tail = part.Tail;
    while (!tail.empty() && std::strchr(" \t\r\n", tail.back()))
        tail.remove_suffix(1);
    if (tail.ends_with("</" + root + ">"))
        return true;
    // A root without content: <root .../> and nothing after it.
    const size_t start = part.Head.find("<" + root);
    // The size limit makes Head hold the whole part, so positions in it compare with the trimmed
    // tail. In a four-byte part with a one-letter empty root, the first '>' is at 3, and 3 + 1
    // equals the tail's size.
    return part.Size <= KeptXmlBytes && tail.ends_with("/>") && part.Head.find('>', start) + 1 == tail.size();
}

bool IsXmlPart(const std::string &name)
{
    return name.ends_with(".xml") || name.ends_with(".rels");
}

bool ReadDirectory(const unsigned char *data, size_t size, std::vector<Member> &members)
{
    if (size < DirectoryEndSize)
        return false;
    size_t end = size - DirectoryEndSize;
    // An archive comment may follow the end record, so the search runs backwards over its longest
    // possible length; stopping at lowest also keeps end from wrapping below zero.
    const size_t lowest = size > DirectoryEndSize + MaxArchiveComment ? size - DirectoryEndSize - MaxArchiveComment : 0;
    while (U32(data + end) != DirectoryEndSignature) {
        if (end == lowest)
            return false;
        --end;
    }
    const size_t count = U16(data + end + 10);
    size_t at = U32(data + end + 16);
    for (size_t i = 0; i < count; ++i) {
        // Entries must lie wholly before the end record, so end, not size, is the limit.
        if (at + DirectoryEntrySize > end || U32(data + at) != DirectoryEntrySignature)
            return false;
        const unsigned char *entry = data + at;
        const size_t nameLength = U16(entry + 28);
        const size_t skipped = nameLength + U16(entry + 30) + U16(entry + 32);
        if (at + DirectoryEntrySize + skipped > end)
            return false;
        // Values are matched to Member by field order, so the two must change together.
        members.push_back({std::string(reinterpret_cast<const char *>(entry + DirectoryEntrySize), nameLength),
                           U16(entry + 10), U32(entry + 16), U32(entry + 20), U32(entry + 24), U32(entry + 42)});
        at += DirectoryEntrySize + skipped;
    }
    return true;
}

} // namespace

bool IsCompleteXlsxPackage(const unsigned char *data, size_t size, std::string &problem)
{
    std::vector<Member> members;
    if (!ReadDirectory(data, size, members) || members.empty()) {
        problem = "生成的 .xlsx 文件不是完整的 zip 压缩包";
        return false;
    }
    for (const Member &member : members) {
        const size_t header = member.LocalHeader;
        bool whole = header + LocalHeaderSize <= size && U32(data + header) == LocalHeaderSignature;
        size_t start = 0;
        if (whole) {
            // The name and extra field lengths come from the local header, because its extra field
            // may differ in length from the directory's.
            start = header + LocalHeaderSize + U16(data + header + 26) + U16(data + header + 28);
            // Testing start first keeps the subtraction from wrapping.
            whole = start <= size && member.PackedSize <= size - start;
        }
        Unpacked part;
        if (whole && member.Method == 0)
            part.Take(data + start, member.PackedSize);
        else if (whole && member.Method == Z_DEFLATED)
            whole = Inflate(data + start, member.PackedSize, part);
        else
            whole = false;
        // Reached with an empty part when the header was bad or the method is neither stored nor
        // deflated; whole is then already false.
        whole = whole && part.Size == member.Size && part.Checksum == member.Checksum
            && (!IsXmlPart(member.Name) || EndsItsRoot(part));
        if (!whole) {
            problem = "生成的 .xlsx 文件中“" + member.Name + "”不完整";
            return false;
        }
    }
    return true;
}
