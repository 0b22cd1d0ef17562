/*
 * Builds BER byte strings for SNMP messages from the inside out: the value functions return
 * complete elements, which VarBind and Message join and wrap in sequences.
 */
#include "BerBytes.h"

namespace Ber {

// Lengths below 128 take one byte. Longer ones get a count byte and then the length, big-endian:
// 300 becomes 82 01 2C.
std::string Length(size_t length)
{
    if (length < 0x80)
        return std::string(1, static_cast<char>(length));
    std::string bytes;
    for (size_t rest = length; rest; rest >>= 8)
        bytes.insert(bytes.begin(), static_cast<char>(rest & 0xFF));
    return static_cast<char>(0x80 | bytes.size()) + bytes;
}

std::string Tlv(unsigned char tag, const std::string &content)
{
    return RawTlv(tag, Length(content.size()), content);
}

// The length field goes in as given, so it may disagree with the content.
std::string RawTlv(unsigned char tag, const std::string &lengthField, const std::string &content)
{
    return static_cast<char>(tag) + lengthField + content;
}

std::string Integer(int64_t value)
{
    // Two's complement, big-endian, without redundant leading bytes.
    std::string bytes;
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes += static_cast<char>((static_cast<uint64_t>(value) >> shift) & 0xFF);
    // 128 stays 00 80, as 80 alone would mean -128; zero keeps its last byte.
    while (bytes.size() > 1) {
        const auto first = static_cast<unsigned char>(bytes[0]);
        const auto second = static_cast<unsigned char>(bytes[1]);
        if ((first == 0x00 && !(second & 0x80)) || (first == 0xFF && (second & 0x80)))
            bytes.erase(0, 1);
        else
            break;
    }
    return Tlv(0x02, bytes);
}

std::string OctetString(const std::string &bytes)
{
    return Tlv(0x04, bytes);
}

std::string Null()
{
    return Tlv(0x05, {});
}

std::string IpAddress(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    return Tlv(0x40, {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)});
}

std::string Counter32(uint32_t value)
{
    // Drops tag and length, one byte each since the content has at most five bytes. Values from
    // 0x80000000 on keep a leading 00.
    std::string bytes = Integer(value).substr(2);
    return Tlv(0x41, bytes);
}

std::string Sequence(const std::string &content)
{
    return Tlv(0x30, content);
}

std::string VarBind(const std::string &oidTlv, const std::string &valueTlv)
{
    return Sequence(oidTlv + valueTlv);
}

std::string Message(const std::string &community, unsigned char pduTag, const std::string &requestIdContent,
                    int64_t errorStatus, int64_t errorIndex, const std::string &varBinds)
{
    // The request id comes as raw content bytes, so its width is up to the caller.
    const std::string pdu = Tlv(0x02, requestIdContent) + Integer(errorStatus) + Integer(errorIndex) + Sequence(varBinds);
    return Sequence(Integer(0) + OctetString(community) + Tlv(pduTag, pdu));
}

} // namespace Ber
