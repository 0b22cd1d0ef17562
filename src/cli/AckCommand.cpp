#include "cli/AckCommand.h"

#include "cli/CliArguments.h"
#include "cli/CliStatus.h"
#include "platform/LoginName.h"
#include "store/RequestApplying.h"
#include "store/SiteStore.h"
#include "cli/TerminalText.h"
#include "platform/Clock.h"
#include "platform/SiteLog.h"
#include "store/AcknowledgementRequests.h"
#include "store/AlarmRecords.h"
#include "store/HistoryStore.h"
#include "watch/AlarmBook.h"
#include "watch/AlarmLogLine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

void PrintError(const std::string &text)
{
    std::fprintf(stderr, "%s\n", TerminalText(text).c_str());
}

void PrintOut(const std::string &text)
{
    std::printf("%s\n", TerminalText(text).c_str());
}

// An alarm's number as the listing shows it, "12", or as the log writes it, "#12".
int64_t AlarmIdArgument(const std::string &argument)
{
    const std::string digits = argument.starts_with("#") ? argument.substr(1) : argument;
    int64_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || id <= 0)
        throw CUsageError("ack 的告警号应为正整数: " + argument);
    return id;
}

// "clockadmin-cli watch（ops-pc 上的进程 4242）": the watcher that will apply a request.
std::string WatcherName(const WatchLockHolder &holder)
{
    if (holder.Host.empty() && holder.ProcessId == 0)
        return "另一个程序";
    return (holder.Program.empty() ? "另一个程序" : holder.Program) + "（" + holder.Host + " 上的进程 "
        + std::to_string(holder.ProcessId) + "）";
}

// The alarms that --all means: every active one that nobody has acknowledged and no request waits for.
bool UnacknowledgedAlarms(CHistoryStore &store, std::vector<int64_t> &ids, std::string &error)
{
    std::vector<StoredAlarm> active;
    std::vector<AcknowledgementRequest> pending;
    if (!ListAlarms(store, AlarmListing::Active, active, error)
        || !PendingAcknowledgementRequests(store, pending, error))
        return false;
    for (const StoredAlarm &alarm : active) {
        const bool requested = std::any_of(pending.begin(), pending.end(), [&](const AcknowledgementRequest &request) {
            return request.AlarmId == alarm.Subject.Id;
        });
        if (!alarm.Subject.Acknowledged && !requested)
            ids.push_back(alarm.Subject.Id);
    }
    return true;
}

// Why an alarm that is still active cannot be acknowledged, in the book's words; empty when it can.
std::string AlreadyAcknowledged(const StoredAlarm &alarm, const AlarmAcknowledgement &acknowledgement)
{
    if (alarm.Cleared || !alarm.Subject.Acknowledged)
        return {};
    CAlarmBook book(alarm.Subject.Id + 1, {alarm.Subject});
    return book.Acknowledge(alarm.Subject.Id, acknowledgement).Refusal;
}

// Applies every pending request to the book of the lock's holder and records the outcome, printing and
// logging what happened. ours are this command's own requests: their refusals go to standard error
// and set refused. False when the store failed.
bool SettlePendingRequests(CHistoryStore &store, CAlarmBook &book, const std::vector<int64_t> &ours, bool &refused)
{
    const std::string kept = ours.empty() ? "" : "；确认请求已记下，下一个监视程序会处理";
    std::string error;
    std::vector<AcknowledgementRequest> pending;
    if (!PendingAcknowledgementRequests(store, pending, error)) {
        PrintError(error + kept);
        return false;
    }
    const AppliedRequests applied = ApplyAcknowledgementRequests(book, pending, Clock::Current().Now());
    if (!RecordAlarmEvents(store, applied.Events, applied.Settled, error)) {
        PrintError(error + kept);
        return false;
    }
    for (const AlarmEvent &event : applied.Events) {
        SiteLog::Write(AlarmEventLogLine(event));
        PrintOut(AlarmEventLogLine(event));
    }
    for (const AppliedRequests::Refusal &refusal : applied.Refused) {
        SiteLog::Write(RefusedRequestLine(refusal));
        if (std::find(ours.begin(), ours.end(), refusal.Request.Id) != ours.end()) {
            PrintError(refusal.Reason);
            refused = true;
        } else {
            PrintOut(RefusedRequestLine(refusal));
        }
    }
    return true;
}

} // namespace

const char *CAckCommand::Help() const
{
    return "用法: clockadmin-cli [--site 文件夹] ack 告警号|--all [--comment 备注]\n"
           "\n"
           "确认一个告警（告警号见 clockadmin-cli alarms），或用 --all 确认所有未确认的告警。\n"
           "确认人为运行本命令的用户的登录名（id -un 显示的名字），时间为现在。确认一直有效，直到告警解除。\n"
           "\n"
           "  --comment 备注   随确认记下的备注\n"
           "\n"
           "有监视程序（clockadmin-cli watch 或连续监视的控制台）正在监视本站点时，确认作为请求写入\n"
           "历史数据库，由监视程序在下一次读取时确认；用 clockadmin-cli alarms 可以看到结果。\n"
           "没有监视程序时，本命令立即确认并写入历史数据库和站点日志。\n"
           "告警号不存在、告警已解除或已有人确认时，拒绝并说明原因。\n"
           "\n"
           "退出状态: 0 已确认或已请求确认（--all 时没有未确认的告警也是），1 拒绝或失败，2 用法错误\n";
}

void CAckCommand::ParseArguments(const std::vector<std::string> &arguments)
{
    bool commented = false;
    for (size_t i = 0; i < arguments.size();) {
        std::string value;
        if (arguments[i] == "--all") {
            m_all = true;
            ++i;
        } else if (TakeOption(arguments, i, "--comment", value)) {
            if (commented)
                throw CUsageError("ack 只要一个 --comment");
            m_comment = value;
            commented = true;
        } else if (arguments[i].starts_with("-") && !arguments[i].starts_with("#")) {
            throw CUsageError("ack 不认识的参数: " + arguments[i]);
        } else {
            if (m_id)
                throw CUsageError("ack 只要一个告警号: " + arguments[i]);
            m_id = AlarmIdArgument(arguments[i]);
            ++i;
        }
    }
    if (m_all && m_id)
        throw CUsageError("ack 要么给告警号，要么用 --all");
    if (!m_all && !m_id)
        throw CUsageError("ack 缺少告警号（或 --all）");
}

int CAckCommand::Run(const ClockAdminSettings &)
{
    const std::string path = SiteStorePath();
    std::string error;
    {
        // A shell never makes the store: a site without one has no alarm to acknowledge.
        CHistoryStore existing;
        if (!existing.Open(path, HistoryAccess::ReadOnly, error)) {
            PrintError(error);
            return CliStatus::Failure;
        }
    }
    CWatchLock lock;
    WatchLockHolder holder;
    const CWatchLock::Outcome locked = TakeSiteWatchLock(lock, path, AckLockProgram, holder, error);
    if (locked == CWatchLock::Outcome::Failed) {
        PrintError(error);
        return CliStatus::Failure;
    }
    const bool watched = locked == CWatchLock::Outcome::Refused;
    CHistoryStore store;
    if (!store.Open(path, HistoryAccess::ReadWrite, error)) {
        PrintError(error);
        return CliStatus::Failure;
    }

    // Holding the lock, this command is the site's watcher for a moment: it settles first what a watcher
    // that has stopped since left pending, and then acknowledges what is still unacknowledged.
    std::optional<CAlarmBook> book;
    bool refused = false;
    if (!watched) {
        ActiveAlarms loaded;
        if (!LoadActiveAlarms(store, loaded, error)) {
            PrintError(error);
            return CliStatus::Failure;
        }
        book.emplace(loaded.HighestId + 1, loaded.Alarms);
        if (!SettlePendingRequests(store, *book, {}, refused))
            return CliStatus::Failure;
    }

    const AlarmAcknowledgement acknowledgement{LoginName(), Clock::Current().Now(), m_comment};
    std::vector<int64_t> ids;
    if (m_all) {
        if (!UnacknowledgedAlarms(store, ids, error)) {
            PrintError(error);
            return CliStatus::Failure;
        }
        if (ids.empty())
            PrintOut("没有未确认的告警");
    } else {
        std::optional<StoredAlarm> alarm;
        if (!FindAlarm(store, *m_id, alarm, error)) {
            PrintError(error);
            return CliStatus::Failure;
        }
        if (alarm) {
            if (const std::string refusal = AlreadyAcknowledged(*alarm, acknowledgement); !refusal.empty()) {
                PrintError(refusal);
                return CliStatus::Failure;
            }
        }
        ids.push_back(*m_id);
    }

    // Every acknowledgement from a shell is a request, so that the store holds who asked for what,
    // and the watcher, whoever it is, applies them all alike.
    std::vector<int64_t> requests;
    for (const int64_t id : ids) {
        int64_t request = 0;
        if (!RequestAcknowledgement(store, {0, id, acknowledgement.By, acknowledgement.Remark, acknowledgement.At},
                                    request, error)) {
            PrintError(error);
            refused = true;
            continue;
        }
        requests.push_back(request);
        if (watched)
            PrintOut("已请求确认告警 #" + std::to_string(id) + "，由正在监视的 " + WatcherName(holder)
                     + "在下次读取时确认");
    }
    if (!watched && !requests.empty() && !SettlePendingRequests(store, *book, requests, refused))
        return CliStatus::Failure;
    return refused ? CliStatus::Failure : CliStatus::Success;
}
