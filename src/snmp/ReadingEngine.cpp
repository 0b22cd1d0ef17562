#include "snmp/ReadingEngine.h"

#include "platform/DescriptorLimit.h"
#include "platform/SiteLog.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

struct CReadingEngine::State
{
    ReadingPlan Plan;
    RowSink OnRow;
    EndSink OnEnd;
    FailSink OnFail;

    // Asked once, by a stop or a local failure; every thread of the reading waits on it.
    std::stop_source Stopping;
    std::mutex Mutex; // guards what follows, and every call of the sinks
    std::condition_variable_any Wake;
    bool Finished = false;
    std::vector<std::optional<ClockValues>> Done;
    size_t NextToHandOn = 0;
    size_t HandedOn = 0;

    // The clocks in the order in which they are taken; NextClock is the next place in it.
    std::vector<size_t> StartOrder;
    std::atomic<size_t> NextClock{0};
    std::atomic<int> ClocksDone{0};
    std::atomic<int> ClocksUnknown{0};
    std::jthread Coordinator;
    std::promise<void> EndedPromise;
    std::shared_future<void> Ended = EndedPromise.get_future().share();

    bool IsStopped() const { return Stopping.stop_requested(); }

    // No sink call starts once this has returned; one under way has ended.
    void Stop()
    {
        Stopping.request_stop();
        std::lock_guard lock(Mutex);
    }

    // False when the reading was stopped during the pause.
    bool Pause()
    {
        std::unique_lock lock(Mutex);
        Wake.wait_for(lock, Stopping.get_token(), Plan.RetryPause, [] { return false; });
        return !IsStopped();
    }

    // Ends the reading, keeping what was handed on.
    void Fail(const std::string &why)
    {
        std::lock_guard lock(Mutex);
        if (!Stopping.request_stop())
            return;
        if (OnFail)
            OnFail(why);
    }

    void HandOn(ClockValues &&row)
    {
        std::lock_guard lock(Mutex);
        if (IsStopped())
            return;
        if (!Plan.InInventoryOrder) {
            OnRow(std::move(row));
            if (++HandedOn == Done.size())
                OnEnd();
            return;
        }
        Done[static_cast<size_t>(row.Clock)] = std::move(row);
        while (NextToHandOn < Done.size() && Done[NextToHandOn]) {
            OnRow(std::move(*Done[NextToHandOn]));
            Done[NextToHandOn].reset();
            ++NextToHandOn;
        }
        if (NextToHandOn == Done.size())
            OnEnd();
    }

    // One clock, item after item; nothing when the reading was stopped meanwhile.
    std::optional<ClockValues> ReadClock(const OpenClockReader &open, size_t clock)
    {
        ClockValues row;
        row.Clock = static_cast<int>(clock);
        const std::unique_ptr<ClockReader> reader = open(Plan.Peers[clock]);
        char value[SnmpValueBufferSize];
        // A read that failed on this machine's side says nothing about the clock.
        const auto locallyFailed = [&] {
            const std::string why = reader->LocalFailure();
            if (!why.empty())
                Fail(why);
            return !why.empty();
        };
        if (locallyFailed())
            return std::nullopt;
        for (size_t item = 0; item < Plan.ObjectIds.size(); ++item) {
            // The round trip goes by the steady clock: a step of the system's clock during a read would
            // otherwise make it negative or huge.
            ValueTiming timing;
            const auto read = [&] {
                const auto sent = std::chrono::steady_clock::now();
                const bool answered = reader->Read(static_cast<int>(item), value) && value[0] != '\0';
                timing.RoundTrip =
                    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - sent);
                timing.AnsweredAt = Plan.Now();
                return answered;
            };
            bool ok = read();
            if (!ok) {
                if (locallyFailed() || !Pause())
                    return std::nullopt;
                ok = read();
            }
            if (IsStopped() || (!ok && locallyFailed()))
                return std::nullopt;
            if (!ok) {
                row.Found.FailedItem = item;
                break;
            }
            row.Found.Timings.push_back(timing);
            row.Found.Values.push_back(ClockTextToUtf8(value, Plan.ClockEncoding));
        }
        row.Found.ReadAt = Plan.Now();
        return row;
    }

    void ReadClocks(const OpenClockReader &open)
    {
        for (;;) {
            const size_t next = NextClock++;
            if (next >= StartOrder.size() || IsStopped())
                return;
            const size_t clock = StartOrder[next];
            std::optional<ClockValues> row = ReadClock(open, clock);
            if (!row)
                return;
            ClocksUnknown += row->Found.FailedItem ? 1 : 0;
            ++ClocksDone;
            HandOn(std::move(*row));
        }
    }

    // False when this reading was stopped meanwhile.
    bool AwaitEarlier()
    {
        const auto deadline = std::chrono::steady_clock::now() + LongestRead(Plan.Access);
        for (const std::shared_future<void> &earlier : Plan.Earlier) {
            while (earlier.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
                if (IsStopped())
                    return false;
                if (std::chrono::steady_clock::now() >= deadline)
                    return true;
            }
        }
        return !IsStopped();
    }

    // The plan's ReadFirst clocks, then every other clock in inventory order.
    void OrderClocks()
    {
        const size_t clocks = Plan.Peers.size();
        std::vector<bool> taken(clocks, false);
        StartOrder.reserve(clocks);
        for (const int first : Plan.ReadFirst) {
            if (first < 0 || static_cast<size_t>(first) >= clocks || taken[static_cast<size_t>(first)])
                continue;
            taken[static_cast<size_t>(first)] = true;
            StartOrder.push_back(static_cast<size_t>(first));
        }
        for (size_t clock = 0; clock < clocks; ++clock) {
            if (!taken[clock])
                StartOrder.push_back(clock);
        }
    }

    // Each clock in flight holds a socket; a reading that took every descriptor would see clocks fail
    // for want of one, and leave none for the rest of the program.
    size_t ThreadCount()
    {
        const size_t wanted = std::min(Plan.Peers.size(), static_cast<size_t>(std::max(Plan.Concurrency, 1)));
        const size_t allowed = static_cast<size_t>(std::max(DescriptorLimit::Spare() - DescriptorReserve, 1));
        if (allowed < wanted) {
            SiteLog::Write("打开文件数上限只够同时读取 " + std::to_string(allowed) + " 台时钟（要求 "
                           + std::to_string(wanted) + " 台）");
        }
        return std::min(wanted, allowed);
    }

    void Run()
    {
        if (Plan.Peers.empty()) {
            std::lock_guard lock(Mutex);
            if (!IsStopped())
                OnEnd();
        } else if (AwaitEarlier()) {
            const OpenClockReader open = Plan.Readers(Plan.ObjectIds, Plan.Access);
            const size_t threads = ThreadCount();
            // Joined as they go out of scope, before the reading ends.
            std::vector<std::jthread> readers;
            for (size_t i = 1; i < threads; ++i) {
                try {
                    readers.push_back(Plan.StartThread([this, &open] { ReadClocks(open); }));
                } catch (const std::system_error &error) {
                    Fail(LocalShortageText + std::string("无法创建读取线程（") + error.code().message() + "）");
                    break;
                }
            }
            ReadClocks(open);
        }
        End();
    }

    void End()
    {
        std::lock_guard lock(Mutex);
        Finished = true;
        EndedPromise.set_value();
        Wake.notify_all();
    }
};

CReadingEngine::CReadingEngine(ReadingPlan plan, RowSink onRow, EndSink onEnd, FailSink onFail)
    : m_state(std::make_shared<State>())
{
    m_state->Plan = std::move(plan);
    m_state->OnRow = std::move(onRow);
    m_state->OnEnd = std::move(onEnd);
    m_state->OnFail = std::move(onFail);
    m_state->Done.resize(m_state->Plan.Peers.size());
    m_state->OrderClocks();
    PrepareSnmpLibrary();
    // The thread keeps the state alive, so that an engine that is gone before its threads have ended
    // leaves them nothing freed to touch.
    try {
        m_state->Coordinator = m_state->Plan.StartThread([state = m_state] { state->Run(); });
    } catch (const std::system_error &error) {
        m_state->Fail(LocalShortageText + std::string("无法创建读取线程（") + error.code().message() + "）");
        m_state->End();
    }
}

CReadingEngine::~CReadingEngine()
{
    Stop();
    // The coordinator's thread holds the state too: it must not be the one to destroy its own jthread.
    if (!m_state->Coordinator.joinable())
        return;
    if (WaitFinished(std::chrono::steady_clock::now() + std::chrono::seconds(1)))
        m_state->Coordinator.join();
    else
        m_state->Coordinator.detach();
}

void CReadingEngine::Detach()
{
    Stop();
    if (m_state->Coordinator.joinable())
        m_state->Coordinator.detach();
}

void CReadingEngine::Stop()
{
    m_state->Stop();
}

bool CReadingEngine::WaitFinished(std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_state->Mutex);
    return m_state->Wake.wait_until(lock, deadline, [this] { return m_state->Finished; });
}

std::shared_future<void> CReadingEngine::Ended() const
{
    return m_state->Ended;
}

bool CReadingEngine::Finished() const
{
    std::lock_guard lock(m_state->Mutex);
    return m_state->Finished;
}

int CReadingEngine::ClocksDone() const
{
    return m_state->ClocksDone;
}

int CReadingEngine::ClocksUnknown() const
{
    return m_state->ClocksUnknown;
}
