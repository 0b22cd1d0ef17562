#include "controls/UiHandOver.h"

#include <QCoreApplication>
#include <QEvent>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define CA_HAND_OVER_RELEASE(address) __tsan_release(address)
#define CA_HAND_OVER_ACQUIRE(address) __tsan_acquire(address)
#else
#define CA_HAND_OVER_RELEASE(address)
#define CA_HAND_OVER_ACQUIRE(address)
#endif

namespace {

const auto CallEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// The call travels in the event. The worker writes it and the receiving thread reads it; what orders
// the two is the toolkit's event-queue lock, which ThreadSanitizer cannot see in an uninstrumented
// library, so the hand-over tells it: release after the last write, acquire before the first read.
struct CallEvent : QEvent
{
    explicit CallEvent(std::function<void()> call)
        : QEvent(CallEventType)
        , Call(std::move(call))
    {
    }
    std::function<void()> Call;
};

} // namespace

void CUiHandOver::Post(std::function<void()> call)
{
    auto *event = new CallEvent(std::move(call));
    CA_HAND_OVER_RELEASE(event);
    QCoreApplication::postEvent(this, event);
}

bool CUiHandOver::event(QEvent *event)
{
    if (event->type() != CallEventType)
        return QObject::event(event);
    CA_HAND_OVER_ACQUIRE(event);
    static_cast<CallEvent *>(event)->Call();
    return true;
}

void CUiHandOver::PostForRun(int run, std::function<void()> call)
{
    Post([this, run, call = std::move(call)] {
        if (run == m_currentRun)
            call();
    });
}

int CUiHandOver::BeginRun()
{
    m_currentRun = ++m_lastRun;
    return m_currentRun;
}

void CUiHandOver::EndRun()
{
    m_currentRun = 0;
}
