#include "cli/ReadCommand.h"

#include "cli/CliArguments.h"
#include "cli/CliStatus.h"
#include "cli/CsvText.h"
#include "cli/FullReading.h"
#include "cli/SiteSheets.h"
#include "cli/TextTable.h"
#include "platform/Settings.h"
#include "platform/SystemError.h"
#include "workbook/RecordExport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace {

std::string CsvText(const std::vector<std::string> &header, const RecordRows &rows)
{
    std::string text = CsvLine(header);
    for (const auto &row : rows)
        text += CsvLine(row);
    return text;
}

// Written beside the target and renamed over it when complete, so that a failed write leaves the old
// file as it was.
bool WriteTextFile(const std::string &path, const std::string &text, std::string &error)
{
    const std::string partial = path + ".part";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << text;
        file.close();
        if (!file) {
            error = SystemErrorText(errno);
            std::remove(partial.c_str());
            return false;
        }
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0) {
        error = SystemErrorText(errno);
        std::remove(partial.c_str());
        return false;
    }
    return true;
}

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
    return "用法: clockadmin-cli [--site 文件夹] read [--export 文件.xls] [--csv 文件|-] [--concurrency 数]\n"
           "\n"
           "读取基表.xls中的所有时钟一次，与控制台的“读　取”相同，按记录的列列出每台时钟一行：\n"
           "七列时钟信息，然后ZZ.dat项目表中的每一项；一台时钟读不到某项时，该项为“未知”，其后各项为空。\n"
           "\n"
           "  --export 文件.xls   另存为记录工作簿，与控制台“保存记录”为同样的读取结果所存的相同\n"
           "  --csv 文件          另存为 CSV（UTF-8，首行为记录的列名）；文件为“-”时写到标准输出，\n"
           "                      代替表格\n"
           "  --concurrency 数    同时读取的时钟数，1 到 500；默认为设置 ReadingConcurrency\n"
           "\n"
           "标准错误为终端时，在上面显示读取进度。\n"
           "\n"
           "退出状态: 0 所有时钟都读到，1 失败，2 用法错误，3 有时钟“未知”\n";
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
    if (m_exportPath == "-")
        throw CUsageError("--export 要一个文件名");
}

int CReadCommand::Run()
{
    if (!LoadSiteSheets({.Inventory = true, .Catalogue = true}))
        return CliStatus::Failure;
    const bool showProgress = isatty(STDERR_FILENO);
    const FullReading reading = ReadEveryClock(m_concurrency.value_or(Settings.ReadingConcurrency),
                                               showProgress ? ShowProgress : ReadingProgress());
    const std::vector<std::string> header = RecordColumnNames();

    if (m_csvPath == "-") {
        std::fputs(CsvText(header, reading.Rows).c_str(), stdout);
    } else {
        std::vector<std::vector<std::string>> table = {header};
        table.insert(table.end(), reading.Rows.begin(), reading.Rows.end());
        std::fputs(FormatTable(table).c_str(), stdout);
    }
    std::fflush(stdout);

    bool failed = false;
    std::string error;
    if (!m_csvPath.empty() && m_csvPath != "-" && !WriteTextFile(m_csvPath, CsvText(header, reading.Rows), error)) {
        std::fprintf(stderr, "写 CSV 文件“%s”失败: %s\n", m_csvPath.c_str(), error.c_str());
        failed = true;
    }
    if (!m_exportPath.empty()
        && !WriteRecordWorkbook(reading.Rows, m_exportPath, RecordNumberColumn::NumberOrText, error)) {
        std::fprintf(stderr, "保存记录失败: %s\n", error.c_str());
        failed = true;
    }
    if (reading.UnknownClocks > 0)
        std::fprintf(stderr, "%d 台时钟未知\n", reading.UnknownClocks);
    return failed ? CliStatus::Failure : reading.UnknownClocks > 0 ? CliStatus::UnknownClocks : CliStatus::Success;
}
