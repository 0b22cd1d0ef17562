/*
 * Checks the site log in the current directory: the form of a line, the turning over into numbered
 * old files, and several processes writing at once. FixedClock holds the time still where exact
 * bytes are compared. Rotation limits are passed small, so a few lines are enough to turn the log
 * over. The old files are numbered from the newest, .1, to the oldest.
 */
#include "FixedClock.h"
#include "TestSupport.h"
#include "platform/SiteLog.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

TEST(SiteLog, AppendsOneLinePerEventWithTheLocalTimeFirst)
{
    TemporaryFolder folder;
    CurrentDirectory here(folder.Path());
    FixedClock clock(LocalTime(2026, 3, 4, 5, 6, 7));
    ASSERT_TRUE(SiteLog::Write("定时保存记录 /site/20260304050607.xls"));
    // 61 seconds take 05:06:07 to 05:07:08, so both the minute and the second change.
    clock.Moment += std::chrono::seconds(61);
    // The line feed and the carriage return each become a blank, which keeps one event on one
    // line.
    ASSERT_TRUE(SiteLog::Write("two\nlines\r"));
    EXPECT_EQ(FileText(folder.File(SiteLog::FileName)),
              "2026-03-04 05:06:07 定时保存记录 /site/20260304050607.xls\n"
              "2026-03-04 05:07:08 two lines \n");
}

TEST(SiteLog, AFolderThatCannotBeWrittenLosesTheEventOnly)
{
    TemporaryFolder folder;
    // A folder under the log's name makes the write fail even for root, whom permission bits would
    // not stop.
    ASSERT_EQ(mkdir(folder.File(SiteLog::FileName).c_str(), 0700), 0); // a folder where the log should be
    CurrentDirectory here(folder.Path());
    EXPECT_FALSE(SiteLog::Write("lost"));
}

namespace {

bool Exists(const std::string &path)
{
    struct stat status = {};
    return stat(path.c_str(), &status) == 0;
}

// Every line of the log and its old files, oldest first.
std::vector<std::string> EveryLogLine(const TemporaryFolder &folder, int keptFiles)
{
    std::vector<std::string> lines;
    // Counts down because the highest number is the oldest file; 0 stands for the current log,
    // whose name has no number.
    for (int number = keptFiles; number >= 0; --number) {
        const std::string name = std::string(SiteLog::FileName) + (number ? "." + std::to_string(number) : "");
        for (const std::string &line : Lines(FileText(folder.File(name))))
            lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(SiteLog, TurnsOverBeforeALineWouldPassTheLimitAndKeepsThreeOldFiles)
{
    TemporaryFolder folder;
    CurrentDirectory here(folder.Path());
    FixedClock clock(LocalTime(2026, 3, 4, 5, 6, 7));
    // Each line is 25 bytes ("2026-03-04 05:06:07 " and "ev05\n"): four fill a log of 100 bytes exactly.
    const SiteLog::Rotation rotation{.LimitBytes = 100, .KeptFiles = 3};
    const auto event = [](int n) { return std::string("ev") + (n < 10 ? "0" : "") + std::to_string(n); };
    const auto file = [&](const char *suffix) {
        return FileText(folder.File(std::string(SiteLog::FileName) + suffix));
    };
    const auto lines = [&](int first, int last) {
        std::string text;
        for (int n = first; n <= last; ++n)
            text += "2026-03-04 05:06:07 " + event(n) + "\n";
        return text;
    };

    for (int n = 1; n <= 4; ++n)
        ASSERT_TRUE(SiteLog::Write(event(n), rotation));
    EXPECT_EQ(file(""), lines(1, 4)) << "a log at its limit exactly stays";
    EXPECT_FALSE(Exists(folder.File("clockadmin.log.1")));

    // A fifth line would make 125 bytes, so the full log moves to .1 first and the line starts a
    // new one.
    ASSERT_TRUE(SiteLog::Write(event(5), rotation));
    EXPECT_EQ(file(""), lines(5, 5));
    EXPECT_EQ(file(".1"), lines(1, 4));

    for (int n = 6; n <= 21; ++n)
        ASSERT_TRUE(SiteLog::Write(event(n), rotation));
    EXPECT_EQ(file(""), lines(21, 21));
    EXPECT_EQ(file(".1"), lines(17, 20));
    EXPECT_EQ(file(".2"), lines(13, 16));
    EXPECT_EQ(file(".3"), lines(9, 12));
    EXPECT_FALSE(Exists(folder.File("clockadmin.log.4")));

    // A line longer than the limit still goes in whole, into a log of its own.
    const std::string longEvent(150, 'x');
    ASSERT_TRUE(SiteLog::Write(longEvent, rotation));
    EXPECT_EQ(file(""), "2026-03-04 05:06:07 " + longEvent + "\n");
    EXPECT_EQ(file(".1"), lines(21, 21));
}

TEST(SiteLog, ProcessesAppendingToOneLogTurnItOverInTurnAndLoseNoLine)
{
    TemporaryFolder folder;
    CurrentDirectory here(folder.Path());
    // Many turns, and room for every line in the old files, so that each line must be found once.
    constexpr int Writers = 4, LinesEach = 300, KeptFiles = 30;
    // Lines are 36 to 38 bytes long, about 45,000 bytes in all. At 3000 a file that makes 16
    // files, so .10 must exist and .30 must not.
    const SiteLog::Rotation rotation{.LimitBytes = 3000, .KeptFiles = KeptFiles};
    std::vector<pid_t> children;
    for (int writer = 0; writer < Writers; ++writer) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool written = true;
            // Write stands before "&& written", so it is still called after an earlier failure.
            for (int n = 0; n < LinesEach; ++n)
                written = SiteLog::Write("writer " + std::to_string(writer) + " line " + std::to_string(n), rotation)
                    && written;
            // Leaves without returning from the test, which would run the parent's checks and
            // destructors in each child.
            _exit(written ? 0 : 1);
        }
        children.push_back(child);
    }
    // All writers have ended before the log is read.
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::set<std::string> seen;
    int found = 0;
    for (const std::string &line : EveryLogLine(folder, KeptFiles)) {
        ++found;
        const size_t text = line.find("writer ");
        ASSERT_NE(text, std::string::npos) << line;
        EXPECT_TRUE(seen.insert(line.substr(text)).second) << "twice: " << line;
    }
    // The count and the set together show that all 1200 lines are there, each once.
    EXPECT_EQ(found, Writers * LinesEach);
    for (int writer = 0; writer < Writers; ++writer) {
        for (int n = 0; n < LinesEach; ++n)
            EXPECT_TRUE(seen.contains("writer " + std::to_string(writer) + " line " + std::to_string(n)));
    }
    for (int number = 0; number <= KeptFiles; ++number) {
        const std::string name = std::string(SiteLog::FileName) + (number ? "." + std::to_string(number) : "");
        struct stat status = {};
        if (stat(folder.File(name).c_str(), &status) == 0) {
            EXPECT_LE(status.st_size, 3000) << name;
        }
    }
    EXPECT_TRUE(Exists(folder.File("clockadmin.log.10"))) << "the writers turned the log over many times";
    EXPECT_FALSE(Exists(folder.File("clockadmin.log.30")));
}
