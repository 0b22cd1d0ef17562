#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// The object identifier prefix of the clocks' own objects; object n is ClockOid(n).
std::string ClockOid(int n);

// A values file for a simulated clock with every settable object and a few read-only status objects
// of other types; index makes the values differ from clock to clock.
std::string StandardClockValues(int index);

// Starts simulated clocks (real SNMP agents on 127.0.0.1, each on a free port of its own) and stops
// them when it goes out of scope, also when the test fails.
class SimClockFleet
{
public:
    SimClockFleet();
    ~SimClockFleet();
    SimClockFleet(const SimClockFleet &) = delete;
    SimClockFleet &operator=(const SimClockFleet &) = delete;

    // Starts a clock serving valuesText and returns its peer text "127.0.0.1:PORT" once it answers.
    std::string Start(const std::string &valuesText, const std::vector<std::string> &extraArguments = {});
    // Starts count clocks, clock i serving StandardClockValues(i); returns their peer texts in that order.
    std::vector<std::string> StartStandard(int count);
    // Starts a clock serving an existing values file on the given port; returns its peer text.
    std::string StartFile(const std::string &valuesPath, int port, const std::vector<std::string> &extraArguments = {});
    // Starts one agent that answers on count ports with the same values, standing for count clocks;
    // returns their peer texts. For loads where one process per clock would cost too much.
    std::vector<std::string> StartShared(const std::string &valuesText, int count);
    // Starts a clock again on the port it had, with its original values.
    void Restart(const std::string &peer);
    // Stops the clock with this peer text; its port stays quiet afterwards.
    void Stop(const std::string &peer);
    // Changes a running clock at once: each returns once the clock has made the change (a later request
    // sees it), and throws std::runtime_error when the clock refuses it (no such object, a value not of
    // the object's type) or is not running. A clock started again has its original values.
    // The object now holds value, written as in a values file ("12", "10.0.0.1", "未同步").
    void SetValue(const std::string &peer, const std::string &objectId, const std::string &value);
    // A silent clock drops every request unanswered, as a clock that is off; silent false: it answers again.
    void SetSilent(const std::string &peer, bool silent);
    // The clock's own time (a "d" object) is this computer's local time plus seconds.
    void SetTimeOffset(const std::string &peer, long long seconds);
    // The processor time that the running clocks have used, in seconds.
    double CpuSeconds() const;
    // The process that serves the clock with this peer text; -1 for none.
    pid_t PidOf(const std::string &peer) const;
    // A peer text on which nothing listens.
    static std::string DeadPeer();
    // Clocks started from now on run at this niceness (1 to 19): a benchmark's thousands of clocks then
    // take the processor only when the program under test leaves it, as clocks on the network would.
    void SetNiceness(int niceness) { m_niceness = niceness; }

private:
    struct Clock
    {
        std::string Peer;
        std::vector<int> Ports;
        pid_t Pid = -1;
        std::string ValuesPath;
        std::vector<std::string> ExtraArguments;
        int ControlPort = 0; // of this run of the clock
    };
    bool Launch(Clock &clock);
    void Change(const std::string &peer, const std::string &change);
    std::string m_folder;
    std::vector<Clock> m_clocks;
    int m_nextFile = 0;
    int m_niceness = 0;
};

// Free UDP port on 127.0.0.1 (bound and released; a clock that then finds it taken tries another).
int FreeUdpPort();
// A socket of type (SOCK_DGRAM, SOCK_STREAM) bound to a free port of 127.0.0.1, which port says; the
// caller closes it.
int BindFreeLoopbackPort(int type, int &port);

// The processor time that the process pid has used so far, in seconds; 0 when it cannot be told.
double CpuSecondsOf(pid_t pid);
