#include "platform/SiteLog.h"

#include "platform/Clock.h"

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex LogMutex;

} // namespace

bool SiteLog::Write(const std::string &text)
{
    std::string line = FormatLocalTime(Clock::Current().Now(), "%Y-%m-%d %H:%M:%S") + " ";
    for (const char c : text)
        line += c == '\n' || c == '\r' ? ' ' : c;
    line += '\n';

    // One write of the whole line on a descriptor opened for appending, so that lines of two
    // processes on the same site never interleave.
    std::lock_guard lock(LogMutex);
    const int fd = open(FileName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
    return written;
}
