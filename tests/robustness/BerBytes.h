#pragma once

#include <cstdint>
#include <string>

// Just enough BER to write SNMPv1 messages by hand, malformed ones included.
namespace Ber {

// A length field in its shortest form (short, or long with as few bytes as needed).
std::string Length(size_t length);
// Tag, shortest length, content.
std::string Tlv(unsigned char tag, const std::string &content);
// Tag and content with any length field the caller wants, true or not.
std::string RawTlv(unsigned char tag, const std::string &lengthField, const std::string &content);

std::string Integer(int64_t value);
std::string OctetString(const std::string &bytes);
std::string Null();
std::string IpAddress(unsigned char a, unsigned char b, unsigned char c, unsigned char d);
std::string Counter32(uint32_t value);
std::string Sequence(const std::string &content);

// One variable binding: the object identifier as a whole TLV, and the value as a whole TLV.
std::string VarBind(const std::string &oidTlv, const std::string &valueTlv);

// An SNMPv1 message: version 0, the community, and a PDU of the given tag with the request id as its
// encoded content bytes (so a peer can echo them exactly), error status and index, and the bindings.
std::string Message(const std::string &community, unsigned char pduTag, const std::string &requestIdContent,
                    int64_t errorStatus, int64_t errorIndex, const std::string &varBinds);

// The PDU tags of SNMPv1 and v2c.
inline constexpr unsigned char GetRequestTag = 0xA0;
inline constexpr unsigned char GetNextRequestTag = 0xA1;
inline constexpr unsigned char ResponseTag = 0xA2;
inline constexpr unsigned char SetRequestTag = 0xA3;
inline constexpr unsigned char TrapV1Tag = 0xA4;
inline constexpr unsigned char TrapV2Tag = 0xA7;
inline constexpr unsigned char ReportTag = 0xA8;

} // namespace Ber
