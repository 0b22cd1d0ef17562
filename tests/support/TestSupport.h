#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

// Looks at condition every millisecond until it holds or the timeout has passed; returns whether it
// holds. Without an event loop: tests with widgets wait with WaitUntil (GuiWait.h).
bool WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A file's whole text; empty when it cannot be read.
std::string FileText(const std::string &path);

// The lines of a text, without their line feeds.
std::vector<std::string> Lines(const std::string &text);

// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::string &folder);

// text count times over.
std::string Repeated(const std::string &text, int count);

// Children of this process that have ended but were not waited for.
int ZombieChildren();

// Number of file descriptors this process has open.
int CountOpenDescriptors();

// A fresh folder under /tmp, removed with everything in it when the object goes.
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder &) = delete;
    TemporaryFolder &operator=(const TemporaryFolder &) = delete;
    const std::string &Path() const { return m_path; }
    std::string File(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Makes a folder the current directory for as long as the object lives.
class CurrentDirectory
{
public:
    explicit CurrentDirectory(const std::string &path);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory &) = delete;
    CurrentDirectory &operator=(const CurrentDirectory &) = delete;

private:
    std::string m_previous;
};

// Writes an executable "snmpset" shell script with the given body into folder and puts the folder
// first on PATH, so that every later launch of snmpset in this process runs the script.
void PutFakeSnmpSetOnPath(const TemporaryFolder &folder, const std::string &scriptBody);

// Limits the size of files this process may write, for as long as the object lives: a write past the
// limit fails with EFBIG, as on a full disk (SIGXFSZ is ignored meanwhile). Unlike a closed folder,
// it holds for root as well.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = nullptr;
};

// Sets an environment variable (nullptr unsets it) for the life of the object.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const char *value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    std::optional<std::string> m_previous;
};
