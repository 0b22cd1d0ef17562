#include "store/SiteStore.h"

#include "store/HistoryStore.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// How long a taker waits for an `ack` to let the lock go: far more than applying one takes, even when
// the store waits for a reader.
constexpr std::chrono::seconds AckPatience(15);
constexpr std::chrono::milliseconds AckRetryPause(50);

} // namespace

std::string SiteStorePath()
{
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::current_path(ignored);
    return (folder / HistoryFileName).string();
}

CWatchLock::Outcome TakeSiteWatchLock(CWatchLock &lock, const std::string &storePath, const std::string &program,
                                      WatchLockHolder &holder, std::string &error)
{
    const auto deadline = std::chrono::steady_clock::now() + AckPatience;
    for (;;) {
        const CWatchLock::Outcome outcome = lock.Take(storePath, program, holder, error);
        if (outcome != CWatchLock::Outcome::Refused || holder.Program != AckLockProgram
            || std::chrono::steady_clock::now() >= deadline)
            return outcome;
        std::this_thread::sleep_for(AckRetryPause);
    }
}

bool StoreNeverMade(const std::string &storePath)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(storePath, error);
    return error == std::errc::no_such_file_or_directory || (!error && size == 0);
}
