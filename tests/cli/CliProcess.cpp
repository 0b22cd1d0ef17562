/*
 * Starts clockadmin-cli with posix_spawn and collects its exit status and its output. The
 * constructor prepares arguments, environment and redirections, Wait reaps the child and keeps the
 * status, and Out and Err read the files that the child wrote. RunCli puts these steps together
 * for a run that ends by itself.
 */
#include "CliProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

CCliProcess::CCliProcess(const std::vector<std::string> &arguments, const std::string &folder,
                         const std::string &standardOutput, int descriptorLimit)
{
    std::vector<std::string> texts = {CLOCKADMIN_CLI};
    // The shell sets the limit and then execs the program in its own place, so m_pid is the
    // program and signals reach it directly. The path after the script becomes $0, and the
    // arguments appended below become $@.
    if (descriptorLimit > 0)
        texts = {"/bin/sh", "-c", "ulimit -n " + std::to_string(descriptorLimit) + " && exec \"$0\" \"$@\"",
                 CLOCKADMIN_CLI};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    // The pointers refer to the strings inside texts, so texts must not grow or change from here
    // until the spawn.
    for (std::string &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // Whatever display the tests run with, the program must not need one.
    std::vector<char *> environment;
    for (char **variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (!text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=")
            && !text.starts_with("QT_QPA_PLATFORM="))
            environment.push_back(*variable);
    }
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string out = standardOutput.empty() ? m_output.File("out") : standardOutput;
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_output.File("err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added, so a relative standardOutput is opened from
    // the test's own current folder, before this change of folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    const int spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself. Throwing here means that the destructor does
    // not run, so kill never gets the -1 of a child that was not started.
    if (spawned != 0)
        throw std::runtime_error(std::string("cannot start clockadmin-cli: ") + std::strerror(spawned));
}

CCliProcess::~CCliProcess()
{
    // A negative m_status means that the child has not been reaped, so its process id still
    // belongs to it.
    if (m_status < 0) {
        kill(m_pid, SIGKILL);
        Wait();
    }
}

void CCliProcess::Signal(int signal)
{
    kill(m_pid, signal);
}

int CCliProcess::Wait()
{
    if (m_status >= 0)
        return m_status;
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An end by SIGKILL, signal 9, gives 137. The stored value is never negative, which lets a
    // second Wait return it without calling waitpid again.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m_status;
}

std::string CCliProcess::Out() const
{
    return FileText(m_output.File("out"));
}

std::string CCliProcess::Err() const
{
    return FileText(m_output.File("err"));
}

CliResult RunCli(const std::vector<std::string> &arguments, const std::string &folder,
                 const std::string &standardOutput, int descriptorLimit)
{
    CCliProcess process(arguments, folder, standardOutput, descriptorLimit);
    CliResult result;
    result.Status = process.Wait();
    result.Out = process.Out();
    result.Err = process.Err();
    return result;
}
