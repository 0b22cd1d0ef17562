#pragma once

#include "commands/SnmpSetLauncher.h"
#include "platform/Clock.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

// Stands in for the clock and the launcher at once, so that a test sees launches and waits in the
// order the command made them, and what a chosen button showed during each wait.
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
        Clock::Install(nullptr);
        InstallLauncher(nullptr);
    }

    TimePoint Now() override { return CurrentTime; }
    void Sleep(std::chrono::milliseconds duration) override
    {
        Events.push_back({"wait", static_cast<int>(duration.count()), {}, WatchedCaption ? WatchedCaption() : QString()});
        CurrentTime += duration;
    }
    void Launch(const std::vector<std::string> &arguments) override
    {
        Events.push_back({"launch", 0, arguments, {}});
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
};
