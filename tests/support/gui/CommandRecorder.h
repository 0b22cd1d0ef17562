#pragma once

#include "snmpset/SnmpSetLauncher.h"
#include "platform/Clock.h"
#include "controls/UiHandOver.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Stands in for the clock and the launcher at once, so that a test sees launches and waits in the
// order the command made them, and what a chosen button showed during each wait. A write run makes
// them on its own thread: read Events once the run has ended.
class CommandRecorder : public Clock, public ProcessLauncher
{
public:
    struct Event
    {
        std::string Kind; // "wait" or "launch"
        int Milliseconds = 0;
        std::vector<std::string> Arguments;
        QString CaptionDuringWait;
    };

    CommandRecorder()
    {
        Clock::Install(this);
        InstallLauncher(this);
    }
    ~CommandRecorder() override
    {
        Release();
        Clock::Install(nullptr);
        InstallLauncher(nullptr);
    }

    TimePoint Now() override { return CurrentTime; }
    void Sleep(std::chrono::milliseconds duration) override { SleepUnlessStopped(duration, {}); }
    // A held wait lasts until Release or a stop; it is noted either way.
    bool SleepUnlessStopped(std::chrono::milliseconds duration, std::stop_token stop) override
    {
        std::unique_lock lock(m_mutex);
        ++m_waits;
        m_released.wait(lock, stop, [this] { return m_holdFrom == 0 || m_waits < m_holdFrom; });
        Events.push_back({"wait", static_cast<int>(duration.count()), {}, {}});
        if (WatchedCaption)
            NoteCaption(lock, Events.size() - 1, stop);
        CurrentTime += duration;
        return !stop.stop_requested();
    }
    void Launch(const std::vector<std::string> &arguments, const std::string &, OutcomeReport report) override
    {
        Events.push_back({"launch", 0, arguments, {}});
        if (report)
            report(Outcome ? Outcome(arguments) : LaunchOutcome{true, {}, {}});
    }

    // Holds the waits from the given one on (counted from 1 since the recorder was made; 0 holds none).
    void HoldFrom(int wait)
    {
        std::lock_guard lock(m_mutex);
        m_holdFrom = m_waits + wait;
    }
    void Release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_holdFrom = 0;
        }
        m_released.notify_all();
    }
    bool Holding()
    {
        std::lock_guard lock(m_mutex);
        return m_holdFrom != 0 && m_waits >= m_holdFrom;
    }

    std::vector<Event> Launches() const
    {
        std::vector<Event> launches;
        for (const Event &event : Events)
            if (event.Kind == "launch")
                launches.push_back(event);
        return launches;
    }

    // "w30 L w1000": the order of waits (with their length) and launches.
    std::string Pattern() const
    {
        std::string pattern;
        for (const Event &event : Events) {
            if (!pattern.empty())
                pattern += ' ';
            pattern += event.Kind == "wait" ? "w" + std::to_string(event.Milliseconds) : "L";
        }
        return pattern;
    }

    TimePoint CurrentTime = std::chrono::system_clock::now();
    std::vector<Event> Events;
    std::function<QString()> WatchedCaption;
    // What each launch ends with; success when unset.
    std::function<LaunchOutcome(const std::vector<std::string> &)> Outcome;

private:
    // The caption is a widget's, which only the user-interface thread may read: it notes the caption
    // while this wait lasts. The run sets the caption before it starts and puts it back after it ended,
    // so nothing changes it meanwhile. A stop ends the wait; a note that comes after it is dropped.
    void NoteCaption(std::unique_lock<std::mutex> &lock, size_t event, std::stop_token stop)
    {
        struct Note
        {
            bool Taken = false;
            bool Dropped = false;
        };
        const auto note = std::make_shared<Note>();
        m_handOver.Post([this, event, note] {
            const QString caption = WatchedCaption();
            {
                std::lock_guard noteLock(m_mutex);
                if (note->Dropped)
                    return;
                Events[event].CaptionDuringWait = caption;
                note->Taken = true;
            }
            m_released.notify_all();
        });
        m_released.wait(lock, stop, [&note] { return note->Taken; });
        note->Dropped = !note->Taken;
    }

    CUiHandOver m_handOver;
    std::mutex m_mutex;
    std::condition_variable_any m_released;
    int m_waits = 0;
    int m_holdFrom = 0;
};
