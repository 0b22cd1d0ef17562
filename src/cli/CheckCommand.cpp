/*
 * Loads the whole site and prints what came out of it, then a numbered total of problems and the
 * problems themselves. Run gathers problems from three places, the settings, the loader and the
 * record columns, before it prints anything, and the exit status follows from that one list and
 * the loader's own verdict. The two workbook printers only read the loaded site and report nothing
 * back.
 */
#include "cli/CheckCommand.h"

#include "cli/CliArguments.h"
#include "cli/CliStatus.h"
#include "cli/TerminalText.h"
#include "cli/TextTable.h"
#include "site/Schedule.h"
#include "platform/Settings.h"
#include "site/SiteLoader.h"
#include "site/WorkbookLoaders.h"
#include "site/RecordColumns.h"

#include <algorithm>
#include <cstdio>

namespace {

// Expects a value of zero or more: a minus sign would end up behind the added zero.
std::string TwoDigits(int64_t value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// When a schedule time fires: its time of day, or why never.
std::string ScheduledTimeOfDay(const std::string &timeText)
{
    const int64_t seconds = ScheduleSecondsOfDay(timeText);
    if (seconds < 0)
        return "（负数，不会触发）";
    // The last second that gets a time is 86399, shown as 23:59:59; 86400 is already refused.
    if (seconds >= 24 * 3600)
        return "（超过 24 小时）";
    // For 45296 seconds: 45296 / 3600 is 12, 45296 / 60 is 754 and leaves 34 over whole hours,
    // 45296 % 60 is 56, giving 12:34:56.
    return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60);
}

void PrintInventoryWorkbook(const Site &site)
{
    std::printf("%s\n", InventoryWorkbookName);
    std::printf("  Sheet1 时钟: %zu 台\n", site.DeviceInventory.size());
    std::printf("  Sheet2 定时时间: %zu 个\n", site.ScheduleTable.TimeText.size());
    std::vector<std::vector<std::string>> times;
    for (const std::string &time : site.ScheduleTable.TimeText)
        times.push_back({time, ScheduledTimeOfDay(time)});
    std::fputs(FormatTable(times, "    ").c_str(), stdout);
    const std::string &folder = site.ScheduleTable.ExportFolder;
    std::printf("  导出文件夹: %s\n", folder.empty() ? "（空，即站点文件夹）" : TerminalText(folder).c_str());
}

void PrintConfigurationWorkbook(const Site &site)
{
    std::printf("%s\n", ConfigurationWorkbookName);
    std::printf("  Sheet1 项目: %zu 项\n", site.ColumnCatalogue.size());
    // The rules' column only for a catalogue that has rules: most have none.
    const bool withRules = std::any_of(site.ColumnCatalogue.begin(), site.ColumnCatalogue.end(),
                                       [](const CatalogueItem &item) { return item.Rule.has_value(); });
    std::vector<std::vector<std::string>> items;
    if (!site.ColumnCatalogue.empty())
        items.push_back({"序", "项目", "对象标识", "显示"});
    // Extending the last row is sound here, because a rule can only be found in a catalogue with
    // items, and then the header row has just been added.
    if (withRules)
        items.back().push_back(HealthRuleColumn);
    for (size_t item = 0; item < site.ColumnCatalogue.size(); ++item) {
        const CatalogueItem &each = site.ColumnCatalogue[item];
        items.push_back({std::to_string(item + 1), each.ItemName, each.ObjectId, each.IsShown() ? "显示" : "隐藏"});
        if (withRules)
            items.back().push_back(each.Rule ? each.Rule->Text : "");
    }
    std::fputs(FormatTable(items, "    ").c_str(), stdout);

    std::printf("  Sheet2 命令按钮: %zu 个\n", site.CommandButtonTable.size());
    std::vector<std::vector<std::string>> rows;
    for (size_t entry = 0; entry < site.CommandButtonTable.size(); ++entry) {
        const CommandButtonEntry &button = site.CommandButtonTable[entry];
        // Numbered as the button's identifier, counting up from FirstCommandButtonId in sheet
        // order, while the catalogue items above count from 1.
        rows.push_back({std::to_string(FirstCommandButtonId + entry), button.Caption, button.CommandText,
                        button.IsDisabled() ? "（命令太短，按钮不可用）" : ""});
    }
    std::fputs(FormatTable(rows, "    ").c_str(), stdout);
}

} // namespace

const char *CCheckCommand::Help() const
{
    return "用法: clockadmin-cli [--site 文件夹] check\n"
           "\n"
           "按控制台启动时的顺序读取基表.xls和ZZ.dat的四张工作表，列出读到的内容：时钟数，\n"
           "定时时间和导出文件夹，每个项目的对象标识和是否显示，命令按钮；然后列出所有问题，\n"
           "文字与控制台显示的相同。\n"
           "\n"
           "退出状态: 0 没有问题，1 有问题，2 用法错误\n";
}

void CCheckCommand::ParseArguments(const std::vector<std::string> &arguments)
{
    ExpectNoArguments(arguments);
}

int CCheckCommand::Run(const ClockAdminSettings &settings)
{
    // RunClockAdminCli has already written these to standard error; here they are also listed,
    // counted and made to fail the check.
    std::vector<std::string> problems = settings.Problems;
    const SiteLoad load = LoadSite(settings);
    // Both sheets of a workbook that cannot be opened say so in the same words: once is enough.
    for (const std::string &text : load.Problems) {
        if (std::find(problems.begin(), problems.end(), text) == problems.end())
            problems.push_back(text);
    }
    // Used even when the load is not complete, so that the sheets which could be read are still
    // shown. This relies on LoadSite handing back a site in that case too.
    const Site &site = *load.Loaded;
    for (const std::string &problem : RecordColumnProblems(site))
        problems.push_back(problem);
    PrintInventoryWorkbook(site);
    PrintConfigurationWorkbook(site);
    // Both conditions are needed: a complete load can still leave problems from the settings or
    // the record columns.
    if (load.Complete && problems.empty()) {
        std::printf("没有问题\n");
        return CliStatus::Success;
    }
    std::printf("问题: %zu 个\n", problems.size());
    for (const std::string &problem : problems)
        std::printf("  %s\n", TerminalText(problem).c_str());
    return CliStatus::Failure;
}
