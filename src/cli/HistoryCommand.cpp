/*
 * Lists what the history store remembers, as a table or as CSV. ParseArguments fills a filter, and
 * Run opens the store read-only, fetches either changes or per-clock summaries into memory and
 * closes it again. The row builders then turn them into text rows whose first row is the header,
 * and both output forms print from such rows. HistorySince, which reads the --since value, is kept
 * outside the class and takes the present time as a parameter.
 */
#include "cli/HistoryCommand.h"

#include "cli/CliArguments.h"
#include "cli/CliStatus.h"
#include "cli/CsvFile.h"
#include "cli/CsvText.h"
#include "cli/TerminalText.h"
#include "cli/TextTable.h"
#include "platform/Clock.h"
#include "store/HistoryStore.h"
#include "store/SiteStore.h"

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;
using std::chrono::system_clock;

std::string TimeText(system_clock::time_point moment)
{
    return FormatLocalTime(moment, "%Y-%m-%d %H:%M:%S");
}

// Always signed and with one decimal: 2.34 gives "+2.3". A value without an offset leaves the
// field empty, which keeps it apart from "+0.0".
std::string OffsetText(std::optional<double> seconds)
{
    if (!seconds)
        return "";
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", *seconds);
    return text;
}

// A change of how a clock answers: a silent clock says since when.
std::string AnswerText(AnswerState state, std::optional<system_clock::time_point> lastAnswer)
{
    if (state != AnswerState::Silent)
        return AnswerCaption(state);
    return AnswerCaption(state)
        + (lastAnswer ? "（最后应答 " + TimeText(*lastAnswer) + "）" : std::string("（从未应答）"));
}

// A line without an Item is a change in how the clock answers, so its value comes from AnswerText.
// The texts function is applied to the item and the value; Run passes SpreadsheetText for CSV and
// AsItIs for the table. The header is there even when lines is empty.
Rows ChangeRows(const std::vector<HistoryLine> &lines, std::string (*texts)(const std::string &))
{
    Rows rows = {{"时间", "IP地址", "编号", "位置", "项目", "值", "时差（秒）"}};
    for (const HistoryLine &line : lines)
        rows.push_back({TimeText(line.At), line.Ip, line.Number, line.Location,
                        line.Item ? texts(*line.Item) : "应答情况",
                        line.Item ? texts(line.Value) : AnswerText(line.Answer, line.LastAnswer),
                        OffsetText(line.OffsetSeconds)});
    return rows;
}

// A clock with no known answer state or no last answer gets an empty field, so that each row keeps
// the header's eight columns.
Rows SummaryRows(const std::vector<ClockSummary> &clocks)
{
    Rows rows = {{"IP地址", "编号", "位置", "读取次数", "未知次数", "告警次数", "现在", "最后应答"}};
    for (const ClockSummary &clock : clocks)
        rows.push_back({clock.Ip, clock.Number, clock.Location, std::to_string(clock.Readings),
                        std::to_string(clock.Unknown), std::to_string(clock.Alarms),
                        clock.Answer ? AnswerCaption(*clock.Answer) : "",
                        clock.LastAnswer ? TimeText(*clock.LastAnswer) : ""});
    return rows;
}

// Stands in for SpreadsheetText where ChangeRows needs a function but the text must stay
// unchanged.
std::string AsItIs(const std::string &text)
{
    return text;
}

} // namespace

// Tries the day count first, then the date. In both, %n stores how many characters were read, and
// comparing that with the text's length refuses trailing text: "7days" matches 2 of its 5
// characters and is no day count.
std::optional<system_clock::time_point> HistorySince(const std::string &text, system_clock::time_point now)
{
    int days = 0;
    char unit = 0;
    int consumed = 0;
    // "2026-12-01" also matches here, as 2026 and '-', and the test for 'd' sends it on to the
    // date. A day is a flat 24 hours, so "7d" is 168 hours back whatever the clock change; "0d" is
    // now itself.
    if (std::sscanf(text.c_str(), "%d%c%n", &days, &unit, &consumed) == 2 && unit == 'd'
        && consumed == static_cast<int>(text.size()) && days >= 0 && days <= 36500)
        return now - std::chrono::hours(24) * days;
    std::tm day = {};
    // The length of 10 demands leading zeros: "2026-12-1" has 9 characters and is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &day.tm_year, &day.tm_mon, &day.tm_mday, &consumed) != 3
        || consumed != static_cast<int>(text.size()) || text.size() != 10)
        return std::nullopt;
    // Kept because mktime rewrites day in place: 2026-02-31 comes back as 3 March, whose tm_mon of
    // 2 no longer equals month - 1, which is 1.
    const int month = day.tm_mon, dayOfMonth = day.tm_mday;
    // std::tm counts years from 1900 and months from 0, so 2026-12-01 becomes 126, 11 and 1.
    day.tm_year -= 1900;
    day.tm_mon -= 1;
    // Negative lets mktime find out whether daylight saving time applies on that day.
    day.tm_isdst = -1;
    const std::time_t start = std::mktime(&day);
    // mktime moves a 31st of February on; such a day is no date.
    if (start == -1 || day.tm_mon != month - 1 || day.tm_mday != dayOfMonth)
        return std::nullopt;
    return system_clock::from_time_t(start);
}

const char *CHistoryCommand::Help() const
{
    return "用法: clockadmin-cli [--site 文件夹] history [--clock 编号|IP] [--item 项目] [--since 7d|2026-12-01]\n"
           "                      [--summary] [--csv 文件|-]\n"
           "\n"
           "列出站点历史数据库 clockadmin-history.db 记住的时钟变化：每次读取只记下与这台时钟上一次\n"
           "不同的值，以及时钟开始、停止应答的时候（项目“应答情况”）。按时间每个变化一行：时间、时钟的\n"
           "IP 地址、编号和位置、项目、值，时间类的值另有时差（时钟比本机快的秒数）。\n"
           "控制台和 clockadmin-cli 的每次读取（读取、定时读取、监视）都记入数据库；设置 HistoryDays\n"
           "（默认 400）天以前的记录每天删除一次。只读取数据库，正在进行的监视照常进行。\n"
           "\n"
           "  --clock 编号|IP   只列出这台时钟\n"
           "  --item 项目       只列出这个项目（ZZ.dat 中的项目名）\n"
           "  --since 时间      只列出这以后的：7d 为 7 天以来，2026-12-01 为这一天零点以来；默认全部\n"
           "  --summary         每台时钟一行：完整读取次数、其中未知的次数、告警次数、现在是否应答、\n"
           "                    最后应答的时间\n"
           "  --csv 文件        另存为 CSV（UTF-8，首行为列名）；文件为“-”时写到标准输出，代替表格\n"
           "\n"
           "站点还没有记录过读取（没有历史数据库）时，在标准错误上说明，列表为空。\n"
           "\n"
           "退出状态: 0 成功，1 数据库或文件读写失败、数据库中没有 --clock 给的时钟，2 用法错误\n";
}

void CHistoryCommand::ParseArguments(const std::vector<std::string> &arguments)
{
    for (size_t i = 0; i < arguments.size();) {
        std::string value;
        // Compared directly, since TakeOption would demand a value.
        if (arguments[i] == "--summary") {
            m_summary = true;
            ++i;
        } else if (TakeOption(arguments, i, "--clock", value)) {
            if (value.empty())
                throw CUsageError("--clock 要一个编号或 IP 地址");
            m_filter.Clock = value;
        } else if (TakeOption(arguments, i, "--item", value)) {
            if (value.empty())
                throw CUsageError("--item 要一个项目名");
            m_filter.Item = value;
        } else if (TakeOption(arguments, i, "--since", value)) {
            m_filter.Since = HistorySince(value, Clock::Current().Now());
            if (!m_filter.Since)
                throw CUsageError("--since 应为天数（如 7d）或日期（如 2026-12-01）: " + value);
        } else if (TakeOption(arguments, i, "--csv", value)) {
            m_csvPath = CallerPath(value);
        } else {
            throw CUsageError("history 不认识的参数: " + arguments[i]);
        }
    }
    // Checked after the loop, so that the order of the two options does not matter.
    if (m_summary && m_filter.Item)
        throw CUsageError("--summary 不与 --item 同用");
}

int CHistoryCommand::Run(const ClockAdminSettings &)
{
    const std::string path = SiteStorePath();
    CHistoryStore store;
    std::string error;
    std::vector<HistoryLine> lines;
    std::vector<ClockSummary> clocks;
    if (!store.Open(path, HistoryAccess::ReadOnly, error)) {
        std::fprintf(stderr, "%s\n", TerminalText(error).c_str());
        // A store that was never made counts as an empty history: the run goes on with no rows and
        // ends with success. Any other failure to open ends it here.
        if (!StoreNeverMade(path))
            return CliStatus::Failure;
    } else {
        // Stays true when no --clock was given, as HasHistoryClock is then skipped.
        bool found = true;
        // False means that the store could not be read. An unknown clock skips the query but still
        // counts as listed, so that it gets its own message below instead of an empty error text.
        const bool listed = (!m_filter.Clock || HasHistoryClock(store, *m_filter.Clock, found, error))
            && (!found
                || (m_summary ? SummarizeHistory(store, m_filter, clocks, error)
                              : ListHistoryChanges(store, m_filter, lines, error)));
        if (!listed) {
            std::fprintf(stderr, "%s\n", TerminalText(error).c_str());
            return CliStatus::Failure;
        }
        if (!found) {
            std::fprintf(stderr, "%s\n",
                         TerminalText("历史数据库中没有编号或 IP 地址为“" + *m_filter.Clock + "”的时钟").c_str());
            return CliStatus::Failure;
        }
    }
    // The results are already in lines or clocks, so the store need not stay open while a slow
    // terminal or pipe takes the output.
    store.Close();

    // Used for standard output and for the file alike. Size 1 means the header alone, which the
    // table form replaces with a short sentence while CSV still gives the header.
    const Rows csv = m_summary ? SummaryRows(clocks) : ChangeRows(lines, SpreadsheetText);
    if (m_csvPath == "-")
        std::fputs(CsvDocument(csv, isatty(STDOUT_FILENO)).c_str(), stdout);
    else if (csv.size() == 1)
        std::puts(m_summary ? "没有时钟" : "没有变化");
    else
        std::fputs(FormatTable(m_summary ? csv : ChangeRows(lines, AsItIs)).c_str(), stdout);
    std::fflush(stdout);

    // Written after the table is printed, so a failure here changes the exit status but not what
    // was shown.
    if (!m_csvPath.empty() && m_csvPath != "-" && !WriteCsvFile(m_csvPath, csv, error)) {
        std::fprintf(stderr, "写 CSV 文件“%s”失败: %s\n", m_csvPath.c_str(), error.c_str());
        return CliStatus::Failure;
    }
    return CliStatus::Success;
}
