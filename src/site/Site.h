#pragma once

#include "platform/Settings.h"
#include "site/HealthRule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the workbooks and "clockadmin.ini" of a site say, taken in one load: a value that nobody changes
// once it is loaded. A reload makes a new one; whoever holds the old one keeps it as it was. Texts are
// UTF-8.

// How many rows the loaders take from a sheet at most.
inline constexpr int ColumnCatalogueCapacity = 3000;
// The clocks a record can hold: an .xls sheet has 65 536 rows, one of them the header. The inventory
// takes no more, so that every clock it holds has its row in every record.
inline constexpr int RecordSheetClockCapacity = 65535;
inline constexpr int CommandButtonCapacity = 10;
inline constexpr int ScheduleCapacity = 500;

// Entry i of a site's CommandButtonTable belongs to command button FirstCommandButtonId + i.
inline constexpr int FirstCommandButtonId = 1001;

// One item of the catalogue: an object that every reading asks each clock for, and its grid column.
struct CatalogueItem
{
    std::string ItemName;
    std::string ObjectId;     // numeric, with one leading dot
    std::string DisplayFlag;  // "1.0" shows the item
    int32_t DisplayWidth = 0; // percent; the grid takes the low 8 bits
    // From the optional column "告警条件": none when the column or the cell is empty, or the text is no rule.
    std::optional<HealthRule> Rule{};

    bool IsShown() const { return DisplayFlag == "1.0"; }
};

// One clock of the inventory.
struct InventoryClock
{
    std::string IpText;
    std::string Number;
    std::string Location;
    std::string Floor;
    std::string Description;
    std::string Type;
    std::string SwitchNumber;
};

// The seven inventory fields, in the order of the grid's first columns and of every record workbook's
// first columns: the clock's field, the heading (in the grid and in records) and the inventory
// workbook's column it is loaded from.
struct InventoryField
{
    std::string InventoryClock::*Column;
    const char *Heading;
    const char *WorkbookColumn;
};
inline constexpr int InventoryFieldCount = 7;
inline constexpr InventoryField InventoryFields[InventoryFieldCount] = {
    {&InventoryClock::IpText, "IP地址", "ip地址"},
    {&InventoryClock::Number, "编号", "编号"},
    {&InventoryClock::Location, "位置", "位置"},
    {&InventoryClock::Floor, "楼层", "楼层"},
    {&InventoryClock::Description, "时钟描述", "时钟描述"},
    {&InventoryClock::Type, "类型", "类型"},
    {&InventoryClock::SwitchNumber, "交换机编号", "交换机编号"},
};

// What one command button sends, and its caption.
struct CommandButtonEntry
{
    std::string Caption;
    std::string CommandText;

    // Byte lengths below 2 are the same in UTF-8 and GBK: empty, or one ASCII character.
    bool IsDisabled() const { return CommandText.size() < 2; }
};

struct ScheduleTimes
{
    std::vector<std::string> TimeText; // HHMMSS
    std::string ExportFolder;
};

struct Site
{
    std::vector<InventoryClock> DeviceInventory;
    std::vector<CatalogueItem> ColumnCatalogue;
    // Entry i belongs to command button 1001 + i. A reload overwrites the entries that the sheet has
    // rows for and keeps the ones after them, as the buttons keep their captions.
    std::vector<CommandButtonEntry> CommandButtonTable;
    ScheduleTimes ScheduleTable;
    ClockAdminSettings Settings;
};
