/*
 * Starts one snmpset process per write without waiting for it, and collects the ended ones in the
 * background. LaunchSnmpSet goes through CurrentLauncher, so an installed launcher replaces the
 * real one for all callers. The real one prepares the private configuration folder, builds the
 * child's environment and arguments, spawns it and gives its pid to the Reaper. The Reaper's list
 * of pids is shared between launching threads and its own thread, under one mutex.
 */
#include "commands/SnmpSetLauncher.h"

#include "commands/SnmpConfigFolder.h"
#include "platform/SiteLog.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

// Null means that the real launcher is used.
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
        // The thread starts with the first process. It blocks on the mutex held here until this
        // call is done, so it finds the pid in the list.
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
            // WNOHANG gives 0 while a process still runs. Its pid on ending and -1 on an error
            // both remove the entry, so a pid that cannot be waited for does not keep the loop
            // polling.
            std::erase_if(m_pids, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
            // Polls every 20 ms while processes remain, or sooner when Add wakes it. The wait
            // releases the mutex, so Add and Count are not held up.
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

// Called on the thread that calls Launch, before Launch returns.
std::function<void(const QString &)> FailureReport;

// The clock's address follows the "--" that ends snmpset's options.
std::string TargetOf(const std::vector<std::string> &arguments)
{
    const auto end = std::find(arguments.begin(), arguments.end(), "--");
    return end != arguments.end() && end + 1 != arguments.end() ? *(end + 1) : std::string();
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

void InstallLaunchFailureReport(std::function<void(const QString &)> report)
{
    FailureReport = std::move(report);
}

void SnmpSetProcessLauncher::Launch(const std::vector<std::string> &arguments)
{
    std::string reason;
    const std::string configuration = SnmpConfigFolder::Prepare(reason);
    // Without the folder snmpset would have no community to write with, so no process is started
    // and the reason goes to the log and the report.
    if (configuration.empty()) {
        SiteLog::Write("写入 " + TargetOf(arguments) + " 未发出：" + reason);
        if (FailureReport)
            FailureReport(QString::fromUtf8("写入未发出：" + reason));
        return;
    }

    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string_view variable = *entry;
        // The inherited entries have to go: with two of the same name, the child might pick up the
        // old one.
        if (!variable.starts_with("SNMPCONFPATH=") && !variable.starts_with("SNMP_PERSISTENT_DIR="))
            environment.emplace_back(variable);
    }
    environment.push_back("SNMPCONFPATH=" + configuration);
    environment.push_back("SNMP_PERSISTENT_DIR=" + configuration);

    std::vector<std::string> argumentTexts = {"snmpset"};
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    // These hold pointers into the strings above, so both text lists must be complete before this
    // and stay unchanged until the spawn.
    std::vector<char *> argv, envp;
    for (std::string &text : argumentTexts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    for (std::string &text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Keeps the child off the terminal: it can neither wait for input there nor print over the
    // caller's output.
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
