// A simulated NTP slave clock: a real SNMP agent on Net-SNMP's agent library that serves the objects of
// a values file on the given UDP endpoints. GET reads them, SET (write community, rw objects only,
// matching type) changes what the next GET returns. Prints "ready" on standard output once it listens;
// SIGTERM or SIGINT stops it at once.
//
//   simclock --listen udp:127.0.0.1:PORT[,udp:127.0.0.1:PORT2...] --values FILE
//            [--read-community quorna] [--write-community vendrix] [--exit-with-parent] [--delay MS]
//            [--request-log FILE]
//
// --delay MS answers every request MS milliseconds late, as a clock far away or on a busy network would.
// --request-log FILE (with --delay) appends a line "ARRIVED HELD" for every held request: when it was
// seen and when its answer was about to go, in nanoseconds of the system's monotonic clock, which all
// processes share. Tests lay the lines of many clocks side by side to see how many were asked at once.

#include "ClockValues.h"
#include "snmpset/SnmpConfigFolder.h"
#include "platform/TextCodec.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern "C" void init_vacm_conf(void);
extern "C" void init_vacm_vars(void);

namespace {

// A simulated clock speaks GBK, as the clocks do.
const std::string ClockEncoding = "GBK";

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

// Storage that a watcher reads and writes in place; kept in a deque so that addresses stay put.
struct ObjectStorage
{
    long Number = 0;
    unsigned char Bytes[256] = {};
    size_t Length = 0;
    oid Oid[MAX_OID_LEN] = {};
};

bool ParseOid(const std::string &text, std::vector<oid> &out)
{
    std::istringstream parts(text);
    std::string part;
    while (std::getline(parts, part, '.')) {
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out.push_back(std::stoul(part));
    }
    return !out.empty() && out.size() <= MAX_OID_LEN;
}

std::string HexBytes(const std::string &hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

bool Register(const ClockObject &object, ObjectStorage &storage, std::string &error)
{
    std::vector<oid> name;
    if (!ParseOid(object.Oid, name) || name.back() != 0) {
        error = "object identifier must be numeric and end in .0: " + object.Oid;
        return false;
    }
    name.pop_back(); // the scalar helper serves instance .0 below the registered name

    netsnmp_watcher_info *watcher = nullptr;
    switch (object.Type) {
    case 'i':
    case 'c':
    case 'g':
    case 't': {
        storage.Number = std::strtol(object.Value.c_str(), nullptr, 10);
        const u_char type = object.Type == 'i' ? ASN_INTEGER
            : object.Type == 'c'                ? ASN_COUNTER
            : object.Type == 'g'                ? ASN_GAUGE
                                                : ASN_TIMETICKS;
        watcher = netsnmp_create_watcher_info(&storage.Number, sizeof storage.Number, type, WATCHER_FIXED_SIZE);
        break;
    }
    case 'a': {
        in_addr address{};
        if (inet_pton(AF_INET, object.Value.c_str(), &address) != 1) {
            error = "not an IPv4 address: " + object.Value;
            return false;
        }
        std::memcpy(storage.Bytes, &address, 4);
        watcher = netsnmp_create_watcher_info(storage.Bytes, 4, ASN_IPADDRESS, WATCHER_FIXED_SIZE);
        break;
    }
    case 's':
    case 'x': {
        const std::string bytes = object.Type == 's' ? Utf8ToClockText(object.Value, ClockEncoding) : HexBytes(object.Value);
        storage.Length = std::min(bytes.size(), sizeof storage.Bytes);
        std::memcpy(storage.Bytes, bytes.data(), storage.Length);
        watcher = netsnmp_create_watcher_info6(storage.Bytes, storage.Length, ASN_OCTET_STR, WATCHER_MAX_SIZE,
                                               sizeof storage.Bytes, &storage.Length);
        break;
    }
    case 'o': {
        std::vector<oid> value;
        if (!ParseOid(object.Value[0] == '.' ? object.Value.substr(1) : object.Value, value)) {
            error = "not an object identifier: " + object.Value;
            return false;
        }
        std::copy(value.begin(), value.end(), storage.Oid);
        watcher = netsnmp_create_watcher_info(storage.Oid, value.size() * sizeof(oid), ASN_OBJECT_ID,
                                              WATCHER_FIXED_SIZE);
        break;
    }
    }

    const int modes = object.Writable ? HANDLER_CAN_RWRITE : HANDLER_CAN_RONLY;
    netsnmp_handler_registration *registration
        = netsnmp_create_handler_registration(object.Oid.c_str(), nullptr, name.data(), name.size(), modes);
    if (netsnmp_register_watched_scalar2(registration, watcher) != MIB_REGISTERED_OK) {
        error = "cannot register " + object.Oid;
        return false;
    }
    return true;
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
                 " [--request-log FILE] [--nice N]\n";
    return 2;
}

// True when a request is waiting to be read, after a wait of up to timeoutMs for one (-1: until one
// comes or one of the library's timers is due). The wait is poll(), not the library's select(): under
// ThreadSanitizer a signal that comes during select() stays pending, and SIGTERM would not end the clock.
bool RequestWaiting(int timeoutMs)
{
    int descriptors = 0;
    fd_set readable;
    FD_ZERO(&readable);
    timeval wait{};
    if (timeoutMs > 0)
        wait = {timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    int block = timeoutMs < 0 ? 1 : 0;
    snmp_select_info(&descriptors, &readable, &wait, &block);
    std::vector<pollfd> watched{{StopPipe[0], POLLIN, 0}};
    for (int fd = 0; fd < descriptors; ++fd) {
        if (FD_ISSET(fd, &readable))
            watched.push_back({fd, POLLIN, 0});
    }
    // The library says "block" when none of its timers is due, whatever limit it was given.
    int waitMs = block ? -1 : static_cast<int>(wait.tv_sec * 1000 + (wait.tv_usec + 999) / 1000);
    if (timeoutMs >= 0 && (waitMs < 0 || waitMs > timeoutMs))
        waitMs = timeoutMs;
    if (poll(watched.data(), watched.size(), waitMs) <= 0)
        return false;
    return std::any_of(watched.begin() + 1, watched.end(), [](const pollfd &p) { return p.revents != 0; });
}

// Waits until a request has come (at most a little while, so that a stop is seen), holds it back for
// the delay, then answers it and every other one that came meanwhile; one that comes while these are
// being answered is answered at once. Each log line is written before its answer goes, so that no
// request that the answer sets off can seem to overlap this one.
void AnswerLate(std::chrono::milliseconds delay, std::ofstream &requestLog)
{
    if (!RequestWaiting(200))
        return;
    auto arrived = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(delay);
    do {
        const auto now = std::chrono::steady_clock::now();
        if (requestLog.is_open())
            requestLog << Nanoseconds(arrived) << ' ' << Nanoseconds(now) << std::endl;
        agent_check_and_process(0);
        arrived = std::chrono::steady_clock::now();
    } while (KeepRunning && RequestWaiting(0));
}

} // namespace

int main(int argc, char **argv)
{
    std::string listen, valuesPath, requestLogPath, readCommunity = "quorna", writeCommunity = "vendrix";
    std::chrono::milliseconds delay{0};
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--exit-with-parent") {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() == 1)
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
        else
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

    std::ifstream file(valuesPath);
    if (!file) {
        std::cerr << "simclock: cannot read " << valuesPath << "\n";
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    std::vector<ClockObject> objects;
    std::string error;
    if (!ParseClockValues(text.str(), objects, error)) {
        std::cerr << "simclock: " << valuesPath << ": " << error << "\n";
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

    std::deque<ObjectStorage> storage;
    for (const ClockObject &object : objects) {
        if (!Register(object, storage.emplace_back(), error)) {
            std::cerr << "simclock: " << error << "\n";
            std::filesystem::remove_all(stateDir);
            return 2;
        }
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
    std::cout << "ready" << std::endl;

    while (KeepRunning) {
        if (delay.count() > 0) {
            AnswerLate(delay, requestLog);
        } else {
            RequestWaiting(-1);
            agent_check_and_process(0);
        }
    }

    snmp_shutdown("simclock");
    std::filesystem::remove_all(stateDir);
    return 0;
}
