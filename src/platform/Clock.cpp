#include "platform/Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <ctime>
#include <thread>

namespace {

class SystemClock : public Clock
{
public:
    TimePoint Now() override { return std::chrono::system_clock::now(); }

    void Sleep(std::chrono::milliseconds duration) override
    {
        QCoreApplication *application = QCoreApplication::instance();
        if (application && QThread::currentThread() == application->thread())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        std::this_thread::sleep_for(duration);
    }
};

SystemClock TheSystemClock;
Clock *Installed = nullptr;

} // namespace

Clock &Clock::Current()
{
    return Installed ? *Installed : TheSystemClock;
}

void Clock::Install(Clock *clock)
{
    Installed = clock;
}

std::string FormatLocalTime(Clock::TimePoint moment, const char *format)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    const size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}
