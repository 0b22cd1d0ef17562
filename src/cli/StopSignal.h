#pragma once

#include "platform/Clock.h"

#include <string>

// SIGTERM and SIGINT as a request to stop: the handler only notes the signal and writes a byte to a
// pipe, which is all a handler may safely do; the program looks at the request between its steps.
namespace StopSignal {

// Installs the handlers. False when the pipe cannot be made.
bool Install();

// The signal that asked to stop, or 0.
int Requested();

// "SIGTERM", "SIGINT", or the signal's number.
std::string Name(int signal);

// Waits until the clock in use reaches moment, or until a stop is requested, whichever comes first.
void WaitUntil(Clock::TimePoint moment);

} // namespace StopSignal
