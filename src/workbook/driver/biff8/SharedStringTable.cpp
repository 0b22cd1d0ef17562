#include "workbook/driver/biff8/SharedStringTable.h"

#include "workbook/driver/Utf16Text.h"

#include <algorithm>

namespace {

constexpr uint16_t SstRecord = 0x00FC;
constexpr uint16_t ContinueRecord = 0x003C;
constexpr uint16_t ExtSstRecord = 0x00FF;
constexpr uint8_t HighByteFlag = 0x01;

struct BucketStart
{
    uint32_t StreamOffset;
    uint16_t RecordOffset;
};

} // namespace

uint32_t CSharedStringTable::Add(const std::u16string &text)
{
    ++m_references;
    const auto [it, added] = m_indices.try_emplace(text, static_cast<uint32_t>(m_strings.size()));
    if (added)
        m_strings.push_back(text);
    return it->second;
}

void CSharedStringTable::Write(CRecordWriter &out) const
{
    // EXTSST cannot be continued, so its buckets must stay few enough to fit one record.
    const size_t perBucket = std::max<size_t>(8, m_strings.size() / 1024 + 1);
    std::vector<BucketStart> buckets;

    out.BeginRecord(SstRecord);
    const size_t sstStart = out.RecordStart();
    out.U32(m_references);
    out.U32(static_cast<uint32_t>(m_strings.size()));
    for (size_t index = 0; index < m_strings.size(); ++index) {
        const std::u16string &text = m_strings[index];
        const bool compressed = FitsOneByte(text);
        const size_t charSize = compressed ? 1 : 2;
        const uint8_t flags = compressed ? 0 : HighByteFlag;

        // A string's header never stands apart from its first character. FreeXL cannot read a string
        // that runs over more than two records, so one that would do so from here starts a new record.
        const size_t room = CRecordWriter::MaxBodySize - out.BodySize();
        const size_t fitsInTwo = (room >= 3 ? (room - 3) / charSize : 0) + (CRecordWriter::MaxBodySize - 1) / charSize;
        const bool recordHasStrings = out.BodySize() > (out.RecordStart() == sstStart ? 8 : 0);
        if (room < 3 + (text.empty() ? 0 : charSize) || (text.size() > fitsInTwo && recordHasStrings)) {
            out.EndRecord();
            out.BeginRecord(ContinueRecord);
        }
        if (index % perBucket == 0) {
            const auto inRecord = static_cast<uint16_t>(out.Size() - out.RecordStart());
            buckets.push_back({static_cast<uint32_t>(out.Size()), inRecord});
        }
        out.U16(static_cast<uint16_t>(text.size()));
        out.U8(flags);

        size_t written = 0;
        while (written < text.size()) {
            const size_t fit = (CRecordWriter::MaxBodySize - out.BodySize()) / charSize;
            if (fit == 0) {
                // The rest goes on in a CONTINUE that repeats the flags byte; a character is never split.
                out.EndRecord();
                out.BeginRecord(ContinueRecord);
                out.U8(flags);
                continue;
            }
            const size_t count = std::min(fit, text.size() - written);
            out.Characters(text, written, count, compressed);
            written += count;
        }
    }
    out.EndRecord();

    out.BeginRecord(ExtSstRecord);
    out.U16(static_cast<uint16_t>(perBucket));
    for (const BucketStart &bucket : buckets) {
        out.U32(bucket.StreamOffset);
        out.U16(bucket.RecordOffset);
        out.U16(0);
    }
    out.EndRecord();
}
