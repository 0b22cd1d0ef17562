#pragma once

#include "site/Reading.h"
#include "snmp/ClockReader.h"

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// What one reading reads: every clock's peer text in inventory order, and the catalogue's object
// identifiers in catalogue order.
struct ReadingPlan
{
    std::vector<std::string> Peers;
    std::vector<std::string> ObjectIds;
    // Clocks in flight at once; 1 reads one clock after another.
    int Concurrency = 64;
    // Clocks (indexes into Peers) that are asked before the others, in this order; the rest follow in
    // inventory order. Only which clock a free place in flight takes next follows it: the rows are handed
    // on as InInventoryOrder says. An index out of range, or one given twice, is left out.
    std::vector<int> ReadFirst;
    // How the clocks are asked, and the encoding of their texts; a site's settings say which.
    ReadAccess Access = ReadAccessOf(ClockAdminSettings{});
    std::string ClockEncoding = ClockAdminSettings{}.ClockEncoding;
    // The rows are handed on in inventory order, each once every row before it is done; otherwise each
    // as soon as its clock is done.
    bool InInventoryOrder = true;
    // The wait before the second attempt at a value, for that clock alone.
    std::chrono::milliseconds RetryPause{3000};
    ClockReaderSource Readers = SnmpClockReaders;
    // Readings stopped before this one (CReadingEngine::Ended): its first request waits until their
    // threads have ended, so that no clock is asked twice at once; at most LongestRead(Access) long.
    std::vector<std::shared_future<void>> Earlier;
    // Starts each of the reading's threads; throws std::system_error when the system cannot.
    std::function<std::jthread(std::function<void()> body)> StartThread = [](std::function<void()> body) {
        return std::jthread(std::move(body));
    };
    // When a value's answer came and when a clock's reading ended; called on the reading's threads.
    std::function<std::chrono::system_clock::time_point()> Now = [] { return std::chrono::system_clock::now(); };
};

// Clocks kept in flight beside the other descriptors the program needs.
inline constexpr int DescriptorReserve = 32;

// What the reading found of the plan's clock Clock.
struct ClockValues
{
    int Clock = 0;
    ClockReading Found;
};

// Reads every clock of a plan: up to Concurrency clocks at once, each on a thread of its own with a
// session of its own, the plan's ReadFirst clocks first and then the others in inventory order; for
// each clock its items in catalogue order, one request at a time, a failed or empty value asked once
// more after the pause, a second failure ending the clock at that item. The rows are handed on in
// inventory order, each as soon as it and every row before it are done (or, unless the plan asks for
// inventory order, each as soon as its clock is done). The clocks in flight are fewer than Concurrency
// when the descriptor limit leaves fewer sockets.
// A failure on this machine's side (no socket, no thread) ends the reading: it is never taken for a
// clock that does not answer.
class CReadingEngine
{
public:
    using RowSink = std::function<void(ClockValues &&row)>;
    using EndSink = std::function<void()>;
    using FailSink = std::function<void(const std::string &why)>;

    // Starts at once. onRow, onEnd and onFail run on the engine's threads, one call at a time; onEnd
    // follows the last row of a reading that was not stopped. onFail, instead of onEnd, says why the
    // reading ended on a local failure (a text beginning with "本机资源不足："); the rows handed on
    // before it stay, no row follows. When not even the reading's first thread can be started, onFail
    // runs within the constructor.
    CReadingEngine(ReadingPlan plan, RowSink onRow, EndSink onEnd, FailSink onFail = {});
    // Stops, and waits at most a second for the threads (they finish a request that is under way and
    // drop its result).
    ~CReadingEngine();
    CReadingEngine(const CReadingEngine &) = delete;
    CReadingEngine &operator=(const CReadingEngine &) = delete;

    // No row and no end reaches the sinks once this has returned; requests under way are abandoned.
    void Stop();
    // Stops, and lets the threads end on their own, so that the engine can go at once.
    void Detach();
    // Waits until every thread of the reading has ended, at most until the deadline.
    bool WaitFinished(std::chrono::steady_clock::time_point deadline);
    bool Finished() const;
    // Ready once every thread of the reading has ended; outlives the engine.
    std::shared_future<void> Ended() const;

    // How far the reading has got: clocks whose reading is done, and those of them that stopped
    // answering; rows may still wait to be handed on behind an earlier clock.
    int ClocksDone() const;
    int ClocksUnknown() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};
