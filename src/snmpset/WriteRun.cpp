/*
 * Sends a list of writes from a background thread and gathers outcomes that may arrive on other
 * threads. Run launches the steps in order, and the launcher's report brings each outcome to
 * Answer, which stores it, queues its log line and wakes Run. Both sides share State through a
 * shared_ptr that the report holds too, so an outcome arriving after the CWriteRun is gone still
 * finds valid memory. Mutex guards the results and the queue of lines. LogWriting is taken before
 * Mutex, never while holding it.
 */
#include "snmpset/WriteRun.h"

#include "snmpset/SnmpSetLauncher.h"
#include "platform/Clock.h"
#include "platform/SiteLog.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

// A step goes from Waiting to Launched to one of the last two. When the run closes, Waiting means
// dropped and Launched means unanswered.
enum class StepState { Waiting, Launched, Succeeded, Failed };

} // namespace

struct CWriteRun::State
{
    // Steps must stay declared before the three vectors: members are initialised in declaration
    // order, and their sizes come from it. The index of a step is its index in all of them.
    explicit State(std::vector<WriteStep> steps)
        : Steps(std::move(steps))
        , States(Steps.size(), StepState::Waiting)
        , Reasons(Steps.size())
        , Details(Steps.size())
    {
    }

    // Called by the launcher, on any thread, also after the run has ended.
    void Answer(size_t index, const LaunchOutcome &outcome)
    {
        {
            std::lock_guard lock(Mutex);
            // The run's closing line is already queued by then; an outcome let through here would
            // follow it in the log and change the counts.
            if (Closed)
                return;
            States[index] = outcome.Succeeded ? StepState::Succeeded : StepState::Failed;
            Reasons[index] = outcome.Reason;
            Details[index] = outcome.Detail;
            ++Answers;
            // Queued under the lock, so that the run's summary line comes after the last outcome's line.
            // The log keeps snmpset's own words beside their meaning.
            const std::string detail = outcome.Detail.empty() ? std::string() : "（" + outcome.Detail + "）";
            LogLines.push_back("写入 " + DescribeWrite(Steps[index]) + "："
                               + (outcome.Succeeded ? "成功" : outcome.Reason + detail));
        }
        Answered.notify_all();
        WriteLogLines();
    }

    // Writes the queued lines in their order, outside Mutex: the user-interface thread takes Mutex for
    // the counts, and a site log on a slow network folder must not hold it up.
    void WriteLogLines()
    {
        // Held from the swap to the last write: if two threads only took their batches in turn,
        // the later batch could be written first. A thread may find the queue empty because
        // another took its line along.
        std::lock_guard writing(LogWriting);
        std::vector<std::string> lines;
        {
            std::lock_guard lock(Mutex);
            lines.swap(LogLines);
        }
        for (const std::string &line : lines)
            SiteLog::Write(line);
    }

    // With Mutex held.
    WriteRunCounts Counts() const
    {
        // Clock numbers must run from 0 without gaps, as an unused number would count as done and
        // succeeded. Example: steps for clocks 0, 0, 1 in states Succeeded, Failed, Launched give
        // open {0, 1} and failed {true, false}, so Clocks 2, Done 1, Failed 1, Succeeded 0.
        WriteRunCounts counts;
        for (const WriteStep &step : Steps)
            counts.Clocks = std::max(counts.Clocks, step.Clock + 1);
        std::vector<int> open(counts.Clocks, 0);
        std::vector<bool> failed(counts.Clocks, false);
        for (size_t i = 0; i < Steps.size(); ++i) {
            open[Steps[i].Clock] += States[i] == StepState::Waiting || States[i] == StepState::Launched;
            failed[Steps[i].Clock] = failed[Steps[i].Clock] || States[i] == StepState::Failed;
        }
        for (int clock = 0; clock < counts.Clocks; ++clock) {
            if (open[clock] > 0)
                continue;
            ++counts.Done;
            ++(failed[clock] ? counts.Failed : counts.Succeeded);
        }
        return counts;
    }

    const std::vector<WriteStep> Steps;
    mutable std::mutex Mutex;
    std::condition_variable_any Answered;
    std::vector<StepState> States;
    std::vector<std::string> Reasons;
    std::vector<std::string> Details;
    int Launched = 0;
    int Answers = 0;
    // Set when the run has ended: outcomes that arrive later are no longer counted or logged.
    bool Closed = false;
    // Site-log lines not yet written, under Mutex; LogWriting keeps the writers in turn.
    std::vector<std::string> LogLines;
    std::mutex LogWriting;
};

CWriteRun::CWriteRun(std::vector<WriteStep> steps, std::string community, std::chrono::milliseconds finalWait,
                     std::function<void()> progressed, std::function<void()> finished)
    : m_state(std::make_shared<State>(std::move(steps)))
    , m_community(std::move(community))
    , m_finalWait(finalWait)
    , m_progressed(std::move(progressed))
    , m_finished(std::move(finished))
{
}

CWriteRun::~CWriteRun()
{
    Stop();
}

void CWriteRun::Start()
{
    m_thread = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void CWriteRun::Stop()
{
    // Not to be called from progressed or finished, which run on the very thread joined here.
    // Before Start, or a second time, there is no thread to join and nothing happens.
    m_thread.request_stop();
    if (m_thread.joinable())
        m_thread.join();
}

WriteRunCounts CWriteRun::Counts() const
{
    std::lock_guard lock(m_state->Mutex);
    return m_state->Counts();
}

std::vector<WriteFailure> CWriteRun::Failures() const
{
    std::lock_guard lock(m_state->Mutex);
    std::vector<WriteFailure> failures;
    for (size_t i = 0; i < m_state->Steps.size(); ++i)
        if (m_state->States[i] == StepState::Failed)
            failures.push_back({m_state->Steps[i], m_state->Reasons[i], m_state->Details[i]});
    return failures;
}

void CWriteRun::Run(std::stop_token stop)
{
    State &state = *m_state;
    Clock &clock = Clock::Current();
    if (!state.Steps.empty()) {
        // Counts needs no Mutex here: nothing is launched yet, so no other thread changes States.
        SiteLog::Write("发送开始：" + std::to_string(state.Counts().Clocks) + " 台，"
                       + std::to_string(state.Steps.size()) + " 次写入");
    }
    for (size_t next = 0; next < state.Steps.size(); ++next) {
        const WriteStep &step = state.Steps[next];
        if (step.WaitBefore.count() > 0 && !clock.SleepUnlessStopped(step.WaitBefore, stop))
            break;
        if (stop.stop_requested())
            break;
        {
            // Marked before the launch, because the outcome can arrive inside Launch itself;
            // marking afterwards would overwrite it and leave the step open. The lock ends with
            // this block, since Answer takes Mutex, possibly on this same thread.
            std::lock_guard lock(state.Mutex);
            state.States[next] = StepState::Launched;
            ++state.Launched;
        }
        if (step.Target.Address.find_first_not_of(" \t") == std::string::npos) {
            state.Answer(next, {false, EmptyAddressReason, {}});
        } else {
            CurrentLauncher().Launch(step.Arguments, m_community, [shared = m_state, next](const LaunchOutcome &outcome) {
                shared->Answer(next, outcome);
            });
        }
        m_progressed();
    }
    if (!stop.stop_requested())
        clock.SleepUnlessStopped(m_finalWait, stop);

    std::unique_lock lock(state.Mutex);
    // Example: with 3 launched and 1 answered, it sleeps until Answers is no longer 1, reports
    // progress and looks again. Mutex is let go around m_progressed so that the callback can call
    // Counts or Failures. A stop ends the wait too.
    while (state.Answers < state.Launched && !stop.stop_requested()) {
        const int seen = state.Answers;
        state.Answered.wait(lock, stop, [&] { return state.Answers != seen; });
        lock.unlock();
        m_progressed();
        lock.lock();
    }
    // Set under the same lock that ended the loop, so an outcome is either counted below or
    // ignored. Example: 5 steps stopped after 3 launches with 2 answers give dropped 2 and
    // unanswered 1.
    state.Closed = true;
    int dropped = 0, unanswered = 0;
    for (size_t i = 0; i < state.Steps.size(); ++i) {
        dropped += state.States[i] == StepState::Waiting;
        if (state.States[i] == StepState::Launched) {
            ++unanswered;
            state.LogLines.push_back("写入 " + DescribeWrite(state.Steps[i]) + "：结果未知（发送已中止）");
        }
    }
    if (dropped > 0 || unanswered > 0) {
        state.LogLines.push_back("发送中止：" + std::to_string(dropped) + " 次写入未发出，" + std::to_string(unanswered)
                                 + " 次写入的结果未等到");
    } else if (!state.Steps.empty()) {
        state.LogLines.push_back(RunSummary(state.Counts()));
    }
    lock.unlock();
    // Waits for any other writer as well, so the run's lines have been handed to the site log
    // before m_finished is called.
    state.WriteLogLines();
    m_finished();
}

// A clock with one write failed and another still open counts as unfinished, not as failed.
std::string StoppedRunSummary(const WriteRunCounts &counts)
{
    return "发送已停止：" + std::to_string(counts.Clocks) + " 台，成功 " + std::to_string(counts.Succeeded) + "，失败 "
        + std::to_string(counts.Failed) + "，未完成 " + std::to_string(counts.Clocks - counts.Done);
}

std::string RunSummary(const WriteRunCounts &counts)
{
    return "发送完成：" + std::to_string(counts.Clocks) + " 台，成功 " + std::to_string(counts.Succeeded) + "，失败 "
        + std::to_string(counts.Failed);
}
