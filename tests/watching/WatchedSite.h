#pragma once

#include "SimClockFleet.h"
#include "XlsFixtures.h"

#include <fstream>
#include <string>
#include <vector>

// The workbooks and settings of a watched site in the current folder: these clocks (编号 1, 2, …), the
// item 亮度等级 (object 21, which clock i of StandardClockValues answers i) under the rule 0..20 and the
// item 同步周期 without a rule; the fleet is read every 10 s while it is watched.
inline void WriteWatchedSite(const std::vector<std::string> &peers)
{
    XlsSheet catalogue{"Sheet1", {{"序号", "项目", "oid全", "显示", "显示宽度", "告警条件"}}};
    catalogue.Rows.push_back({1, "亮度等级", ClockOid(21), 1, 10, "0..20"});
    catalogue.Rows.push_back({2, "同步周期", ClockOid(18), 1, 10, XlsCell()});
    WriteXls("ZZ.dat", {catalogue, {"Sheet2", {{"序号", "项目", "OID", "显示"}}}});
    WriteInventoryWorkbook(peers);
    std::ofstream("clockadmin.ini") << "WatchIntervalSeconds=10\n";
}
