/*
 * Helpers for tests that poll, read files and look into /proc, and for those that change state of
 * the whole process. The scoped types save the old state in the constructor and put it back in the
 * destructor, so nested ones must end in reverse order. The change to PATH for a fake snmpset is
 * not undone here; a ScopedVariable around it can do that.
 */
#include "TestSupport.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

// The condition is tested before the deadline, so it runs at least once even with a zero timeout.
bool WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int CountOpenDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count - 1; // the iterator's own descriptor
}

// A final newline adds no empty line: "a\n\nb\n" gives "a", "" and "b", and an empty text gives
// none.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> FolderEntries(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TemporaryFolder::TemporaryFolder()
{
    // mkdtemp writes the unique name over the X's, so this must be a writable array.
    char folder[] = "/tmp/clockadmin-test-XXXXXX";
    if (!mkdtemp(folder))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = folder;
}

TemporaryFolder::~TemporaryFolder()
{
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

CurrentDirectory::CurrentDirectory(const std::string &path)
    : m_previous(std::filesystem::current_path())
{
    std::filesystem::current_path(path);
}

CurrentDirectory::~CurrentDirectory()
{
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

// A file that cannot be opened gives an empty string, not an error.
std::string FileText(const std::string &path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string Repeated(const std::string &text, int count)
{
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

// Children of this process that have ended but were not waited for.
int ZombieChildren()
{
    int zombies = 0;
    const std::string self = std::to_string(getpid());
    DIR *proc = opendir("/proc");
    while (dirent *entry = readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        // For "12 (a b) Z 7" the rest is " Z 7". A process that has gone since the listing gives
        // an empty text, so state and parent stay empty and it is not counted.
        const std::string stat = FileText(std::string("/proc/") + entry->d_name + "/stat");
        // The name in parentheses may hold blanks; state and parent follow its closing parenthesis.
        std::istringstream rest(stat.substr(stat.rfind(')') + 1));
        std::string state, parent;
        rest >> state >> parent;
        zombies += parent == self && state == "Z";
    }
    closedir(proc);
    return zombies;
}

void PutFakeSnmpSetOnPath(const TemporaryFolder &folder, const std::string &scriptBody)
{
    const std::string script = folder.File("snmpset");
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it can be run.
    std::ofstream(script) << "#!/bin/sh\n" << scriptBody << "\n";
    if (chmod(script.c_str(), 0755) != 0)
        throw std::runtime_error("cannot make " + script + " executable");
    const std::string path = folder.Path() + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_saved);
    m_savedHandler = std::signal(SIGXFSZ, SIG_IGN); // so that the write fails with EFBIG instead
    rlimit limit = m_saved;
    // Only the soft limit is lowered, so the destructor can raise it again without privilege.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit goes back first, so that no write meets the lowered limit with the old signal
    // handling.
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_savedHandler);
}

ScopedVariable::ScopedVariable(const char *name, const char *value)
    : m_name(name)
{
    // Copied, because setenv may invalidate the pointer from getenv; a variable that was unset is
    // later unset again, not left empty.
    if (const char *previous = std::getenv(name))
        m_previous = previous;
    value ? setenv(name, value, 1) : unsetenv(name);
}

ScopedVariable::~ScopedVariable()
{
    m_previous ? setenv(m_name, m_previous->c_str(), 1) : unsetenv(m_name);
}
