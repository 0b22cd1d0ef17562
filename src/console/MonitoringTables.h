#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

// The four process-wide tables that hold what the console knows between two workbook loads.
// Each is a set of parallel columns of a fixed capacity; Count says how many rows from row 0 are
// valid, and rows at or above it are read by nobody. Texts are UTF-8.

inline constexpr int ColumnCatalogueCapacity = 3000;
inline constexpr int DeviceInventoryCapacity = 500;
inline constexpr int CommandButtonCapacity = 10;
inline constexpr int ScheduleCapacity = 500;

struct ColumnCatalogueTable
{
    std::array<std::string, ColumnCatalogueCapacity> ItemName;
    std::array<std::string, ColumnCatalogueCapacity> ObjectId; // numeric, with one leading dot
    std::array<std::string, ColumnCatalogueCapacity> DisplayFlag; // "1.0" shows the item
    std::array<int32_t, ColumnCatalogueCapacity> DisplayWidth{}; // percent; the grid takes the low 8 bits
    int32_t Count = 0;
};

struct DeviceInventoryTable
{
    std::array<std::string, DeviceInventoryCapacity> IpText;
    std::array<std::string, DeviceInventoryCapacity> Number;
    std::array<std::string, DeviceInventoryCapacity> Location;
    std::array<std::string, DeviceInventoryCapacity> Floor;
    std::array<std::string, DeviceInventoryCapacity> Description;
    std::array<std::string, DeviceInventoryCapacity> Type;
    std::array<std::string, DeviceInventoryCapacity> SwitchNumber;
    int32_t Count = 0;
};

// The seven inventory fields, in the order of the grid's first columns and of every record workbook's
// first columns: the table's column, the heading (in the grid and in records) and the inventory
// workbook's column it is loaded from.
struct InventoryField
{
    std::array<std::string, DeviceInventoryCapacity> DeviceInventoryTable::*Column;
    const char *Heading;
    const char *WorkbookColumn;
};
inline constexpr int InventoryFieldCount = 7;
inline constexpr InventoryField InventoryFields[InventoryFieldCount] = {
    {&DeviceInventoryTable::IpText, "IP地址", "ip地址"},
    {&DeviceInventoryTable::Number, "编号", "编号"},
    {&DeviceInventoryTable::Location, "位置", "位置"},
    {&DeviceInventoryTable::Floor, "楼层", "楼层"},
    {&DeviceInventoryTable::Description, "时钟描述", "时钟描述"},
    {&DeviceInventoryTable::Type, "类型", "类型"},
    {&DeviceInventoryTable::SwitchNumber, "交换机编号", "交换机编号"},
};

// No count: entry i belongs to command button 1001 + i.
struct CommandButtonTableType
{
    std::array<std::string, CommandButtonCapacity> Caption;
    std::array<std::string, CommandButtonCapacity> CommandText;
};

struct ScheduleTableType
{
    std::array<std::string, ScheduleCapacity> TimeText; // HHMMSS
    int32_t Count = 0;
    std::string ExportFolder;
};

extern ColumnCatalogueTable ColumnCatalogue;
extern DeviceInventoryTable DeviceInventory;
extern CommandButtonTableType CommandButtonTable;
extern ScheduleTableType ScheduleTable;

// Only the thread that loads the workbooks writes the tables. It holds this lock while it writes them,
// and anyone who reads them from another thread holds it while copying texts out (a reading takes its
// copy when it starts), so a reload can never tear a text being copied. Nobody holds it for longer
// than a copy.
extern std::mutex TablesMutex;

// The reset of the console: the three counts become 0 and the export folder empty.
// CommandButtonTable is left as it is; the next load overwrites it row by row.
void ResetMonitoringTables();
