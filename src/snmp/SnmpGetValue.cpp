#include "snmp/SnmpGetValue.h"

#include "snmp/ValueRendering.h"

#include <cstring>
#include <string>

bool SnmpGetValue(const char *peer, const char *objectId, char *value, const ReadAccess &access)
{
    init_snmp("snmpdemoapp");

    std::string peerName = peer;
    ReadAccess sessionAccess = access;
    netsnmp_session session;
    PrepareReadSession(session, peerName, sessionAccess);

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
    const bool ok = RenderAnswer(status, response, rendered);
    if (ok)
        std::memcpy(value, rendered, SnmpValueBufferSize - 1);

    if (response)
        snmp_free_pdu(response);
    snmp_close(handle);
    SOCK_CLEANUP;
    return ok;
}
