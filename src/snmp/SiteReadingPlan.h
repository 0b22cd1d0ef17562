#pragma once

#include "snmp/ReadingEngine.h"

#include <string>
#include <vector>

struct Site;

// What a reading of the site's whole inventory reads: every clock's IP text and every catalogue item's
// object identifier.
struct SiteReadingPlan
{
    ReadingPlan Plan;
};
SiteReadingPlan PlanReadingOf(const Site &site);
