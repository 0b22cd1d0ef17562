#pragma once

#include "snmp/ReadingEngine.h"

#include <string>
#include <vector>

struct Site;

// What a reading of the site's whole inventory reads: every clock's IP text, every catalogue item's
// object identifier, and each clock's seven inventory texts, which the reading's rows begin with.
struct SiteReadingPlan
{
    ReadingPlan Plan;
    std::vector<std::vector<std::string>> InventoryTexts;
};
SiteReadingPlan PlanReadingOf(const Site &site);
