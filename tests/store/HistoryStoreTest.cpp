#include "StoreTestValues.h"
#include "TestSupport.h"

#include "store/AlarmRecords.h"
#include "store/HistorySchema.h"
#include "store/HistoryStore.h"

#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

// Makes the file or replaces its content; an empty text leaves a file of zero bytes, which one
// case below needs.
void WriteText(const std::string &path, const std::string &text)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}


} // namespace

TEST(HistoryStore, ANewStoreIsMadeInWalModeWithTheCurrentSchema)
{
    TemporaryFolder folder;
    const std::string path = folder.File(HistoryFileName);
    {
        CHistoryStore store;
        std::string error;
        ASSERT_TRUE(store.Open(path, HistoryAccess::ReadWrite, error)) << error;
        EXPECT_TRUE(store.IsOpen());
        EXPECT_EQ(QueryRows(path, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
        EXPECT_EQ(QueryRows(path, "PRAGMA user_version"),
                  std::vector<std::string>{std::to_string(HistorySchemaVersion())});
        EXPECT_EQ(QueryRows(path, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"),
                  (std::vector<std::string>{"alarm_ack_requests", "alarm_events", "alarm_sequence", "alarms",
                                            "answer_changes", "clocks", "history_upkeep", "items", "readings",
                                            "value_changes", "watch_snapshot"}));
        EXPECT_EQ(QueryRows(path, "SELECT highest_id FROM alarm_sequence"), std::vector<std::string>{"0"});
    }
    // Opened again, by a writer and by a reader, the store is taken as it is.
    for (const HistoryAccess access : {HistoryAccess::ReadWrite, HistoryAccess::ReadOnly}) {
        CHistoryStore store;
        std::string error;
        ASSERT_TRUE(store.Open(path, access, error)) << error;
        EXPECT_EQ(QueryRows(path, "SELECT highest_id FROM alarm_sequence"), std::vector<std::string>{"0"});
    }
    EXPECT_EQ(QueryRows(path, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
}

TEST(HistoryStore, AStoreThatCannotBeUsedIsRefusedWithTheReasonAndLeftAsItWas)
{
    // The cases capture this text by reference, so it has to be declared before them and outlive
    // them.
    const std::string notes = "这不是数据库，是值班记录。\n";
    // Prepare puts something at the path before Open is tried. Check looks at what is left
    // afterwards; a case that omits it gets an empty function.
    struct Case
    {
        const char *Name;
        std::function<void(const std::string &path)> Prepare;
        HistoryAccess Access;
        std::vector<std::string> Expected; // parts of the message besides the path
        std::function<void(const std::string &path)> Check = {};
    };
    const Case cases[] = {
        {"a file that is no database",
         [&](const std::string &path) { WriteText(path, Repeated(notes, 200)); },
         HistoryAccess::ReadWrite,
         {"不是 SQLite 数据库"},
         [&](const std::string &path) { EXPECT_EQ(FileText(path), Repeated(notes, 200)); }},
        {"a file that is no database, read",
         [&](const std::string &path) { WriteText(path, Repeated(notes, 200)); },
         HistoryAccess::ReadOnly,
         {"不是 SQLite 数据库"}},
        {"another program's database",
         [](const std::string &path) { ExecuteOn(path, "CREATE TABLE notes (text)"); },
         HistoryAccess::ReadWrite,
         {"不是本程序的历史数据库"},
         [](const std::string &path) {
             // The foreign table is still the only entry: the refusal came before any table of the
             // store was added.
             EXPECT_EQ(QueryRows(path, "SELECT name FROM sqlite_schema"), std::vector<std::string>{"notes"});
         }},
        {"a store of a newer program",
         [](const std::string &path) {
             // Makes a proper store and then raises its version number through a second
             // connection, so the version is the only thing that can be refused. The store closes
             // when the lambda returns.
             CHistoryStore store;
             std::string error;
             ASSERT_TRUE(store.Open(path, HistoryAccess::ReadWrite, error)) << error;
             ExecuteOn(path, "PRAGMA user_version = 99");
         },
         HistoryAccess::ReadWrite,
         {"较新版本", "99"},
         [](const std::string &path) {
             // The version must not be set back to the one this program knows.
             EXPECT_EQ(QueryRows(path, "PRAGMA user_version"), std::vector<std::string>{"99"});
         }},
        {"a folder where the store should be",
         [](const std::string &path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); },
         HistoryAccess::ReadWrite,
         {"无法打开"}},
        {"no store yet, to read",
         [](const std::string &) {},
         HistoryAccess::ReadOnly,
         {"还不存在"},
         [](const std::string &path) { EXPECT_NE(access(path.c_str(), F_OK), 0) << "a reader makes no store"; }},
        {"an empty file, to read",
         [](const std::string &path) { WriteText(path, ""); },
         HistoryAccess::ReadOnly,
         {"是空的"}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.Name);
        // A new folder for each case, so nothing prepared for one can be met by the next.
        TemporaryFolder folder;
        const std::string path = folder.File(HistoryFileName);
        test.Prepare(path);
        CHistoryStore store;
        std::string error;
        EXPECT_FALSE(store.Open(path, test.Access, error));
        EXPECT_FALSE(store.IsOpen());
        // Each refusal names the path in Chinese quotation marks, whatever the reason.
        EXPECT_NE(error.find("“" + path + "”"), std::string::npos) << error;
        for (const std::string &part : test.Expected)
            EXPECT_NE(error.find(part), std::string::npos) << error;
        // Calling an empty std::function throws, so the cases without a Check are passed over.
        if (test.Check)
            test.Check(path);
    }
}

TEST(HistoryStore, AStoreInAFolderThatDoesNotExistIsNamedWithTheReason)
{
    TemporaryFolder folder;
    const std::string path = folder.File("没有的站点/") + HistoryFileName;
    CHistoryStore store;
    std::string error;
    EXPECT_FALSE(store.Open(path, HistoryAccess::ReadWrite, error));
    // The whole text is compared here, not parts of it: the path first, then the system's reason
    // in Chinese.
    EXPECT_EQ(error, "无法建立历史数据库“" + path + "”：文件夹或文件不存在");
}

TEST(HistoryStore, ASiteFolderThatCannotBeWrittenIsNamedWithTheReason)
{
    TemporaryFolder folder;
    CClosedSiteFolder site(folder.Path());
    site.Close();
    const std::string path = site.Path() + "/" + HistoryFileName;
    // Opens for writing in a child that has given root up, so the test holds whether or not it is
    // run as root.
    CStoreProbe probe({"--as-nobody", "open", path});
    const std::string said = probe.ReadLine();
    EXPECT_EQ(said, "error\t无法建立历史数据库“" + path + "”：权限不足");
    // A wait status keeps the exit code in its second byte: 1 << 8 is a normal exit with code 1,
    // while an end by a signal would show in the low bits.
    EXPECT_EQ(probe.Wait(), 1 << 8);
    // The failed attempt leaves no file behind.
    EXPECT_EQ(FolderEntries(site.Path()), std::vector<std::string>{});
}

TEST(HistoryStore, AReaderListsAStoreInAFolderItCannotWrite)
{
    TemporaryFolder folder;
    CClosedSiteFolder site(folder.Path());
    const std::string path = site.Path() + "/" + HistoryFileName;
    {
        // The store is filled and closed while the folder can still be written; only then is the
        // folder closed.
        CHistoryStore store;
        std::string error;
        ASSERT_TRUE(store.Open(path, HistoryAccess::ReadWrite, error)) << error;
        ASSERT_TRUE(RecordAlarmEvents(store, {Raised(TestAlarm(1)), Raised(TestAlarm(2))}, error)) << error;
    }
    site.Close();
    // The list command opens the store read-only. A connection to a WAL database may need to make
    // files beside it, which this child cannot do here, yet both alarms must be listed.
    CStoreProbe probe({"--as-nobody", "list", path});
    EXPECT_EQ(probe.ReadLine(), "listed 2");
    EXPECT_EQ(probe.Wait(), 0);
}
