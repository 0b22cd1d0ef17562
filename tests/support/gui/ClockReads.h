#pragma once

#include "GuiWait.h"
#include "SimClockFleet.h"
#include "snmp/ReadAccess.h"
#include "snmp/SnmpGetValue.h"

#include <chrono>
#include <string>

// What a simulated clock holds now for one of its objects, as the console reads it.
inline std::string ReadValue(const std::string &peer, int object)
{
    char value[SnmpValueBufferSize] = {};
    return SnmpGetValue(peer.c_str(), ClockOid(object).c_str(), value, ReadAccessOf({})) ? std::string(value) : std::string("(failed)");
}

// Waits until a write has reached the clock.
inline bool ClockHolds(const std::string &peer, int object, const std::string &expected)
{
    return WaitUntil([&] { return ReadValue(peer, object) == expected; }, std::chrono::seconds(20));
}
