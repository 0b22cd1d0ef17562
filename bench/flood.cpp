// How fast one agent process answers GETs for many clocks: floods it from one socket with W requests
// in flight, each to the next clock's port in turn, and prints the answers a second, the round trips
// (median, 99th percentile, longest), the requests that no answer met within a second, and the
// agent's processor time per answer. The agent is either a Net-SNMP agent of tools/simclock listening on
// N ports (as sweep --shared starts eight of them), or tools/fleetagent.
//
//   flood [N] [--window W] [--requests R] [--agent simclock|fleet] [--agent-nice A]
//     N = 625 clocks, W = 125 requests in flight, R = 20000 requests, A = 0 (19: as the sweep's agents).

#include "FleetAgent.h"
#include "SimClockFleet.h"
#include "SnmpGetMessage.h"
#include "Ber.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

int PortOf(const std::string &peer)
{
    return std::atoi(peer.c_str() + peer.rfind(':') + 1);
}

} // namespace

int main(int argc, char **argv)
{
    int clocks = 625, window = 125, requests = 20000, niceness = 0;
    std::string agent = "fleet";
    for (int i = 1; i < argc; ++i) {
        const auto value = [&](int &target) { target = i + 1 < argc ? std::atoi(argv[++i]) : -1; };
        if (std::strcmp(argv[i], "--window") == 0)
            value(window);
        else if (std::strcmp(argv[i], "--requests") == 0)
            value(requests);
        else if (std::strcmp(argv[i], "--agent-nice") == 0)
            value(niceness);
        else if (std::strcmp(argv[i], "--agent") == 0 && i + 1 < argc)
            agent = argv[++i];
        else
            clocks = std::atoi(argv[i]);
    }
    if (clocks < 1 || clocks > 20000 || window < 1 || requests < window || niceness < 0 || niceness > 19
        || (agent != "fleet" && agent != "simclock")) {
        std::fprintf(stderr,
                     "usage: flood [clocks 1..20000] [--window W] [--requests R] [--agent simclock|fleet] "
                     "[--agent-nice 0..19]\n");
        return 2;
    }

    std::vector<std::string> peers;
    pid_t pid = -1;
    std::unique_ptr<FleetAgent> fleet;
    SimClockFleet simclocks;
    if (agent == "fleet") {
        fleet = std::make_unique<FleetAgent>(clocks, std::vector<std::string>{StandardClockValues(0)}, niceness);
        peers = fleet->Peers();
        pid = fleet->Pid();
    } else {
        simclocks.SetNiceness(niceness);
        peers = simclocks.StartShared(StandardClockValues(0), clocks);
        pid = simclocks.PidOf(peers[0]);
    }

    std::string oid;
    BerObjectIdContent(ClockOid(21), oid);
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int buffer = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    std::vector<Steady::time_point> sent(static_cast<size_t>(requests));
    std::vector<bool> answered(static_cast<size_t>(requests), false);
    std::vector<double> roundTrips;
    roundTrips.reserve(static_cast<size_t>(requests));
    int next = 0, inFlight = 0, lost = 0, oldest = 0;
    const auto send = [&] {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(PortOf(peers[static_cast<size_t>(next) % peers.size()])));
        const std::string message = SnmpGetMessage("quorna", next, oid);
        sent[static_cast<size_t>(next)] = Steady::now();
        sendto(fd, message.data(), message.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
        ++next;
        ++inFlight;
    };

    const double cpuBefore = CpuSecondsOf(pid);
    const Steady::time_point start = Steady::now();
    while (next < window)
        send();
    char datagram[65536];
    while (inFlight > 0) {
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 10);
        for (;;) {
            const ssize_t size = recv(fd, datagram, sizeof datagram, 0);
            if (size < 0)
                break;
            int id = -1, status = -1;
            if (!ReadSnmpResponse(std::string_view(datagram, static_cast<size_t>(size)), id, status) || id < 0
                || id >= next || answered[static_cast<size_t>(id)])
                continue;
            answered[static_cast<size_t>(id)] = true;
            roundTrips.push_back(
                std::chrono::duration<double, std::milli>(Steady::now() - sent[static_cast<size_t>(id)]).count());
            --inFlight;
            if (next < requests)
                send();
        }
        // A request unanswered for a second is lost: another takes its place.
        const Steady::time_point now = Steady::now();
        for (; oldest < next
             && (answered[static_cast<size_t>(oldest)]
                 || now - sent[static_cast<size_t>(oldest)] > std::chrono::seconds(1));
             ++oldest) {
            if (!answered[static_cast<size_t>(oldest)]) {
                answered[static_cast<size_t>(oldest)] = true;
                ++lost;
                --inFlight;
                if (next < requests)
                    send();
            }
        }
    }
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    const double agentCpu = CpuSecondsOf(pid) - cpuBefore;
    close(fd);

    std::sort(roundTrips.begin(), roundTrips.end());
    const auto at = [&](double share) {
        return roundTrips.empty()
            ? 0.0
            : roundTrips[std::min(roundTrips.size() - 1, static_cast<size_t>(share * roundTrips.size()))];
    };
    std::printf("%s agent, %d clocks (ports), niceness %d; %d requests, %d in flight\n",
                agent == "fleet" ? "fleetagent" : "one Net-SNMP (simclock)", clocks, niceness, requests, window);
    std::printf("answers:      %zu in %.2f s, %.0f a second; %d lost (no answer within 1 s)\n", roundTrips.size(),
                seconds, static_cast<double>(roundTrips.size()) / seconds, lost);
    std::printf("round trip:   median %.2f ms, 99%% %.2f ms, longest %.2f ms\n", at(0.5), at(0.99),
                roundTrips.empty() ? 0.0 : roundTrips.back());
    std::printf("agent's CPU:  %.2f s, %.1f us an answer\n", agentCpu,
                roundTrips.empty() ? 0.0 : agentCpu * 1e6 / static_cast<double>(roundTrips.size()));
    return 0;
}
