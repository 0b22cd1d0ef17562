#include "reading/ReadingController.h"

#include "controls/ColorListCtrl.h"
#include "reading/ClockGridModel.h"
#include "platform/Clock.h"
#include "platform/SiteLog.h"
#include "site/Site.h"
#include "reading/GridSetUp.h"
#include "snmp/ReadingEngine.h"
#include "reading/ReadingHost.h"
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
    ReadingPurpose Purpose = ReadingPurpose::Read;
    std::shared_ptr<const Site> ReadSite; // the site whose clocks it reads
    int Clocks = 0;
    bool GridEmptied = false;
    // The clocks this reading has filled in the grid, and those of them that show "未知".
    int RowsShown = 0;
    int UnknownShown = 0;
    std::chrono::steady_clock::time_point Started;
    Clock::TimePoint StartedAt;
    std::shared_ptr<Incoming> Queue = std::make_shared<Incoming>();
    // Last, so that it goes first: its threads stop before anything they use.
    std::unique_ptr<CReadingEngine> Engine;

    int Total() const { return Clocks; }
};

CReadingController::CReadingController(ReadingHost &host)
    : m_host(host)
{
    m_progress.setInterval(ProgressInterval);
    connect(&m_progress, &QTimer::timeout, this, &CReadingController::ShowProgress);
}

CReadingController::~CReadingController()
{
    // A reading stopped as the console goes is no reading of the operator's.
    blockSignals(true);
    Stop();
    if (!WaitForStopped(std::chrono::steady_clock::now() + std::chrono::seconds(1))) {
        for (const std::unique_ptr<Run> &run : m_stopped)
            run->Engine->Detach();
    }
}

void CReadingController::Toggle(ReadingPurpose purpose)
{
    if (m_running)
        Stop();
    else
        Start(purpose);
}

void CReadingController::Start(ReadingPurpose purpose)
{
    ReapStopped();
    auto run = std::make_unique<Run>();
    run->Id = m_handOver.BeginRun();
    run->Purpose = purpose;
    const std::shared_ptr<const Site> site = m_host.CurrentSite();
    run->ReadSite = site;
    run->Clocks = static_cast<int>(site->DeviceInventory.size());
    // The clocks that answered nothing in the reading shown are asked first: their waits for an answer
    // then run beside the reading of the others.
    ReadingPlan plan = PlanReadingOf(*site, &ShownReading()).Plan;
    // Each clock's cells are filled as soon as that clock is done.
    plan.InInventoryOrder = false;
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
    // The grid's values empty as the reading's first change, after the rest of this turn: the schedule
    // saves the reading shown before right after it started this one.
    const int id = run->Id;
    m_handOver.PostForRun(id, [this] {
        if (!m_running->GridEmptied)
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
    m_handOver.PostForRun(runId, [this] { AddRows(); });
}

void CReadingController::EmptyGrid(Run &run)
{
    const auto start = std::chrono::steady_clock::now();
    CColorListCtrl &grid = *m_host.ReadingGrid();
    CClockGridModel &model = ClockModelOf(grid);
    run.GridEmptied = true;
    if (model.ShownSite() == run.ReadSite) {
        // The same clocks: every row stays, and so does the highlight.
        model.ShowReading({run.StartedAt,
                           std::vector<std::optional<ClockReading>>(run.ReadSite->DeviceInventory.size())});
    } else {
        // A reload has changed the site since the grid was laid out: it lists the site's clocks now, each
        // value under its own item's heading. The highlight stays on the same row.
        const int highlighted = grid.FirstSelectedRow();
        model.ShowSite(run.ReadSite);
        model.ShowReading({run.StartedAt,
                           std::vector<std::optional<ClockReading>>(run.ReadSite->DeviceInventory.size())});
        LayOutGridColumns(grid, model.Columns());
        if (highlighted >= 0 && highlighted < grid.RowCount())
            grid.HighlightRow(highlighted);
    }
    LongestStretch = std::max(LongestStretch, std::chrono::steady_clock::now() - start);
}

void CReadingController::AddRows()
{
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
    // The rows and the reading they show start from a grid without values.
    if (!run.GridEmptied)
        EmptyGrid(run);
    CClockGridModel &model = ClockModelOf(*m_host.ReadingGrid());
    for (;;) {
        ClockValues row;
        {
            std::lock_guard lock(run.Queue->Mutex);
            if (run.Queue->Rows.empty()) {
                run.Queue->Posted = false;
                failure = run.Queue->Failure;
                model.AnnounceFilled();
                return run.Queue->Ended;
            }
            row = std::move(run.Queue->Rows.front());
            run.Queue->Rows.pop_front();
        }
        const bool failed = row.Found.FailedItem.has_value();
        model.FillClock(static_cast<size_t>(row.Clock), std::move(row.Found));
        ++run.RowsShown;
        run.UnknownShown += failed ? 1 : 0;
        if (std::chrono::steady_clock::now() >= until) {
            // The clocks filled so far show in one change; the rest after whatever else waits, paints
            // included.
            model.AnnounceFilled();
            PostAddRows(run.Id);
            return false;
        }
    }
}

const SiteReading &CReadingController::ShownReading() const
{
    static const SiteReading none;
    const auto *model = qobject_cast<const CClockGridModel *>(m_host.ReadingGrid()->model());
    return model ? model->Reading() : none;
}

void CReadingController::SetShownReading(SiteReading reading)
{
    ClockModelOf(*m_host.ReadingGrid()).ShowReading(std::move(reading));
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
    const std::shared_ptr<const Site> site = run.ReadSite;
    const ReadingPurpose purpose = run.Purpose;
    Retire(std::move(m_running));
    emit ReadingEnded(site, ShownReading(), purpose, ReadingOutcome::Complete, Clock::Current().Now());
}

void CReadingController::Stop()
{
    if (!m_running)
        return;
    m_running->Engine->Stop();
    m_host.ShowReadingStatus(ShowStoppedRows(*m_running), 0, -1);
    const std::shared_ptr<const Site> site = m_running->ReadSite;
    const ReadingPurpose purpose = m_running->Purpose;
    // A reading stopped before it emptied the grid has shown nothing of its own.
    const bool shown = m_running->GridEmptied;
    Retire(std::move(m_running));
    if (shown)
        emit ReadingEnded(site, ShownReading(), purpose, ReadingOutcome::Stopped, Clock::Current().Now());
}

QString CReadingController::ShowStoppedRows(Run &run)
{
    // The grid keeps every clock done: those already handed on are filled now, so that the count below
    // is what the grid shows.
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
    // A stopped reading's threads may still be inside a request; they end on their own, shortly. What
    // they still hand on is dropped.
    m_handOver.EndRun();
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

void ToggleReading(ReadingHost &console, ReadingPurpose purpose)
{
    console.Reading().Toggle(purpose);
}

void StopReading(ReadingHost &console)
{
    console.Reading().Stop();
}
