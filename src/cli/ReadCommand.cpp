/*
 * Reads every clock once, records the reading in the history store, and prints it as a table or as
 * CSV, with optional copies to a CSV file and a workbook. The order in Run matters: a reading that
 * failed on this machine ends the command before anything is recorded, printed or saved. Once the
 * reading is complete, each output is attempted even if another fails, and the failures are
 * gathered into one exit status.
 */
#include "cli/ReadCommand.h"

#include "cli/CliArguments.h"
#include "cli/CliStatus.h"
#include "cli/CsvFile.h"
#include "cli/CsvText.h"
#include "cli/FullReading.h"
#include "store/ReadingRecording.h"
#include "store/SiteStore.h"
#include "cli/CommandSite.h"
#include "cli/TextTable.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "platform/SiteLog.h"
#include "site/RecordExport.h"

#include <cstdio>
#include <unistd.h>

namespace {

// The record as CSV rows: the header, then the rows, a clock's texts kept from being taken for formulas.
std::vector<std::vector<std::string>> CsvRows(const std::vector<std::string> &header, const RecordRows &rows)
{
    std::vector<std::vector<std::string>> csv = {header};
    for (const auto &row : rows) {
        std::vector<std::string> &fields = csv.emplace_back();
        // The first InventoryFieldCount columns come from the site's own inventory and pass
        // unchanged; the columns after them hold what the clocks answered and go through
        // SpreadsheetText.
        for (size_t column = 0; column < row.size(); ++column)
            fields.push_back(column < InventoryFieldCount ? row[column] : SpreadsheetText(row[column]));
    }
    return csv;
}

// The carriage return makes each call overwrite the line before it, and the line feed comes with
// the last clock, so that later messages start on a line of their own.
void ShowProgress(int done, int total)
{
    std::fprintf(stderr, "\r读取时钟 %d/%d", done, total);
    if (done == total)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace

const char *CReadCommand::Help() const
{
    return "用法: clockadmin-cli [--site 文件夹] read [--export 文件.xls|文件.xlsx] [--csv 文件|-] [--concurrency 数]\n"
           "\n"
           "读取基表.xls中的所有时钟一次，与控制台的“读　取”相同，按记录的列列出每台时钟一行：\n"
           "七列时钟信息，然后ZZ.dat项目表中的每一项；一台时钟读不到某项时，该项为“未知”，其后各项为空。\n"
           "这次读取记入站点的历史数据库 clockadmin-history.db（见 history）。\n"
           "\n"
           "  --export 文件       另存为记录工作簿，与控制台“保存记录”为同样的读取结果所存的相同；\n"
           "                      文件名以 .xls 或 .xlsx 结尾时为该格式，否则按设置 RecordFormat（默认 .xls）\n"
           "  --csv 文件          另存为 CSV（UTF-8，首行为记录的列名）；文件为“-”时写到标准输出，\n"
           "                      代替表格\n"
           "  --concurrency 数    同时读取的时钟数，1 到 1000；默认为设置 ReadingConcurrency\n"
           "\n"
           "CSV 文件以 UTF-8 的 BOM 开头；时钟的值以 = + - @ 开头又不是数字时，前面加 '，以免电子表格\n"
           "当作公式。写到终端的文字中的控制字符显示为 \\x1b 这样的转义。\n"
           "标准错误为终端时，在上面显示读取进度。\n"
           "\n"
           "退出状态: 0 所有时钟都读到，1 失败（也包括读取没能记入历史数据库），2 用法错误，3 有时钟“未知”\n";
}

void CReadCommand::ParseArguments(const std::vector<std::string> &arguments)
{
    for (size_t i = 0; i < arguments.size();) {
        std::string value;
        if (TakeOption(arguments, i, "--export", value))
            m_exportPath = CallerPath(value);
        else if (TakeOption(arguments, i, "--csv", value))
            m_csvPath = CallerPath(value);
        else if (TakeOption(arguments, i, "--concurrency", value))
            m_concurrency = WholeNumberOption("--concurrency", value, 1, MaxReadingConcurrency);
        else
            throw CUsageError("read 不认识的参数: " + arguments[i]);
    }
    // CallerPath leaves "-" as it is, so the test still works on the converted path. Unlike --csv,
    // a workbook cannot go to standard output.
    if (m_exportPath == "-")
        throw CUsageError("--export 要一个文件名");
}

int CReadCommand::Run(const ClockAdminSettings &settings)
{
    // Leaves out the schedule and button sheets, so a fault in those does not keep the clocks from
    // being read.
    const std::shared_ptr<const Site> site =
        LoadCommandSite(settings, {.Schedule = false, .Inventory = true, .Catalogue = true, .Buttons = false});
    if (!site)
        return CliStatus::Failure;
    // With standard error sent to a file, an empty callback keeps the progress lines out of it.
    const bool showProgress = isatty(STDERR_FILENO);
    // --concurrency overrides the setting for this run.
    const FullReading reading = ReadEveryClock(*site, m_concurrency.value_or(site->Settings.ReadingConcurrency),
                                               showProgress ? ShowProgress : ReadingProgress());
    if (!reading.LocalFailure.empty()) {
        // Nothing is printed or saved of a reading that could not read every clock.
        SiteLog::Write("读取失败：" + reading.LocalFailure);
        std::fprintf(stderr, "%s\n", reading.LocalFailure.c_str());
        return CliStatus::Failure;
    }
    RecordedReading recorded;
    // A problem is kept as text and reported near the end, so that the operator still gets the
    // reading itself when the store cannot take it.
    const std::string unrecorded = CReadingRecording(SiteStorePath()).Record(
        *site, reading.Found,
        {ReadingProgram::Cli, ReadingPurpose::Read, ReadingOutcome::Complete, Clock::Current().Now()}, recorded);
    const std::vector<std::string> header = RecordColumnNames(*site);
    const RecordRows rows = MakeRecord(*site, reading.Found);

    const std::vector<std::vector<std::string>> csv = CsvRows(header, rows);
    if (m_csvPath == "-") {
        std::fputs(CsvDocument(csv, isatty(STDOUT_FILENO)).c_str(), stdout);
    } else {
        // The table takes the record's rows directly, without the leading ' that CSV may add to a
        // clock's text.
        std::vector<std::vector<std::string>> table = {header};
        table.insert(table.end(), rows.begin(), rows.end());
        std::fputs(FormatTable(table).c_str(), stdout);
    }
    // Puts the listing out before the messages below, which go to standard error.
    std::fflush(stdout);

    // Collects failures instead of returning at the first: when the CSV file cannot be written,
    // the workbook is still tried.
    bool failed = false;
    std::string error;
    if (!m_csvPath.empty() && m_csvPath != "-" && !WriteCsvFile(m_csvPath, csv, error)) {
        std::fprintf(stderr, "写 CSV 文件“%s”失败: %s\n", m_csvPath.c_str(), error.c_str());
        failed = true;
    }
    if (!m_exportPath.empty() && !WriteRecordWorkbook(*site, reading.Found, m_exportPath, error)) {
        std::fprintf(stderr, "保存记录失败: %s\n", error.c_str());
        failed = true;
    }
    if (!unrecorded.empty()) {
        SiteLog::Write(unrecorded);
        std::fprintf(stderr, "%s\n", unrecorded.c_str());
        failed = true;
    }
    if (reading.UnknownClocks > 0)
        std::fprintf(stderr, "%d 台时钟未知\n", reading.UnknownClocks);
    // A failure outranks unknown clocks: 2 unknown clocks give status 3, but with a failed CSV
    // file as well the status is 1.
    return failed ? CliStatus::Failure : reading.UnknownClocks > 0 ? CliStatus::UnknownClocks : CliStatus::Success;
}
