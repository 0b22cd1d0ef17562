#include "snmpset/SnmpSetLauncher.h"

#include "snmpset/SnmpConfigFolder.h"
#include "snmpset/SnmpSetReason.h"
#include "platform/ChildProcess.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

ProcessLauncher *Installed = nullptr;

// Enough for any message of snmpset; the rest is read and dropped.
constexpr size_t ErrorOutputLimit = 4096;

// Reads the error output of the started processes and waits for them, so that none stays behind as a
// zombie, and hands each its outcome. One thread for all of them; it sleeps while nothing runs.
class Reaper
{
public:
    void Add(pid_t pid, int errorPipe, OutcomeReport report, std::chrono::milliseconds runningLimit)
    {
        std::lock_guard lock(m_mutex);
        m_children.push_back(
            {pid, errorPipe, {}, std::move(report), std::chrono::steady_clock::now() + runningLimit, runningLimit});
        if (!m_started) {
            std::thread([this] { Run(); }).detach();
            m_started = true;
        }
        m_wake.notify_one();
    }

    int Count()
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_children.size());
    }

private:
    struct Child
    {
        pid_t Pid;
        int Pipe; // -1 once its end of file was read
        std::string Output;
        OutcomeReport Report;
        std::chrono::steady_clock::time_point Deadline;
        std::chrono::milliseconds Limit;
        bool Ended = false; // ended by us at its deadline
    };

    // Its whole process group: whatever it started goes with it.
    static void EndAtDeadline(Child &child)
    {
        if (child.Ended || std::chrono::steady_clock::now() < child.Deadline)
            return;
        if (kill(-child.Pid, SIGKILL) != 0)
            kill(child.Pid, SIGKILL);
        child.Ended = true;
    }

    static LaunchOutcome OutcomeOf(const Child &child, pid_t result, int status)
    {
        if (result != child.Pid)
            return {false, "snmpset 的结束状态无法取得", {}};
        if (child.Ended) {
            const long long ms = child.Limit.count();
            const std::string limit = ms % 1000 == 0 ? std::to_string(ms / 1000) + " 秒" : std::to_string(ms) + " 毫秒";
            return {false, "超时（已终止）", "snmpset 运行 " + limit + "仍未结束，已被终止"};
        }
        return SnmpSetOutcome(status, child.Output);
    }

    static void ReadAvailable(Child &child)
    {
        char buffer[1024];
        while (child.Pipe >= 0) {
            const ssize_t n = read(child.Pipe, buffer, sizeof buffer);
            if (n > 0) {
                const size_t room = ErrorOutputLimit - std::min(ErrorOutputLimit, child.Output.size());
                child.Output.append(buffer, std::min(static_cast<size_t>(n), room));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return;
            close(child.Pipe);
            child.Pipe = -1;
        }
    }

    void Run()
    {
        std::vector<pollfd> pipes;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return !m_children.empty(); });
                pipes.clear();
                for (const Child &child : m_children)
                    if (child.Pipe >= 0)
                        pipes.push_back({child.Pipe, POLLIN, 0});
            }
            // A child's output or its end wakes the poll through its pipe; the 20 ms bound picks up
            // children added meanwhile.
            poll(pipes.data(), pipes.size(), 20);

            std::vector<std::pair<OutcomeReport, LaunchOutcome>> ended;
            {
                std::lock_guard lock(m_mutex);
                std::erase_if(m_children, [&ended](Child &child) {
                    ReadAvailable(child);
                    EndAtDeadline(child);
                    int status = 0;
                    const pid_t result = waitpid(child.Pid, &status, WNOHANG);
                    if (result == 0)
                        return false;
                    // Gone: whatever it wrote is in the pipe by now.
                    ReadAvailable(child);
                    if (child.Pipe >= 0)
                        close(child.Pipe);
                    ended.emplace_back(std::move(child.Report), OutcomeOf(child, result, status));
                    return true;
                });
            }
            for (const auto &[report, outcome] : ended) {
                // The folder may go once no process that reads it is left.
                SnmpConfigFolder::Release();
                if (report)
                    report(outcome);
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Child> m_children;
    bool m_started = false;
};

Reaper &TheReaper()
{
    static auto *reaper = new Reaper; // lives to the end of the process with its thread
    return *reaper;
}

void Report(const OutcomeReport &report, LaunchOutcome outcome)
{
    if (report)
        report(outcome);
}

// The variables through which Net-SNMP takes its configuration, MIBs and state: only the ones the
// launcher sets itself reach snmpset.
bool IsSnmpVariable(std::string_view variable)
{
    const std::string_view name = variable.substr(0, variable.find('='));
    return name.starts_with("SNMP") || name == "MIBS" || name == "MIBDIRS" || name == "MIBFILES";
}

std::string StartFailure(int error)
{
    switch (error) {
    case ENOENT:
        return "找不到 snmpset";
    case EACCES:
    case EPERM:
        return "没有权限启动 snmpset";
    default:
        return "无法启动 snmpset（系统错误 " + std::to_string(error) + "）";
    }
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

void LaunchSnmpSet(const std::vector<std::string> &arguments, const std::string &community, OutcomeReport report)
{
    CurrentLauncher().Launch(arguments, community, std::move(report));
}

LaunchOutcome SnmpSetOutcome(int waitStatus, std::string_view errorOutput)
{
    if (WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0)
        return {true, {}, {}};
    std::vector<std::string_view> lines;
    while (!errorOutput.empty()) {
        const size_t end = std::min(errorOutput.find('\n'), errorOutput.size());
        std::string_view line = errorOutput.substr(0, end);
        errorOutput.remove_prefix(std::min(end + 1, errorOutput.size()));
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.remove_suffix(1);
        // The first write after a new configuration folder notes the folder it made there.
        if (!line.empty() && !line.starts_with("Created directory:"))
            lines.push_back(line);
    }
    if (!lines.empty()) {
        std::string words(lines[0]);
        if (lines[0] == "Error in packet." && lines.size() > 1 && lines[1].starts_with("Reason:"))
            words += " " + std::string(lines[1]);
        // What a clock sent back may be in any encoding; the log and the window take UTF-8.
        words = WellFormedUtf8(words);
        return {false, SnmpSetReason(words), words};
    }
    if (WIFEXITED(waitStatus))
        return {false, "snmpset 结束，退出码 " + std::to_string(WEXITSTATUS(waitStatus)), {}};
    if (WIFSIGNALED(waitStatus))
        return {false, "snmpset 被信号 " + std::to_string(WTERMSIG(waitStatus)) + " 终止", {}};
    return {false, "snmpset 异常结束", {}};
}

void SnmpSetProcessLauncher::Launch(const std::vector<std::string> &arguments, const std::string &community,
                                    OutcomeReport report)
{
    std::string reason;
    const std::string configuration = SnmpConfigFolder::Prepare(community, reason);
    if (configuration.empty()) {
        Report(report, {false, "写入未发出：" + reason, {}});
        return;
    }

    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string_view variable = *entry;
        if (!IsSnmpVariable(variable))
            environment.emplace_back(variable);
    }
    environment.push_back("SNMPCONFPATH=" + configuration);
    environment.push_back("SNMP_PERSISTENT_DIR=" + configuration);

    // Both ends close on exec, so that no other child holds the write end and delays the end of file.
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        SnmpConfigFolder::Release();
        Report(report, {false, StartFailure(error), {}});
        return;
    }
    fcntl(errorPipe[0], F_SETFL, O_NONBLOCK);
    // A group of its own: a Ctrl-C meant for the console does not cut its write short, and its end at the
    // running limit takes whatever it started along.
    ChildStart start;
    start.Program = "snmpset";
    start.Arguments = arguments;
    start.Environment = std::move(environment);
    start.Errors = errorPipe[1];
    start.OwnProcessGroup = true;
    int result = 0;
    const pid_t pid = StartChild(start, result);
    close(errorPipe[1]);
    if (pid < 0) {
        close(errorPipe[0]);
        SnmpConfigFolder::Release();
        Report(report, {false, StartFailure(result), {}});
        return;
    }
    TheReaper().Add(pid, errorPipe[0], std::move(report), m_runningLimit);
}

int SnmpSetProcessLauncher::RunningCount()
{
    return TheReaper().Count();
}
