#include "snmp/SnmpGetValue.h"

#include "platform/Settings.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A string that does not fit keeps its first 63 bytes, shortened further so that it does not end in
// the first byte of a two-byte GBK character.
size_t FittingLength(const u_char *bytes, size_t length)
{
    const size_t limit = SnmpValueBufferSize - 1;
    if (length <= limit)
        return length;
    size_t i = 0;
    while (i < limit) {
        const size_t step = bytes[i] >= 0x81 && bytes[i] <= 0xFE ? 2 : 1;
        if (i + step > limit)
            break;
        i += step;
    }
    return i;
}

bool RenderValue(const netsnmp_variable_list *variable, char *value)
{
    switch (variable->type) {
    case ASN_OCTET_STR:
        std::memcpy(value, variable->val.string, FittingLength(variable->val.string, variable->val_len));
        return true;
    case ASN_INTEGER:
        std::snprintf(value, SnmpValueBufferSize, "%d", static_cast<int>(*variable->val.integer));
        return true;
    case ASN_IPADDRESS: {
        if (variable->val_len < 4)
            return false;
        const u_char *ip = variable->val.string;
        std::snprintf(value, SnmpValueBufferSize, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool SnmpGetValue(const char *peer, const char *objectId, char *value)
{
    init_snmp("snmpdemoapp");

    // The library keeps pointers to these until snmp_open has copied them.
    std::string peerName = peer;
    std::string community = Settings.ReadCommunity;

    netsnmp_session session;
    snmp_sess_init(&session);
    session.peername = peerName.data();
    session.version = SNMP_VERSION_1;
    session.timeout = 10000;
    session.community = reinterpret_cast<u_char *>(community.data());
    session.community_len = community.size();

    SOCK_STARTUP;
    netsnmp_session *handle = snmp_open(&session);
    if (!handle) {
        SOCK_CLEANUP;
        return false;
    }

    netsnmp_pdu *request = snmp_pdu_create(SNMP_MSG_GET);
    oid name[MAX_OID_LEN];
    size_t nameLength = MAX_OID_LEN;
    if (!snmp_parse_oid(objectId, name, &nameLength)) {
        snmp_free_pdu(request);
        snmp_close(handle);
        SOCK_CLEANUP;
        return false;
    }
    snmp_add_null_var(request, name, nameLength);

    netsnmp_pdu *response = nullptr;
    const int status = snmp_synch_response(handle, request, &response);

    // Render into a scratch buffer first, so that a refused value leaves the caller's buffer alone.
    char rendered[SnmpValueBufferSize] = {};
    const bool ok = status == STAT_SUCCESS && response && response->errstat == SNMP_ERR_NOERROR
        && response->variables && RenderValue(response->variables, rendered);
    if (ok)
        std::memcpy(value, rendered, SnmpValueBufferSize - 1);

    if (response)
        snmp_free_pdu(response);
    snmp_close(handle);
    SOCK_CLEANUP;
    return ok;
}
