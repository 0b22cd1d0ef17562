#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The few pieces of BER (the encoding of SNMP's messages) that a bare SNMPv1 GET needs: triples of tag,
// length and content, definite lengths only. Reading is bounds-checked: a malformed message fails the
// read instead of reaching past its end.

struct BerItem
{
    uint8_t Tag = 0;
    std::string_view Content;
    std::string_view Whole; // tag, length and content
};

// Reads the items of a byte range one after another.
class BerReader
{
public:
    explicit BerReader(std::string_view bytes)
        : m_rest(bytes)
    {
    }
    // The next item; false at the end and when what follows is no whole item.
    bool Next(BerItem &item);
    // The next item, which must have this tag.
    bool Next(uint8_t tag, BerItem &item) { return Next(item) && item.Tag == tag; }
    bool AtEnd() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

inline constexpr uint8_t BerInteger = 0x02;
inline constexpr uint8_t BerOctetString = 0x04;
inline constexpr uint8_t BerNull = 0x05;
inline constexpr uint8_t BerObjectId = 0x06;
inline constexpr uint8_t BerSequence = 0x30;
inline constexpr uint8_t BerIpAddress = 0x40;
inline constexpr uint8_t BerCounter32 = 0x41;
inline constexpr uint8_t BerGauge32 = 0x42;
inline constexpr uint8_t BerTimeTicks = 0x43;
inline constexpr uint8_t BerGetRequest = 0xa0;
inline constexpr uint8_t BerGetResponse = 0xa2;

// Appends one item.
void AppendBerItem(std::string &out, uint8_t tag, std::string_view content);
// The content of an INTEGER (two's complement, fewest bytes) and of an unsigned number as Counter32,
// Gauge32 and TimeTicks carry it (a leading zero byte where the top bit would be set).
std::string BerSignedContent(long long value);
std::string BerUnsignedContent(unsigned long long value);
// An INTEGER's value; false for an empty content or one of more than eight bytes.
bool BerSignedValue(std::string_view content, long long &value);
// The content of an OBJECT IDENTIFIER written "1.3.6.1.4.1" (a leading dot allowed); false when the text
// is not one (fewer than two parts, a first part above 2, a part that is no number).
bool BerObjectIdContent(std::string_view text, std::string &content);
