/*
 * Builds a site folder for the watch tests and reads back what ends up in it. The constructor
 * writes the catalogue and settings over a basic test site. Events then go into the history store
 * through CHistoryStore, while StoreRows looks at the same file through plain SQLite, so a test
 * can check the stored rows independently of the store class. The functions share no variables:
 * they meet in the site path and HistoryFileName.
 */
#include "WatchSite.h"

#include "platform/Clock.h"
#include "store/AlarmRecords.h"
#include "store/HistoryStore.h"

#include <fstream>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

// The new column goes at the end of the header and of rows 3 and 4; other rows stay one cell
// shorter. A row inserted above those in TestCatalogue would shift the rules onto the wrong items.
XlsSheet RuledCatalogue()
{
    XlsSheet catalogue = TestCatalogue();
    catalogue.Rows[0].push_back("告警条件");
    catalogue.Rows[3].push_back(BrightnessRule);
    catalogue.Rows[4].push_back(PeriodRule);
    return catalogue;
}

CWatchSite::CWatchSite(const std::vector<std::string> &peers, const std::string &settings)
    : m_site(InventorySheet(peers), ScheduleSheet({"083000"}, "records"))
{
    WriteXls(File("ZZ.dat"), {RuledCatalogue(), TestButtons()});
    // The stream is a temporary, so the file is flushed and closed before the constructor returns.
    std::ofstream(File("clockadmin.ini")) << settings;
}

void RecordInStore(const std::string &site, const std::vector<AlarmEvent> &events)
{
    CHistoryStore store;
    std::string error;
    ASSERT_TRUE(store.Open(site + "/" + HistoryFileName, HistoryAccess::ReadWrite, error)) << error;
    ASSERT_TRUE(RecordAlarmEvents(store, events, error)) << error;
}

std::vector<std::string> StoreRows(const std::string &site, const std::string &sql)
{
    sqlite3 *db = nullptr;
    std::vector<std::string> rows;
    const std::string path = site + "/" + HistoryFileName;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db);
        // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    // After a failed prepare the statement is still null: the loop is skipped and finalizing null
    // does nothing.
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const unsigned char *text = sqlite3_column_text(statement, column);
            row += (column ? "|" : "") + (text ? std::string(reinterpret_cast<const char *>(text)) : "NULL");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

std::chrono::system_clock::time_point StoreTime(int seconds)
{
    return std::chrono::system_clock::time_point(std::chrono::seconds(1772582400 + seconds));
}

std::string ShownTime(std::chrono::system_clock::time_point moment)
{
    return FormatLocalTime(moment, "%Y-%m-%d %H:%M:%S");
}

// For example, the line a,"b ""c"", d" gives the two fields a and b "c", d. A blank line gives one
// record with one empty field.
std::vector<std::vector<std::string>> ParseCsv(const std::string &text)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the closing one, and ++i skips its second
            // half.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
        } else {
            field += c;
        }
    }
    EXPECT_FALSE(quoted) << "a quoted field runs to the end";
    EXPECT_TRUE(field.empty() && record.empty()) << "the last record has no line feed";
    return records;
}

std::string TestLoginName()
{
    const passwd *entry = getpwuid(geteuid());
    return entry ? entry->pw_name : "uid " + std::to_string(geteuid());
}
