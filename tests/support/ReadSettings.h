#pragma once

#include "SiteEditing.h"
#include "platform/Settings.h"

// Gives a console's site these read time-out and retries, as its "clockadmin.ini" would.
template <class Console> void SetReadTries(Console &console, int timeoutMs, int retries = ClockAdminSettings{}.ReadRetries)
{
    EditSite(console, [&](Site &site) {
        site.Settings.ReadTimeoutMs = timeoutMs;
        site.Settings.ReadRetries = retries;
    });
}

// How late a clock must answer for a read with the default settings to give up on it.
inline int LaterThanTheDefaultReadMs()
{
    const ClockAdminSettings defaults;
    return defaults.ReadTimeoutMs * (defaults.ReadRetries + 1) + 300;
}
