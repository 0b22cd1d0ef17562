#include "TestSupport.h"
#include "snmpset/SnmpSetLauncher.h"
#include "snmpset/WriteRun.h"
#include "platform/SiteLog.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The site log as a FIFO that takes the run's first line, and is full from the first launch on: every
// later line waits in write() until the test reads the FIFO, as on a network folder that hangs.
class StalledLog : public ProcessLauncher
{
public:
    explicit StalledLog(const std::string &path)
    {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        m_reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_filler = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        InstallLauncher(this);
    }
    ~StalledLog() override
    {
        InstallLauncher(nullptr);
        close(m_filler);
        close(m_reader);
    }

    void Launch(const std::vector<std::string> &, const std::string &, OutcomeReport report) override
    {
        // Blocks while they fit, then single bytes, so that not even a short line finds room.
        const std::string block(4096, '.');
        for (const size_t size : {block.size(), size_t{1}}) {
            while (write(m_filler, block.data(), size) > 0) {
            }
        }
        Filled = true;
        report({true, {}, {}});
    }

    // Reads the FIFO until the run's last line has come; what came after the filling.
    std::string DrainUntil(const std::string &lastLine)
    {
        std::string text;
        while (text.find(lastLine) == std::string::npos) {
            char buffer[4096];
            const ssize_t got = read(m_reader, buffer, sizeof buffer);
            if (got > 0)
                text.append(buffer, static_cast<size_t>(got));
            else
                std::this_thread::yield();
        }
        const size_t firstLineEnd = text.find('\n') + 1;
        text.erase(firstLineEnd, text.find_first_not_of('.', firstLineEnd) - firstLineEnd);
        return text;
    }

    std::atomic<bool> Filled = false;

private:
    int m_reader = -1;
    int m_filler = -1;
};

} // namespace

TEST(WriteRunLog, TheCountsAnswerWhileTheSiteLogHangs)
{
    TemporaryFolder folder;
    CurrentDirectory here(folder.Path());
    StalledLog log(folder.File(SiteLog::FileName));
    std::atomic<bool> finished = false;
    CWriteRun run(
        {ObjectWriteStep({"127.0.0.1", "1", "一号楼"}, 0, 21, "5", "GBK")}, "vendrix", 0ms, [] {}, [&] { finished = true; });
    run.Start();

    // What the console's progress asks, from a thread of its own so that a wait on the log shows as a
    // missing answer rather than a test that never ends.
    std::atomic<bool> answered = false;
    std::thread progress([&] {
        while (!log.Filled)
            std::this_thread::yield();
        while (run.Counts().Done != 1)
            std::this_thread::yield();
        run.Failures();
        answered = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!answered && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(answered) << "the counts waited for the site log";
    EXPECT_FALSE(finished) << "the run's outcome line should still wait for the log";

    // Once the log takes lines again, they come in their order and the run ends.
    const std::string lines = log.DrainUntil("发送完成");
    progress.join();
    run.Stop();
    EXPECT_TRUE(finished);
    const size_t start = lines.find("发送开始：1 台，1 次写入");
    const size_t write = lines.find("写入 127.0.0.1（编号 1）1.3.6.1.4.1.12.807.3.1.1.2.21.0 i 5：成功");
    const size_t end = lines.find("发送完成：1 台，成功 1，失败 0");
    EXPECT_NE(start, std::string::npos) << lines;
    EXPECT_NE(write, std::string::npos) << lines;
    EXPECT_NE(end, std::string::npos) << lines;
    EXPECT_LT(start, write);
    EXPECT_LT(write, end);
}
