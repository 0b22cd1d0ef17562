#include "site/WorkbookLoaders.h"

#include "site/LoaderMessages.h"
#include "site/ReadWorkbookSheet.h"
#include "workbook/driver/DBException.h"
#include "workbook/driver/Recordset.h"

namespace {

std::string Text(CRecordset &records, const char *name)
{
    std::string value;
    records.GetFieldValue(name, value);
    return value;
}

} // namespace

int LoadColumnCatalogue(std::vector<CatalogueItem> &catalogue, const std::string &password, LoaderMessages &messages)
{
    // The sheet may hold more items than the loader takes: reading stops at the capacity, as the other
    // loaders do.
    return ReadWorkbookSheet(
        {ConfigurationWorkbookName, PasswordReadForm, password, ColumnCatalogueQuery}, ColumnCatalogueCapacity,
        [&](CRecordset &records) {
            // Every field is read before anything is stored, so that a failing field leaves no half row.
            CatalogueItem item;
            item.ItemName = Text(records, "项目");
            item.ObjectId = Text(records, "oid全");
            // Exactly one leading dot, whether or not the cell was written with its own.
            item.ObjectId.erase(0, item.ObjectId.find_first_not_of('.'));
            item.ObjectId.insert(0, 1, '.');
            item.DisplayFlag = Text(records, "显示");
            records.GetFieldValue("显示宽度", item.DisplayWidth);
            const std::string ruleText = records.HasField(HealthRuleColumn) ? Text(records, HealthRuleColumn) : "";
            if (ruleText.find_first_not_of(" \t\r\n") != std::string::npos) {
                ParsedHealthRule parsed = ParseHealthRule(ruleText);
                if (parsed.Rule)
                    item.Rule = std::move(parsed.Rule);
                else
                    messages.Show(HealthRuleProblem(item.ItemName, ruleText, parsed.Error));
            }
            catalogue.push_back(std::move(item));
        },
        [&] { catalogue.clear(); }, messages);
}

std::string HealthRuleProblem(const std::string &itemName, const std::string &ruleText, const std::string &why)
{
    return std::string(ConfigurationWorkbookName) + " 中" + Quoted(itemName) + "的" + HealthRuleColumn
        + QuotedValue(ruleText) + "无法识别：" + why;
}

int LoadCommandButtons(std::vector<CommandButtonEntry> &buttons, LoaderMessages &messages)
{
    size_t entry = 0;
    return ReadWorkbookSheet(
        {ConfigurationWorkbookName, ReadForm, {}, CommandButtonQuery}, CommandButtonCapacity,
        [&](CRecordset &records) {
            CommandButtonEntry button;
            button.Caption = Text(records, "项目");
            button.CommandText = Text(records, "OID");
            if (entry < buttons.size())
                buttons[entry] = std::move(button);
            else
                buttons.push_back(std::move(button));
            ++entry;
        },
        {}, messages);
}

int LoadDeviceInventory(std::vector<InventoryClock> &inventory, LoaderMessages &messages, int clockBound)
{
    // One row past the bound is looked at, only to tell that the sheet goes on.
    bool beyondBound = false;
    const int loaded = ReadWorkbookSheet(
        {InventoryWorkbookName, ReadForm, {}, DeviceInventoryQuery}, clockBound + 1,
        [&](CRecordset &records) {
            if (static_cast<int>(inventory.size()) >= clockBound) {
                beyondBound = true;
                return;
            }
            // Every field is read before anything is stored, so that a failing field leaves no half row.
            InventoryClock clock;
            for (const InventoryField &field : InventoryFields)
                clock.*field.Column = Text(records, field.WorkbookColumn);
            inventory.push_back(std::move(clock));
        },
        [&] { inventory.clear(); }, messages);
    if (loaded == 1 && beyondBound)
        messages.Show(InventoryBoundMessage(clockBound));
    return loaded;
}

std::string InventoryBoundMessage(int clockBound)
{
    const std::string count = std::to_string(clockBound);
    return std::string(InventoryWorkbookName) + " 的时钟超过 " + count + " 台，记录表只能容纳 " + count
           + " 台，其余的没有载入";
}

int LoadSchedule(ScheduleTimes &schedule, LoaderMessages &messages)
{
    return ReadWorkbookSheet(
        {InventoryWorkbookName, ReadForm, {}, ScheduleQuery}, ScheduleCapacity,
        [&](CRecordset &records) {
            std::string time = Text(records, "时间");
            std::string folder = Text(records, "路径");
            schedule.TimeText.push_back(std::move(time));
            schedule.ExportFolder = std::move(folder);
        },
        [&] { schedule.TimeText.clear(); }, messages);
}
