/*
 * Queues acknowledgement requests as rows in alarm_ack_requests and reads back the ones still
 * waiting. A request is inserted only after FindAlarm has shown, inside the same write
 * transaction, that its alarm exists and is not cleared. A null settled_at marks a row as pending;
 * CEventRecorder::Settle fills it in, which takes the row out of later reads.
 */
#include "store/AcknowledgementRequests.h"

#include "store/AlarmRecords.h"
#include "store/SqlStatement.h"
#include "store/StoreError.h"

#include <sqlite3.h>

bool RequestAcknowledgement(CHistoryStore &store, const AcknowledgementRequest &request, int64_t &requestId,
                            std::string &error)
{
    // Begun before the lookup, so that no other connection can clear the alarm between the check
    // and the insert.
    CSqlTransaction transaction(store.Handle(), CSqlTransaction::Kind::Write);
    if (transaction.Began() != SQLITE_OK) {
        error = store.ErrorText(transaction.Began());
        return false;
    }
    std::optional<StoredAlarm> alarm;
    if (!FindAlarm(store, request.AlarmId, alarm, error))
        return false;
    const std::string name = "告警 " + std::to_string(request.AlarmId);
    if (!alarm) {
        error = "没有" + name + "（" + StoreName(store.Path()) + "中没有这个编号）";
        return false;
    }
    if (alarm->Cleared) {
        error = name + " 已经清除，不用确认";
        return false;
    }
    {
        CSqlStatement insert(store.Handle(),
                             "INSERT INTO alarm_ack_requests (alarm_id, ack_by, ack_remark, requested_at) "
                             "VALUES (?, ?, ?, ?)");
        insert.Bind(1, request.AlarmId);
        insert.Bind(2, request.By);
        insert.Bind(3, request.Remark);
        insert.Bind(4, StoreMilliseconds(request.RequestedAt));
        if (const int result = insert.Run(); result != SQLITE_DONE) {
            error = store.ErrorText(result);
            return false;
        }
    }
    // Taken before the commit, so requestId is already set if the commit then fails; it means
    // something only when the function returns true.
    requestId = sqlite3_last_insert_rowid(store.Handle());
    if (const int result = transaction.Commit(); result != SQLITE_OK) {
        error = store.ErrorText(result);
        return false;
    }
    return true;
}

bool PendingAcknowledgementRequests(CHistoryStore &store, std::vector<AcknowledgementRequest> &requests,
                                    std::string &error)
{
    requests.clear();
    CSqlStatement query(store.Handle(),
                        "SELECT id, alarm_id, ack_by, ack_remark, requested_at FROM alarm_ack_requests "
                        "WHERE settled_at IS NULL ORDER BY id");
    int result = SQLITE_ROW;
    while ((result = query.Step()) == SQLITE_ROW)
        requests.push_back({query.Integer(0), query.Integer(1), query.Text(2), query.Text(3),
                            StoreMoment(query.Integer(4))});
    // A failure part way drops the rows read so far, so that a partial list is not taken for the
    // whole queue.
    if (result != SQLITE_DONE) {
        requests.clear();
        error = store.ErrorText(result);
        return false;
    }
    return true;
}
