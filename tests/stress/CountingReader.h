#pragma once

#include "snmp/PollWorker.h"
#include "snmp/SnmpGetValue.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <pthread.h>
#include <string>

// Stands between the polling worker and the real reader: counts the requests, the most that ran at
// once and the failed ones, and the forks made while a request ran; lets a test act on the worker's
// thread right after a request.
// Installed for as long as it lives; change AfterRequest only while no worker runs.
class CountingReader
{
public:
    CountingReader()
    {
        Reset();
        PollReadValue = Read;
        [[maybe_unused]] static const int watchingForks =
            pthread_atfork([] { ForksDuringRequests += Running > 0; }, nullptr, nullptr);
    }
    ~CountingReader()
    {
        PollReadValue = SnmpGetValue;
        PollRetryPause = std::chrono::milliseconds(3000);
        AfterRequest = nullptr;
    }
    CountingReader(const CountingReader &) = delete;
    CountingReader &operator=(const CountingReader &) = delete;

    static void Reset()
    {
        Running = 0;
        MostAtOnce = 0;
        Total = 0;
        Failed = 0;
        ForksDuringRequests = 0;
    }

    static inline std::atomic<int> Running{0};
    static inline std::atomic<int> MostAtOnce{0};
    static inline std::atomic<int> Total{0};
    static inline std::atomic<int> Failed{0};
    // A child forked while another thread is inside a library call may find that call's locks held for
    // good; the console starts its helper programs afresh and should never fork at all.
    static inline std::atomic<int> ForksDuringRequests{0};
    static inline std::function<void(const std::string &peer, const std::string &objectId, bool read)> AfterRequest;

private:
    static bool Read(const char *peer, const char *objectId, char *value)
    {
        const int running = ++Running;
        int most = MostAtOnce;
        while (running > most && !MostAtOnce.compare_exchange_weak(most, running)) {
        }
        ++Total;
        const bool read = SnmpGetValue(peer, objectId, value);
        if (!read)
            ++Failed;
        --Running;
        if (AfterRequest)
            AfterRequest(peer, objectId, read);
        return read;
    }
};
