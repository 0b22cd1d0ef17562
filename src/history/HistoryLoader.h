#pragma once

#include "history/HistoryView.h"
#include "store/ClockHistory.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

struct Site;

// One load of a clock's window: which clock, from when, and the site whose catalogue the view follows.
struct HistoryRequest
{
    std::shared_ptr<const Site> SiteShown;
    ClockIdentity Clock;
    HistoryRange Range = HistoryRange::Week;
    std::chrono::system_clock::time_point Now;
    // Load even when the store has no reading since the last load of the same range.
    bool Always = true;
};

// What a load found: the view, or why there is none (no store yet, a store that cannot be read).
struct HistoryLoad
{
    HistoryRequest Request;
    bool Succeeded = false;
    std::string Error;
    int64_t LatestReadingId = 0;
    HistoryView View;
    std::chrono::microseconds LoadTime{0};  // the store's part
    std::chrono::microseconds BuildTime{0}; // the view's
};

// A window's loads, on a thread of their own with the window's own read-only connection to the store, so
// that a long history or a store that another program holds does not stop the user-interface thread. A
// request given while one is loading waits; a newer one replaces it. A request that does not say Always
// is answered only when the store has a reading that the last load had not, or when it fails otherwise
// than the last load did. Each load goes to deliver, called on the loader's thread.
class CHistoryLoader
{
public:
    using Deliver = std::function<void(HistoryLoad &&load)>;

    CHistoryLoader(std::string storePath, Deliver deliver);
    // Cuts a load short and waits for the thread.
    ~CHistoryLoader();
    CHistoryLoader(const CHistoryLoader &) = delete;
    CHistoryLoader &operator=(const CHistoryLoader &) = delete;

    void Load(HistoryRequest request);

private:
    void Run(std::stop_token stop);
    // Nothing when the request needs no answer.
    std::optional<HistoryLoad> LoadNow(HistoryRequest request, std::stop_token stop);

    const std::string m_storePath;
    const Deliver m_deliver;
    std::mutex m_mutex;
    std::condition_variable_any m_changed;
    std::optional<HistoryRequest> m_pending;
    // The loader thread's own; the store's handle is shared under m_mutex only for an interrupt.
    struct Connection;
    std::unique_ptr<Connection> m_connection;
    // What the last load found: its range and the store's latest reading, or why it failed.
    std::optional<HistoryRange> m_lastRange;
    int64_t m_lastReadingId = -1;
    std::string m_lastError;
    // Last, so that it goes first: the thread ends before anything it uses.
    std::jthread m_thread;
};
