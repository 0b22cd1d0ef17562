/*
 * Turns a command line into one command object and runs it. ReadInvocation separates the program's
 * own options from the command's arguments, MakeCommand picks the object by name, and the command
 * parses its arguments while the process is still in the caller's folder. After that
 * RunClockAdminCli enters the site folder, loads the settings there and passes them to Run, whose
 * result becomes the exit status. Usage errors are caught before the folder changes and end with
 * status 2.
 */
#include "cli/CliMain.h"

#include "cli/AckCommand.h"
#include "cli/AlarmsCommand.h"
#include "cli/CheckCommand.h"
#include "cli/CliArguments.h"
#include "cli/CliStatus.h"
#include "cli/HistoryCommand.h"
#include "cli/ProbeCommand.h"
#include "cli/ReadCommand.h"
#include "cli/ScheduleCommand.h"
#include "cli/TerminalText.h"
#include "cli/WatchCommand.h"
#include "platform/DescriptorLimit.h"
#include "platform/Settings.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {

constexpr const char *GeneralHelp =
    "用法: clockadmin-cli [--site 文件夹] 命令 [选项]\n"
    "\n"
    "不用显示器的NTP子钟管理：检查站点的工作簿，读取时钟，保存记录，按定时时间读取，监视告警。\n"
    "站点文件夹存放 ZZ.dat、基表.xls、clockadmin.ini、日志 clockadmin.log 和历史数据库\n"
    "clockadmin-history.db，默认为当前文件夹。\n"
    "\n"
    "命令:\n"
    "  check          读取四张工作表，列出读到的内容和所有问题\n"
    "  probe 地址     向一台时钟读取每个项目\n"
    "  read           读取所有时钟一次，列出结果，可另存为记录工作簿或 CSV\n"
    "  schedule       按基表.xls的定时时间读取所有时钟并保存记录，直到收到 SIGTERM\n"
    "  watch          每隔一段时间读取所有时钟，按告警条件告警，直到收到 SIGTERM\n"
    "  alarms         列出历史数据库中的告警\n"
    "  ack 告警号     确认告警（--all 确认所有未确认的告警）\n"
    "  history        列出历史数据库记住的时钟变化（--summary 每台时钟一行）\n"
    "\n"
    "退出状态: 0 成功，1 失败，2 用法错误，3 有时钟“未知”\n"
    "每个命令的说明: clockadmin-cli 命令 --help\n";

// Gives null for a name it does not know, which the caller turns into a usage error. A new command
// needs a branch here and a line in GeneralHelp.
std::unique_ptr<CCliCommand> MakeCommand(const std::string &name)
{
    if (name == "check")
        return std::make_unique<CCheckCommand>();
    if (name == "probe")
        return std::make_unique<CProbeCommand>();
    if (name == "read")
        return std::make_unique<CReadCommand>();
    if (name == "schedule")
        return std::make_unique<CScheduleCommand>();
    if (name == "watch")
        return std::make_unique<CWatchCommand>();
    if (name == "alarms")
        return std::make_unique<CAlarmsCommand>();
    if (name == "ack")
        return std::make_unique<CAckCommand>();
    if (name == "history")
        return std::make_unique<CHistoryCommand>();
    return nullptr;
}

struct Invocation
{
    // Empty means that the program stays in the current folder; when --site is given twice, the
    // last one counts.
    std::string Site;
    std::string CommandName;
    std::vector<std::string> CommandArguments;
    bool Help = false;
};

// --site and --help may stand before or after the command's name; everything else after the name
// belongs to the command.
Invocation ReadInvocation(const std::vector<std::string> &arguments)
{
    Invocation call;
    // The loop header does not advance i, so every branch must: TakeOption does it itself, the
    // others with ++.
    for (size_t i = 0; i < arguments.size();) {
        std::string value;
        // Tested before the command's name is looked at, so "read --site /a --csv -" gives Site
        // "/a" and leaves the command with "--csv" and "-".
        if (TakeOption(arguments, i, "--site", value)) {
            if (value.empty())
                throw CUsageError("--site 的文件夹为空");
            call.Site = value;
        } else if (IsHelpOption(arguments[i])) {
            call.Help = true;
            ++i;
        } else if (call.CommandName.empty()) {
            // Before the name, a word with a leading dash cannot be a command, so it is refused
            // here instead of being looked up as one.
            if (arguments[i].starts_with("-"))
                throw CUsageError("不认识的参数: " + arguments[i]);
            call.CommandName = arguments[i++];
        } else {
            call.CommandArguments.push_back(arguments[i++]);
        }
    }
    return call;
}

} // namespace

int RunClockAdminCli(const std::vector<std::string> &arguments)
{
    DescriptorLimit::Raise();
    std::unique_ptr<CCliCommand> command;
    std::string site;
    try {
        const Invocation call = ReadInvocation(arguments);
        if (call.CommandName.empty()) {
            if (!call.Help)
                throw CUsageError("缺少命令");
            std::fputs(GeneralHelp, stdout);
            return CliStatus::Success;
        }
        command = MakeCommand(call.CommandName);
        if (!command)
            throw CUsageError("不认识的命令: " + call.CommandName);
        // Answered before the arguments are parsed and the folder is entered, so help works even
        // beside a wrong option or an unreachable site.
        if (call.Help) {
            std::fputs(command->Help(), stdout);
            return CliStatus::Success;
        }
        command->ParseArguments(call.CommandArguments);
        site = call.Site;
    } catch (const CUsageError &error) {
        std::fprintf(stderr, "clockadmin-cli: %s\n请看 clockadmin-cli --help\n", error.what());
        return CliStatus::Usage;
    }

    // The workbooks, the settings and the log are all taken from the current folder, as the console does.
    if (!site.empty() && chdir(site.c_str()) != 0) {
        std::fprintf(stderr, "clockadmin-cli: 无法进入站点文件夹“%s”: %s\n", site.c_str(), SystemErrorText(errno).c_str());
        return CliStatus::Failure;
    }
    const ClockAdminSettings settings = LoadSettings();
    // Problems in the settings are shown but do not stop the command.
    for (const std::string &problem : settings.Problems)
        std::fprintf(stderr, "%s\n", TerminalText(problem).c_str());
    return command->Run(settings);
}
