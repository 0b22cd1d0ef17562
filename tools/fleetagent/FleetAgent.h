#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Starts a fleet agent (tools/fleetagent): one process that stands for many simulated clocks on
// consecutive ports of 127.0.0.1, for benchmarks and tests that need thousands of clocks. Stops it when
// it goes out of scope.
class FleetAgent
{
public:
    // Starts an agent for count clocks, clock i serving valuesTexts[i mod their number]; returns once it
    // answers. niceness 0 runs it as this process runs. Throws std::runtime_error when it cannot start.
    FleetAgent(int count, const std::vector<std::string> &valuesTexts, int niceness = 0);
    ~FleetAgent();
    FleetAgent(const FleetAgent &) = delete;
    FleetAgent &operator=(const FleetAgent &) = delete;

    // Clock i's peer text, "127.0.0.1:PORT".
    const std::vector<std::string> &Peers() const { return m_peers; }
    pid_t Pid() const { return m_pid; }
    // The processor time the agent has used so far, in seconds.
    double CpuSeconds() const;

    // Each returns once the agent has made the change, and throws std::runtime_error when it refuses it.
    // The clocks stop answering (silent) or answer again.
    void SetSilent(const std::vector<int> &clocks, bool silent);
    // The object of clock holds value from now on, written as in a values file.
    void SetValue(int clock, const std::string &objectId, const std::string &value);
    // Clock's own time is this computer's local time plus seconds.
    void SetTimeOffset(int clock, long long seconds);
    // Makes changes, one "PORT CHANGE" line each, all in one go.
    void Change(const std::vector<std::string> &lines);

private:
    // Ends the agent and removes its values.
    void Stop();
    int PortOf(int clock) const { return m_firstPort + clock; }
    std::string m_folder;
    pid_t m_pid = -1;
    int m_firstPort = 0;
    int m_controlPort = 0;
    std::vector<std::string> m_peers;
};
