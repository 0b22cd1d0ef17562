#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Builds a BIFF8 stream: records of a 16-bit id, a 16-bit body length and the body, all little-endian.
class CRecordWriter
{
public:
    // Longest record body that readers accept; longer data goes on in CONTINUE records.
    static constexpr size_t MaxBodySize = 8224;

    void BeginRecord(uint16_t id);
    void EndRecord();
    // Bytes written to the body of the open record so far.
    size_t BodySize() const { return m_bytes.size() - m_recordStart - 4; }
    // Offset of the open record's header in the stream.
    size_t RecordStart() const { return m_recordStart; }

    void U8(uint8_t value);
    void U16(uint16_t value);
    void U32(uint32_t value);
    void F64(double value);
    // Characters of a string, one byte each when compressed, else UTF-16LE.
    void Characters(const std::u16string &text, size_t first, size_t count, bool compressed);
    void PatchU32(size_t offset, uint32_t value);

    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t> &Bytes() const { return m_bytes; }
    std::vector<uint8_t> TakeBytes() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_recordStart = 0;
    bool m_recordOpen = false;
};
