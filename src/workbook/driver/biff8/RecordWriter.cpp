/*
 * Appends little-endian values to one byte vector, byte by byte, so the result does not depend on
 * the machine. Records cannot nest: each BeginRecord needs its EndRecord before the next one
 * starts.
 */
#include "workbook/driver/biff8/RecordWriter.h"

#include <bit>
#include <cassert>

void CRecordWriter::BeginRecord(uint16_t id)
{
    assert(!m_recordOpen);
    m_recordStart = m_bytes.size();
    m_recordOpen = true;
    U16(id);
    // Holds the place of the length, which EndRecord fills in once the body is known.
    U16(0);
}

void CRecordWriter::EndRecord()
{
    assert(m_recordOpen);
    const size_t length = BodySize();
    assert(length <= MaxBodySize);
    // A body of 258 bytes (0x0102) is stored as 02 01.
    m_bytes[m_recordStart + 2] = static_cast<uint8_t>(length);
    m_bytes[m_recordStart + 3] = static_cast<uint8_t>(length >> 8);
    m_recordOpen = false;
}

void CRecordWriter::U8(uint8_t value)
{
    m_bytes.push_back(value);
}

void CRecordWriter::U16(uint16_t value)
{
    m_bytes.push_back(static_cast<uint8_t>(value));
    m_bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void CRecordWriter::U32(uint32_t value)
{
    U16(static_cast<uint16_t>(value));
    U16(static_cast<uint16_t>(value >> 16));
}

void CRecordWriter::F64(double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
}

void CRecordWriter::Characters(const std::u16string &text, size_t first, size_t count, bool compressed)
{
    for (size_t i = first; i < first + count; ++i) {
        // Only the low byte is kept, so the caller must first know that every unit is at most
        // 0xFF.
        if (compressed)
            U8(static_cast<uint8_t>(text[i]));
        else
            U16(text[i]);
    }
}

// Overwrites four bytes that must already be in the stream; the size stays the same.
void CRecordWriter::PatchU32(size_t offset, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        m_bytes[offset + k] = static_cast<uint8_t>(value >> (8 * k));
}
