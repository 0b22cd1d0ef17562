#include "snmpset/SnmpConfigFolder.h"

#include "platform/ScratchFolder.h"
#include "platform/Settings.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *FileName = "snmp.conf";
// snmpset makes this folder in its persistent directory, which is the configuration folder too.
constexpr const char *CertIndexesName = "cert_indexes";
constexpr int EndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The paths of one folder, fixed when it is made: the signal handler reads them without a lock.
struct FolderPaths
{
    pid_t Owner;
    std::string Folder;
    std::string File;
    std::string NewFile;
    std::string CertIndexes;
};

std::mutex FolderMutex;
std::atomic<const FolderPaths *> CurrentPaths{nullptr};
static_assert(std::atomic<const FolderPaths *>::is_always_lock_free, "the signal handler reads it");
// With FolderMutex: the snmpset processes that may still read the folder, and whether the process ends
// (no folder is made or used after that).
int Users = 0;
bool Ending = false;
std::condition_variable UsersGone;

// The first ending signal goes through this pipe to a thread that may wait; its handler may not.
int SignalPipe[2] = {-1, -1};
std::atomic<int> EndingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler sets it");

// Every FolderPaths ever made stays reachable and unchanged: a signal may interrupt the switch to a
// new folder while its handler still reads the old paths.
std::vector<const FolderPaths *> &AllPaths()
{
    static auto *paths = new std::vector<const FolderPaths *>;
    return *paths;
}

std::string ErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return "文件夹不存在";
    case EACCES:
    case EPERM:
        return "没有权限";
    case ENOSPC:
    case EDQUOT:
        return "磁盘空间不足";
    case EROFS:
        return "文件系统只读";
    case ENOTDIR:
        return "不是文件夹";
    default:
        return "系统错误 " + std::to_string(error);
    }
}

// A real folder (not a symlink) of this user that nobody else may enter or read.
bool IsPrivateFolder(const std::string &path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == geteuid()
        && (status.st_mode & 077) == 0;
}

std::optional<std::string> PrivateRuntimeFolder()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && IsPrivateFolder(runtime))
        return std::string(runtime);
    return std::nullopt;
}

// Only system calls on fixed paths: this also runs in the signal handler. Whatever else snmpset
// leaves there goes with remove_all on the normal paths; the community is in File and NewFile alone.
void RemoveKnownEntries(const FolderPaths &paths)
{
    unlink(paths.File.c_str());
    unlink(paths.NewFile.c_str());
    rmdir(paths.CertIndexes.c_str());
    rmdir(paths.Folder.c_str());
}

void RemoveFolder(const FolderPaths &paths)
{
    RemoveKnownEntries(paths);
    std::error_code error;
    std::filesystem::remove_all(paths.Folder, error);
}

// Waits, bounded, until no snmpset reads the folder any more, then removes it; nothing is made after.
void EndWhenUnused()
{
    std::unique_lock lock(FolderMutex);
    Ending = true;
    UsersGone.wait_for(lock, SnmpConfigFolder::EndWaitLimit, [] { return Users <= 0; });
    if (const FolderPaths *paths = CurrentPaths.exchange(nullptr))
        RemoveFolder(*paths);
}

void OnEndingSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    if (EndingSignal.compare_exchange_strong(none, signal)) {
        const unsigned char number = static_cast<unsigned char>(signal);
        if (write(SignalPipe[1], &number, 1) == 1) {
            errno = savedErrno;
            return;
        }
    }
    // A second signal, or no way to the thread: the folder goes now. Only the process that made it
    // removes it, should another ever run this handler.
    const FolderPaths *paths = CurrentPaths.load();
    if (paths && paths->Owner == getpid())
        RemoveKnownEntries(*paths);
    errno = savedErrno;
    // Once the handler returns, the signal ends the process as it would have without us.
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    sigaction(signal, &defaults, nullptr);
    raise(signal);
}

// Waits for the first ending signal, lets the started snmpset processes finish with the folder, and
// then ends the process by that signal.
void WatchEndingSignals()
{
    unsigned char number = 0;
    while (read(SignalPipe[0], &number, 1) != 1) {
        if (errno != EINTR)
            return;
    }
    EndWhenUnused();
    const int signal = number;
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    sigaction(signal, &defaults, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
}

void InstallRemovalAtEnd()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        std::atexit(EndWhenUnused);
        if (pipe2(SignalPipe, O_CLOEXEC) == 0)
            std::thread(WatchEndingSignals).detach();
        struct sigaction action = {};
        action.sa_handler = OnEndingSignal;
        sigemptyset(&action.sa_mask);
        for (const int signal : EndingSignals)
            sigaddset(&action.sa_mask, signal);
        for (const int signal : EndingSignals) {
            // A signal ignored from the start (nohup) or handled by someone else stays so.
            struct sigaction previous;
            if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_DFL)
                sigaction(signal, &action, nullptr);
        }
    });
}

const FolderPaths *MakeFolder(const std::string &base, std::string &reason)
{
    std::string folder = base + "/" + SnmpConfigFolder::NamePrefix + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(folder.data())) {
        reason = "无法在“" + base + "”中建立私有配置文件夹（" + ErrorText(errno) + "）";
        return nullptr;
    }
    // mkdtemp gives 0700 less the umask; the owner needs all three.
    chmod(folder.c_str(), 0700);
    auto *paths = new FolderPaths{getpid(), folder, folder + "/" + FileName, folder + "/" + FileName + ".new",
                                  folder + "/" + CertIndexesName};
    AllPaths().push_back(paths);
    return paths;
}

// Written afresh for every launch, so that a changed setting applies; replaced whole, so that a
// snmpset still starting never reads half a file.
bool WriteConfiguration(const FolderPaths &paths, const std::string &community, std::string &reason)
{
    const int fd = open(paths.NewFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        reason = "无法写入私有配置文件（" + ErrorText(errno) + "）";
        return false;
    }
    const std::string text = "defCommunity " + SnmpConfigFolder::ConfigWord(community)
        + "\ndefVersion 1\nmibs :\n";
    // A few dozen bytes into a regular file: short only when the disk is full.
    errno = 0;
    bool done = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int error = errno != 0 ? errno : ENOSPC;
    if (close(fd) != 0 && done) {
        done = false;
        error = errno;
    }
    if (done && rename(paths.NewFile.c_str(), paths.File.c_str()) != 0) {
        done = false;
        error = errno;
    }
    if (!done) {
        unlink(paths.NewFile.c_str());
        reason = "无法写入私有配置文件（" + ErrorText(error) + "）";
    }
    return done;
}

// The process id in a folder name of ours, or 0 when the name is not one.
pid_t OwnerOf(const std::string &name)
{
    const std::string_view prefix = SnmpConfigFolder::NamePrefix;
    if (!name.starts_with(prefix))
        return 0;
    const size_t end = name.find('-', prefix.size());
    if (end == std::string::npos || end == prefix.size() || end - prefix.size() > 9)
        return 0;
    pid_t pid = 0;
    for (size_t i = prefix.size(); i < end; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

void RemoveLeftovers(const std::string &base)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator entry(base, fs::directory_options::skip_permission_denied, error), end;
         !error && entry != end; entry.increment(error)) {
        const pid_t owner = OwnerOf(entry->path().filename().string());
        if (owner <= 0 || owner == getpid())
            continue;
        struct stat status;
        const std::string path = entry->path().string();
        if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid())
            continue;
        // Only a process that no longer exists gives up its folder; one we may not signal still runs.
        if (kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        std::error_code removed;
        fs::remove_all(path, removed);
    }
}

} // namespace

void SnmpConfigFolder::StartUp()
{
    InstallRemovalAtEnd();
    if (const std::optional<std::string> runtime = PrivateRuntimeFolder())
        RemoveLeftovers(*runtime);
    RemoveLeftovers(CScratchFolder::TempFolder());
}

std::string SnmpConfigFolder::WriteCommunityProblem(const std::string &community)
{
    return community.empty() ? std::string(SettingsFileName) + " 中的 WriteCommunity 为空，不能向时钟写入"
                                           : std::string();
}

std::string SnmpConfigFolder::ConfigWord(std::string_view text)
{
    std::string word = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            word += '\\';
        word += c;
    }
    return word + "\"";
}

std::string SnmpConfigFolder::Prepare(const std::string &community, std::string &reason)
{
    InstallRemovalAtEnd();
    reason = WriteCommunityProblem(community);
    if (!reason.empty())
        return {};
    std::lock_guard lock(FolderMutex);
    if (Ending) {
        reason = "程序正在退出";
        return {};
    }
    const FolderPaths *paths = CurrentPaths.load();
    if (!paths || !IsPrivateFolder(paths->Folder)) {
        // Gone (temp cleaning) or no longer private: what may remain goes, and a new folder is made.
        if (paths)
            RemoveFolder(*paths);
        CurrentPaths.store(nullptr);
        std::vector<std::string> bases;
        if (const std::optional<std::string> runtime = PrivateRuntimeFolder())
            bases.push_back(*runtime);
        bases.push_back(CScratchFolder::TempFolder());
        for (const std::string &base : bases)
            if ((paths = MakeFolder(base, reason)))
                break;
        if (!paths)
            return {};
        reason.clear();
        CurrentPaths.store(paths);
    }
    if (!WriteConfiguration(*paths, community, reason))
        return {};
    ++Users;
    return paths->Folder;
}

void SnmpConfigFolder::Release()
{
    {
        std::lock_guard lock(FolderMutex);
        --Users;
    }
    UsersGone.notify_all();
}

void SnmpConfigFolder::Remove()
{
    std::lock_guard lock(FolderMutex);
    if (const FolderPaths *paths = CurrentPaths.exchange(nullptr))
        RemoveFolder(*paths);
}

std::string SnmpConfigFolder::Current()
{
    const FolderPaths *paths = CurrentPaths.load();
    return paths ? paths->Folder : std::string();
}
