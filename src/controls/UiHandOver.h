#pragma once

#include <QObject>

#include <functional>

// Hands calls from worker threads to the thread this object lives on (the user-interface thread): each
// call runs there after the events queued before it, and not at all once this object is gone. Workers
// must stop posting before it goes, as they must stop using anything else of its owner.
//
// An owner that starts runs of work on other threads (a reading, a write run) numbers them here: a call
// posted for a run arrives only while that run is still the current one, so nothing of a stopped or
// finished run reaches its owner afterwards.
class CUiHandOver : public QObject
{
public:
    CUiHandOver() = default;

    // Callable from any thread.
    void Post(std::function<void()> call);
    void PostForRun(int run, std::function<void()> call);

    // On the thread this object lives on: a new run becomes the current one (its number is returned),
    // or none is.
    int BeginRun();
    void EndRun();

protected:
    bool event(QEvent *event) override;

private:
    int m_lastRun = 0;
    int m_currentRun = 0; // 0: none
};
