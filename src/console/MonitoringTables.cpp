/*
 * Defines the shared tables and their lock; a reset drops rows by count alone, leaving the old row
 * texts in memory.
 */
#include "console/MonitoringTables.h"

ColumnCatalogueTable ColumnCatalogue;
DeviceInventoryTable DeviceInventory;
CommandButtonTableType CommandButtonTable;
ScheduleTableType ScheduleTable;
std::mutex TablesMutex;

void ResetMonitoringTables()
{
    std::lock_guard lock(TablesMutex);
    ColumnCatalogue.Count = 0;
    DeviceInventory.Count = 0;
    ScheduleTable.Count = 0;
    ScheduleTable.ExportFolder.clear();
}
