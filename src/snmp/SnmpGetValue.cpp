#include "snmp/SnmpGetValue.h"

#include "snmp/SnmpSessionLock.h"
#include "snmp/ValueRendering.h"

#include <cstring>
#include <string>

namespace {

// snmp_close unlinks the session from the library's global list, which snmp_open links into.
void CloseSession(netsnmp_session *handle)
{
    const std::unique_lock opening = LockSnmpSessionOpening();
    snmp_close(handle);
}

} // namespace

bool SnmpGetValue(const char *peer, const char *objectId, char *value, const ReadAccess &access)
{
    std::string peerName = peer;
    ReadAccess sessionAccess = access;
    netsnmp_session session;

    SOCK_STARTUP;
    netsnmp_session *handle = nullptr;
    {
        // Net-SNMP's initialisation and opening are not safe on several threads at once.
        const std::unique_lock opening = LockSnmpSessionOpening();
        init_snmp("snmpdemoapp");
        PrepareReadSession(session, peerName, sessionAccess);
        handle = snmp_open(&session);
    }
    if (!handle) {
        SOCK_CLEANUP;
        return false;
    }

    netsnmp_pdu *request = snmp_pdu_create(SNMP_MSG_GET);
    oid name[MAX_OID_LEN];
    size_t nameLength = MAX_OID_LEN;
    if (!snmp_parse_oid(objectId, name, &nameLength)) {
        snmp_free_pdu(request);
        CloseSession(handle);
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
    CloseSession(handle);
    SOCK_CLEANUP;
    return ok;
}
