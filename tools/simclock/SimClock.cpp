// A simulated NTP slave clock: a real SNMP agent on Net-SNMP's agent library that serves the objects of
// a values file on the given UDP endpoints. GET reads them, SET (write community, rw objects only,
// matching type) changes what the next GET returns. Prints "ready" on standard output once it listens;
// SIGTERM or SIGINT stops it at once.
//
//   simclock --listen udp:127.0.0.1:PORT[,udp:127.0.0.1:PORT2...] --values FILE
//            [--read-community quorna] [--write-community vendrix] [--exit-with-parent] [--delay MS]
//            [--request-log FILE] [--nice N] [--time-offset S] [--changes FILE] [--control 127.0.0.1:PORT]
//
// --delay MS answers every request MS milliseconds late, as a clock far away or on a busy network would.
// --request-log FILE (with --delay) appends a line "ARRIVED HELD" for every held request: when it was
// seen and when its answer was about to go, in nanoseconds of the system's monotonic clock, which all
// processes share. Tests lay the lines of many clocks side by side to see how many were asked at once.
// --time-offset S: the clock's own time (a "d" object of the values file) runs S seconds ahead of this
// computer's local time, or behind it when S is negative.
// --changes FILE makes the changes of that file at their moments, counted from "ready" (ClockChanges.h).
// --control ADDRESS:PORT takes changes while it runs, one a UDP datagram, on that address of the
// loopback range (port 0: any free one); it prints "control ADDRESS:PORT" before "ready".

#include "ClockChanges.h"
#include "ClockStore.h"
#include "ClockValues.h"
#include "ControlPort.h"
#include "ParentWatch.h"
#include "snmpset/SnmpConfigFolder.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>
#include <net-snmp/library/large_fd_set.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" void init_vacm_conf(void);
extern "C" void init_vacm_vars(void);

namespace {

volatile std::sig_atomic_t KeepRunning = 1;
// The stop signal also writes a byte here, and every wait watches it: a signal that comes between the
// check of KeepRunning and the wait still ends the wait.
int StopPipe[2] = {-1, -1};

void Stop(int)
{
    const int savedErrno = errno;
    KeepRunning = 0;
    [[maybe_unused]] const ssize_t written = write(StopPipe[1], "x", 1);
    errno = savedErrno;
}

// A community as the word of an rocommunity or rwcommunity line, so that any text serves: the agent
// reads the word as snmpset reads its configuration, then hands the result on inside single quotes to
// a second reader, for which a backslash and a single quote need a backslash of their own.
std::string AccessWord(const std::string &community)
{
    std::string inner;
    for (const char c : community) {
        if (c == '\\' || c == '\'')
            inner += '\\';
        inner += c;
    }
    return SnmpConfigFolder::ConfigWord(inner);
}

long long Nanoseconds(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

int Usage()
{
    std::cerr << "usage: simclock --listen udp:127.0.0.1:PORT[,...] --values FILE"
                 " [--read-community C] [--write-community C] [--exit-with-parent] [--delay MS]"
                 " [--request-log FILE] [--nice N] [--time-offset S] [--changes FILE] [--control 127.0.0.1:PORT]\n";
    return 2;
}

// The agent's sockets, and how long until its next timer is due (block: none is). The library's large
// descriptor sets, since a clock that stands for many ports has descriptors above FD_SETSIZE, which a
// plain fd_set would leave unwatched.
std::vector<int> AgentSockets(timeval &wait, int &block)
{
    int descriptors = 0;
    netsnmp_large_fd_set readable;
    netsnmp_large_fd_set_init(&readable, FD_SETSIZE);
    snmp_select_info2(&descriptors, &readable, &wait, &block);
    std::vector<int> sockets;
    for (int fd = 0; fd < descriptors; ++fd)
        if (NETSNMP_LARGE_FD_ISSET(fd, &readable))
            sockets.push_back(fd);
    netsnmp_large_fd_set_cleanup(&readable);
    return sockets;
}

struct Waiting
{
    bool Request = false;
    bool Control = false;
};

// What is waiting to be read, after a wait of up to timeoutMs for something (-1: until something comes
// or one of the library's timers is due). The wait is poll(), not the library's select(): under
// ThreadSanitizer a signal that comes during select() stays pending, and SIGTERM would not end the clock.
Waiting WaitForInput(int timeoutMs, int controlSocket)
{
    timeval wait{};
    if (timeoutMs > 0)
        wait = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    int block = timeoutMs < 0 ? 1 : 0;
    const std::vector<int> sockets = AgentSockets(wait, block);
    std::vector<pollfd> watched{{StopPipe[0], POLLIN, 0}};
    if (controlSocket >= 0)
        watched.push_back({controlSocket, POLLIN, 0});
    const size_t firstAgentSocket = watched.size();
    for (const int fd : sockets)
        watched.push_back({fd, POLLIN, 0});
    // The library says "block" when none of its timers is due, whatever limit it was given.
    int waitMs = block ? -1 : static_cast<int>(wait.tv_sec * 1000 + (wait.tv_usec + 999) / 1000);
    if (timeoutMs >= 0 && (waitMs < 0 || waitMs > timeoutMs))
        waitMs = timeoutMs;
    Waiting waiting;
    if (poll(watched.data(), watched.size(), waitMs) <= 0)
        return waiting;
    waiting.Control = controlSocket >= 0 && watched[1].revents != 0;
    waiting.Request = std::any_of(watched.begin() + firstAgentSocket, watched.end(),
                                  [](const pollfd &p) { return p.revents != 0; });
    return waiting;
}

// A silent clock reads every request that waits and answers none, as a clock that is off would not; its
// requests are not kept for later either.
void DropRequests()
{
    timeval wait{};
    int block = 0;
    static char datagram[65536];
    for (const int fd : AgentSockets(wait, block))
        while (recv(fd, datagram, sizeof datagram, MSG_DONTWAIT) >= 0) {
        }
}

// When the requests at the head of the clock's sockets came, the latest of them, as the system stamped
// them on arrival (now, for one that came before the stamps were asked for). A peek: they stay queued.
std::chrono::steady_clock::time_point LatestArrival()
{
    const auto steadyNow = std::chrono::steady_clock::now();
    const auto systemNow = std::chrono::system_clock::now();
    std::optional<std::chrono::steady_clock::time_point> latest;
    timeval wait{};
    int block = 0;
    for (const int fd : AgentSockets(wait, block)) {
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        char head = 0;
        iovec part{&head, 1};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        if (recvmsg(fd, &message, MSG_PEEK | MSG_DONTWAIT) < 0)
            continue;
        for (cmsghdr *item = CMSG_FIRSTHDR(&message); item; item = CMSG_NXTHDR(&message, item)) {
            if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_TIMESTAMPNS)
                continue;
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(item), sizeof stamp);
            const std::chrono::system_clock::time_point at{std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec))};
            const auto arrived = steadyNow - std::chrono::duration_cast<std::chrono::steady_clock::duration>(systemNow - at);
            latest = std::max(latest.value_or(arrived), arrived);
        }
    }
    return latest.value_or(steadyNow);
}

// Holds back every request for the delay from when it came, then answers it; a request that came while
// an earlier one was held (a retry, another reader's) is answered at its own time, not a delay after the
// earlier answer, and a reader's next request, however soon it comes, is held in full. Each log line is
// written before its answer goes, so that no request that the answer sets off can seem to overlap this one.
void AnswerLate(std::chrono::milliseconds delay, std::ofstream &requestLog)
{
    do {
        const auto arrived = LatestArrival();
        std::this_thread::sleep_until(arrived + delay);
        if (requestLog.is_open())
            requestLog << Nanoseconds(arrived) << ' ' << Nanoseconds(std::chrono::steady_clock::now()) << std::endl;
        agent_check_and_process(0);
    } while (KeepRunning && WaitForInput(0, -1).Request);
}

void ServeControl(ControlPort &control, ClockStore &store)
{
    std::string text;
    sockaddr_in sender{};
    while (control.Receive(text, sender)) {
        ClockChange change;
        std::string error;
        const bool made = ParseClockChange(text, change, error) && store.Apply(change, error);
        control.Reply(sender, made ? "ok" : "error: " + error);
    }
}

std::string FileText(const std::string &path, bool &read)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    read = static_cast<bool>(file);
    return text.str();
}

} // namespace

int main(int argc, char **argv)
{
    std::string listen, valuesPath, requestLogPath, changesPath, controlEndpoint;
    std::string readCommunity = "quorna", writeCommunity = "vendrix";
    std::chrono::milliseconds delay{0};
    ClockChange timeOffset;
    timeOffset.What = ClockChange::Kind::Offset;
    std::string error;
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
        if (option == "--listen")
            listen = value;
        else if (option == "--values")
            valuesPath = value;
        else if (option == "--read-community")
            readCommunity = value;
        else if (option == "--write-community")
            writeCommunity = value;
        else if (option == "--delay")
            delay = std::chrono::milliseconds(std::atoi(value.c_str()));
        else if (option == "--request-log")
            requestLogPath = value;
        else if (option == "--nice")
            setpriority(PRIO_PROCESS, 0, std::atoi(value.c_str()));
        else if (option == "--changes")
            changesPath = value;
        else if (option == "--control")
            controlEndpoint = value;
        else if (option == "--time-offset") {
            if (!ParseClockChange("offset " + value, timeOffset, error)) {
                std::cerr << "simclock: --time-offset takes whole seconds: " << value << "\n";
                return 2;
            }
        } else
            return Usage();
    }
    if (listen.empty() || valuesPath.empty() || (!requestLogPath.empty() && delay.count() <= 0))
        return Usage();
    std::ofstream requestLog;
    if (!requestLogPath.empty()) {
        requestLog.open(requestLogPath, std::ios::app);
        if (!requestLog) {
            std::cerr << "simclock: cannot write " << requestLogPath << "\n";
            return 2;
        }
    }

    bool read = false;
    const std::string valuesText = FileText(valuesPath, read);
    if (!read) {
        std::cerr << "simclock: cannot read " << valuesPath << "\n";
        return 2;
    }
    std::vector<ClockObject> objects;
    if (!ParseClockValues(valuesText, objects, error)) {
        std::cerr << "simclock: " << valuesPath << ": " << error << "\n";
        return 2;
    }
    std::vector<TimedClockChange> changes;
    if (!changesPath.empty()) {
        const std::string changesText = FileText(changesPath, read);
        if (!read) {
            std::cerr << "simclock: cannot read " << changesPath << "\n";
            return 2;
        }
        if (!ParseClockChanges(changesText, changes, error)) {
            std::cerr << "simclock: " << changesPath << ": " << error << "\n";
            return 2;
        }
    }
    ControlPort control;
    if (!controlEndpoint.empty() && !control.Open(controlEndpoint, error)) {
        std::cerr << "simclock: " << error << "\n";
        return 2;
    }

    // A private folder for the library's persistent state, so that nothing is written elsewhere.
    char stateTemplate[] = "/tmp/simclock-XXXXXX";
    const char *stateDir = mkdtemp(stateTemplate);
    if (!stateDir)
        return 2;
    setenv("SNMP_PERSISTENT_DIR", stateDir, 1);
    std::filesystem::create_directory(std::string(stateDir) + "/cert_indexes"); // else the library says it made it
    setenv("MIBS", "", 1);

    snmp_disable_log();
    netsnmp_ds_set_boolean(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_ROLE, 0);
    netsnmp_ds_set_string(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_PORTS, listen.c_str());
    netsnmp_ds_set_boolean(NETSNMP_DS_APPLICATION_ID, NETSNMP_DS_AGENT_DONT_LOG_TCPWRAPPERS_CONNECTS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);

    // No SMUX: it would listen on TCP port 199 beside the clock's own UDP port.
    char noSmux[] = "-smux";
    add_to_init_list(noSmux);
    init_agent("simclock");
    init_vacm_conf();
    init_vacm_vars();
    std::string readAccess = "rocommunity " + AccessWord(readCommunity) + " 127.0.0.0/8";
    std::string writeAccess = "rwcommunity " + AccessWord(writeCommunity) + " 127.0.0.0/8";
    // The library keeps these pointers without taking them over; the strings live to the end of main.
    netsnmp_config_remember(readAccess.data());
    netsnmp_config_remember(writeAccess.data());
    init_snmp("simclock");

    // Declared before the loop's end and shut down after it: the library keeps pointers into the store.
    ClockStore store;
    bool usable = store.Register(objects, error) && store.Apply(timeOffset, error);
    for (const TimedClockChange &timed : changes) {
        if (usable && !store.Check(timed.Change, error)) {
            error = changesPath + ": line " + std::to_string(timed.Line) + ": " + error;
            usable = false;
        }
    }
    if (!usable) {
        std::cerr << "simclock: " << error << "\n";
        snmp_shutdown("simclock");
        std::filesystem::remove_all(stateDir);
        return 2;
    }

    if (init_master_agent() != 0) {
        std::cerr << "simclock: cannot listen on " << listen << "\n";
        std::filesystem::remove_all(stateDir);
        return 3;
    }

    if (pipe2(StopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::cerr << "simclock: cannot make its stop pipe\n";
        std::filesystem::remove_all(stateDir);
        return 2;
    }
    std::signal(SIGTERM, Stop);
    std::signal(SIGINT, Stop);
    if (control.Descriptor() >= 0)
        std::cout << "control " << control.Endpoint() << "\n";
    std::cout << "ready" << std::endl;

    const auto ready = std::chrono::steady_clock::now();
    size_t nextChange = 0;
    while (KeepRunning) {
        int untilChange = -1;
        if (nextChange < changes.size()) {
            const auto left = ready + changes[nextChange].After - std::chrono::steady_clock::now();
            untilChange =
                static_cast<int>(std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        }
        const Waiting waiting = WaitForInput(untilChange, control.Descriptor());
        for (; nextChange < changes.size() && std::chrono::steady_clock::now() >= ready + changes[nextChange].After;
             ++nextChange) {
            store.Apply(changes[nextChange].Change, error); // checked before "ready"
        }
        if (waiting.Control)
            ServeControl(control, store);
        if (store.Silent()) {
            DropRequests();
            run_alarms();
        } else if (waiting.Request && delay.count() > 0) {
            AnswerLate(delay, requestLog);
        } else {
            agent_check_and_process(0);
        }
    }

    snmp_shutdown("simclock");
    std::filesystem::remove_all(stateDir);
    return 0;
}
