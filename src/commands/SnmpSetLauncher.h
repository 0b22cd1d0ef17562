#pragma once

#include <string>
#include <vector>

// Starts one process per write and never waits for it.
class ProcessLauncher
{
public:
    virtual ~ProcessLauncher() = default;
    // arguments follow the program name.
    virtual void Launch(const std::vector<std::string> &arguments) = 0;
};

// The launcher in use: the one that starts snmpset, unless a test installed its own (not owned;
// nullptr goes back to the real one).
ProcessLauncher &CurrentLauncher();
void InstallLauncher(ProcessLauncher *launcher);

// Starts snmpset with these arguments through the current launcher. Nothing is reported: a tool that
// cannot be found or started fails unseen.
void LaunchSnmpSet(const std::vector<std::string> &arguments);

// Starts snmpset, found on the PATH, without a shell: standard streams on /dev/null, the write community
// and version in a private configuration folder (mode 0700) that SNMPCONFPATH names, so the community
// never shows in the process list. Finished processes are reaped in the background.
class SnmpSetProcessLauncher : public ProcessLauncher
{
public:
    void Launch(const std::vector<std::string> &arguments) override;

    // Processes started and not yet reaped.
    static int RunningCount();
};
