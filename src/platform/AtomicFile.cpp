#include "platform/AtomicFile.h"

#include "platform/SystemError.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longest parts of the target's name and of the host name kept in a temporary's name, so that it
// stays within NAME_MAX with its affixes.
constexpr size_t MaxTemporaryStem = 150;
constexpr size_t MaxHostPart = 32;
// Links followed to find the file a symlink stands for, as the kernel's own limit.
constexpr int MaxLinkHops = 40;

std::string SystemReason(int error)
{
    return SystemErrorText(error);
}

// Reading the mask without changing it, so that no other thread can create a file with a wrong mask.
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    }
    return 022;
}

void SyncFolder(const std::string &folder)
{
    // Makes the rename itself durable; a file system that cannot sync a folder loses nothing by it.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The host part of a temporary's name: a folder on a network share is seen by other machines, whose
// process ids mean nothing here.
std::string HostPart()
{
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return "localhost";
    std::string name(host);
    for (char &c : name) {
        if (c == '/')
            c = '_';
    }
    return name.substr(0, MaxHostPart);
}

// The path a symlink stands for, followed to its last link; path itself when it is none. A link that
// points nowhere gives the path where its file would be.
std::string FollowLinks(std::string path)
{
    for (int hop = 0; hop < MaxLinkHops; ++hop) {
        struct stat status = {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length <= 0)
            return path;
        target.resize(static_cast<size_t>(length));
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return path; // a loop: the write reports it
}

bool IsLeftTemporaryOfThisHost(const std::string &name, pid_t &writer)
{
    const size_t mark = name.rfind(TemporaryMark);
    if (name.empty() || name[0] != '.' || mark == std::string::npos)
        return false;
    const std::string rest = name.substr(mark + std::strlen(TemporaryMark)); // HOST-PID-XXXXXX
    const size_t suffixDash = rest.rfind('-');
    if (suffixDash == std::string::npos || rest.size() - suffixDash - 1 != 6)
        return false;
    for (size_t i = suffixDash + 1; i < rest.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(rest[i])))
            return false;
    }
    const size_t pidDash = rest.rfind('-', suffixDash - 1);
    if (pidDash == std::string::npos || suffixDash == 0 || pidDash + 1 == suffixDash
        || rest.substr(0, pidDash) != HostPart())
        return false;
    const std::string digits = rest.substr(pidDash + 1, suffixDash - pidDash - 1);
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    writer = static_cast<pid_t>(std::stol(digits));
    return writer > 0;
}

// A scratch folder of a writer that has ended: its files (a kill can come between the making of a scratch
// file and its unlinking), then the folder. Nothing inside it is followed; a folder in it stays, and so
// does the scratch folder then.
void RemoveScratchFolder(int parentFd, const char *name)
{
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (DIR *entries = fdopendir(fd)) {
        while (const dirent *entry = readdir(entries)) {
            struct stat status = {};
            if (fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(status.st_mode))
                unlinkat(fd, entry->d_name, 0);
        }
        closedir(entries);
    } else {
        close(fd);
    }
    unlinkat(parentFd, name, AT_REMOVEDIR);
}

} // namespace

std::string TemporaryPattern(const std::string &folder, const std::string &name)
{
    return (folder == "/" ? "" : folder) + "/." + name.substr(0, MaxTemporaryStem) + TemporaryMark + HostPart() + "-"
        + std::to_string(getpid()) + "-XXXXXX";
}

void SweepLeftTemporaries(const std::string &folder)
{
    DIR *entries = opendir(folder.c_str());
    if (!entries)
        return;
    const int folderFd = dirfd(entries);
    while (const dirent *entry = readdir(entries)) {
        pid_t writer = 0;
        if (!IsLeftTemporaryOfThisHost(entry->d_name, writer))
            continue;
        // A writer that runs, also one of another user (EPERM), keeps its temporary.
        if (kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        struct stat status = {};
        if (fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(status.st_mode))
            unlinkat(folderFd, entry->d_name, 0);
        else if (S_ISDIR(status.st_mode) && status.st_uid == geteuid())
            RemoveScratchFolder(folderFd, entry->d_name);
    }
    closedir(entries);
}

CAtomicFile::~CAtomicFile()
{
    Discard();
}

bool CAtomicFile::Open(const std::string &path, std::string &error)
{
    Discard();
    const std::string name = NameOf(path);
    if (name.empty() || name == "." || name == "..") {
        error = "“" + path + "”不是文件名";
        return false;
    }
    struct stat status = {};
    if (stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            error = "无法替换“" + path + "”：" + SystemReason(EISDIR);
            return false;
        }
        if (!S_ISREG(status.st_mode))
            return OpenInPlace(path, error);
    }

    // Through a symlink the file it points at is replaced, beside itself, and the link stays.
    const std::string target = FollowLinks(path);
    const std::string folder = FolderOf(target);
    SweepLeftTemporaries(folder);
    std::string pattern = TemporaryPattern(folder, NameOf(target));
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        // A missing folder is what ENOENT means here.
        const int failure = errno;
        error = "无法在文件夹“" + folder + "”中建立文件：" + (failure == ENOENT ? "文件夹不存在" : SystemReason(failure));
        return false;
    }
    m_temporaryPath = pattern;
    m_path = target;
    // mkstemp makes the file private; the workbook gets the permissions of any new file.
    fchmod(fd, 0666 & ~CurrentUmask());
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        error = "无法写入“" + path + "”：" + SystemReason(errno);
        close(fd);
        Discard();
        return false;
    }
    return true;
}

bool CAtomicFile::OpenInPlace(const std::string &path, std::string &error)
{
    // No O_TRUNC: a device or a FIFO has nothing to truncate, and no O_CREAT: it exists.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 || !(m_file = fdopen(fd, "wb"))) {
        error = "无法写入“" + path + "”：" + SystemReason(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    m_path = path;
    m_inPlace = true;
    return true;
}

bool CAtomicFile::Commit(std::string &error)
{
    if (!m_file) {
        error = "无法写入“" + m_path + "”：文件没有打开";
        return false;
    }
    int failure = 0;
    if (fflush(m_file) != 0 || (!m_inPlace && fsync(fileno(m_file)) != 0))
        failure = errno;
    // fclose can be the first to report a full disk on some file systems.
    if (fclose(m_file) != 0 && failure == 0)
        failure = errno;
    m_file = nullptr;
    if (failure != 0) {
        error = "无法写入“" + m_path + "”：" + SystemReason(failure);
        Discard();
        return false;
    }
    if (m_inPlace) {
        m_inPlace = false;
        return true;
    }
    if (rename(m_temporaryPath.c_str(), m_path.c_str()) != 0) {
        error = "无法替换“" + m_path + "”：" + SystemReason(errno);
        Discard();
        return false;
    }
    m_temporaryPath.clear();
    SyncFolder(FolderOf(m_path));
    return true;
}

void CAtomicFile::Discard()
{
    if (m_file) {
        fclose(m_file);
        m_file = nullptr;
    }
    m_inPlace = false;
    if (!m_temporaryPath.empty()) {
        unlink(m_temporaryPath.c_str());
        m_temporaryPath.clear();
    }
}
