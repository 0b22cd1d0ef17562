#include "snmp/ReadingController.h"

#include "controls/ColorListCtrl.h"
#include "platform/Clock.h"
#include "platform/SiteLog.h"
#include "site/Site.h"
#include "snmp/GridSetUp.h"
#include "snmp/ReadingEngine.h"
#include "snmp/ReadingHost.h"
#include "snmp/SiteReadingPlan.h"

#include <QHeaderView>

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

namespace {

// How long the user-interface thread adds rows at a stretch before it lets everything else run.
constexpr auto RowStretch = std::chrono::milliseconds(15);
// How often the status line shows a reading's progress.
constexpr auto ProgressInterval = std::chrono::milliseconds(100);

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
// Returns the row, or -1.
int AddClockRow(CColorListCtrl &grid, const QStringList &texts, int catalogueCount)
{
    const QStringList fitting = texts.mid(0, grid.ColumnCapacity - 1);
    const int row = grid.AddRow(&fitting, static_cast<unsigned>(-1));
    if (row < 0)
        return row;
    for (int column = fitting.size(); column < texts.size(); ++column)
        grid.SetItemText(row, column, texts[column]);
    ColourClockRow(grid, row, catalogueCount);
    return row;
}

// "未知" goes into the failing item's own cell. A hidden item's cell is not seen, so the first shown
// value cell after it, which has no value, says "未知" as well.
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

} // namespace

// One reading: the copies it took when it started, its engine, and the rows that the engine's threads
// have handed on and the user-interface thread has not yet added.
struct CReadingController::Run
{
    struct Incoming
    {
        std::mutex Mutex;
        std::deque<ClockValues> Rows;
        bool Ended = false;
        std::string Failure; // why the reading ended on this machine's side
        bool Posted = false; // a call that adds the rows is on its way
    };

    int Id = 0;
    std::vector<QStringList> Inventory; // the seven inventory texts of each clock
    GridColumns Columns;
    int CatalogueCount = 0;
    int HighlightedClock = -1;
    bool GridEmptied = false;
    // The rows this reading has put into the grid, and those of them that end in "未知".
    int RowsShown = 0;
    int UnknownShown = 0;
    std::chrono::steady_clock::time_point Started;
    Clock::TimePoint StartedAt;
    std::shared_ptr<Incoming> Queue = std::make_shared<Incoming>();
    // Last, so that it goes first: its threads stop before anything they use.
    std::unique_ptr<CReadingEngine> Engine;

    int Total() const { return static_cast<int>(Inventory.size()); }
};

CReadingController::CReadingController(ReadingHost &host)
    : m_host(host)
{
    m_progress.setInterval(ProgressInterval);
    connect(&m_progress, &QTimer::timeout, this, &CReadingController::ShowProgress);
}

CReadingController::~CReadingController()
{
    Stop();
    if (!WaitForStopped(std::chrono::steady_clock::now() + std::chrono::seconds(1))) {
        for (const std::unique_ptr<Run> &run : m_stopped)
            run->Engine->Detach();
    }
}

void CReadingController::Toggle()
{
    if (m_running)
        Stop();
    else
        Start();
}

void CReadingController::Start()
{
    ReapStopped();
    auto run = std::make_unique<Run>();
    run->Id = m_nextRunId++;
    const std::shared_ptr<const Site> site = m_host.CurrentSite();
    run->Columns = GridColumnsOf(*site);
    SiteReadingPlan planned = PlanReadingOf(*site);
    ReadingPlan plan = std::move(planned.Plan);
    for (const std::vector<std::string> &texts : planned.InventoryTexts) {
        QStringList row;
        for (const std::string &text : texts)
            row << QString::fromStdString(text);
        run->Inventory.push_back(row);
    }
    run->CatalogueCount = static_cast<int>(plan.ObjectIds.size());
    plan.Concurrency = Concurrency > 0 ? Concurrency : site->Settings.ReadingConcurrency;
    plan.RetryPause = RetryPause;
    plan.Readers = Readers;
    if (StartThread)
        plan.StartThread = StartThread;
    // What a stopped reading still has under way ends before this one asks any clock.
    for (const std::unique_ptr<Run> &stopped : m_stopped) {
        if (!stopped->Engine->Finished())
            plan.Earlier.push_back(stopped->Engine->Ended());
    }

    m_host.SetReadButtonCaption(StopCaption);
    // The grid empties as the reading's first change, after the rest of this turn: the schedule saves
    // the grid of the previous reading right after it started this one.
    const int id = run->Id;
    m_handOver.Post([this, id] {
        if (m_running && m_running->Id == id && !m_running->GridEmptied)
            EmptyGrid(*m_running);
    });

    // The engine's threads only queue rows and ask for them to be added; the engine stops calling
    // once it has been stopped, before this object or its console can go.
    std::shared_ptr<Run::Incoming> queue = run->Queue;
    const auto handOn = [this, queue, id](ClockValues *row, const std::string *failure) {
        std::lock_guard lock(queue->Mutex);
        if (row)
            queue->Rows.push_back(std::move(*row));
        else if (failure)
            queue->Failure = *failure;
        else
            queue->Ended = true;
        if (!queue->Posted) {
            queue->Posted = true;
            PostAddRows(id);
        }
    };
    run->Started = std::chrono::steady_clock::now();
    run->StartedAt = Clock::Current().Now();
    run->Engine = std::make_unique<CReadingEngine>(
        std::move(plan), [handOn](ClockValues &&row) { handOn(&row, nullptr); }, [handOn] { handOn(nullptr, nullptr); },
        [handOn](const std::string &why) { handOn(nullptr, &why); });
    m_running = std::move(run);
    ShowProgress();
    m_progress.start();
}

void CReadingController::PostAddRows(int runId)
{
    m_handOver.Post([this, runId] { AddRows(runId); });
}

void CReadingController::EmptyGrid(Run &run)
{
    // The highlight names the clock that writes go to; it comes back on the same clock's row when that
    // row is added again, unless the operator has highlighted another row by then.
    const auto start = std::chrono::steady_clock::now();
    CColorListCtrl &grid = *m_host.ReadingGrid();
    run.HighlightedClock = grid.FirstSelectedRow();
    run.GridEmptied = true;
    grid.DeleteAllRows();
    m_shown = {run.StartedAt, std::vector<std::optional<ClockReading>>(run.Inventory.size())};
    // A reload may have changed the catalogue since the grid was laid out: lay it out anew then, so
    // that every value stands under its own item's heading.
    if (!GridHasColumns(grid, run.Columns))
        LayOutGridColumns(grid, run.Columns);
    LongestStretch = std::max(LongestStretch, std::chrono::steady_clock::now() - start);
}

void CReadingController::AddRows(int runId)
{
    // A stopped reading's rows that were already on their way are dropped here.
    if (!m_running || m_running->Id != runId)
        return;
    const auto start = std::chrono::steady_clock::now();
    std::string failure;
    const bool ended = AddQueuedRows(*m_running, start + RowStretch, failure);
    LongestStretch = std::max(LongestStretch, std::chrono::steady_clock::now() - start);
    if (!failure.empty())
        EndOnLocalFailure(failure);
    else if (ended)
        Finish();
}

bool CReadingController::AddQueuedRows(Run &run, std::chrono::steady_clock::time_point until, std::string &failure)
{
    // The rows and the reading they show start from an empty grid.
    if (!run.GridEmptied)
        EmptyGrid(run);
    CColorListCtrl &grid = *m_host.ReadingGrid();
    for (;;) {
        ClockValues row;
        {
            std::lock_guard lock(run.Queue->Mutex);
            if (run.Queue->Rows.empty()) {
                run.Queue->Posted = false;
                failure = run.Queue->Failure;
                return run.Queue->Ended;
            }
            row = std::move(run.Queue->Rows.front());
            run.Queue->Rows.pop_front();
        }
        QStringList texts = run.Inventory[static_cast<size_t>(row.Clock)];
        for (const std::string &value : row.Found.Values)
            texts << QString::fromStdString(value);
        const bool failed = row.Found.FailedItem.has_value();
        if (failed)
            AppendUnknown(texts, run.Columns.Hidden);
        AddClockRow(grid, texts, run.CatalogueCount);
        m_shown.Clocks[static_cast<size_t>(row.Clock)] = std::move(row.Found);
        ++run.RowsShown;
        run.UnknownShown += failed ? 1 : 0;
        if (row.Clock == run.HighlightedClock && grid.FirstSelectedRow() < 0)
            grid.HighlightRow(row.Clock);
        if (std::chrono::steady_clock::now() >= until) {
            PostAddRows(run.Id); // the rest after whatever else waits, paints included
            return false;
        }
    }
}

void CReadingController::Finish()
{
    const Run &run = *m_running;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - run.Started).count();
    m_progress.stop();
    m_host.SetReadButtonCaption(ReadCaption);
    m_host.ShowReadingStatus(QString::fromUtf8("读取完成：%1 台，未知 %2，用时 %3 秒")
                                 .arg(run.Total())
                                 .arg(run.Engine->ClocksUnknown())
                                 .arg(seconds, 0, 'f', 1),
                             0, -1);
    Retire(std::move(m_running));
}

void CReadingController::Stop()
{
    if (!m_running)
        return;
    m_running->Engine->Stop();
    m_host.ShowReadingStatus(ShowStoppedRows(*m_running), 0, -1);
    Retire(std::move(m_running));
}

QString CReadingController::ShowStoppedRows(Run &run)
{
    // The grid keeps every row complete up to the first clock not yet done: the rows already handed on
    // go in now, so that the count below is what the grid shows.
    std::string ignored;
    AddQueuedRows(run, std::chrono::steady_clock::time_point::max(), ignored);
    m_progress.stop();
    m_host.SetReadButtonCaption(ReadCaption);
    return QString::fromUtf8("读取已停止：%1/%2 台，未知 %3").arg(run.RowsShown).arg(run.Total()).arg(run.UnknownShown);
}

void CReadingController::EndOnLocalFailure(const std::string &why)
{
    const QString text = QString::fromStdString(why) + QString::fromUtf8("，") + ShowStoppedRows(*m_running);
    SiteLog::Write(text.toStdString());
    m_host.ShowReadingStatus(text, 0, -1);
    Retire(std::move(m_running));
}

void CReadingController::ShowProgress()
{
    if (!m_running)
        return;
    const int done = m_running->Engine->ClocksDone();
    m_host.ShowReadingStatus(QString::fromUtf8("读取中 %1/%2 台，未知 %3")
                                 .arg(done)
                                 .arg(m_running->Total())
                                 .arg(m_running->Engine->ClocksUnknown()),
                             done, m_running->Total());
}

void CReadingController::Retire(std::unique_ptr<Run> run)
{
    // A stopped reading's threads may still be inside a request; they end on their own, shortly.
    m_stopped.push_back(std::move(run));
    ReapStopped();
}

void CReadingController::ReapStopped()
{
    std::erase_if(m_stopped, [](const std::unique_ptr<Run> &run) { return run->Engine->Finished(); });
}

bool CReadingController::WaitForStopped(std::chrono::steady_clock::time_point deadline)
{
    for (const std::unique_ptr<Run> &run : m_stopped)
        run->Engine->WaitFinished(deadline);
    ReapStopped();
    return m_stopped.empty();
}

void ToggleReading(ReadingHost &console)
{
    console.Reading().Toggle();
}

void StopReading(ReadingHost &console)
{
    console.Reading().Stop();
}
