/*
 * Checks that one watcher at a time holds a store's lock, that a refused one learns who holds it,
 * and that the lock is free once its holder releases it or dies. Rivals are either a second
 * CWatchLock in this process or a store_probe child, which reports on its output whether it took
 * the lock. The lock file lies beside the store under the store's path with ".lock" added, and its
 * text names the holder. The tests use just the store's path and never open a store there.
 */
#include "FixedClock.h"
#include "StoreTestValues.h"
#include "TestSupport.h"

#include "platform/ChildProcess.h"
#include "store/HistoryStore.h"
#include "store/WatchLock.h"

#include <climits>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ThisHost()
{
    // The zeroed array is one byte longer than what gethostname may fill, so the name is
    // terminated even if it was cut short.
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

} // namespace

TEST(WatchLock, ASecondTakerInThisProcessIsRefusedWithTheHoldersText)
{
    TemporaryFolder folder;
    // Fixes the time that the lock writes as its since text, which is local time.
    FixedClock clock(LocalTime(2026, 3, 4, 5, 6, 7));
    const std::string store = folder.File(HistoryFileName);
    std::string error;
    WatchLockHolder holder;
    // Outlives first, so the same object is refused inside the block and takes the lock after it.
    CWatchLock second;
    {
        CWatchLock first;
        ASSERT_EQ(first.Take(store, "clockadmin", holder, error), CWatchLock::Outcome::Taken) << error;
        EXPECT_TRUE(first.IsHeld());
        EXPECT_EQ(FileText(folder.File("clockadmin-history.db.lock")),
                  "host=" + ThisHost() + "\npid=" + std::to_string(getpid())
                      + "\nprogram=clockadmin\nsince=2026-03-04 05:06:07\n");

        // A holder of its own, so the values checked below come from the refusal and not from
        // first's Take.
        WatchLockHolder refusedBy;
        // The refusal must work within one process too. POSIX record locks would not give it,
        // because they belong to the process as a whole.
        EXPECT_EQ(second.Take(store, "clockadmin-cli watch", refusedBy, error), CWatchLock::Outcome::Refused);
        EXPECT_FALSE(second.IsHeld());
        EXPECT_EQ(refusedBy.Host, ThisHost());
        EXPECT_EQ(refusedBy.ProcessId, getpid());
        EXPECT_EQ(refusedBy.Program, "clockadmin");
        EXPECT_EQ(refusedBy.Since, "2026-03-04 05:06:07");
        EXPECT_EQ(error,
                  "本站点正由 " + ThisHost() + " 上的 clockadmin（进程 " + std::to_string(getpid())
                      + "）监视，自 2026-03-04 05:06:07 起；一个站点只能有一个监视程序");
    }
    // Released as the first lock went.
    EXPECT_EQ(second.Take(store, "clockadmin-cli watch", holder, error), CWatchLock::Outcome::Taken) << error;
    // After a successful Take the holder describes the taker itself.
    EXPECT_EQ(holder.Program, "clockadmin-cli watch");
    second.Release();
    EXPECT_FALSE(second.IsHeld());
    EXPECT_EQ(FileText(folder.File("clockadmin-history.db.lock")), "") << "a released lock names nobody";
}

TEST(WatchLock, AWatcherInAnotherProcessIsNamedAndItsLockGoesWhenItDies)
{
    TemporaryFolder folder;
    const std::string store = folder.File(HistoryFileName);
    CStoreProbe holder({"hold-lock", store, "clockadmin-cli watch"});
    // Waits until the child really has the lock; without this the Take below could come first and
    // win.
    ASSERT_EQ(holder.ReadLine(), "taken");

    CWatchLock lock;
    WatchLockHolder named;
    std::string error;
    EXPECT_EQ(lock.Take(store, "clockadmin", named, error), CWatchLock::Outcome::Refused);
    EXPECT_EQ(named.ProcessId, holder.Pid());
    EXPECT_EQ(named.Program, "clockadmin-cli watch");
    EXPECT_EQ(named.Host, ThisHost());
    EXPECT_NE(error.find("clockadmin-cli watch（进程 " + std::to_string(holder.Pid()) + "）"), std::string::npos)
        << error;

    // Killed, as a crash would end it: the lock is free without anyone cleaning up.
    EXPECT_TRUE(WIFSIGNALED(holder.Kill()));
    // Kill has waited for the child's end, so the lock is free by now. The refused lock object can
    // be used again, and named now describes this process.
    EXPECT_EQ(lock.Take(store, "clockadmin", named, error), CWatchLock::Outcome::Taken) << error;

    // And the other way round: a second process is refused, naming this one.
    CStoreProbe refused({"hold-lock", store, "clockadmin-cli watch"});
    const std::string said = refused.ReadLine();
    // named.Since comes from the Take just above, so the expected text has the very time that
    // stands in the lock file.
    EXPECT_EQ(said, "refused\t" + WatchLockRefusalText({ThisHost(), getpid(), "clockadmin", named.Since}));
    // Exit code 3, the probe's code for a refusal, in the second byte of the wait status.
    EXPECT_EQ(refused.Wait(), 3 << 8);
}

TEST(WatchLock, AProgramThatTheHolderStartsDoesNotKeepTheLock)
{
    TemporaryFolder folder;
    const std::string store = folder.File(HistoryFileName);
    CWatchLock lock;
    WatchLockHolder holder;
    std::string error;
    ASSERT_EQ(lock.Take(store, "clockadmin", holder, error), CWatchLock::Outcome::Taken) << error;
    int spawnError = 0;
    ChildStart sleeper;
    sleeper.Program = "sleep";
    sleeper.Arguments = {"600"};
    // Started while the lock is held and still running after the release, so a lock file
    // descriptor passed on to it could keep the lock taken.
    const pid_t child = StartChild(sleeper, spawnError);
    ASSERT_GT(child, 0) << spawnError;
    lock.Release();

    // Another process has to get the lock while the sleeper still runs.
    CStoreProbe next({"hold-lock", store, "clockadmin-cli watch"});
    EXPECT_EQ(next.ReadLine(), "taken");
    kill(child, SIGKILL);
    // Collects the killed child, so that no zombie is left.
    waitpid(child, nullptr, 0);
}

TEST(WatchLock, TheLockFileTextGivesBackItsHolder)
{
    // Text is what Holder is written as, and ReadBack is what that text is read as; they differ
    // where a value cannot be kept as it was.
    const struct
    {
        const char *Name;
        WatchLockHolder Holder;
        std::string Text;
        WatchLockHolder ReadBack;
    } cases[] = {
        {"every field",
         {"ops-pc", 4242, "clockadmin-cli watch", "2026-03-04 05:06:07"},
         "host=ops-pc\npid=4242\nprogram=clockadmin-cli watch\nsince=2026-03-04 05:06:07\n",
         {"ops-pc", 4242, "clockadmin-cli watch", "2026-03-04 05:06:07"}},
        {"a line break in a name",
         {"ops-pc", 7, "clock\nadmin=x", "2026-03-04 05:06:07"},
         "host=ops-pc\npid=7\nprogram=clock admin=x\nsince=2026-03-04 05:06:07\n",
         {"ops-pc", 7, "clock admin=x", "2026-03-04 05:06:07"}},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Name);
        // A line break in a value becomes a space: "clock\nadmin=x" is written as "clock admin=x".
        // Left in, it would start a line of its own that reads like another field.
        EXPECT_EQ(WatchLockText(test.Holder), test.Text);
        const WatchLockHolder back = WatchLockHolderOf(test.Text);
        EXPECT_EQ(back.Host, test.ReadBack.Host);
        EXPECT_EQ(back.ProcessId, test.ReadBack.ProcessId);
        EXPECT_EQ(back.Program, test.ReadBack.Program);
        EXPECT_EQ(back.Since, test.ReadBack.Since);
    }
    // An empty text gives a holder without a name, and the message then speaks of an unnamed
    // program.
    EXPECT_EQ(WatchLockRefusalText(WatchLockHolderOf("")),
              "本站点正由另一个程序监视（锁文件中没有它的名字）；一个站点只能有一个监视程序");
}

TEST(WatchLock, ALockFileThatCannotBeMadeFailsWithTheReason)
{
    TemporaryFolder folder;
    const std::string store = folder.File("没有的站点/") + HistoryFileName;
    CWatchLock lock;
    WatchLockHolder holder;
    std::string error;
    // Failed is kept apart from Refused: here nobody holds the lock, and the error gives the
    // system's reason with the lock file's path.
    EXPECT_EQ(lock.Take(store, "clockadmin", holder, error), CWatchLock::Outcome::Failed);
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_EQ(error, "无法打开监视锁文件“" + store + ".lock”：文件夹或文件不存在");
}
