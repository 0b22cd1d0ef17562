#include "snmp/SiteReadingPlan.h"

#include "site/Site.h"

SiteReadingPlan PlanReadingOf(const Site &site)
{
    SiteReadingPlan reading;
    for (const InventoryClock &clock : site.DeviceInventory) {
        reading.Plan.Peers.push_back(clock.IpText);
    }
    for (const CatalogueItem &item : site.ColumnCatalogue)
        reading.Plan.ObjectIds.push_back(item.ObjectId);
    reading.Plan.Access = ReadAccessOf(site.Settings);
    reading.Plan.ClockEncoding = site.Settings.ClockEncoding;
    return reading;
}
