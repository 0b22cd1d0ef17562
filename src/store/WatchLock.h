#pragma once

#include <optional>
#include <string>

// Who holds a site's watch lock, as its lock file says.
struct WatchLockHolder
{
    std::string Host;
    long long ProcessId = 0;
    std::string Program; // as the holder named itself: "clockadmin", "clockadmin-cli watch"
    std::string Since;   // local time, "2026-03-04 05:06:07"
};

// The lock file of the store at storePath: "clockadmin-history.db.lock" beside it.
std::string WatchLockPath(const std::string &storePath);

// The lock file's text for a holder, and a holder read back from such a text (fields it lacks stay
// empty).
std::string WatchLockText(const WatchLockHolder &holder);
WatchLockHolder WatchLockHolderOf(const std::string &text);

// Who holds the watch lock of the store at storePath, for a program that wants to know without taking it
// (a console that shows the watcher's readings): the holder as the lock file names it, when this machine's
// kernel has the lock held, or when the file names another machine (whose lock this one cannot see);
// nothing when the lock is free or the file cannot be read.
std::optional<WatchLockHolder> CurrentWatchLockHolder(const std::string &storePath);
// This machine's name, as a holder names its host.
std::string ThisHostName();

// The operator's sentence for a refusal: "本站点正由 ops-pc 上的 clockadmin-cli watch（进程 4242）监视，自
// 2026-03-04 05:06:07 起；一个站点只能有一个监视程序".
std::string WatchLockRefusalText(const WatchLockHolder &holder);

// The right to write a site's store: one watcher per site, whether the console with continuous
// watching or `clockadmin-cli watch`. The lock is an flock on the lock file, so it goes with its
// holder's process, also when that is killed; the file holds the holder's host, process id, program
// and the time it took the lock, for the one who is refused. The file stays when the lock is
// released (removing it would let two takers lock two different files). A lock on a site folder that
// other machines share holds only where the file system passes flock on (NFS does).
class CWatchLock
{
public:
    enum class Outcome {
        Taken,
        Refused, // another watcher holds it: holder says who
        Failed,  // the lock file cannot be opened or locked: error says why
    };

    CWatchLock() = default;
    // Releases the lock.
    ~CWatchLock();
    CWatchLock(const CWatchLock &) = delete;
    CWatchLock &operator=(const CWatchLock &) = delete;

    // Takes the lock of the store at storePath for program, without waiting. Unless it was taken,
    // error holds what to tell the operator. Another object, in this process too, is refused while
    // this one holds the lock.
    Outcome Take(const std::string &storePath, const std::string &program, WatchLockHolder &holder, std::string &error);
    bool IsHeld() const { return m_fd >= 0; }
    void Release();

private:
    int m_fd = -1;
};
