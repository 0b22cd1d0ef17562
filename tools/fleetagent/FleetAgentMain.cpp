// A fleet of simulated clocks in one process: a bare SNMPv1 agent that answers GET for many clocks, one
// UDP port of 127.0.0.1 each, from one thread (epoll). Thousands of clocks cost one process and a few
// microseconds a request, where one Net-SNMP agent per clock would take the machine. Clock i serves the
// values file i mod the number of files given (ClockValues.h), its own time included; a GET with the
// read community is answered, an object it does not have with noSuchName; other versions and PDUs (SET
// too: use simclock for writes) and other communities go unanswered. Prints "clocks 127.0.0.1:FIRST-LAST"
// (and "control 127.0.0.1:PORT") and then "ready" on standard output; SIGTERM ends it.
//
//   fleetagent --clocks N --values FILE [--values FILE ...] [--first-port P] [--control 127.0.0.1:PORT]
//              [--read-community C] [--exit-with-parent] [--nice N]
//
// Without --first-port it takes the first free run of N ports below 32768 from a random start, outside
// the range from which the system gives ports to clients. --control takes changes while it runs, one
// datagram of lines "PORT CHANGE" or "FIRST-LAST CHANGE" (FleetChanges.h), on the loopback range only.

#include "ControlPort.h"
#include "ParentWatch.h"
#include "FleetChanges.h"
#include "FleetClocks.h"
#include "SnmpGetMessage.h"
#include "platform/DescriptorLimit.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <netinet/in.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int LowestPort = 1024;
constexpr int HighestPort = 32767; // below the system's range of client ports
constexpr uint64_t ControlEvent = ~0ULL;

int Usage()
{
    std::cerr << "usage: fleetagent --clocks N --values FILE [--values FILE ...] [--first-port P]"
                 " [--control 127.0.0.1:PORT] [--read-community C] [--exit-with-parent] [--nice N]\n";
    return 2;
}

bool IsLoopback(const sockaddr_in &address)
{
    return address.sin_family == AF_INET && (ntohl(address.sin_addr.s_addr) >> 24) == 127;
}

int BindPort(int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One socket per port from first on; empty when one of them is taken.
std::vector<int> BindRun(int first, int count)
{
    std::vector<int> sockets;
    for (int i = 0; i < count; ++i) {
        const int fd = BindPort(first + i);
        if (fd < 0) {
            for (const int open : sockets)
                close(open);
            return {};
        }
        sockets.push_back(fd);
    }
    return sockets;
}

// A run of count free ports below the client range, tried from a random start.
std::vector<int> BindFreeRun(int count, int &first)
{
    const int span = HighestPort - LowestPort + 1 - count;
    if (span < 0)
        return {};
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 64; ++attempt) {
        first = LowestPort + static_cast<int>(random() % static_cast<unsigned>(span + 1));
        std::vector<int> sockets = BindRun(first, count);
        if (!sockets.empty())
            return sockets;
    }
    return {};
}

bool ReadFile(const std::string &path, std::string &text)
{
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    text = content.str();
    return static_cast<bool>(file);
}

// Answers what waits at one clock's socket: one datagram, as the clock has at most a request or two in
// flight; the loop comes back while more wait.
class Responder
{
public:
    Responder(FleetClocks &clocks, std::string community)
        : m_clocks(clocks)
        , m_community(std::move(community))
    {
    }

    void Serve(int fd, size_t clock)
    {
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t size = recvfrom(fd, m_datagram, sizeof m_datagram, 0, reinterpret_cast<sockaddr *>(&sender),
                                      &length);
        if (size < 0 || !IsLoopback(sender) || m_clocks.Silent(clock))
            return;
        if (!ReadSnmpGet(std::string_view(m_datagram, static_cast<size_t>(size)), m_request)
            || m_request.Community != m_community)
            return;
        // Not time(): glibc reads it from the coarse clock, which may still say the second before the one
        // that the reader's own clock has begun.
        const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        m_scratch.resize(m_request.Oids.size());
        m_values.clear();
        for (size_t i = 0; i < m_request.Oids.size(); ++i)
            m_values.push_back(m_clocks.Answer(clock, m_request.Oids[i], now, m_scratch[i]));
        const std::string response = SnmpGetResponse(m_request, m_values);
        sendto(fd, response.data(), response.size(), 0, reinterpret_cast<const sockaddr *>(&sender), length);
    }

private:
    FleetClocks &m_clocks;
    std::string m_community;
    char m_datagram[65536];
    SnmpGetRequest m_request;
    std::vector<std::string_view> m_values;
    std::vector<std::string> m_scratch;
};

} // namespace

int main(int argc, char **argv)
{
    int count = 0, firstPort = 0;
    std::vector<std::string> valuesPaths;
    std::string controlEndpoint, community = "quorna";
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--exit-with-parent") {
            if (!EndWithParent())
                return 0;
            continue;
        }
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (option == "--clocks")
            count = std::atoi(value.c_str());
        else if (option == "--values")
            valuesPaths.push_back(value);
        else if (option == "--first-port")
            firstPort = std::atoi(value.c_str());
        else if (option == "--control")
            controlEndpoint = value;
        else if (option == "--read-community")
            community = value;
        else if (option == "--nice")
            setpriority(PRIO_PROCESS, 0, std::atoi(value.c_str()));
        else
            return Usage();
    }
    if (count < 1 || count > 65535 || valuesPaths.empty() || firstPort < 0
        || (firstPort > 0 && (firstPort < LowestPort || firstPort + count - 1 > 65535)))
        return Usage();

    FleetClocks clocks;
    for (const std::string &path : valuesPaths) {
        std::string text, error;
        if (!ReadFile(path, text)) {
            std::cerr << "fleetagent: cannot read " << path << "\n";
            return 2;
        }
        if (!clocks.AddValues(text, error)) {
            std::cerr << "fleetagent: " << path << ": " << error << "\n";
            return 2;
        }
    }
    clocks.SetClockCount(static_cast<size_t>(count));

    DescriptorLimit::Raise();
    const std::vector<int> sockets = firstPort > 0 ? BindRun(firstPort, count) : BindFreeRun(count, firstPort);
    if (sockets.empty()) {
        std::cerr << "fleetagent: cannot listen on " << count << " ports in a row"
                  << (firstPort > 0 ? " from " + std::to_string(firstPort) : std::string(" below 32768"))
                  << " (taken, or too many open files: " << std::strerror(errno) << ")\n";
        return 3;
    }
    ControlPort control;
    std::string error;
    if (!controlEndpoint.empty() && !control.Open(controlEndpoint, error)) {
        std::cerr << "fleetagent: " << error << "\n";
        return 2;
    }

    const int poller = epoll_create1(EPOLL_CLOEXEC);
    for (size_t clock = 0; clock < sockets.size(); ++clock) {
        epoll_event event{EPOLLIN, {}};
        event.data.u64 = clock;
        epoll_ctl(poller, EPOLL_CTL_ADD, sockets[clock], &event);
    }
    if (control.Descriptor() >= 0) {
        epoll_event event{EPOLLIN, {}};
        event.data.u64 = ControlEvent;
        epoll_ctl(poller, EPOLL_CTL_ADD, control.Descriptor(), &event);
    }
    std::cout << "clocks 127.0.0.1:" << firstPort << "-" << firstPort + count - 1 << "\n";
    if (control.Descriptor() >= 0)
        std::cout << "control " << control.Endpoint() << "\n";
    std::cout << "ready" << std::endl;

    Responder responder(clocks, community);
    epoll_event events[256];
    for (;;) {
        const int ready = epoll_wait(poller, events, static_cast<int>(std::size(events)), -1);
        if (ready < 0 && errno != EINTR)
            return 1;
        for (int i = 0; i < ready; ++i) {
            const uint64_t which = events[i].data.u64;
            if (which == ControlEvent) {
                std::string text;
                sockaddr_in sender{};
                while (control.Receive(text, sender))
                    control.Reply(sender, MakeFleetChanges(clocks, firstPort, text));
            } else {
                responder.Serve(sockets[which], which);
            }
        }
    }
}
