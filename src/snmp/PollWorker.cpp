#include "snmp/PollWorker.h"

#include "console/MonitoringTables.h"
#include "controls/ColorListCtrl.h"
#include "platform/TextCodec.h"
#include "snmp/GridSetUp.h"
#include "snmp/ReadingHost.h"
#include "snmp/SnmpGetValue.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QMetaObject>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

std::shared_ptr<PollWorkerState> PollWorkerHandle;
bool (*PollReadValue)(const char *peer, const char *objectId, char *value) = SnmpGetValue;
std::chrono::milliseconds PollRetryPause{3000};
std::chrono::nanoseconds LongestGridChange{0};

namespace {

// Held around every request, so that a worker started right after a stop sends its first request only
// once the stopped worker's last one has ended.
std::mutex RequestMutex;

// Workers that were stopped but whose thread may still be finishing its request. UI thread only.
std::vector<std::shared_ptr<PollWorkerState>> StoppedWorkers;

struct WorkerThreadEnd
{
    PollWorkerState &State;
    ~WorkerThreadEnd() { State.Finished = true; }
};

// Runs change on the user-interface thread, unless the worker has been stopped by the time it gets there.
void PostGridChange(const std::shared_ptr<PollWorkerState> &self, std::function<void()> change)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, change = std::move(change)] {
            if (self->Stopped)
                return;
            const auto start = std::chrono::steady_clock::now();
            change();
            LongestGridChange = std::max(LongestGridChange, std::chrono::steady_clock::now() - start);
        },
        Qt::QueuedConnection);
}

// Copies text into one of the worker's 64-byte buffers; a text that does not fit is not cut short
// (a shortened identifier could name another object), it makes the read fail instead.
bool CopyToBuffer(const std::string &text, char (&buffer)[SnmpValueBufferSize])
{
    std::memset(buffer, 0, sizeof buffer);
    if (text.size() >= sizeof buffer)
        return false;
    std::memcpy(buffer, text.data(), text.size());
    return true;
}

bool ReadOnce(PollWorkerState &self, const char *peer, const char *objectId, char *value)
{
    std::lock_guard lock(RequestMutex);
    if (self.Stopped)
        return false;
    return PollReadValue(peer, objectId, value) && value[0] != '\0';
}

// False when the worker was stopped during the pause.
bool PauseBeforeRetry(PollWorkerState &self)
{
    std::unique_lock lock(self.PauseMutex);
    return !self.Pause.wait_for(lock, PollRetryPause, [&self] { return self.Stopped.load(); });
}

bool GridHasColumns(const CColorListCtrl &grid, const GridColumns &columns)
{
    if (grid.columnCount() != columns.Headings.size())
        return false;
    for (int column = 0; column < grid.columnCount(); ++column) {
        if (grid.headerItem()->text(column) != columns.Headings[column]
            || grid.isColumnHidden(column) != columns.Hidden[column])
            return false;
    }
    return true;
}

// A row with more texts than the grid has colour slots would be refused and put every later row out of
// step with its clock; such a row is added with the texts that fit, and the rest are set cell by cell.
void AddClockRow(CColorListCtrl &grid, const QStringList &texts, int catalogueCount)
{
    const QStringList fitting = texts.mid(0, grid.ColumnCapacity - 1);
    const int row = grid.AddRow(&fitting, static_cast<unsigned>(-1));
    if (row < 0)
        return;
    for (int column = fitting.size(); column < texts.size(); ++column)
        grid.SetItemText(row, column, texts[column]);
    ColourClockRow(grid, row, catalogueCount);
}

// "未知" goes into the failing item's own cell, where the export finds it. A hidden item's cell is not
// seen, so the first shown value cell after it, which has no value, says "未知" as well.
void AppendUnknown(QStringList &texts, const std::vector<bool> &hiddenColumns)
{
    const auto failed = static_cast<size_t>(texts.size());
    texts << QString::fromUtf8(UnknownValue);
    if (failed >= hiddenColumns.size() || !hiddenColumns[failed])
        return;
    const auto shown = std::find(hiddenColumns.begin() + failed + 1, hiddenColumns.end(), false);
    if (shown == hiddenColumns.end())
        return;
    texts.resize(shown - hiddenColumns.begin());
    texts << QString::fromUtf8(UnknownValue);
}

void JoinFinishedWorkers()
{
    std::erase_if(StoppedWorkers, [](const std::shared_ptr<PollWorkerState> &worker) {
        if (!worker->Finished)
            return false;
        worker->Thread.join();
        return true;
    });
}

} // namespace

PollWorkerState::~PollWorkerState()
{
    if (Thread.joinable())
        Thread.detach();
}

int PollWorker(ReadingHost *console, std::shared_ptr<PollWorkerState> self)
{
    WorkerThreadEnd end{*self};

    // A reload may have changed the catalogue since the grid was laid out: lay it out anew then, so
    // that every value stands under its own item's heading.
    const GridColumns columns = CurrentGridColumns();
    // The highlight names the clock that writes go to; it comes back on the same clock's row when
    // that row is added again, unless the operator has highlighted another row by then.
    auto highlightedClock = std::make_shared<int>(-1);
    PostGridChange(self, [console, columns, highlightedClock] {
        CColorListCtrl &grid = *console->ReadingGrid();
        *highlightedClock = grid.FirstSelectedRow();
        grid.DeleteAllRows();
        if (!GridHasColumns(grid, columns))
            LayOutGridColumns(grid, columns);
    });

    char peer[SnmpValueBufferSize];
    char objectId[SnmpValueBufferSize];
    char value[SnmpValueBufferSize];
    for (int clock = 0;; ++clock) {
        QStringList texts;
        bool peerFits;
        {
            std::lock_guard lock(TablesMutex);
            if (clock >= DeviceInventory.Count)
                break;
            texts = InventoryTexts(clock);
            peerFits = CopyToBuffer(DeviceInventory.IpText[clock], peer);
        }

        for (int item = 0;; ++item) {
            bool objectFits;
            {
                std::lock_guard lock(TablesMutex);
                if (item >= ColumnCatalogue.Count)
                    break;
                objectFits = CopyToBuffer(ColumnCatalogue.ObjectId[item], objectId);
            }
            const bool usable = peerFits && objectFits;
            std::memset(value, 0, sizeof value);
            bool read = usable && ReadOnce(*self, peer, objectId, value);
            if (!read) {
                if (!PauseBeforeRetry(*self))
                    return 0;
                read = usable && ReadOnce(*self, peer, objectId, value);
            }
            if (self->Stopped)
                return 0;
            if (!read) {
                AppendUnknown(texts, columns.Hidden);
                break;
            }
            texts << QString::fromStdString(ClockTextToUtf8(value));
        }

        int catalogueCount;
        {
            std::lock_guard lock(TablesMutex);
            catalogueCount = ColumnCatalogue.Count;
        }
        PostGridChange(self, [console, texts, catalogueCount, highlightedClock, clock] {
            CColorListCtrl &grid = *console->ReadingGrid();
            AddClockRow(grid, texts, catalogueCount);
            if (clock == *highlightedClock && grid.FirstSelectedRow() < 0)
                grid.HighlightRow(clock);
        });
    }

    PostGridChange(self, [console, self] {
        console->SetReadButtonCaption(ReadCaption);
        if (PollWorkerHandle == self) {
            PollWorkerHandle.reset();
            StoppedWorkers.push_back(self); // its thread ends right after this was posted
        }
    });
    return 0;
}

void ToggleReading(ReadingHost &console)
{
    if (PollWorkerHandle) {
        StopReading(console);
        return;
    }
    JoinFinishedWorkers();
    console.SetReadButtonCaption(StopCaption);
    auto worker = std::make_shared<PollWorkerState>();
    worker->Thread = std::thread([&console, worker] { PollWorker(&console, worker); });
    PollWorkerHandle = worker;
}

void StopReading(ReadingHost &console)
{
    if (!PollWorkerHandle)
        return;
    std::shared_ptr<PollWorkerState> worker;
    worker.swap(PollWorkerHandle);
    {
        std::lock_guard lock(worker->PauseMutex);
        worker->Stopped = true;
    }
    worker->Pause.notify_all();
    console.SetReadButtonCaption(ReadCaption);
    StoppedWorkers.push_back(worker);
}

bool WaitForStoppedWorkers(std::chrono::steady_clock::time_point deadline)
{
    for (const auto &worker : StoppedWorkers) {
        while (!worker->Finished && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    JoinFinishedWorkers();
    return StoppedWorkers.empty();
}
