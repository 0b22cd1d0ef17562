#pragma once

#include <QString>

#include <functional>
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

// Starts snmpset with these arguments through the current launcher. A tool that cannot be found or
// started fails unseen; a write whose private configuration cannot be set up is reported.
void LaunchSnmpSet(const std::vector<std::string> &arguments);

// Where the real launcher tells the operator that a write was not sent because its configuration could
// not be set up (the console's status line); the site log gets a line too. Neither holds a community.
void InstallLaunchFailureReport(std::function<void(const QString &)> report);

// Starts snmpset, found on the PATH, without a shell: standard streams on /dev/null, the write community
// and version in the private folder of SnmpConfigFolder, which SNMPCONFPATH names, so the community
// never shows in the process list. Finished processes are reaped in the background.
class SnmpSetProcessLauncher : public ProcessLauncher
{
public:
    void Launch(const std::vector<std::string> &arguments) override;

    // Processes started and not yet reaped.
    static int RunningCount();
};
