/*
 * Builds fixed moments, alarms and alarm events for the store's tests, turns alarms into
 * comparable text, and reads or alters a database through SQLite connections separate from the
 * store's own. It also runs store_probe as a child whose output arrives through a pipe: ReadLine
 * cuts the buffered bytes into lines, while Kill goes through Wait, which collects the child and
 * sets m_ended so that the destructor does not do it again. The site folder class changes
 * directory modes and gives write permission back at the end.
 */
#include "StoreTestValues.h"

#include "platform/ChildProcess.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <csignal>
#include <fcntl.h>
#include <ctime>
#include <sqlite3.h>
#include <stdexcept>
#include <utility>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono;

system_clock::time_point Moment(int seconds, int milliseconds)
{
    return sys_days{year{2026} / 3 / 4} + std::chrono::seconds(seconds) + std::chrono::milliseconds(milliseconds);
}

// The id also supplies the milliseconds of Since, so alarms raised in the same second still
// differ: TestAlarm(2, 120) starts at 120.002 s. An alarm for LostContactItem has neither value
// nor rule.
Alarm TestAlarm(int64_t id, int since, const std::string &item)
{
    Alarm alarm;
    alarm.Id = id;
    alarm.ClockIp = "10.0.0." + std::to_string(id);
    alarm.ClockNumber = std::to_string(100 + id);
    alarm.ClockLocation = "二号楼机房 " + std::to_string(id) + " 号";
    alarm.Item = item;
    alarm.Value = item == LostContactItem ? "" : "未同步";
    alarm.Rule = item == LostContactItem ? "" : "=同步";
    alarm.Since = Moment(since, static_cast<int>(id % 1000));
    return alarm;
}

AlarmEvent Raised(const Alarm &alarm)
{
    return {AlarmEvent::Kind::Raised, alarm, alarm.Since};
}

AlarmEvent Cleared(const Alarm &alarm, system_clock::time_point at)
{
    return {AlarmEvent::Kind::Cleared, alarm, at};
}

// The caller's alarm is changed first, so that the event built from it carries the acknowledgement
// too.
AlarmEvent Acknowledged(Alarm &alarm, const std::string &by, const std::string &remark, system_clock::time_point at)
{
    alarm.Acknowledged = AlarmAcknowledgement{by, at, remark};
    return {AlarmEvent::Kind::Acknowledged, alarm, at};
}

namespace {

std::string Milliseconds(system_clock::time_point moment)
{
    return std::to_string(duration_cast<milliseconds>(moment.time_since_epoch()).count());
}

} // namespace

std::string Described(const Alarm &alarm, std::optional<system_clock::time_point> cleared)
{
    std::string text = std::to_string(alarm.Id) + " " + alarm.ClockIp + " " + alarm.ClockNumber + " "
        + alarm.ClockLocation + " item=" + alarm.Item + " value=" + alarm.Value + " rule=" + alarm.Rule
        + " since=" + Milliseconds(alarm.Since);
    if (alarm.Acknowledged)
        text += " ack=" + alarm.Acknowledged->By + "@" + Milliseconds(alarm.Acknowledged->At) + ":"
            + alarm.Acknowledged->Remark;
    if (cleared)
        text += " cleared=" + Milliseconds(*cleared);
    return text;
}

std::vector<std::string> Described(const std::vector<Alarm> &alarms)
{
    std::vector<std::string> texts;
    for (const Alarm &alarm : alarms)
        texts.push_back(Described(alarm));
    return texts;
}

std::vector<std::string> Described(const std::vector<StoredAlarm> &alarms)
{
    std::vector<std::string> texts;
    for (const StoredAlarm &alarm : alarms)
        texts.push_back(Described(alarm.Subject, alarm.Cleared));
    return texts;
}

std::vector<std::string> QueryRows(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    // Read-only, so a wrong path fails instead of creating an empty database. SQLite usually hands
    // out a connection even when opening fails, so it is closed here as well.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<std::string> rows;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        // Copied before closing, because the message belongs to the connection.
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(sql + ": " + message);
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            // The pointer is null for an SQL NULL and is valid only until the next step, so the
            // text is copied into row at once.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
            row += (column ? "|" : "") + std::string(text ? text : "NULL");
        }
        rows.push_back(row);
    }
    // The statement must go first; sqlite3_close refuses while one is outstanding.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

CStoreProbe::CStoreProbe(const std::vector<std::string> &arguments)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    int error = 0;
    ChildStart start;
    start.Program = STORE_PROBE;
    start.Arguments = arguments;
    start.Output = pipeEnds[1];
    m_pid = StartChild(start, error);
    // The parent's write end has to be closed, or read would never report the end of output after
    // the probe has gone.
    close(pipeEnds[1]);
    m_output = pipeEnds[0];
    if (m_pid < 0)
        throw std::runtime_error("cannot start store_probe");
}

CStoreProbe::~CStoreProbe()
{
    if (!m_ended)
        Kill();
    close(m_output);
}

// One read may bring several lines or part of one, so whatever follows the first line break waits
// in m_buffer for the next call.
std::string CStoreProbe::ReadLine()
{
    for (;;) {
        const size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        char chunk[256];
        const ssize_t got = read(m_output, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // At the end of output, an unfinished last line is returned once and the buffer emptied;
        // later calls give an empty string.
        if (got <= 0)
            return std::exchange(m_buffer, std::string());
        m_buffer.append(chunk, static_cast<size_t>(got));
    }
}

int CStoreProbe::Wait()
{
    int status = 0;
    // A signal may interrupt the wait, which is then taken up again.
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_ended = true;
    return status;
}

int CStoreProbe::Kill()
{
    kill(m_pid, SIGKILL);
    return Wait();
}

CClosedSiteFolder::CClosedSiteFolder(const std::string &temporaryFolder)
    : m_path(temporaryFolder + "/site")
{
    // Others may enter the temporary folder, so that only the site folder's own mode keeps them out.
    if (chmod(temporaryFolder.c_str(), 0755) != 0 || mkdir(m_path.c_str(), 0755) != 0)
        throw std::runtime_error("cannot make " + m_path);
}

CClosedSiteFolder::~CClosedSiteFolder()
{
    chmod(m_path.c_str(), 0755);
}

void CClosedSiteFolder::Close()
{
    // Root is not held back by modes, so nothing is changed for it; 0755 already denies writing to
    // others.
    if (geteuid() != 0 && chmod(m_path.c_str(), 0555) != 0)
        throw std::runtime_error("cannot close " + m_path);
}

void ExecuteOn(const std::string &path, const std::string &sql)
{
    sqlite3 *db = nullptr;
    // ASSERT returns from this function at once, so no SQL runs on a failed open.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}
