#pragma once

#include "FleetClocks.h"

#include <string>

// Changes to a fleet agent's clocks, one a line: "PORT CHANGE" for the clock on that port, or
// "FIRST-LAST CHANGE" for each clock of a run of ports, CHANGE as a simulated clock takes it
// (ClockChanges.h). Either every line is made or none: the answer is "ok", or "error: line N: " and
// the reason.
std::string MakeFleetChanges(FleetClocks &clocks, int firstPort, const std::string &text);
