#pragma once

#include "snmpset/WriteStep.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// How far a run has come, counted in clocks: a clock is done once every write to it has its outcome,
// and has succeeded when every one of them succeeded.
struct WriteRunCounts
{
    int Clocks = 0;
    int Done = 0;
    int Succeeded = 0;
    int Failed = 0;
};

// A write that did not succeed, why (for the operator), and what snmpset said of it, if anything.
struct WriteFailure
{
    WriteStep Step;
    std::string Reason;
    std::string Detail;
};

inline constexpr const char *EmptyAddressReason = "IP地址为空";

// A write run on a thread of its own, so that the console goes on meanwhile: each step waits its time on
// the current clock and launches its snmpset (a clock whose address is empty or blank fails without one:
// snmpset would send to this machine); after the last launch comes the final wait, then the run waits
// for the outcome of every launch. Each outcome goes to the site log as it arrives. A stop drops the
// launches not yet made, notes them in the site log and ends the run at once; the processes already
// started go on unwatched.
class CWriteRun
{
public:
    // progressed and finished are called on the run's thread: after each launch and outcome, and once
    // at the end (also after a stop).
    // Each snmpset sends with community.
    CWriteRun(std::vector<WriteStep> steps, std::string community, std::chrono::milliseconds finalWait,
              std::function<void()> progressed, std::function<void()> finished);
    // Stops the run and waits for its thread, which a stop ends at once.
    ~CWriteRun();
    CWriteRun(const CWriteRun &) = delete;
    CWriteRun &operator=(const CWriteRun &) = delete;

    void Start();
    void Stop();

    // Any thread, also while the run goes on.
    WriteRunCounts Counts() const;
    std::vector<WriteFailure> Failures() const;

private:
    struct State;
    void Run(std::stop_token stop);

    std::shared_ptr<State> m_state;
    std::string m_community;
    std::chrono::milliseconds m_finalWait;
    std::function<void()> m_progressed;
    std::function<void()> m_finished;
    std::jthread m_thread;
};

// "发送完成：500 台，成功 480，失败 20"
std::string RunSummary(const WriteRunCounts &counts);
// "发送已停止：500 台，成功 40，失败 2，未完成 458"
std::string StoppedRunSummary(const WriteRunCounts &counts);
