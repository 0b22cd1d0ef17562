#include "store/AlarmRecords.h"

#include "store/SqlStatement.h"
#include "store/StoreError.h"
#include "watch/AlarmEvent.h"

#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace {

// StoredAlarmOf reads these columns by position, from 0 for id to 11 for cleared_at, so a column
// added or moved here must change there too. The FROM is included; callers append only their WHERE
// and ORDER BY.
constexpr const char *AlarmColumns = "id, clock_ip, clock_number, clock_location, item, value, rule, since, "
                                     "ack_by, ack_at, ack_remark, cleared_at FROM alarms";

StoredAlarm StoredAlarmOf(const CSqlStatement &row)
{
    StoredAlarm stored;
    Alarm &alarm = stored.Subject;
    alarm.Id = row.Integer(0);
    alarm.ClockIp = row.Text(1);
    alarm.ClockNumber = row.Text(2);
    alarm.ClockLocation = row.Text(3);
    alarm.Item = row.Text(4);
    alarm.Value = row.Text(5);
    alarm.Rule = row.Text(6);
    alarm.Since = StoreMoment(row.Integer(7));
    // ack_by alone decides whether the alarm counts as acknowledged. That works because the three
    // ack columns are written together, by the insert of a raised alarm or by the acknowledging
    // update.
    if (!row.IsNull(8))
        alarm.Acknowledged = AlarmAcknowledgement{row.Text(8), StoreMoment(row.Integer(9)), row.Text(10)};
    if (!row.IsNull(11))
        stored.Cleared = StoreMoment(row.Integer(11));
    return stored;
}

// Reads every row of a query on alarms into alarms; SQLITE_DONE or the failure.
int ReadAlarms(CSqlStatement &query, std::vector<StoredAlarm> &alarms)
{
    // Rows read before a failure stay in alarms, so a caller must check for SQLITE_DONE before
    // using them.
    int result = SQLITE_ROW;
    while ((result = query.Step()) == SQLITE_ROW)
        alarms.push_back(StoredAlarmOf(query));
    return result;
}

std::string AlarmName(int64_t id)
{
    return "告警 " + std::to_string(id);
}

// The statements of one batch, prepared once and run for every event.
class CEventRecorder
{
public:
    // A statement that fails to prepare is not reported here; Problem has to be asked before the
    // first Record. The updates carry "IS NULL" conditions so that an alarm already cleared, or a
    // request already settled, matches no row, and the count of changed rows then reveals it.
    explicit CEventRecorder(CHistoryStore &store)
        : m_store(store)
        , m_insertAlarm(store.Handle(),
                        "INSERT INTO alarms (id, clock_ip, clock_number, clock_location, item, value, rule, since, "
                        "ack_by, ack_at, ack_remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        , m_clear(store.Handle(), "UPDATE alarms SET cleared_at = ? WHERE id = ? AND cleared_at IS NULL")
        , m_acknowledge(store.Handle(),
                        "UPDATE alarms SET ack_by = ?, ack_at = ?, ack_remark = ? WHERE id = ? AND cleared_at IS NULL")
        , m_insertEvent(store.Handle(),
                        "INSERT INTO alarm_events (alarm_id, kind, at, ack_by, ack_remark) VALUES (?, ?, ?, ?, ?)")
        , m_raiseHighest(store.Handle(), "UPDATE alarm_sequence SET highest_id = max(highest_id, ?)")
        , m_settle(store.Handle(),
                   "UPDATE alarm_ack_requests SET settled_at = ?, outcome = ?, reason = ? "
                   "WHERE id = ? AND settled_at IS NULL")
    {
    }

    // The reason the statements could not be prepared, or nothing.
    std::string Problem() const
    {
        for (const CSqlStatement *statement :
             {&m_insertAlarm, &m_clear, &m_acknowledge, &m_insertEvent, &m_raiseHighest, &m_settle})
            if (statement->Prepared() != SQLITE_OK)
                return m_store.ErrorText(statement->Prepared());
        return {};
    }

    // Records one event; the reason it does not fit, or nothing.
    std::string Record(const AlarmEvent &event)
    {
        const Alarm &alarm = event.Subject;
        // Zero has to stay free: m_highest uses it for "nothing raised", and
        // ActiveAlarms::HighestId for "no id given yet".
        if (alarm.Id <= 0)
            return "告警编号必须大于 0（" + std::to_string(alarm.Id) + "）";
        // These stay without a value when the alarm has no acknowledgement. A raised alarm may
        // already carry one, and it then goes in with the alarm's row.
        std::optional<std::string> ackBy, ackRemark;
        std::optional<int64_t> ackAt;
        if (alarm.Acknowledged) {
            ackBy = alarm.Acknowledged->By;
            ackAt = StoreMilliseconds(alarm.Acknowledged->At);
            ackRemark = alarm.Acknowledged->Remark;
        }
        switch (event.What) {
        case AlarmEvent::Kind::Raised:
            if (std::string problem = Raise(alarm, ackBy, ackAt, ackRemark); !problem.empty())
                return problem;
            break;
        case AlarmEvent::Kind::Cleared:
            m_clear.Bind(1, StoreMilliseconds(event.At));
            m_clear.Bind(2, alarm.Id);
            if (std::string problem = Change(m_clear, alarm.Id, "清除"); !problem.empty())
                return problem;
            break;
        case AlarmEvent::Kind::Acknowledged:
            // Checked before the update, which would otherwise run with no name and no time to
            // write.
            if (!alarm.Acknowledged)
                return AlarmName(alarm.Id) + " 的确认事件没有确认的人和时间";
            m_acknowledge.Bind(1, ackBy);
            m_acknowledge.Bind(2, ackAt);
            m_acknowledge.Bind(3, ackRemark);
            m_acknowledge.Bind(4, alarm.Id);
            if (std::string problem = Change(m_acknowledge, alarm.Id, "确认"); !problem.empty())
                return problem;
            break;
        }
        // Only an acknowledged event keeps the name and remark. An alarm acknowledged earlier
        // still carries them when it clears, but they are not repeated in the row of the cleared
        // event.
        const bool acknowledging = event.What == AlarmEvent::Kind::Acknowledged;
        // The event's row follows the change to its alarm, because alarm_id references alarms and
        // the store turns foreign keys on: for a raised event the alarm must be there first.
        m_insertEvent.Bind(1, alarm.Id);
        m_insertEvent.Bind(2, AlarmEventKindName(event.What));
        m_insertEvent.Bind(3, StoreMilliseconds(event.At));
        m_insertEvent.Bind(4, acknowledging ? ackBy : std::nullopt);
        m_insertEvent.Bind(5, acknowledging ? ackRemark : std::nullopt);
        if (const int result = m_insertEvent.Run(); result != SQLITE_DONE)
            return m_store.ErrorText(result);
        return {};
    }

    std::string RaiseHighest()
    {
        // Called once, after the events, when m_highest is final. If the store has 12 and the
        // batch raised 13 and 15, one update makes it 15; the max in the SQL keeps a larger stored
        // number from going down.
        if (m_highest == 0)
            return {};
        m_raiseHighest.Bind(1, m_highest);
        if (const int result = m_raiseHighest.Run(); result != SQLITE_DONE)
            return m_store.ErrorText(result);
        return {};
    }

    std::string Settle(const SettledAcknowledgementRequest &request)
    {
        m_settle.Bind(1, StoreMilliseconds(request.At));
        m_settle.Bind(2, request.Acknowledged ? "acknowledged" : "refused");
        m_settle.Bind(3, request.Reason);
        m_settle.Bind(4, request.RequestId);
        if (const int result = m_settle.Run(); result != SQLITE_DONE)
            return m_store.ErrorText(result);
        // No row changed means that the id is unknown or the request was settled before. Either
        // one fails the whole batch, so a settlement is never overwritten. The count belongs to
        // the connection's latest change, so it must be read before another statement changes
        // rows.
        if (sqlite3_changes(m_store.Handle()) == 0)
            return "确认请求 " + std::to_string(request.RequestId) + " 不存在，或已经处理过";
        return {};
    }

private:
    std::string Raise(const Alarm &alarm, const std::optional<std::string> &ackBy, std::optional<int64_t> ackAt,
                      const std::optional<std::string> &ackRemark)
    {
        m_insertAlarm.Bind(1, alarm.Id);
        m_insertAlarm.Bind(2, alarm.ClockIp);
        m_insertAlarm.Bind(3, alarm.ClockNumber);
        m_insertAlarm.Bind(4, alarm.ClockLocation);
        m_insertAlarm.Bind(5, alarm.Item);
        m_insertAlarm.Bind(6, alarm.Value);
        m_insertAlarm.Bind(7, alarm.Rule);
        m_insertAlarm.Bind(8, StoreMilliseconds(alarm.Since));
        m_insertAlarm.Bind(9, ackBy);
        m_insertAlarm.Bind(10, ackAt);
        m_insertAlarm.Bind(11, ackRemark);
        const int result = m_insertAlarm.Run();
        // This is an extended result code; it can be told from other constraint failures because
        // CHistoryStore::Open turns extended codes on.
        if (result == SQLITE_CONSTRAINT_PRIMARYKEY)
            return AlarmName(alarm.Id) + " 已经在" + StoreName(m_store.Path()) + "中，编号不能再用";
        if (result != SQLITE_DONE)
            return m_store.ErrorText(result);
        m_highest = std::max(m_highest, alarm.Id);
        return {};
    }

    // Runs an update of one active alarm; when no alarm changed, says why.
    std::string Change(CSqlStatement &update, int64_t id, const char *doing)
    {
        if (const int result = update.Run(); result != SQLITE_DONE)
            return m_store.ErrorText(result);
        if (sqlite3_changes(m_store.Handle()) != 0)
            return {};
        // The update matched nothing, so the alarm is looked up to tell a missing one from a
        // cleared one. The lookup runs in the batch's own transaction and sees its earlier events:
        // after raising and clearing alarm 12, acknowledging it in the same batch is refused as
        // already cleared.
        std::optional<StoredAlarm> alarm;
        std::string error;
        if (!FindAlarm(m_store, id, alarm, error))
            return error;
        if (!alarm)
            return "无法" + std::string(doing) + AlarmName(id) + "：" + StoreName(m_store.Path()) + "中没有这个告警";
        return "无法" + std::string(doing) + AlarmName(id) + "：它已经清除";
    }

    CHistoryStore &m_store;
    CSqlStatement m_insertAlarm, m_clear, m_acknowledge, m_insertEvent, m_raiseHighest, m_settle;
    // The largest id raised in this batch; 0 while there is none.
    int64_t m_highest = 0;
};

} // namespace

bool RecordAlarmEvents(CHistoryStore &store, const std::vector<AlarmEvent> &events, std::string &error)
{
    return RecordAlarmEvents(store, events, {}, error);
}

bool RecordAlarmEvents(CHistoryStore &store, const std::vector<AlarmEvent> &events,
                       const std::vector<SettledAcknowledgementRequest> &settled, std::string &error)
{
    // An empty batch succeeds without taking the write lock.
    if (events.empty() && settled.empty())
        return true;
    CSqlTransaction transaction(store.Handle(), CSqlTransaction::Kind::Write);
    if (transaction.Began() != SQLITE_OK) {
        error = store.ErrorText(transaction.Began());
        return false;
    }
    // The recorder's statements end before the transaction does.
    {
        CEventRecorder recorder(store);
        // Each step assigns its result to error, so error ends up empty after success. Any early
        // return here comes before the commit, so it leaves the batch uncommitted.
        if (error = recorder.Problem(); !error.empty())
            return false;
        for (const AlarmEvent &event : events)
            if (error = recorder.Record(event); !error.empty())
                return false;
        if (error = recorder.RaiseHighest(); !error.empty())
            return false;
        for (const SettledAcknowledgementRequest &request : settled)
            if (error = recorder.Settle(request); !error.empty())
                return false;
    }
    if (const int result = transaction.Commit(); result != SQLITE_OK) {
        error = store.ErrorText(result);
        return false;
    }
    return true;
}

bool LoadActiveAlarms(CHistoryStore &store, ActiveAlarms &loaded, std::string &error)
{
    loaded = {};
    // One read transaction: the alarms and the highest id as one writer's commit left them.
    CSqlTransaction transaction(store.Handle(), CSqlTransaction::Kind::Read);
    if (transaction.Began() != SQLITE_OK) {
        error = store.ErrorText(transaction.Began());
        return false;
    }
    // Collected apart from loaded, so that a failure in either query leaves loaded.Alarms empty.
    std::vector<StoredAlarm> active;
    int result = SQLITE_OK;
    {
        CSqlStatement query(store.Handle(),
                            std::string("SELECT ") + AlarmColumns + " WHERE cleared_at IS NULL ORDER BY id");
        result = ReadAlarms(query, active);
    }
    if (result != SQLITE_DONE) {
        error = store.ErrorText(result);
        return false;
    }
    {
        // The sequence alone would do; the alarms' own highest id keeps a hand-edited sequence from
        // giving an id again.
        CSqlStatement highest(store.Handle(),
                              "SELECT max(highest_id, (SELECT coalesce(max(id), 0) FROM alarms)) FROM alarm_sequence");
        // With 12 in the sequence and 15 as the largest alarm id, this yields 15. The coalesce is
        // needed for an empty alarms table: its max is null, and SQLite's max of two values is
        // null when either one is.
        result = highest.Step();
        if (result == SQLITE_ROW)
            loaded.HighestId = highest.Integer(0);
    }
    if (result != SQLITE_ROW) {
        // SQLITE_DONE is no error to SQLite, only a query without rows, so the empty table needs a
        // text of its own.
        error = result == SQLITE_DONE ? StoreName(store.Path()) + "的 alarm_sequence 表是空的"
                                      : store.ErrorText(result);
        return false;
    }
    loaded.Alarms.reserve(active.size());
    for (StoredAlarm &alarm : active)
        loaded.Alarms.push_back(std::move(alarm.Subject));
    return true;
}

bool ListAlarms(CHistoryStore &store, AlarmListing listing, std::vector<StoredAlarm> &alarms, std::string &error)
{
    alarms.clear();
    CSqlStatement query(store.Handle(),
                        std::string("SELECT ") + AlarmColumns
                            + (listing == AlarmListing::Active ? " WHERE cleared_at IS NULL" : "") + " ORDER BY id");
    if (const int result = ReadAlarms(query, alarms); result != SQLITE_DONE) {
        alarms.clear();
        error = store.ErrorText(result);
        return false;
    }
    return true;
}

// Opens no transaction of its own, which lets RequestAcknowledgement and CEventRecorder::Change
// call it within theirs.
bool FindAlarm(CHistoryStore &store, int64_t id, std::optional<StoredAlarm> &alarm, std::string &error)
{
    alarm.reset();
    CSqlStatement query(store.Handle(), std::string("SELECT ") + AlarmColumns + " WHERE id = ?");
    query.Bind(1, id);
    // One step is enough, since id is the primary key. SQLITE_DONE then means no such alarm: the
    // function returns true and leaves alarm empty.
    const int result = query.Step();
    if (result == SQLITE_ROW)
        alarm = StoredAlarmOf(query);
    else if (result != SQLITE_DONE) {
        error = store.ErrorText(result);
        return false;
    }
    return true;
}

bool ListClockAlarms(CHistoryStore &store, const std::string &ip, const std::string &number,
                     std::optional<std::chrono::system_clock::time_point> from, std::vector<StoredAlarm> &alarms,
                     std::string &error)
{
    alarms.clear();
    CSqlStatement query(store.Handle(), std::string("SELECT ") + AlarmColumns
                                            + " WHERE clock_ip = ? AND clock_number = ?"
                                              " AND (cleared_at IS NULL OR cleared_at >= ?) ORDER BY id");
    query.Bind(1, ip);
    query.Bind(2, number);
    query.Bind(3, from ? StoreMilliseconds(*from) : std::numeric_limits<int64_t>::min());
    if (const int result = ReadAlarms(query, alarms); result != SQLITE_DONE) {
        alarms.clear();
        error = store.ErrorText(result);
        return false;
    }
    return true;
}
