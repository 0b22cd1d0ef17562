/*
 * Runs simulated clocks as child processes, changes them while they run and ends them with the
 * fleet object. The starting methods fill in a Clock with ports and a values file, and Launch
 * turns it into a process, returning true once that process has printed "ready". Only a clock that
 * launched enters m_clocks, which the later methods search by the peer text handed to the caller.
 * Stop keeps the entry and marks it with process number -1, so that Restart can launch it again on
 * the same ports. Changes travel as datagrams to the control port that Launch read from the
 * clock's output.
 */
#include "SimClockFleet.h"

#include "platform/ChildProcess.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

std::string ClockOid(int n)
{
    return ".1.3.6.1.4.1.12.807.3.1.1.2." + std::to_string(n) + ".0";
}

std::string StandardClockValues(int index)
{
    const std::string i = std::to_string(index);
    std::string text;
    auto add = [&text](int n, const char *type, const char *access, const std::string &value) {
        text += ClockOid(n) + " " + type + " " + access + " " + value + "\n";
    };
    add(1, "s", "ro", "一号楼大厅时钟" + i);
    // The last byte runs from 10 to 249: index 239 gives 249, and index 240 gives 10 again, so
    // addresses repeat every 240 clocks.
    add(2, "a", "rw", "192.0.2." + std::to_string(10 + index % 240)); // a valid address for any index
    add(3, "a", "rw", "255.255.255.0");
    add(4, "a", "rw", "192.0.2.1");
    add(6, "a", "rw", "198.51.100.7");
    add(8, "a", "rw", "198.51.100.1");
    add(9, "a", "rw", "198.51.100.2");
    add(18, "i", "rw", "60");
    add(19, "s", "rw", "0 0");
    add(20, "s", "rw", "");
    add(21, "i", "rw", std::to_string(index % 21));
    add(24, "i", "rw", "0");
    add(30, "c", "ro", "12345");
    add(31, "g", "ro", "42");
    add(32, "t", "ro", "360000");
    return text;
}

// The port left at zero in the address makes the system choose a free one, which getsockname then
// reads back. The caller owns the returned descriptor, and the port stays reserved only while it
// is open.
int BindFreeLoopbackPort(int type, int &port)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

double CpuSecondsOf(pid_t pid)
{
    // Fields 14 and 15 of /proc/PID/stat, after the command in parentheses: user and system time in ticks.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The last parenthesis, since the command itself may contain spaces and parentheses.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Skips the parenthesis and the space after it, so the first word read is field 3, which is
    // where the loop starts counting.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15)
            ticks += std::stoull(field);
    // Ticks become seconds: at 100 ticks a second, 250 ticks are 2.5 seconds.
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The port is released before it is returned, so another process may take it first; Start
// therefore tries again with a new one.
int FreeUdpPort()
{
    int port = 0;
    close(BindFreeLoopbackPort(SOCK_DGRAM, port));
    return port;
}

SimClockFleet::SimClockFleet()
{
    char folder[] = "/tmp/simclocks-XXXXXX";
    if (!mkdtemp(folder))
        throw std::runtime_error("cannot make a folder for simulated clocks");
    m_folder = folder;
}

SimClockFleet::~SimClockFleet()
{
    // All clocks are signalled before the first wait, so they shut down side by side instead of
    // one after another.
    for (Clock &clock : m_clocks)
        if (clock.Pid > 0)
            kill(clock.Pid, SIGTERM);
    for (Clock &clock : m_clocks)
        if (clock.Pid > 0)
            waitpid(clock.Pid, nullptr, 0);
    std::filesystem::remove_all(m_folder);
}

// Needs Ports and ValuesPath filled in. Pid and ControlPort are set only on success; a failed
// launch leaves the clock as it was and its process reaped.
bool SimClockFleet::Launch(Clock &clock)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    std::string listen;
    for (const int port : clock.Ports)
        listen += (listen.empty() ? "" : ",") + std::string("udp:127.0.0.1:") + std::to_string(port);
    ChildStart start;
    start.Program = SIMCLOCK_PATH;
    start.Arguments = {"--listen",           listen,      "--values",   clock.ValuesPath,
                       "--exit-with-parent", "--control", "127.0.0.1:0"};
    // These follow the fixed arguments, and simclock lets a later option replace an earlier one of
    // the same name.
    start.Arguments.insert(start.Arguments.end(), clock.ExtraArguments.begin(), clock.ExtraArguments.end());
    if (m_niceness > 0)
        start.Arguments.insert(start.Arguments.end(), {"--nice", std::to_string(m_niceness)});
    start.Output = out[1];
    int spawnError = 0;
    const pid_t pid = StartChild(start, spawnError);
    // While this process held the writing end, the read below would never report the end of the
    // output of a clock that failed to start.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return false;
    }

    // Wait for "ready", or for the agent to end (its port was taken).
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.find("ready") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // Waits in slices of 200 ms so that the deadline is checked even when the clock prints
        // nothing.
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buffer[64];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        // Gathered across reads, as one read may end in the middle of "ready".
        seen.append(buffer, n);
    }
    close(out[0]);
    if (seen.find("ready") == std::string::npos) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return false;
    }
    // The clock prints its control line before "ready", so the whole port number has arrived by
    // now.
    const size_t control = seen.find("control 127.0.0.1:");
    // 18 is the length of the text searched for, and atoi stops at the line's end. With 0, Change
    // refuses the clock.
    clock.ControlPort = control == std::string::npos ? 0 : std::atoi(seen.c_str() + control + 18);
    clock.Pid = pid;
    return true;
}

std::string SimClockFleet::Start(const std::string &valuesText, const std::vector<std::string> &extraArguments)
{
    Clock clock;
    clock.ValuesPath = m_folder + "/clock" + std::to_string(m_nextFile++) + ".values";
    clock.ExtraArguments = extraArguments;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // clock reads it.
    std::ofstream(clock.ValuesPath) << valuesText;
    for (int attempt = 0; attempt < 10; ++attempt) {
        clock.Ports = {FreeUdpPort()};
        if (Launch(clock)) {
            clock.Peer = "127.0.0.1:" + std::to_string(clock.Ports[0]);
            m_clocks.push_back(clock);
            return clock.Peer;
        }
    }
    throw std::runtime_error("cannot start a simulated clock");
}

// The caller fixes the port, so there is one attempt only, and the values file is used where it
// lies.
std::string SimClockFleet::StartFile(const std::string &valuesPath, int port,
                                     const std::vector<std::string> &extraArguments)
{
    Clock clock;
    clock.ValuesPath = valuesPath;
    clock.ExtraArguments = extraArguments;
    clock.Ports = {port};
    if (!Launch(clock))
        throw std::runtime_error("cannot start a simulated clock on port " + std::to_string(port));
    clock.Peer = "127.0.0.1:" + std::to_string(port);
    m_clocks.push_back(clock);
    return clock.Peer;
}

std::vector<std::string> SimClockFleet::StartStandard(int count)
{
    std::vector<std::string> peers;
    for (int i = 0; i < count; ++i)
        peers.push_back(Start(StandardClockValues(i)));
    return peers;
}

// One process answers on all the ports. Its Peer is the first of them, so Stop, Restart and Change
// find it by that one alone, while PidOf accepts any.
std::vector<std::string> SimClockFleet::StartShared(const std::string &valuesText, int count)
{
    Clock clock;
    clock.ValuesPath = m_folder + "/clock" + std::to_string(m_nextFile++) + ".values";
    std::ofstream(clock.ValuesPath) << valuesText;
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Held open while choosing, so that the ports differ from one another.
        std::vector<int> sockets;
        clock.Ports.clear();
        for (int i = 0; i < count; ++i) {
            int port = 0;
            sockets.push_back(BindFreeLoopbackPort(SOCK_DGRAM, port));
            clock.Ports.push_back(port);
        }
        // Released only after the last port is chosen, and before Launch, because the clock has to
        // bind them itself.
        for (const int fd : sockets)
            close(fd);
        if (Launch(clock)) {
            clock.Peer = "127.0.0.1:" + std::to_string(clock.Ports[0]);
            m_clocks.push_back(clock);
            std::vector<std::string> peers;
            for (const int port : clock.Ports)
                peers.push_back("127.0.0.1:" + std::to_string(port));
            return peers;
        }
    }
    throw std::runtime_error("cannot start a shared simulated clock");
}

void SimClockFleet::Stop(const std::string &peer)
{
    for (Clock &clock : m_clocks) {
        // The check on Pid matters: kill with -1 would signal every process this user may signal.
        if (clock.Peer == peer && clock.Pid > 0) {
            kill(clock.Pid, SIGTERM);
            waitpid(clock.Pid, nullptr, 0);
            clock.Pid = -1;
        }
    }
}

// The clock reads its values file afresh, so values set while it ran before are gone, and it gets
// a new control port.
void SimClockFleet::Restart(const std::string &peer)
{
    for (Clock &clock : m_clocks) {
        if (clock.Peer == peer && clock.Pid <= 0) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!Launch(clock)) {
                // Checked only after a failed launch, so there is at least one attempt, and a slow
                // one can outlast the ten seconds.
                if (std::chrono::steady_clock::now() > deadline)
                    throw std::runtime_error("cannot restart the simulated clock at " + peer);
                usleep(50000);
            }
        }
    }
}

void SimClockFleet::Change(const std::string &peer, const std::string &change)
{
    const auto clock = std::find_if(m_clocks.begin(), m_clocks.end(), [&](const Clock &c) { return c.Peer == peer; });
    if (clock == m_clocks.end() || clock->Pid <= 0 || clock->ControlPort <= 0)
        throw std::runtime_error("no simulated clock runs at " + peer);

    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(clock->ControlPort));
    std::string reply;
    // Connecting a UDP socket sends nothing; it limits recv to datagrams from the control port and
    // lets a closed port show up as an error, reported below as no answer.
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && send(fd, change.data(), change.size(), 0) == static_cast<ssize_t>(change.size())) {
        // A clock that holds its requests back (--delay) reads its control port between them.
        pollfd p{fd, POLLIN, 0};
        char buffer[1024];
        if (poll(&p, 1, 60000) == 1) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n > 0)
                reply.assign(buffer, n);
        }
    }
    if (fd >= 0)
        close(fd);
    if (reply != "ok")
        throw std::runtime_error("the simulated clock at " + peer + " did not take \"" + change
                                 + "\": " + (reply.empty() ? "no answer" : reply));
}

void SimClockFleet::SetValue(const std::string &peer, const std::string &objectId, const std::string &value)
{
    Change(peer, "set " + objectId + " " + value);
}

// A silent clock still reads its control port, which is how "answer" can reach it.
void SimClockFleet::SetSilent(const std::string &peer, bool silent)
{
    Change(peer, silent ? "silent" : "answer");
}

void SimClockFleet::SetTimeOffset(const std::string &peer, long long seconds)
{
    Change(peer, "offset " + std::to_string(seconds));
}

// Counts running clocks only: the sum drops when one is stopped, and a restarted one begins again
// from zero.
double SimClockFleet::CpuSeconds() const
{
    double seconds = 0;
    for (const Clock &clock : m_clocks)
        if (clock.Pid > 0)
            seconds += CpuSecondsOf(clock.Pid);
    return seconds;
}

pid_t SimClockFleet::PidOf(const std::string &peer) const
{
    // Without a colon, rfind gives npos, and adding 1 wraps to 0, so a bare port number works too.
    const std::string port = peer.substr(peer.rfind(':') + 1);
    for (const Clock &clock : m_clocks)
        for (const int served : clock.Ports)
            if (std::to_string(served) == port)
                return clock.Pid;
    return -1;
}

std::string SimClockFleet::DeadPeer()
{
    return "127.0.0.1:" + std::to_string(FreeUdpPort());
}
