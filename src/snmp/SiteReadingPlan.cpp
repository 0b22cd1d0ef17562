#include "snmp/SiteReadingPlan.h"

#include "site/Site.h"

SiteReadingPlan PlanReadingOf(const Site &site)
{
    SiteReadingPlan reading;
    for (const InventoryClock &clock : site.DeviceInventory) {
        reading.Plan.Peers.push_back(clock.IpText);
        std::vector<std::string> texts;
        for (const InventoryField &field : InventoryFields)
            texts.push_back(clock.*field.Column);
        reading.InventoryTexts.push_back(std::move(texts));
    }
    for (const CatalogueItem &item : site.ColumnCatalogue)
        reading.Plan.ObjectIds.push_back(item.ObjectId);
    reading.Plan.Access = ReadAccessOf(site.Settings);
    reading.Plan.ClockEncoding = site.Settings.ClockEncoding;
    return reading;
}
