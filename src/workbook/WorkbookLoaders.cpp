#include "workbook/WorkbookLoaders.h"

#include "console/MonitoringTables.h"
#include "resources/ControlIds.h"
#include "workbook/CommandButtonHost.h"
#include "workbook/ReadWorkbookSheet.h"
#include "workbook/driver/Recordset.h"

#include <mutex>

namespace {

std::string Text(CRecordset &records, const char *name)
{
    std::string value;
    records.GetFieldValue(name, value);
    return value;
}

} // namespace

int LoadColumnCatalogue()
{
    // The sheet may hold more items than the table: reading stops at the table's capacity, as the
    // other loaders do.
    return ReadWorkbookSheet(
        ConfigurationWorkbookName, PasswordReadForm, ColumnCatalogueQuery, ColumnCatalogueCapacity,
        [](CRecordset &records) {
            // Every field is read before anything is stored, so that a failing field leaves no half row.
            std::string item = Text(records, "项目");
            std::string objectId = Text(records, "oid全");
            // Exactly one leading dot, whether or not the cell was written with its own.
            objectId.erase(0, objectId.find_first_not_of('.'));
            objectId.insert(0, 1, '.');
            std::string flag = Text(records, "显示");
            int32_t width = 0;
            records.GetFieldValue("显示宽度", width);
            std::lock_guard lock(TablesMutex);
            const int32_t n = ColumnCatalogue.Count;
            if (n >= ColumnCatalogueCapacity)
                return;
            ColumnCatalogue.ItemName[n] = std::move(item);
            ColumnCatalogue.ObjectId[n] = std::move(objectId);
            ColumnCatalogue.DisplayFlag[n] = std::move(flag);
            ColumnCatalogue.DisplayWidth[n] = width;
            ColumnCatalogue.Count = n + 1;
        },
        &ColumnCatalogue.Count);
}

int LoadCommandButtons(CommandButtonHost &buttons)
{
    int i = 0;
    return ReadWorkbookSheet(
        ConfigurationWorkbookName, ReadForm, CommandButtonQuery, CommandButtonCapacity,
        [&](CRecordset &records) {
            std::string caption = Text(records, "项目");
            std::string command = Text(records, "OID");
            if (i >= CommandButtonCapacity)
                return;
            {
                std::lock_guard lock(TablesMutex);
                CommandButtonTable.Caption[i] = caption;
                CommandButtonTable.CommandText[i] = command;
            }
            buttons.SetButtonCaption(FirstCommandButton + i, caption);
            // Byte lengths below 2 are the same in UTF-8 and GBK: empty, or one ASCII character.
            if (command.size() < 2)
                buttons.DisableButton(FirstCommandButton + i);
            ++i;
        },
        nullptr);
}

int LoadDeviceInventory()
{
    return ReadWorkbookSheet(
        InventoryWorkbookName, ReadForm, DeviceInventoryQuery, DeviceInventoryCapacity,
        [](CRecordset &records) {
            // Every field is read before anything is stored, so that a failing field leaves no half row.
            std::string fields[InventoryFieldCount];
            for (int field = 0; field < InventoryFieldCount; ++field)
                fields[field] = Text(records, InventoryFields[field].WorkbookColumn);
            std::lock_guard lock(TablesMutex);
            const int32_t n = DeviceInventory.Count;
            if (n >= DeviceInventoryCapacity)
                return;
            for (int field = 0; field < InventoryFieldCount; ++field)
                (DeviceInventory.*InventoryFields[field].Column)[n] = std::move(fields[field]);
            DeviceInventory.Count = n + 1;
        },
        &DeviceInventory.Count);
}

int LoadSchedule()
{
    return ReadWorkbookSheet(
        InventoryWorkbookName, ReadForm, ScheduleQuery, ScheduleCapacity,
        [](CRecordset &records) {
            std::string time = Text(records, "时间");
            std::string folder = Text(records, "路径");
            std::lock_guard lock(TablesMutex);
            const int32_t n = ScheduleTable.Count;
            if (n >= ScheduleCapacity)
                return;
            ScheduleTable.TimeText[n] = std::move(time);
            ScheduleTable.ExportFolder = std::move(folder);
            ScheduleTable.Count = n + 1;
        },
        &ScheduleTable.Count);
}
