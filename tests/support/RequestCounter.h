#pragma once

#include "snmp/ClockReader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Stands between a reading and the real session readers: counts the requests, the most under way at
// once (in all and to one clock) and the failed ones, notes when each clock was first asked and which
// clock each request went to, in the order they ended, and can act on the reading's thread right after a
// request.
class RequestCounter
{
public:
    // The readers of a reading, counted here. Change AfterRequest only while no reading runs.
    ClockReaderSource Source()
    {
        return [this](const std::vector<std::string> &objectIds, const ReadAccess &access) -> OpenClockReader {
            OpenClockReader real = SnmpClockReaders(objectIds, access);
            return [this, real](const std::string &peer) -> std::unique_ptr<ClockReader> {
                return std::make_unique<Counted>(*this, real(peer), peer);
            };
        };
    }

    void Reset()
    {
        Running = 0;
        MostAtOnce = 0;
        Total = 0;
        Failed = 0;
        std::lock_guard lock(Mutex);
        FirstRequest.clear();
        Peers.clear();
        RunningTo.clear();
        MostAtOnceToOneClock = 0;
    }

    size_t ClocksAsked()
    {
        std::lock_guard lock(Mutex);
        return FirstRequest.size();
    }

    std::atomic<int> Running{0};
    std::atomic<int> MostAtOnce{0};
    std::atomic<int> Total{0};
    std::atomic<int> Failed{0};
    std::mutex Mutex; // guards what follows
    std::map<std::string, std::chrono::steady_clock::time_point> FirstRequest;
    std::vector<std::string> Peers;
    std::map<std::string, int> RunningTo;
    int MostAtOnceToOneClock = 0;
    std::function<void(const std::string &peer, int item, bool read)> AfterRequest;

private:
    struct Counted : ClockReader
    {
        Counted(RequestCounter &counter, std::unique_ptr<ClockReader> real, std::string peer)
            : Counter(counter)
            , Real(std::move(real))
            , Peer(std::move(peer))
        {
        }

        bool Read(int item, char (&value)[SnmpValueBufferSize]) override
        {
            const int running = ++Counter.Running;
            int most = Counter.MostAtOnce;
            while (running > most && !Counter.MostAtOnce.compare_exchange_weak(most, running)) {
            }
            ++Counter.Total;
            {
                std::lock_guard lock(Counter.Mutex);
                Counter.FirstRequest.emplace(Peer, std::chrono::steady_clock::now());
                Counter.MostAtOnceToOneClock = std::max(Counter.MostAtOnceToOneClock, ++Counter.RunningTo[Peer]);
            }
            const bool read = Real->Read(item, value);
            if (!read)
                ++Counter.Failed;
            {
                std::lock_guard lock(Counter.Mutex);
                Counter.Peers.push_back(Peer);
                --Counter.RunningTo[Peer];
            }
            --Counter.Running;
            if (Counter.AfterRequest)
                Counter.AfterRequest(Peer, item, read);
            return read;
        }
        std::string LocalFailure() const override { return Real->LocalFailure(); }

        RequestCounter &Counter;
        std::unique_ptr<ClockReader> Real;
        std::string Peer;
    };
};
