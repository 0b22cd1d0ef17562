/*
 * Copies the inventory and the catalogue out of the shared monitoring tables, so that the reading
 * itself can run without their lock.
 */
#include "snmp/ReadingPlanOfTables.h"

#include "console/MonitoringTables.h"

#include <mutex>

TablesReading ReadingOfTables()
{
    TablesReading reading;
    // Held until the return, so Peers[i] and InventoryTexts[i] describe the same clock.
    std::lock_guard lock(TablesMutex);
    for (int clock = 0; clock < DeviceInventory.Count; ++clock) {
        reading.Plan.Peers.push_back(DeviceInventory.IpText[clock]);
        std::vector<std::string> texts;
        for (const InventoryField &field : InventoryFields)
            texts.push_back((DeviceInventory.*field.Column)[clock]);
        reading.InventoryTexts.push_back(std::move(texts));
    }
    for (int item = 0; item < ColumnCatalogue.Count; ++item)
        reading.Plan.ObjectIds.push_back(ColumnCatalogue.ObjectId[item]);
    return reading;
}
