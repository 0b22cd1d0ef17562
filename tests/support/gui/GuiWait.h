#pragma once

#include <chrono>
#include <functional>

// Processes events until condition holds or the timeout has passed; returns whether it holds.
bool WaitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Processes events for the given time, for checks that nothing more happens.
void ProcessEventsFor(std::chrono::milliseconds time);
