/*
 * Asks clocks for their catalogue values over SNMP, with one session per clock. SnmpClockReaders
 * parses the identifiers once and returns a function that makes a reader for a peer; the readers
 * share the parsed list and own their sessions. A reader opens its session when constructed, sends
 * one GET per Read and closes the session when destroyed. A failed opening or send is sorted by
 * its system error, so that a shortage on this machine is not taken for a silent clock.
 */
#include "snmp/ClockReader.h"

#include "snmp/SnmpSessionLock.h"
#include "snmp/ValueRendering.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

namespace {

bool IsLocalShortage(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

std::string Shortage(const char *what, int error)
{
    return LocalShortageText + std::string(what) + "（" + std::generic_category().message(error) + "）";
}

struct ParsedObjectId
{
    bool Valid = false;
    oid SubIds[MAX_OID_LEN] = {};
    // Sub-identifiers in use; before parsing it carries the capacity of SubIds instead.
    size_t Length = 0;
};

class SnmpClockReader : public ClockReader
{
public:
    SnmpClockReader(std::shared_ptr<const std::vector<ParsedObjectId>> objectIds, const std::string &peer,
                    ReadAccess access)
        : m_objectIds(std::move(objectIds))
    {
        // The worker's buffers hold 63 bytes of peer text; a longer one is not cut (it could name
        // another clock), its reads fail instead.
        if (peer.size() >= SnmpValueBufferSize)
            return;
        std::string peerName = peer;
        netsnmp_session session;
        PrepareReadSession(session, peerName, access);
        int error = 0;
        {
            // Net-SNMP's opening is not safe on several threads at once (see LockSnmpSessionOpening).
            const std::unique_lock opening = LockSnmpSessionOpening();
            // Cleared so that an error left by an earlier call is not taken for this one's; it is
            // read again before the lock is released.
            errno = 0;
            m_session = snmp_sess_open(&session);
            error = session.s_errno != 0 ? session.s_errno : errno;
        }
        if (!m_session && IsLocalShortage(error))
            m_localFailure = Shortage("无法打开网络套接字", error);
    }
    ~SnmpClockReader() override
    {
        if (m_session)
            snmp_sess_close(m_session);
    }

    bool Read(int item, char (&value)[SnmpValueBufferSize]) override
    {
        std::memset(value, 0, sizeof value);
        // An item outside the parsed list makes at throw std::out_of_range, a negative one too, as
        // the cast turns it into a huge index.
        const ParsedObjectId &objectId = m_objectIds->at(static_cast<size_t>(item));
        if (!m_session || !objectId.Valid)
            return false;
        netsnmp_pdu *request = snmp_pdu_create(SNMP_MSG_GET);
        if (!request) {
            m_localFailure = Shortage("无法建立请求", ENOMEM);
            return false;
        }
        snmp_add_null_var(request, objectId.SubIds, objectId.Length);
        netsnmp_pdu *response = nullptr;
        // The library takes over the request and frees it even when sending fails, so it is not
        // freed here; the response is the caller's to free, after it has been rendered.
        const int status = snmp_sess_synch_response(m_session, request, &response);
        const bool ok = RenderAnswer(status, response, value);
        // A timeout has a status of its own and is not looked into: it concerns the clock, not
        // this machine.
        if (status == STAT_ERROR)
            NoteSendFailure();
        if (response)
            snmp_free_pdu(response);
        return ok;
    }

    std::string LocalFailure() const override { return m_localFailure; }

private:
    void NoteSendFailure()
    {
        int systemError = 0, snmpError = 0;
        char *text = nullptr;
        snmp_sess_error(m_session, &systemError, &snmpError, &text);
        std::free(text);
        if (IsLocalShortage(systemError))
            m_localFailure = Shortage("无法发送请求", systemError);
    }

    std::shared_ptr<const std::vector<ParsedObjectId>> m_objectIds;
    void *m_session = nullptr;
    std::string m_localFailure;
};

} // namespace

std::chrono::milliseconds LongestRead(const ReadAccess &access)
{
    // Widened before multiplying, so the product is formed in 64 bits. With 2000 ms and 2 retries:
    // 2000 * 3 + 1000 = 7000 ms.
    return std::chrono::milliseconds(static_cast<long long>(access.TimeoutMs) * (access.Retries + 1) + 1000);
}

void PrepareSnmpLibrary()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        const std::unique_lock opening = LockSnmpSessionOpening();
        init_snmp("snmpdemoapp");
    });
}

OpenClockReader SnmpClockReaders(const std::vector<std::string> &objectIds, const ReadAccess &access)
{
    PrepareSnmpLibrary();

    auto parsed = std::make_shared<std::vector<ParsedObjectId>>(objectIds.size());
    for (size_t i = 0; i < objectIds.size(); ++i) {
        ParsedObjectId &target = (*parsed)[i];
        // In: the room in SubIds. Out: the count that snmp_parse_oid wrote. Without it the parser
        // would see room for none.
        target.Length = MAX_OID_LEN;
        target.Valid = objectIds[i].size() < SnmpValueBufferSize
            && snmp_parse_oid(objectIds[i].c_str(), target.SubIds, &target.Length) != nullptr;
    }
    // Captures the list and the access by value, so the function and its readers may outlive the
    // arguments.
    return [parsed = std::shared_ptr<const std::vector<ParsedObjectId>>(parsed), access](const std::string &peer) {
        return std::make_unique<SnmpClockReader>(parsed, peer, access);
    };
}
