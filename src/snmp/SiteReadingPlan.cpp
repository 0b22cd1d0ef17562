/*
 * Turns a site's inventory, catalogue and settings into a reading plan, with an earlier reading
 * deciding which clocks go first.
 */
#include "snmp/SiteReadingPlan.h"

#include "site/Reading.h"
#include "site/Site.h"

SiteReadingPlan PlanReadingOf(const Site &site, const SiteReading *previous)
{
    SiteReadingPlan reading;
    for (const InventoryClock &clock : site.DeviceInventory) {
        reading.Plan.Peers.push_back(clock.IpText);
    }
    for (const CatalogueItem &item : site.ColumnCatalogue)
        reading.Plan.ObjectIds.push_back(item.ObjectId);
    reading.Plan.Access = ReadAccessOf(site.Settings);
    reading.Plan.ClockEncoding = site.Settings.ClockEncoding;
    // Clocks are matched by position alone, which needs equal counts.
    if (previous && previous->Clocks.size() == site.DeviceInventory.size()) {
        for (size_t clock = 0; clock < previous->Clocks.size(); ++clock) {
            const std::optional<ClockReading> &found = previous->Clocks[clock];
            // Failing at item 0 means nothing was answered; a clock that failed at item 3 keeps
            // its inventory place.
            if (found && found->FailedItem == 0)
                reading.Plan.ReadFirst.push_back(static_cast<int>(clock));
        }
    }
    return reading;
}
