/*
 * Runs the sample program through a shell, gathers what it prints on both streams, and expects a
 * data race report in that text and a nonzero exit status.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct SampleRun
{
    // Stays -1 when the pipe cannot be opened, which WIFEXITED does not take for an exit.
    int Status = -1;
    std::string Output;
};

SampleRun RunSample()
{
    SampleRun run;
    FILE *pipe = popen(RACE_SAMPLE " 2>&1", "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    while (size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe))
        run.Output.append(buffer.data(), read);
    run.Status = pclose(pipe);
    return run;
}

} // namespace

TEST(ThreadSanitizer, ReportsTheRaceOfTheSampleProgram)
{
    const SampleRun run = RunSample();
    EXPECT_NE(run.Output.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << run.Output;
    ASSERT_TRUE(WIFEXITED(run.Status));
    EXPECT_NE(WEXITSTATUS(run.Status), 0) << "halt_on_error makes a report fail the program";
}
