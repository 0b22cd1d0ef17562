#pragma once

#include "SimClockFleet.h"
#include "TestSupport.h"
#include "XlsFixtures.h"
#include "site/RecordExport.h"

#include <string>
#include <vector>

inline const XlsRow CatalogueHeader = {"序号", "项目", "oid全", "显示", "显示宽度"};
inline const XlsRow ButtonHeader = {"序号", "项目", "OID", "显示"};
inline const XlsRow InventoryHeader = {"序号", "ip地址", "编号", "位置", "楼层", "时钟描述", "类型", "交换机编号"};
inline const XlsRow ScheduleHeader = {"序号", "时间", "路径"};

// The catalogue of the tests: a GBK text, a hidden address, two whole numbers.
XlsSheet TestCatalogue();
XlsSheet TestButtons();
// One clock per peer; 编号 is a whole number for some clocks and a text for others.
XlsSheet InventorySheet(const std::vector<std::string> &peers);
XlsSheet ScheduleSheet(const std::vector<std::string> &times, const std::string &exportFolder);

// A site folder with its two workbooks written by python3-xlwt.
class CTestSite
{
public:
    CTestSite(const XlsSheet &inventory, const XlsSheet &schedule);
    const std::string &Path() const { return m_folder.Path(); }
    std::string File(const std::string &name) const { return m_folder.File(name); }
    void WriteInventory(const XlsSheet &inventory, const XlsSheet &schedule) const;

private:
    TemporaryFolder m_folder;
};

// Clocks whose readings cover every case: complete rows, clocks that never answer, and a clock that
// lacks the third catalogue item (its row ends in "未知" there).
struct MixedFleet
{
    MixedFleet();
    SimClockFleet Fleet;
    std::vector<std::string> Peers;
    int UnknownClocks = 0;
};

// What the console's save writes for a reading of the site's clocks now, into path: the site's clocks
// and catalogue loaded by the console's loaders, read as the console reads them (a clock's values in
// catalogue order through the one-value reader, up to the first that gives none), and the record of
// that reading.
void WriteConsoleRecord(const std::string &site, const std::string &path);

// The CSV lines that a reading of the site's clocks should give, read the same way as above.
std::string ExpectedCsv(const std::string &site);
