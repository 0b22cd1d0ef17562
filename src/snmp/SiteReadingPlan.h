#pragma once

#include "snmp/ReadingEngine.h"

#include <string>
#include <vector>

struct Site;
struct SiteReading;

// What a reading of the site's whole inventory reads: every clock's IP text and every catalogue item's
// object identifier.
struct SiteReadingPlan
{
    ReadingPlan Plan;
};
// With a previous reading of the same inventory, the clocks that answered none of its items are read
// first (ReadFirst), so that their waits for an answer run beside the reading of the others instead of
// after it. A previous reading of another number of clocks is not used.
SiteReadingPlan PlanReadingOf(const Site &site, const SiteReading *previous = nullptr);
