/*
 * Lists a site's alarms from its history store, as a table or as CSV. Parsing only records the
 * options; Run then reads the alarms through a read-only store, turns them into rows of text and
 * prints them. The table and the CSV share one row builder and differ only in the function that
 * treats the free texts. A store that was never made counts as an empty list, not as a failure.
 */
#include "cli/AlarmsCommand.h"

#include "cli/CliArguments.h"
#include "cli/CliStatus.h"
#include "cli/CsvFile.h"
#include "cli/CsvText.h"
#include "store/SiteStore.h"
#include "cli/TerminalText.h"
#include "cli/TextTable.h"
#include "platform/Clock.h"
#include "store/AlarmRecords.h"
#include "store/HistoryStore.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string TimeText(std::chrono::system_clock::time_point moment)
{
    return FormatLocalTime(moment, "%Y-%m-%d %H:%M:%S");
}


// The header and one row per alarm. texts gives each text that an operator or a clock wrote as it
// goes out; the inventory's texts go as the inventory had them.
Rows AlarmRows(const std::vector<StoredAlarm> &alarms, bool withCleared, std::string (*texts)(const std::string &))
{
    // The header's order is the contract for the cells below: eight cells about the alarm, three
    // about its acknowledgement, then the optional clearing time, so 11 columns, or 12 with
    // withCleared.
    Rows rows = {
        {"告警号", "IP地址", "编号", "位置", "项目", "值", "告警条件", "告警时间", "确认人", "确认时间", "确认备注"}};
    if (withCleared)
        rows[0].push_back("解除时间");
    for (const StoredAlarm &stored : alarms) {
        const Alarm &alarm = stored.Subject;
        std::vector<std::string> &row = rows.emplace_back();
        row = {std::to_string(alarm.Id), alarm.ClockIp,      alarm.ClockNumber, alarm.ClockLocation,
               texts(alarm.Item),        texts(alarm.Value), texts(alarm.Rule), TimeText(alarm.Since)};
        // An unacknowledged alarm still gets three blank cells; without them the clearing time
        // would land under 确认人.
        if (alarm.Acknowledged)
            row.insert(row.end(),
                       {texts(alarm.Acknowledged->By), TimeText(alarm.Acknowledged->At),
                        texts(alarm.Acknowledged->Remark)});
        else
            row.insert(row.end(), {"", "", ""});
        if (withCleared)
            row.push_back(stored.Cleared ? TimeText(*stored.Cleared) : "");
    }
    return rows;
}

std::string AsItIs(const std::string &text)
{
    return text;
}

} // namespace

const char *CAlarmsCommand::Help() const
{
    return "用法: clockadmin-cli [--site 文件夹] alarms [--all] [--csv 文件|-]\n"
           "\n"
           "列出站点历史数据库 clockadmin-history.db 中未解除的告警，按告警号每个告警一行：告警号，\n"
           "时钟的 IP 地址、编号和位置（告警时基表.xls中的样子），项目（时钟不再应答时为“失联”），\n"
           "值，告警条件，告警时间，确认人（登录名）、确认时间和确认备注。\n"
           "只读取数据库，正在进行的监视照常进行。\n"
           "\n"
           "  --all          也列出已解除的告警，另加一列解除时间\n"
           "  --csv 文件     另存为 CSV（UTF-8，首行为列名）；文件为“-”时写到标准输出，代替表格\n"
           "\n"
           "站点还没有监视过（没有历史数据库）时，在标准错误上说明，列表为空。\n"
           "CSV 文件以 UTF-8 的 BOM 开头；项目、值、告警条件、确认人和备注以 = + - @ 开头又不是数字时，\n"
           "前面加 '，以免电子表格当作公式。写到终端的文字中的控制字符显示为 \\x1b 这样的转义。\n"
           "\n"
           "退出状态: 0 成功（站点还没有监视过也是），1 数据库或文件读写失败，2 用法错误\n";
}

void CAlarmsCommand::ParseArguments(const std::vector<std::string> &arguments)
{
    // The loop header has no increment because an option may take one argument or more: each
    // branch that accepts something has to move i on itself.
    for (size_t i = 0; i < arguments.size();) {
        std::string value;
        if (arguments[i] == "--all") {
            m_all = true;
            ++i;
        } else if (TakeOption(arguments, i, "--csv", value)) {
            // Run compares this path with "-" to choose standard output, so "-" has to come
            // through CallerPath unchanged. A later --csv replaces an earlier one.
            m_csvPath = CallerPath(value);
        } else {
            throw CUsageError("alarms 不认识的参数: " + arguments[i]);
        }
    }
}

int CAlarmsCommand::Run(const ClockAdminSettings &)
{
    const std::string path = SiteStorePath();
    std::vector<StoredAlarm> alarms;
    CHistoryStore store;
    std::string error;
    if (!store.Open(path, HistoryAccess::ReadOnly, error)) {
        std::fprintf(stderr, "%s\n", TerminalText(error).c_str());
        // For a store never made, the reason is printed and control falls through with alarms
        // empty: the output is the "none" line or a CSV with just its header, and the status is
        // Success.
        if (!StoreNeverMade(path))
            return CliStatus::Failure;
    } else if (!ListAlarms(store, m_all ? AlarmListing::All : AlarmListing::Active, alarms, error)) {
        std::fprintf(stderr, "%s\n", TerminalText(error).c_str());
        return CliStatus::Failure;
    }
    // The rows are already in memory, so a slow reader of the output does not keep the database
    // open.
    store.Close();

    const Rows csv = AlarmRows(alarms, m_all, SpreadsheetText);
    if (m_csvPath == "-") {
        std::fputs(CsvDocument(csv, isatty(STDOUT_FILENO)).c_str(), stdout);
    } else if (alarms.empty()) {
        std::puts(m_all ? "没有告警" : "没有未解除的告警");
    } else {
        std::fputs(FormatTable(AlarmRows(alarms, m_all, AsItIs)).c_str(), stdout);
    }
    // Pushes the listing out before a CSV error can reach standard error, keeping the two in
    // order.
    std::fflush(stdout);

    if (!m_csvPath.empty() && m_csvPath != "-" && !WriteCsvFile(m_csvPath, csv, error)) {
        std::fprintf(stderr, "写 CSV 文件“%s”失败: %s\n", m_csvPath.c_str(), error.c_str());
        return CliStatus::Failure;
    }
    return CliStatus::Success;
}
