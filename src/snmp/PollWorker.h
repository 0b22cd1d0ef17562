#pragma once

#include "snmp/ReadingEngine.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class ReadingHost;

// Captions that reading gives button 1017; U+3000 stands between the two characters.
inline const QString ReadCaption = QString::fromUtf8("读　取");
inline const QString StopCaption = QString::fromUtf8("停　止");

// One polling worker: its thread and the flag that stops it. A stopped worker starts no further read,
// and the grid changes it had already sent are dropped when they reach the user-interface thread.
struct PollWorkerState
{
    ~PollWorkerState();

    std::atomic<bool> Stopped{false};
    std::atomic<bool> Finished{false}; // the thread has returned from its work
    std::mutex PauseMutex;
    std::condition_variable Pause;
    std::thread Thread;
};

// The running worker; empty while no reading runs. Used on the user-interface thread only.
extern std::shared_ptr<PollWorkerState> PollWorkerHandle;

// The read path of the worker; tests and benchmarks may wrap it. SnmpGetValue by default.
extern bool (*PollReadValue)(const char *peer, const char *objectId, char *value);

// How long the worker waits before its second attempt at a value.
extern std::chrono::milliseconds PollRetryPause;

// The longest time the user-interface thread spent on one grid change sent by a worker.
extern std::chrono::nanoseconds LongestGridChange;

// The body of the reading thread: empties the grid, then reads every clock, item by item, and adds
// each clock's row when its reads are done. Returns 0.
int PollWorker(ReadingHost *console, std::shared_ptr<PollWorkerState> self);

// Button 1017: starts a reading while none runs, and stops the running one otherwise.
void ToggleReading(ReadingHost &console);

// Stops the running reading, if any, as button 1017 would.
void StopReading(ReadingHost &console);

// Waits until every stopped worker has ended its last request, at most until the deadline; true when
// all have ended. For closing the console: the grid must not go while a worker may still post to it.
bool WaitForStoppedWorkers(std::chrono::steady_clock::time_point deadline);
