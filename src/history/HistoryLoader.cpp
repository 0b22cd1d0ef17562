#include "history/HistoryLoader.h"

#include "store/HistoryStore.h"

#include <sqlite3.h>

struct CHistoryLoader::Connection
{
    CHistoryStore Store;
};

CHistoryLoader::CHistoryLoader(std::string storePath, Deliver deliver)
    : m_storePath(std::move(storePath))
    , m_deliver(std::move(deliver))
    , m_connection(std::make_unique<Connection>())
    , m_thread([this](std::stop_token stop) { Run(stop); })
{
}

CHistoryLoader::~CHistoryLoader()
{
    m_thread.request_stop();
    {
        // A query under way ends at its next step; the store is not closed meanwhile (that takes the lock).
        std::lock_guard lock(m_mutex);
        if (m_connection->Store.IsOpen())
            sqlite3_interrupt(m_connection->Store.Handle());
    }
    m_changed.notify_all();
    m_thread.join();
}

void CHistoryLoader::Load(HistoryRequest request)
{
    {
        std::lock_guard lock(m_mutex);
        // A load that must be made stays one when a mere look for new readings replaces it.
        if (m_pending && m_pending->Always)
            request.Always = true;
        m_pending = std::move(request);
    }
    m_changed.notify_all();
}

void CHistoryLoader::Run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        HistoryRequest request;
        {
            std::unique_lock lock(m_mutex);
            if (!m_changed.wait(lock, stop, [this] { return m_pending.has_value(); }))
                break;
            request = std::move(*m_pending);
            m_pending.reset();
        }
        std::optional<HistoryLoad> load = LoadNow(std::move(request), stop);
        if (load && !stop.stop_requested())
            m_deliver(std::move(*load));
    }
    std::lock_guard lock(m_mutex);
    m_connection->Store.Close();
}

std::optional<HistoryLoad> CHistoryLoader::LoadNow(HistoryRequest request, std::stop_token stop)
{
    HistoryLoad load;
    CHistoryStore &store = m_connection->Store;
    // A look for new readings says a failure once: the window shows it until something changes.
    const auto fail = [&]() -> std::optional<HistoryLoad> {
        {
            std::lock_guard lock(m_mutex);
            store.Close();
        }
        const bool again = !request.Always && !m_lastError.empty() && load.Error == m_lastError;
        m_lastReadingId = -1;
        m_lastError = load.Error;
        if (again)
            return std::nullopt;
        load.Request = std::move(request);
        return std::move(load);
    };
    if (!store.IsOpen()) {
        // A store that does not exist yet may be made by the next reading: every load tries again.
        bool opened = false;
        {
            std::lock_guard lock(m_mutex);
            opened = store.Open(m_storePath, HistoryAccess::ReadOnly, load.Error);
        }
        if (!opened)
            return fail();
    }
    const auto started = std::chrono::steady_clock::now();
    if (!LatestReadingId(store, load.LatestReadingId, load.Error))
        return fail();
    if (!request.Always && load.LatestReadingId == m_lastReadingId && m_lastRange == request.Range)
        return std::nullopt;
    const std::optional<std::chrono::system_clock::time_point> from = RangeStart(request.Range, request.Now);
    ClockHistory history;
    if (!LoadClockHistory(store, request.Clock, from, history, load.Error))
        return fail();
    const auto loaded = std::chrono::steady_clock::now();
    load.LoadTime = std::chrono::duration_cast<std::chrono::microseconds>(loaded - started);
    if (stop.stop_requested())
        return std::nullopt;
    load.View = BuildHistoryView(history, *request.SiteShown, from, request.Now);
    load.BuildTime = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - loaded);
    load.Succeeded = true;
    m_lastReadingId = load.LatestReadingId;
    m_lastRange = request.Range;
    m_lastError.clear();
    load.Request = std::move(request);
    return load;
}
