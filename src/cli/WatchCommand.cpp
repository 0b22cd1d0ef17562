/*
 * Runs a loop that reads all clocks once per interval, records each usable reading in the history
 * store, judges it for alarms and reports what changed, with metrics published on request.
 * Start-up takes signal handlers, workbook, lock, store, restored alarms and metrics server in
 * that order, and a failure at any of them ends the command before the first reading. The alarm
 * watch and the reading recording work on the same open store. A stop request is looked at between
 * readings and, through a callback, within one.
 */
#include "cli/WatchCommand.h"

#include "store/AlarmWatch.h"
#include "cli/CliArguments.h"
#include "cli/CliStatus.h"
#include "cli/FullReading.h"
#include "store/ReadingRecording.h"
#include "store/SiteStore.h"
#include "cli/ServiceOutput.h"
#include "cli/StopSignal.h"
#include "metrics/MetricsExporter.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "site/SiteLoader.h"
#include "store/HistoryStore.h"
#include "store/WatchLock.h"
#include "watch/AlarmCounts.h"
#include "watch/AlarmLogLine.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>

namespace {

using ServiceOutput::Report;
using ServiceOutput::ReportProblem;

int RuleCount(const Site &site)
{
    return static_cast<int>(std::count_if(site.ColumnCatalogue.begin(), site.ColumnCatalogue.end(),
                                          [](const CatalogueItem &item) { return item.Rule.has_value(); }));
}

// The cast to double seconds keeps the fraction: 2,340,000,000 ns gives "2.3".
std::string SecondsText(std::chrono::nanoseconds duration)
{
    // Even the longest 64-bit count of nanoseconds is about 9.2 billion seconds, so the text needs
    // far fewer than 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", std::chrono::duration<double>(duration).count());
    return text;
}

// Events and refused requests go to standard output, problems to standard error; the site log gets
// all three.
void ReportCycle(const WatchCycle &cycle, size_t unrecorded)
{
    for (const AlarmEvent &event : cycle.Events)
        Report(AlarmEventLogLine(event));
    for (const AppliedRequests::Refusal &refusal : cycle.Refused)
        Report(RefusedRequestLine(refusal));
    for (const std::string &problem : WatchCycleProblems(cycle, unrecorded))
        ReportProblem(problem);
}

// Records the reading as it ends, and says so when the store would not take it; the moment it ended.
Clock::TimePoint RecordReading(CReadingRecording &recording, const Site &site, const FullReading &reading,
                               ReadingOutcome outcome)
{
    // Taken before the store is touched, so that a slow write does not lengthen the reading.
    const Clock::TimePoint ended = Clock::Current().Now();
    RecordedReading recorded;
    // An empty text means that the store took the reading. A failure is only reported, and the
    // caller still gets the time and goes on to judge the reading.
    if (const std::string problem =
            recording.Record(site, reading.Found, {ReadingProgram::Cli, ReadingPurpose::Watch, outcome, ended}, recorded);
        !problem.empty())
        ReportProblem(problem);
    return ended;
}

} // namespace

const char *CWatchCommand::Help() const
{
    return "用法: clockadmin-cli [--site 文件夹] watch [--interval 秒] [--cycles 次数] [--metrics [地址:]端口]\n"
           "\n"
           "监视本站点：启动时读取基表.xls的时钟和ZZ.dat的项目及其告警条件，然后每隔一段时间读取所有\n"
           "时钟一次，按告警条件判断：项目的值不符合条件时告警，重新符合时解除；时钟连续\n"
           "LostAfterReadings 次读取一项也没有应答时告警“失联”。每次读取后，处理在命令行用\n"
           "clockadmin-cli ack 请求的确认。每次读取、告警、解除和确认都写入历史数据库 clockadmin-history.db，\n"
           "告警、解除和确认也写入站点日志 clockadmin.log 和标准输出；每次读取后在标准输出上写一行告警概况。\n"
           "重新启动后，从历史数据库中未解除的告警（和它们的确认）继续。修改工作簿后请重新启动它。\n"
           "一个站点只能有一个监视程序：已有别的程序（另一个 watch，或连续监视的控制台）在监视时，\n"
           "说明是谁并退出。收到 SIGTERM 或 SIGINT 时，放弃正在进行的读取，立即结束。\n"
           "\n"
           "  --interval 秒    每隔多少秒读取一次，10 到 86400；默认为设置 WatchIntervalSeconds。\n"
           "                   一次读取用时更长时，下一次紧接着开始\n"
           "  --cycles 次数    读取这么多次后结束（用于脚本）；默认一直监视\n"
           "  --metrics [地址:]端口\n"
           "                   在 http://地址:端口/metrics 上以 Prometheus 的格式提供每次读取的结果和告警；\n"
           "                   只给端口时只在本机（127.0.0.1）上提供，0.0.0.0:端口 在所有网络接口上提供，\n"
           "                   端口 0 取一个空闲的端口\n"
           "\n"
           "退出状态: 0 收到信号后或读完指定次数后结束，1 工作簿或历史数据库无法使用、已有别的监视程序，\n"
           "或结束时仍有告警事件没能写入历史数据库，2 用法错误\n";
}

void CWatchCommand::ParseArguments(const std::vector<std::string> &arguments)
{
    // The loop has no increment of its own: TakeOption must move i past what it took. An option
    // given twice keeps its last value, and an argument that no branch takes ends the parsing with
    // a usage error.
    for (size_t i = 0; i < arguments.size();) {
        std::string value;
        if (TakeOption(arguments, i, "--interval", value))
            m_interval = WholeNumberOption("--interval", value, MinWatchIntervalSeconds, MaxWatchIntervalSeconds);
        else if (TakeOption(arguments, i, "--cycles", value))
            m_readings = WholeNumberOption("--cycles", value, 1, INT_MAX);
        else if (TakeOption(arguments, i, "--metrics", value)) {
            const ParsedMetricsAddress parsed = ParseMetricsAddress(value);
            if (!parsed.Address)
                throw CUsageError("--metrics: " + parsed.Error);
            m_metrics = parsed.Address;
        }
        else
            throw CUsageError("watch 不认识的参数: " + arguments[i]);
    }
}

int CWatchCommand::Run(const ClockAdminSettings &settings)
{
    // Comes first, so that a signal during the slow start-up steps is noted; the loop's condition
    // then ends the command before any reading.
    if (!StopSignal::Install()) {
        ReportProblem("监视无法启动: 不能建立信号管道");
        return CliStatus::Failure;
    }
    const SiteLoad load = LoadSite(settings,
                                   {.Schedule = false, .Inventory = true, .Catalogue = true, .Buttons = false});
    // Shown before the completeness check, so that the operator sees the loader's reasons ahead of
    // the refusal to start.
    for (const std::string &text : load.Problems)
        Report(text);
    if (!load.Complete) {
        ReportProblem("监视无法启动: 工作簿读取失败");
        return CliStatus::Failure;
    }
    // Refers into load, which lives until Run returns; dereferenced only after Complete was
    // checked.
    const Site &site = *load.Loaded;

    // Never two writers of one store: the lock first, then the store.
    const std::string storePath = SiteStorePath();
    // Declared before the store, so that on every return the store object is destroyed first and
    // the lock last.
    CWatchLock lock;
    WatchLockHolder holder;
    std::string error;
    if (TakeSiteWatchLock(lock, storePath, WatchLockProgram, holder, error) != CWatchLock::Outcome::Taken) {
        ReportProblem("监视无法启动: " + error);
        return CliStatus::Failure;
    }
    CHistoryStore store;
    if (!store.Open(storePath, HistoryAccess::ReadWrite, error)) {
        ReportProblem("监视无法启动: " + error);
        return CliStatus::Failure;
    }
    CAlarmWatch watch(store);
    // Must precede the first reading, so that judging starts from the alarms still open in the
    // store.
    if (!watch.Restore(error)) {
        ReportProblem("监视无法启动: " + error);
        return CliStatus::Failure;
    }

    // The option wins over the workbook site's setting.
    const std::chrono::seconds interval(m_interval.value_or(site.Settings.WatchIntervalSeconds));
    std::unique_ptr<CMetricsExporter> metrics;
    if (m_metrics) {
        metrics = CMetricsExporter::Start(*m_metrics, MetricsSiteOf(site, interval, Clock::Current().Now()), error);
        if (!metrics) {
            ReportProblem("监视无法启动: " + error);
            return CliStatus::Failure;
        }
    }
    // With an error code, current_path does not throw: a folder that cannot be determined only
    // leaves its name blank in the line.
    std::error_code ignored;
    Report("监视启动: 站点 " + std::filesystem::current_path(ignored).string() + "，"
           + std::to_string(site.DeviceInventory.size()) + " 台时钟，" + std::to_string(RuleCount(site))
           + " 条告警条件，每 " + std::to_string(interval.count()) + " 秒读取一次，恢复 "
           + std::to_string(watch.RestoredAlarms()) + " 个未解除的告警");
    if (metrics)
        Report("指标服务: http://" + metrics->Address().Text() + "/metrics");

    CReadingRecording recording(store);
    int readings = 0;
    bool abandoned = false;
    // The clocks that answered nothing in the last reading are asked first in the next.
    FullReading last;
    while (!StopSignal::Requested()) {
        // The wait below counts from here, not from the reading's end: with an interval of 60
        // seconds, a reading of 20 leaves a wait of 40.
        const Clock::TimePoint started = Clock::Current().Now();
        // The previous result can be passed in while last is being assigned, because the
        // assignment happens only after the call has returned. On the first pass it is empty.
        last = ReadEveryClock(
            site, site.Settings.ReadingConcurrency, {}, [] { return StopSignal::Requested() != 0; }, &last.Found);
        const FullReading &reading = last;
        if (reading.Stopped) {
            // What it found so far is kept as a stopped reading.
            if (reading.LocalFailure.empty())
                RecordReading(recording, site, reading, ReadingOutcome::Stopped);
            // Leaves before judging, since clocks not yet asked would look silent; this reading is
            // not counted either.
            abandoned = true;
            break;
        }
        // Counts local failures too: with --cycles 3 and one such failure, the command ends after
        // two judged readings.
        ++readings;
        if (!reading.LocalFailure.empty()) {
            // The clocks were not all asked: judging would take them for silent ones.
            ReportProblem("监视读取失败: " + reading.LocalFailure + "，下次读取时再试");
        } else {
            // One moment serves the record, the judging and the metrics, so that they agree on
            // when the reading ended.
            const Clock::TimePoint now = RecordReading(recording, site, reading, ReadingOutcome::Complete);
            ReportCycle(watch.TakeReading(site, reading.Found, now), watch.UnrecordedEvents());
            if (metrics)
                metrics->Publish(site, reading.Found, watch.ActiveAlarms(), now);
            ServiceOutput::Print("监视读取完成（用时 " + SecondsText(now - started)
                                 + " 秒）: " + std::to_string(site.DeviceInventory.size()) + " 台时钟，"
                                 + std::to_string(reading.UnknownClocks) + " 台未知；"
                                 + AlarmSummaryText(watch.Counts()));
        }
        // Tested before the wait, so that the last reading ends the command without another
        // interval.
        if (m_readings && readings >= *m_readings)
            break;
        // A reading that took longer than the interval is followed by the next at once.
        StopSignal::WaitUntil(started + interval);
    }

    bool lost = false;
    // A last attempt, made only when events are left over; error then holds the reason for the
    // message.
    if (watch.UnrecordedEvents() > 0 && !watch.RecordLeftovers(error)) {
        // The count is asked again after the attempt, so it names what is still unrecorded.
        ReportProblem(std::to_string(watch.UnrecordedEvents()) + " 个告警事件没能写入历史数据库: " + error
                      + "（它们在站点日志中）");
        lost = true;
    }
    // A signal decides the closing line even when it arrives after the last counted reading.
    if (const int signal = StopSignal::Requested())
        Report("监视停止（收到 " + StopSignal::Name(signal) + (abandoned ? "，放弃了正在进行的读取" : "") + "）");
    else
        Report("监视结束: 已读取 " + std::to_string(readings) + " 次");
    return lost ? CliStatus::Failure : CliStatus::Success;
}
