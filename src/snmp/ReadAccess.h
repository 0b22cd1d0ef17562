#pragma once

#include "platform/Settings.h"

#include <string>

// How every read asks a clock: SNMP version 1 with the read community, each try waiting TimeoutMs for
// its answer, and Retries more tries after the first. A site's settings say which.
struct ReadAccess
{
    std::string Community;
    int TimeoutMs = 0;
    int Retries = 0;
};

inline ReadAccess ReadAccessOf(const ClockAdminSettings &settings)
{
    return {settings.ReadCommunity, settings.ReadTimeoutMs, settings.ReadRetries};
}
