#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What became of one launched process: it ended with status 0, or why not (UTF-8, for the operator).
struct LaunchOutcome
{
    bool Succeeded = false;
    std::string Reason;
};
using OutcomeReport = std::function<void(const LaunchOutcome &)>;

// Starts one process per write and never waits for it.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    // arguments follow the program name. report, when set, gets the outcome exactly once, on any
    // thread; at once when the process could not be started.
    virtual void Launch(const std::vector<std::string> &arguments, OutcomeReport report) = 0;
};

// The launcher in use: the one that starts snmpset, unless a test installed its own (not owned;
// nullptr goes back to the real one).
ProcessLauncher &CurrentLauncher();
void InstallLauncher(ProcessLauncher *launcher);

// Starts snmpset with these arguments through the current launcher.
void LaunchSnmpSet(const std::vector<std::string> &arguments, OutcomeReport report = {});

// The outcome of an snmpset that has ended with this wait status after printing errorOutput: success
// for status 0, else the first line it printed (the "Reason:" line joined to "Error in packet."), else
// how it ended.
LaunchOutcome SnmpSetOutcome(int waitStatus, std::string_view errorOutput);

// Starts snmpset, found on the PATH, without a shell: standard input and output on /dev/null, its error
// output into a pipe, the write community and version in the private folder of SnmpConfigFolder, which
// SNMPCONFPATH names, so the community never shows in the process list. One thread in the background
// reads the pipes and reaps the finished processes, so that none stays behind as a zombie.
class SnmpSetProcessLauncher : public ProcessLauncher
{
public:
    void Launch(const std::vector<std::string> &arguments, OutcomeReport report) override;

    // Processes started and not yet reaped.
    static int RunningCount();
};
