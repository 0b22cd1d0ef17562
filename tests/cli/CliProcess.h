#pragma once

#include "TestSupport.h"

#include <string>
#include <sys/types.h>
#include <vector>

// clockadmin-cli started as a child process in folder (its current folder), without a display in its
// environment, its standard output and error going to files (standard output to standardOutput when
// one is named, such as a terminal). Killed and reaped when it goes while still running. A descriptor
// limit above 0 becomes its soft and hard limit on open files.
class CCliProcess
{
public:
    CCliProcess(const std::vector<std::string> &arguments, const std::string &folder,
                const std::string &standardOutput = {}, int descriptorLimit = 0);
    ~CCliProcess();
    CCliProcess(const CCliProcess &) = delete;
    CCliProcess &operator=(const CCliProcess &) = delete;

    pid_t Pid() const { return m_pid; }
    void Signal(int signal);
    // Waits for the end; the exit status, or 128 + the signal that ended it.
    int Wait();
    std::string Out() const;
    std::string Err() const;

private:
    TemporaryFolder m_output;
    pid_t m_pid = -1;
    int m_status = -1;
};

struct CliResult
{
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs clockadmin-cli to its end.
CliResult RunCli(const std::vector<std::string> &arguments, const std::string &folder,
                 const std::string &standardOutput = {}, int descriptorLimit = 0);
