#pragma once

#include "site/Site.h"

#include <string>
#include <vector>

class LoaderMessages;

inline constexpr const char *ConfigurationWorkbookName = "ZZ.dat";
inline constexpr const char *InventoryWorkbookName = "基表.xls";

// The four columns that the catalogue must have, then every column of the sheet, so that the optional
// "告警条件" is there when the sheet has it and a sheet without it reads as before.
inline constexpr const char *ColumnCatalogueQuery =
    "SELECT 项目, oid全, 显示, 显示宽度, * FROM [Sheet1$] ORDER BY 序号";
inline constexpr const char *CommandButtonQuery = "SELECT 项目, OID, 显示 FROM [Sheet2$] ORDER BY 序号";
inline constexpr const char *DeviceInventoryQuery =
    "SELECT ip地址, 编号, 位置, 楼层, 时钟描述, 类型, 交换机编号  FROM [Sheet1$] ORDER BY 序号";
inline constexpr const char *ScheduleQuery = "SELECT 时间, 路径  FROM [Sheet2$] ORDER BY 序号";

// The four loaders. Each reads one sheet with ReadWorkbookSheet into its table and returns 1 when the
// sheet has been read, 0 after a failure that has been shown through messages. A table is emptied once
// its sheet's query has opened, and keeps the rows read before a failure; the command buttons are
// overwritten entry by entry instead, the entries after the sheet's rows staying as they were.
// An item's "告警条件" that is no rule leaves the item without one and is shown through messages
// (HealthRuleProblem); the load goes on.
int LoadColumnCatalogue(std::vector<CatalogueItem> &catalogue, const std::string &password, LoaderMessages &messages);
// What the catalogue's loader says of an item whose "告警条件" is no rule.
std::string HealthRuleProblem(const std::string &itemName, const std::string &ruleText, const std::string &why);
int LoadCommandButtons(std::vector<CommandButtonEntry> &buttons, LoaderMessages &messages);
// The inventory takes every clock of its sheet up to clockBound (a record sheet's clocks); a sheet with more
// clocks is read up to the bound, and messages says that the rest were not loaded.
int LoadDeviceInventory(std::vector<InventoryClock> &inventory, LoaderMessages &messages,
                        int clockBound = RecordSheetClockCapacity);
// What the loader says of an inventory with more clocks than the bound.
std::string InventoryBoundMessage(int clockBound);
int LoadSchedule(ScheduleTimes &schedule, LoaderMessages &messages);
