#include "store/WatchLock.h"

#include "platform/Clock.h"
#include "platform/SystemError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// How long a refused taker waits for a holder that has just locked the file to write its text.
constexpr int TextTries = 50;
constexpr std::chrono::milliseconds TextPause(10);

std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

// Whether this machine has an flock on the file: /proc/locks lists every lock with the file's device
// (major and minor in hexadecimal) and inode.
bool IsFlockHeld(const struct stat &file)
{
    std::ifstream locks("/proc/locks");
    char device[64];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, where;
        if (fields >> number >> kind) {
            // A lock that others wait for ("-> FLOCK …") is none that is held.
            if (kind == "->")
                continue;
            if (kind == "FLOCK" && fields >> mode >> access >> pid >> where && where == device)
                return true;
        }
    }
    return false;
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[512];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
}

bool WriteAll(int fd, const std::string &text)
{
    if (ftruncate(fd, 0) != 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

} // namespace

std::string ThisHostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return "?";
    return name;
}

std::optional<WatchLockHolder> CurrentWatchLockHolder(const std::string &storePath)
{
    const std::string path = WatchLockPath(storePath);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat file = {};
    const bool known = fstat(fd, &file) == 0;
    const std::string text = ReadAll(fd);
    close(fd);
    if (!known || text.empty())
        return std::nullopt;
    WatchLockHolder holder = WatchLockHolderOf(text);
    if (holder.Host == ThisHostName() && !IsFlockHeld(file))
        return std::nullopt;
    return holder;
}

std::string WatchLockPath(const std::string &storePath)
{
    return storePath + ".lock";
}

std::string WatchLockText(const WatchLockHolder &holder)
{
    return "host=" + OneLine(holder.Host) + "\npid=" + std::to_string(holder.ProcessId)
        + "\nprogram=" + OneLine(holder.Program) + "\nsince=" + OneLine(holder.Since) + "\n";
}

WatchLockHolder WatchLockHolderOf(const std::string &text)
{
    WatchLockHolder holder;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "host")
            holder.Host = value;
        else if (key == "pid")
            holder.ProcessId = std::strtoll(value.c_str(), nullptr, 10);
        else if (key == "program")
            holder.Program = value;
        else if (key == "since")
            holder.Since = value;
    }
    return holder;
}

std::string WatchLockRefusalText(const WatchLockHolder &holder)
{
    if (holder.Host.empty() && holder.ProcessId == 0)
        return "本站点正由另一个程序监视（锁文件中没有它的名字）；一个站点只能有一个监视程序";
    return "本站点正由 " + holder.Host + " 上的 " + (holder.Program.empty() ? "另一个程序" : holder.Program) + "（进程 "
        + std::to_string(holder.ProcessId) + "）监视" + (holder.Since.empty() ? "" : "，自 " + holder.Since + " 起")
        + "；一个站点只能有一个监视程序";
}

CWatchLock::~CWatchLock()
{
    Release();
}

void CWatchLock::Release()
{
    if (m_fd < 0)
        return;
    // Emptied while still locked, so that nobody reads this holder's text after it has gone.
    if (ftruncate(m_fd, 0) != 0) {
        // Nothing to do: the next holder writes its own text over it.
    }
    close(m_fd);
    m_fd = -1;
}

CWatchLock::Outcome CWatchLock::Take(const std::string &storePath, const std::string &program, WatchLockHolder &holder,
                                     std::string &error)
{
    Release();
    holder = {};
    const std::string path = WatchLockPath(storePath);
    // Close-on-exec: a child program must not keep the lock after its parent has gone.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "无法打开监视锁文件“" + path + "”：" + SystemErrorText(errno);
        return Outcome::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int reason = errno;
        if (reason != EWOULDBLOCK) {
            close(fd);
            error = "无法锁定监视锁文件“" + path + "”：" + SystemErrorText(reason);
            return Outcome::Failed;
        }
        // The holder writes its text just after it has the lock: a moment may pass before it is there.
        std::string text = ReadAll(fd);
        for (int tries = 1; text.empty() && tries < TextTries; ++tries) {
            std::this_thread::sleep_for(TextPause);
            text = ReadAll(fd);
        }
        close(fd);
        holder = WatchLockHolderOf(text);
        error = WatchLockRefusalText(holder);
        return Outcome::Refused;
    }
    m_fd = fd;
    holder.Host = ThisHostName();
    holder.ProcessId = getpid();
    holder.Program = OneLine(program);
    holder.Since = FormatLocalTime(Clock::Current().Now(), "%Y-%m-%d %H:%M:%S");
    if (!WriteAll(fd, WatchLockText(holder))) {
        // The lock holds all the same; a refused taker is told that the holder is not named.
    }
    error.clear();
    return Outcome::Taken;
}
