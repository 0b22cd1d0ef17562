#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What became of one launched process: it ended with status 0, or why not: Reason for the operator in
// Chinese, Detail what the process itself said, when it said anything (both UTF-8).
struct LaunchOutcome
{
    bool Succeeded = false;
    std::string Reason;
    std::string Detail;
};
using OutcomeReport = std::function<void(const LaunchOutcome &)>;

// Starts one process per write and never waits for it.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    // arguments follow the program name; community is the write community it sends with. report, when
    // set, gets the outcome exactly once, on any thread; at once when the process could not be started.
    virtual void Launch(const std::vector<std::string> &arguments, const std::string &community,
                        OutcomeReport report) = 0;
};

// The launcher in use: the one that starts snmpset, unless a test installed its own (not owned;
// nullptr goes back to the real one).
ProcessLauncher &CurrentLauncher();
void InstallLauncher(ProcessLauncher *launcher);

// Starts snmpset with these arguments through the current launcher.
void LaunchSnmpSet(const std::vector<std::string> &arguments, const std::string &community,
                   OutcomeReport report = {});

// The outcome of an snmpset that has ended with this wait status after printing errorOutput: success
// for status 0, else the meaning of the first line it printed (the "Reason:" line joined to "Error in
// packet.") with that line as the detail, else how it ended.
LaunchOutcome SnmpSetOutcome(int waitStatus, std::string_view errorOutput);

// How long an snmpset may run before it is ended: its own tries take six seconds at most.
inline constexpr std::chrono::milliseconds SnmpSetRunningLimit{20000};

// Starts snmpset, found on the PATH, without a shell, in a process group of its own: standard input and
// output on /dev/null, its error output into a pipe, the write community and version in the private
// folder of SnmpConfigFolder, which SNMPCONFPATH names, so the community never shows in the process
// list. The SNMP variables of the console's own environment (MIBS, MIBDIRS, MIBFILES, SNMP*) are left
// out. One thread in the background reads the pipes, ends a process that still runs at its running
// limit ("超时（已终止）"), and reaps the finished processes, so that none stays behind as a zombie.
class SnmpSetProcessLauncher : public ProcessLauncher
{
public:
    explicit SnmpSetProcessLauncher(std::chrono::milliseconds runningLimit = SnmpSetRunningLimit)
        : m_runningLimit(runningLimit)
    {
    }
    void Launch(const std::vector<std::string> &arguments, const std::string &community,
                OutcomeReport report) override;

    // Processes started and not yet reaped.
    static int RunningCount();

private:
    std::chrono::milliseconds m_runningLimit;
};
