// Compares the console's read path, which opens a new SNMP session for every value, with the same
// GETs through one long-lived Net-SNMP session, against one simulated clock.
//
//   reader [K]        K reads each way, default 2000

#include "SimClockFleet.h"
#include "snmp/ReadAccess.h"
#include "snmp/SnmpGetValue.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

} // namespace

int main(int argc, char **argv)
{
    const int k = argc > 1 ? std::atoi(argv[1]) : 2000;
    SimClockFleet fleet;
    const std::string peer = fleet.Start(StandardClockValues(0));
    const std::string objectId = ClockOid(21);

    // Counts the failures of both loops together; any failure makes the exit status 1.
    int failures = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < k; ++i) {
        char value[SnmpValueBufferSize] = {};
        failures += !SnmpGetValue(peer.c_str(), objectId.c_str(), value, ReadAccessOf({}));
    }
    const double perCall = Seconds(std::chrono::steady_clock::now() - start);

    netsnmp_session settings;
    snmp_sess_init(&settings);
    // The session's fields are pointers to non-const characters, so they need writable copies that
    // live until snmp_open has copied them.
    std::string peerName = peer, community = "quorna";
    settings.peername = peerName.data();
    settings.version = SNMP_VERSION_1;
    // Net-SNMP takes microseconds: 10000 is 10 ms for each try.
    settings.timeout = 10000;
    settings.community = reinterpret_cast<u_char *>(community.data());
    settings.community_len = community.size();
    // The library returns a session of its own, and settings only served as its template. Requests
    // and snmp_close must use the returned pointer.
    netsnmp_session *session = snmp_open(&settings);
    if (!session) {
        std::fprintf(stderr, "cannot open a session to %s\n", peer.c_str());
        return 1;
    }
    oid name[MAX_OID_LEN];
    // Capacity of name going in, the number of parts parsed coming out.
    size_t nameLength = MAX_OID_LEN;
    snmp_parse_oid(objectId.c_str(), name, &nameLength);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < k; ++i) {
        // A new request for every read, because snmp_synch_response takes the request over and
        // frees it. The response, if there is one, is this loop's to free.
        netsnmp_pdu *request = snmp_pdu_create(SNMP_MSG_GET);
        snmp_add_null_var(request, name, nameLength);
        netsnmp_pdu *response = nullptr;
        if (snmp_synch_response(session, request, &response) != STAT_SUCCESS)
            ++failures;
        if (response)
            snmp_free_pdu(response);
    }
    const double longLived = Seconds(std::chrono::steady_clock::now() - start);
    snmp_close(session);

    std::printf("reads each way:              %d\n", k);
    std::printf("SnmpGetValue (new session):  %.0f reads/s (%.3f ms each)\n", k / perCall, perCall * 1000 / k);
    std::printf("one long-lived session:      %.0f reads/s (%.3f ms each)\n", k / longLived, longLived * 1000 / k);
    // Both loops do k reads, so the ratio of rates is the inverse ratio of times: 4 s against 1 s
    // prints 4.00, and above 1 the long-lived session is faster.
    std::printf("ratio long-lived / per-call: %.2f\n", perCall / longLived);
    std::printf("failed reads:                %d\n", failures);
    return failures == 0 ? 0 : 1;
}
