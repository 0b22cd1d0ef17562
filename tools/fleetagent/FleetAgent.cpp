/*
 * Runs the fleet agent as a child process and steers it over UDP. The constructor writes the
 * values files, starts the child and reads its standard output through a pipe until it has
 * announced its ports and "ready". After that, the setters turn clock numbers into ports and build
 * text lines, which Change sends to the control port in chunks, waiting for the answer to each.
 * Stop ends the child and removes the files, both at destruction and when the start fails.
 */
#include "FleetAgent.h"

#include "SimClockFleet.h"

#include "platform/ChildProcess.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A datagram's worth of change lines at most, so that every change of a call fits the control port.
constexpr size_t ChangeChunk = 32 * 1024;

// Sends one datagram and waits up to 60 seconds for the answer. An empty result stands for every
// failure alike: no socket, a failed send, no answer in time. As the socket is connected, only
// datagrams from the control port are received.
std::string Reply(int controlPort, const std::string &text)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(controlPort));
    std::string reply;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && send(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size())) {
        pollfd p{fd, POLLIN, 0};
        char buffer[1024];
        if (poll(&p, 1, 60000) == 1) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n > 0)
                reply.assign(buffer, static_cast<size_t>(n));
        }
    }
    if (fd >= 0)
        close(fd);
    return reply;
}

} // namespace

FleetAgent::FleetAgent(int count, const std::vector<std::string> &valuesTexts, int niceness)
{
    char folder[] = "/tmp/fleetagent-XXXXXX";
    if (!mkdtemp(folder))
        throw std::runtime_error("cannot make a folder for the fleet agent's values");
    m_folder = folder;
    ChildStart start;
    start.Program = FLEETAGENT_PATH;
    // Control port 0 lets the system choose a free one; the agent prints which, and it is read
    // back below.
    start.Arguments = {"--clocks", std::to_string(count), "--exit-with-parent", "--control", "127.0.0.1:0"};
    for (size_t i = 0; i < valuesTexts.size(); ++i) {
        const std::string path = m_folder + "/clock" + std::to_string(i) + ".values";
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the agent starts.
        std::ofstream(path) << valuesTexts[i];
        start.Arguments.insert(start.Arguments.end(), {"--values", path});
    }
    if (niceness > 0)
        start.Arguments.insert(start.Arguments.end(), {"--nice", std::to_string(niceness)});
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot start the fleet agent: no pipe");
    start.Output = out[1];
    int spawnError = 0;
    m_pid = StartChild(start, spawnError);
    // With this end still open here, read would not report the end of the output when the agent
    // exits early, and the loop would run to its deadline.
    close(out[1]);
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_pid > 0 && seen.find("ready") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // Waits in short steps so that the deadline is looked at again even while the agent prints
        // nothing.
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        seen.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    const size_t clocks = seen.find("clocks 127.0.0.1:");
    const size_t control = seen.find("control 127.0.0.1:");
    // The agent prints "ready" last, so once it is there both port lines are complete.
    if (seen.find("ready") == std::string::npos || clocks == std::string::npos || control == std::string::npos) {
        // The destructor does not run when a constructor throws, so the child and the folder must
        // be cleared up here.
        Stop();
        throw std::runtime_error("cannot start the fleet agent of " + std::to_string(count) + " clocks: " + seen);
    }
    m_firstPort = std::atoi(seen.c_str() + clocks + 17);
    m_controlPort = std::atoi(seen.c_str() + control + 18);
    for (int i = 0; i < count; ++i)
        m_peers.push_back("127.0.0.1:" + std::to_string(PortOf(i)));
}

FleetAgent::~FleetAgent()
{
    Stop();
}

void FleetAgent::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        // Reaps the child, which also makes sure that it has ended before its files go. The wait
        // has no time limit.
        waitpid(m_pid, nullptr, 0);
        // Keeps a later call from signalling a process number that may by then belong to another
        // process.
        m_pid = -1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

double FleetAgent::CpuSeconds() const
{
    return CpuSecondsOf(m_pid);
}

// Cuts only between lines, and a line longer than a chunk travels alone. The agent takes or
// refuses each chunk as a whole, so chunks it accepted before a refused one stay in force.
void FleetAgent::Change(const std::vector<std::string> &lines)
{
    std::string chunk;
    const auto send = [&] {
        const std::string reply = Reply(m_controlPort, chunk);
        if (reply != "ok")
            throw std::runtime_error("the fleet agent did not take the changes: "
                                     + (reply.empty() ? std::string("no answer") : reply));
        chunk.clear();
    };
    for (const std::string &line : lines) {
        if (!chunk.empty() && chunk.size() + line.size() + 1 > ChangeChunk)
            send();
        chunk += line + "\n";
    }
    if (!chunk.empty())
        send();
}

void FleetAgent::SetSilent(const std::vector<int> &clocks, bool silent)
{
    std::vector<std::string> lines;
    for (const int clock : clocks)
        lines.push_back(std::to_string(PortOf(clock)) + (silent ? " silent" : " answer"));
    Change(lines);
}

// The value runs to the end of the line, so it must hold no line break: the agent would read what
// follows as another change.
void FleetAgent::SetValue(int clock, const std::string &objectId, const std::string &value)
{
    Change({std::to_string(PortOf(clock)) + " set " + objectId + " " + value});
}

// With the first port 5000, clock 2 and -90 seconds give "5002 offset -90".
void FleetAgent::SetTimeOffset(int clock, long long seconds)
{
    Change({std::to_string(PortOf(clock)) + " offset " + std::to_string(seconds)});
}
