// Writes workbook seeds for fuzz_workbook with our own .xls writer: one sheet layout that all four
// loaders can read, and a few that make them fail in different places.
// Usage: workbook_seed_writer FOLDER

#include "workbook/driver/biff8/Biff8Writer.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Sheet1 serves the column catalogue and the inventory, Sheet2 the buttons and the schedule.
std::vector<WorksheetData> Combined(int rows, bool numericWidth)
{
    WorksheetData first{"Sheet1", {{"序号", "项目", "oid全", "显示", "显示宽度", "ip地址", "编号", "位置", "楼层", "时钟描述", "类型", "交换机编号"}}};
    WorksheetData second{"Sheet2", {{"序号", "项目", "OID", "显示", "时间", "路径"}}};
    for (int i = 1; i <= rows; ++i) {
        const std::string n = std::to_string(i);
        first.Rows.push_back({double(rows + 1 - i), "项目" + n, "1.3.6.1.4.1.12.807.3.1.1.2." + n + ".0", "1.0",
                              numericWidth ? WorkbookCell(10.0 + i) : WorkbookCell(std::string("宽")), "127.0.0." + n, n,
                              "一号楼", double(i), "大厅", "数显", "SW" + n});
        second.Rows.push_back({double(i), "按钮" + n, "1.3.6.1.4.1.12.807.3.1.1.2.21.0 i " + n, 1.0, "0830" + std::to_string(10 + i),
                               "/tmp/记录"});
    }
    return {first, second};
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const struct
    {
        const char *Name;
        std::vector<WorksheetData> Sheets;
    } seeds[] = {
        {"ours-combined.xls", Combined(4, true)},
        {"ours-header-only.xls", Combined(0, true)},
        {"ours-text-width.xls", Combined(2, false)},
        {"ours-one-sheet.xls", {Combined(3, true)[0]}},
    };
    for (const auto &seed : seeds) {
        std::string error;
        if (!WriteBiff8Workbook(folder + "/" + seed.Name, seed.Sheets, error)) {
            std::fprintf(stderr, "%s: %s\n", seed.Name, error.c_str());
            return 1;
        }
    }
    return 0;
}
