#include "commands/SnmpSetLauncher.h"

#include "platform/Settings.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

ProcessLauncher *Installed = nullptr;

// Waits for the started processes so that none stays behind as a zombie. One thread for all of them;
// it sleeps while nothing runs.
class Reaper
{
public:
    void Add(pid_t pid)
    {
        std::lock_guard lock(m_mutex);
        m_pids.push_back(pid);
        if (!m_started) {
            std::thread([this] { Run(); }).detach();
            m_started = true;
        }
        m_wake.notify_one();
    }

    int Count()
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_pids.size());
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_pids.empty(); });
            std::erase_if(m_pids, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
            if (!m_pids.empty())
                m_wake.wait_for(lock, std::chrono::milliseconds(20));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<pid_t> m_pids;
    bool m_started = false;
};

Reaper &TheReaper()
{
    static auto *reaper = new Reaper; // lives to the end of the process with its thread
    return *reaper;
}

// The private configuration folder, written afresh for every launch so that a changed setting applies.
std::string PrivateConfiguration()
{
    static const std::string folder = [] {
        const char *base = std::getenv("XDG_RUNTIME_DIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/clockadmin-snmp-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return std::string();
        chmod(pattern.c_str(), 0700);
        return pattern;
    }();
    if (folder.empty())
        return folder;
    const std::string file = folder + "/snmp.conf";
    const std::string temporary = file + ".new";
    {
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return {};
        const std::string text = "defCommunity " + Settings.WriteCommunity + "\ndefVersion 1\nmibs :\n";
        const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        close(fd);
        if (!written || rename(temporary.c_str(), file.c_str()) != 0)
            return {};
    }
    return folder;
}

} // namespace

ProcessLauncher &CurrentLauncher()
{
    static SnmpSetProcessLauncher real;
    return Installed ? *Installed : real;
}

void InstallLauncher(ProcessLauncher *launcher)
{
    Installed = launcher;
}

void LaunchSnmpSet(const std::vector<std::string> &arguments)
{
    CurrentLauncher().Launch(arguments);
}

void SnmpSetProcessLauncher::Launch(const std::vector<std::string> &arguments)
{
    const std::string configuration = PrivateConfiguration();
    if (configuration.empty())
        return;

    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string_view variable = *entry;
        if (!variable.starts_with("SNMPCONFPATH=") && !variable.starts_with("SNMP_PERSISTENT_DIR="))
            environment.emplace_back(variable);
    }
    environment.push_back("SNMPCONFPATH=" + configuration);
    environment.push_back("SNMP_PERSISTENT_DIR=" + configuration);

    std::vector<std::string> argumentTexts = {"snmpset"};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv, envp;
    for (std::string &text : argumentTexts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    for (std::string &text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, "snmpset", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result == 0)
        TheReaper().Add(pid);
}

int SnmpSetProcessLauncher::RunningCount()
{
    return TheReaper().Count();
}
