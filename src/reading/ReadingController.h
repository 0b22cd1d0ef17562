#pragma once

#include "controls/UiHandOver.h"
#include "site/Reading.h"
#include "snmp/ClockReader.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ReadingHost;
struct Site;

// Captions that reading gives button 1017; U+3000 stands between the two characters.
inline const QString ReadCaption = QString::fromUtf8("读　取");
inline const QString StopCaption = QString::fromUtf8("停　止");

// The console's reading of all clocks, started and stopped by button 1017 and the schedule: the reading
// that runs (at most one), the ones stopped whose threads may still finish a request, and the knobs that
// tests and benchmarks turn. A reading keeps the site it started with
// and reads up to ReadingConcurrency clocks at once (CReadingEngine); each clock's row comes here, on the
// user-interface thread, as soon as that clock is done, and fills the clock's cells of the grid's model
// (every clock is listed from the start), in short stretches, one change of the model per stretch.
// This object is the context of everything a reading sends to the grid: nothing reaches a console that
// is gone, and nothing of a stopped reading reaches the grid.
class CReadingController : public QObject
{
    Q_OBJECT

public:
    explicit CReadingController(ReadingHost &host);
    // Stops the reading and waits at most a second for the threads of every stopped one.
    ~CReadingController() override;

    // Starts a reading, made for purpose, while none runs, and stops the running one otherwise.
    void Toggle(ReadingPurpose purpose = ReadingPurpose::Read);
    // Stops the running reading, if any: the grid keeps every clock filled so far (those already done
    // but not yet shown are filled now), nothing of it is filled afterwards, and its requests under way
    // are abandoned; the next reading asks its first clock once they have ended.
    void Stop();
    bool IsRunning() const { return m_running != nullptr; }
    // Waits until the threads of every stopped reading have ended, at most until the deadline.
    bool WaitForStopped(std::chrono::steady_clock::time_point deadline);

    // What the reading that the grid shows has found so far: what a record holds. A new reading takes
    // over with its first change of the grid.
    const SiteReading &ShownReading() const;
    // Shows this in the grid, as when the grid's values have been emptied (an empty reading), or as a
    // test's stand-in for a reading.
    void SetShownReading(SiteReading reading);

    // Used from the next start on. Concurrency 0 takes the setting ReadingConcurrency.
    ClockReaderSource Readers = SnmpClockReaders;
    std::chrono::milliseconds RetryPause{3000};
    int Concurrency = 0;
    // Starts the reading's threads; empty for a plain std::jthread.
    std::function<std::jthread(std::function<void()> body)> StartThread;

    // The longest time the user-interface thread spent at once on a reading's grid changes.
    std::chrono::nanoseconds LongestStretch{0};

signals:
    // A reading has ended: on its own, every clock done (Complete), or stopped with the clocks done so far
    // (Stopped); not one that ended on a failure of this machine, whose clocks were not all asked. The site
    // it read and what it found, entry i for the site's clock i. Emitted once the reading is no longer
    // running, so that a receiver may start the next one.
    void ReadingEnded(const std::shared_ptr<const Site> &site, const SiteReading &reading, ReadingPurpose purpose,
                      ReadingOutcome outcome, std::chrono::system_clock::time_point ended);

private:
    struct Run;

    void Start(ReadingPurpose purpose);
    void EmptyGrid(Run &run);
    // Called only for the running reading: a stopped one's rows that were on their way are dropped.
    void AddRows();
    // Adds the rows handed on so far, until the time given; true when the reading has ended, failure
    // set when it ended on a local failure.
    bool AddQueuedRows(Run &run, std::chrono::steady_clock::time_point until, std::string &failure);
    QString ShowStoppedRows(Run &run);
    void EndOnLocalFailure(const std::string &why);
    void Finish();
    void ShowProgress();
    void PostAddRows(int runId);
    void Retire(std::unique_ptr<Run> run);
    void ReapStopped();

    ReadingHost &m_host;
    // Before the runs, so that it outlives their threads.
    CUiHandOver m_handOver;
    std::unique_ptr<Run> m_running;
    std::vector<std::unique_ptr<Run>> m_stopped;
    QTimer m_progress;
};

// Button 1017: starts a reading while none runs, and stops the running one otherwise.
void ToggleReading(ReadingHost &console, ReadingPurpose purpose = ReadingPurpose::Read);

// Stops the running reading, if any, as button 1017 would.
void StopReading(ReadingHost &console);
