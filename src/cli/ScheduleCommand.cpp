/*
 * Runs the daily schedule as a service without a display. Run sets up the stop signal, loads the
 * site once and then ticks a trigger every second; a due time starts RunScheduledReading, which
 * reads all clocks, saves the record and stores the reading. All of this happens in one thread of
 * control, so a stop request is looked at between readings and never cuts one short.
 */
#include "cli/ScheduleCommand.h"

#include "cli/CliArguments.h"
#include "cli/CliStatus.h"
#include "cli/FullReading.h"
#include "store/ReadingRecording.h"
#include "store/SiteStore.h"
#include "cli/ServiceOutput.h"
#include "cli/StopSignal.h"
#include "site/Schedule.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "site/SiteLoader.h"
#include "site/RecordExport.h"

#include <filesystem>

namespace {

using ServiceOutput::Report;

void RunScheduledReading(const Site &site, CReadingRecording &recording)
{
    const size_t clocks = site.DeviceInventory.size();
    Report("定时读取开始: " + std::to_string(clocks) + " 台时钟");
    const FullReading reading = ReadEveryClock(site, site.Settings.ReadingConcurrency);
    if (!reading.LocalFailure.empty()) {
        // A record of clocks that were never asked would show them as blanks; there is none.
        Report("定时读取失败: " + reading.LocalFailure + "，不保存记录");
        return;
    }
    // Taken before the record is saved, so the history holds the time the reading ended, without
    // the time that saving takes.
    const Clock::TimePoint ended = Clock::Current().Now();
    Report("定时读取完成: " + std::to_string(clocks) + " 台时钟，" + std::to_string(reading.UnknownClocks) + " 台未知");
    // AutoSaveRecords writes the outcome to the site log itself.
    ServiceOutput::Print(AutoSaveRecords(site, reading.Found).Message);
    RecordedReading recorded;
    // A problem with the store is reported and the service goes on; the record saved above is not
    // affected.
    if (const std::string problem = recording.Record(
            site, reading.Found, {ReadingProgram::Cli, ReadingPurpose::Schedule, ReadingOutcome::Complete, ended},
            recorded);
        !problem.empty())
        ServiceOutput::ReportProblem(problem);
}

} // namespace

const char *CScheduleCommand::Help() const
{
    return "用法: clockadmin-cli [--site 文件夹] schedule\n"
           "\n"
           "启动时读取基表.xls的定时时间、时钟和ZZ.dat的项目，然后每秒看一次时间：到了定时时间就读取\n"
           "所有时钟，读完后把这次读取的结果保存为定时记录（导出文件夹中的“年月日时分秒.xls”，各列\n"
           "均为文本），并记入历史数据库 clockadmin-history.db。每次读取、保存和失败都写到站点日志 clockadmin.log 和标准输出。修改工作簿后\n"
           "请重新启动它。收到 SIGTERM 或 SIGINT 时，等正在进行的读取和保存完成后结束。\n"
           "\n"
           "退出状态: 0 收到信号后结束，1 工作簿读取失败，2 用法错误\n";
}

void CScheduleCommand::ParseArguments(const std::vector<std::string> &arguments)
{
    ExpectNoArguments(arguments);
}

int CScheduleCommand::Run(const ClockAdminSettings &settings)
{
    if (!StopSignal::Install()) {
        Report("定时服务无法启动: 不能建立信号管道");
        return CliStatus::Failure;
    }
    const SiteLoad load = LoadSite(settings,
                                   {.Schedule = true, .Inventory = true, .Catalogue = true, .Buttons = false});
    // Reported even when the load is complete, since a site may load and still have problems worth
    // showing.
    for (const std::string &text : load.Problems)
        Report(text);
    if (!load.Complete) {
        Report("定时服务无法启动: 工作簿读取失败");
        return CliStatus::Failure;
    }
    // Refers into load, which therefore has to live as long as the loop below.
    const Site &site = *load.Loaded;

    // Converted once, before the loop, so changes to the workbook have no effect until a restart.
    std::vector<int64_t> times;
    for (const std::string &time : site.ScheduleTable.TimeText)
        times.push_back(ScheduleSecondsOfDay(time));
    // If the folder cannot be found out, the path is empty and the start is reported all the same.
    std::error_code ignored;
    Report("定时服务启动: 站点 " + std::filesystem::current_path(ignored).string() + "，" + std::to_string(times.size())
           + " 个定时时间，" + std::to_string(site.DeviceInventory.size()) + " 台时钟");

    // Both live outside the loop: the trigger has to keep what it knows from one tick to the next,
    // and the recording serves every run.
    CReadingRecording recording(SiteStorePath());
    CScheduleTrigger trigger;
    while (!StopSignal::Requested()) {
        const Clock::TimePoint now = Clock::Current().Now();
        // After a run the next tick comes at once: a time that fell during the run is still due.
        if (trigger.Tick(now, times)) {
            RunScheduledReading(site, recording);
            continue;
        }
        // Waits for the start of the next whole second instead of a fixed length: from
        // 12:00:00.300 it waits until 12:00:01.000, so the ticks do not drift.
        StopSignal::WaitUntil(std::chrono::floor<std::chrono::seconds>(now) + std::chrono::seconds(1));
    }
    Report("定时服务停止（收到 " + StopSignal::Name(StopSignal::Requested()) + "）");
    return CliStatus::Success;
}
