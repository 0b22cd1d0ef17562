/*
 * Sets up read sessions and turns their answers into text. RenderAnswer first checks that an
 * answer is usable, then RenderValue picks the format by the variable's type, and FittingLength
 * cuts strings to the buffer.
 */
#include "snmp/ValueRendering.h"

#include <cstdio>
#include <cstring>

namespace {

// A string that does not fit keeps its first 63 bytes, shortened further so that it does not end in
// the first byte of a two-byte GBK character.
size_t FittingLength(const u_char *bytes, size_t length)
{
    // One byte stays free for the terminating zero.
    const size_t limit = SnmpValueBufferSize - 1;
    if (length <= limit)
        return length;
    size_t i = 0;
    while (i < limit) {
        // Walks from the start, because a second byte can also lie in the first-byte range. After
        // 31 two-byte characters i is 62; another would need 64 bytes, so 62 is returned.
        const size_t step = bytes[i] >= 0x81 && bytes[i] <= 0xFE ? 2 : 1;
        if (i + step > limit)
            break;
        i += step;
    }
    return i;
}

} // namespace

void PrepareReadSession(netsnmp_session &session, std::string &peer, ReadAccess &access)
{
    snmp_sess_init(&session);
    session.peername = peer.data();
    session.version = SNMP_VERSION_1;
    // Net-SNMP counts microseconds: 1500 ms becomes 1500000.
    session.timeout = static_cast<long>(access.TimeoutMs) * 1000;
    session.retries = access.Retries;
    session.community = reinterpret_cast<u_char *>(access.Community.data());
    session.community_len = access.Community.size();
}

bool RenderValue(const netsnmp_variable_list &variable, char (&value)[SnmpValueBufferSize])
{
    // The string case copies no terminator and relies on these zeros.
    std::memset(value, 0, sizeof value);
    switch (variable.type) {
    case ASN_OCTET_STR:
        std::memcpy(value, variable.val.string, FittingLength(variable.val.string, variable.val_len));
        return true;
    case ASN_INTEGER:
        std::snprintf(value, sizeof value, "%d", static_cast<int>(*variable.val.integer));
        return true;
    case ASN_IPADDRESS: {
        if (variable.val_len < 4)
            return false;
        const u_char *ip = variable.val.string;
        std::snprintf(value, sizeof value, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
        return true;
    }
    default:
        return false;
    }
}

bool RenderAnswer(int status, const netsnmp_pdu *response, char (&value)[SnmpValueBufferSize])
{
    // The order matters: response is tested before it is dereferenced.
    return status == STAT_SUCCESS && response && response->errstat == SNMP_ERR_NOERROR && response->variables
        && RenderValue(*response->variables, value);
}
