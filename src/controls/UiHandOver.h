#pragma once

#include <QObject>

#include <functional>

// Hands calls from worker threads to the thread this object lives on (the user-interface thread): each
// call runs there after the events queued before it, and not at all once this object is gone. Workers
// must stop posting before it goes, as they must stop using anything else of its owner.
class CUiHandOver : public QObject
{
public:
    CUiHandOver() = default;

    // Callable from any thread.
    void Post(std::function<void()> call);

protected:
    bool event(QEvent *event) override;
};
