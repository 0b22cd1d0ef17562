#include "platform/SiteLog.h"

#include "platform/Clock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Rounds of opening the log before a line is written without turning it over: each round is lost to
// another writer that turned the log over meanwhile.
constexpr int OpenRounds = 8;

std::string OldLog(int number)
{
    return std::string(SiteLog::FileName) + "." + std::to_string(number);
}

int OpenLog()
{
    return open(SiteLog::FileName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// Whether fd still is the file that the log's name stands for, and not one that another writer has
// turned over since it was opened.
bool IsCurrentLog(int fd)
{
    struct stat opened = {}, named = {};
    return fstat(fd, &opened) == 0 && stat(SiteLog::FileName, &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

bool IsFull(int fd, size_t lineBytes, const SiteLog::Rotation &rotation)
{
    struct stat status = {};
    return rotation.KeptFiles > 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0
        && static_cast<uint64_t>(status.st_size) + lineBytes > rotation.LimitBytes;
}

void TurnOver(const SiteLog::Rotation &rotation)
{
    for (int number = rotation.KeptFiles - 1; number >= 1; --number)
        rename(OldLog(number).c_str(), OldLog(number + 1).c_str());
    rename(SiteLog::FileName, OldLog(1).c_str());
}

} // namespace

bool SiteLog::Write(const std::string &text, const Rotation &rotation)
{
    std::string line = FormatLocalTime(Clock::Current().Now(), "%Y-%m-%d %H:%M:%S") + " ";
    for (const char c : text)
        line += c == '\n' || c == '\r' ? ' ' : c;
    line += '\n';

    // Every writer, thread or process, holds the lock of the log's file while it looks at its size and
    // turns it over, so that two never turn it over at once; the line itself is one write on a
    // descriptor opened for appending, so that lines never interleave.
    for (int round = 1;; ++round) {
        const int fd = OpenLog();
        if (fd < 0)
            return false;
        // Without a lock (a file system that has none) the line is still written, and the log not turned over.
        const bool locked = flock(fd, LOCK_EX) == 0;
        if (locked && !IsCurrentLog(fd) && round < OpenRounds) {
            close(fd);
            continue;
        }
        if (locked && round < OpenRounds && IsFull(fd, line.size(), rotation)) {
            TurnOver(rotation);
            close(fd);
            continue;
        }
        const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
        close(fd);
        return written;
    }
}
