#pragma once

#include "snmp/ClockReader.h"

#include <atomic>
#include <functional>
#include <memory>
#include <pthread.h>
#include <string>
#include <vector>

// Stands between a reading and the real session readers (install Source() as the reading's Readers):
// counts the requests, the most that ran at once and the failed ones, and the forks made while a
// request ran; lets a test act on the reading's thread right after a request. Change AfterRequest
// only while no reading runs.
class CountingReader
{
public:
    CountingReader()
    {
        Reset();
        [[maybe_unused]] static const int watchingForks =
            pthread_atfork([] { ForksDuringRequests += Running > 0; }, nullptr, nullptr);
    }
    ~CountingReader() { AfterRequest = nullptr; }
    CountingReader(const CountingReader &) = delete;
    CountingReader &operator=(const CountingReader &) = delete;

    static ClockReaderSource Source()
    {
        return [](const std::vector<std::string> &objectIds, const ReadAccess &access) -> OpenClockReader {
            OpenClockReader real = SnmpClockReaders(objectIds, access);
            auto ids = std::make_shared<const std::vector<std::string>>(objectIds);
            return [real, ids](const std::string &peer) -> std::unique_ptr<ClockReader> {
                return std::make_unique<Counted>(real(peer), ids, peer);
            };
        };
    }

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
    struct Counted : ClockReader
    {
        Counted(std::unique_ptr<ClockReader> real, std::shared_ptr<const std::vector<std::string>> objectIds, std::string peer)
            : Real(std::move(real))
            , ObjectIds(std::move(objectIds))
            , Peer(std::move(peer))
        {
        }

        bool Read(int item, char (&value)[SnmpValueBufferSize]) override
        {
            const int running = ++Running;
            int most = MostAtOnce;
            while (running > most && !MostAtOnce.compare_exchange_weak(most, running)) {
            }
            ++Total;
            const bool read = Real->Read(item, value);
            if (!read)
                ++Failed;
            --Running;
            if (AfterRequest)
                AfterRequest(Peer, ObjectIds->at(static_cast<size_t>(item)), read);
            return read;
        }
        std::string LocalFailure() const override { return Real->LocalFailure(); }

        std::unique_ptr<ClockReader> Real;
        std::shared_ptr<const std::vector<std::string>> ObjectIds;
        std::string Peer;
    };
};
