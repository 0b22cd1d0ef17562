/*
 * Lets a signal end a sleep at once. The handler stores the signal and writes a byte to a pipe
 * that WaitUntil polls, so a signal arriving just before the poll still wakes it.
 */
#include "cli/StopSignal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Atomic rather than volatile sig_atomic_t: the handler may run on any thread, a reading's too, while
// the main thread looks at it.
std::atomic<int> ReceivedSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");
int WakePipe[2] = {-1, -1};

extern "C" void NoteStop(int signal)
{
    const int savedErrno = errno;
    // Stored before the byte is written, so that a waiter woken by the byte finds the request set.
    ReceivedSignal = signal;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(WakePipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

bool StopSignal::Install()
{
    // A second call keeps the existing pipe. Non-blocking matters at both ends: a full pipe cannot
    // hang the handler, and the draining loop in WaitUntil ends when the pipe is empty.
    if (WakePipe[0] < 0 && pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    return true;
}

int StopSignal::Requested()
{
    return ReceivedSignal;
}

std::string StopSignal::Name(int signal)
{
    return signal == SIGTERM ? "SIGTERM" : signal == SIGINT ? "SIGINT" : std::to_string(signal);
}

void StopSignal::WaitUntil(Clock::TimePoint moment)
{
    using namespace std::chrono;
    while (!Requested()) {
        // Rounded up, so that 0.3 ms left becomes a 1 ms poll instead of an early return.
        const auto left = ceil<milliseconds>(moment - Clock::Current().Now());
        if (left <= milliseconds::zero())
            return;
        pollfd wake = {WakePipe[0], POLLIN, 0};
        // Capped at a minute, which fits an int and makes a long wait look at the clock again.
        const int timeout = static_cast<int>(std::min<milliseconds::rep>(left.count(), 60'000));
        if (poll(&wake, 1, timeout) > 0) {
            char bytes[16];
            while (read(WakePipe[0], bytes, sizeof bytes) > 0) {
            }
        }
    }
}
