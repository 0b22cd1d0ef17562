/*
 * Runs a simulated clock as a separate program and reads it over SNMP, to check what it serves
 * while its time, values and silence change. Tests of a running clock start it through a
 * SimClockFleet, keep the peer that Start returns and pass it both to the fleet's setters and to
 * Read, which turns an answer, or the lack of one, into a comparable string. Tests of arguments
 * that the clock must refuse go through RunRefusedClock, which starts the program directly and
 * hands back its exit code and error text. Both ways serve the objects of TestClockValues.
 */
#include "ClockValues.h"
#include "SimClockFleet.h"
#include "TestSupport.h"
#include "platform/ChildProcess.h"
#include "platform/TextCodec.h"
#include "snmp/ReadAccess.h"
#include "snmp/SnmpGetValue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A failed read becomes this text, so tests can compare answers and silence alike with EXPECT_EQ.
// It must differ from every value that a test serves.
const std::string NoAnswer = "(no answer)";

std::string Read(const std::string &peer, const std::string &objectId)
{
    // The conditional below has a std::string on one side, so the answer is copied out of this
    // buffer before the buffer goes out of scope.
    char value[SnmpValueBufferSize] = {};
    return SnmpGetValue(peer.c_str(), objectId.c_str(), value, ReadAccessOf({})) ? value : NoAnswer;
}

// A clock with its own time (object 1) and one object of each kind that a test changes.
std::string TestClockValues()
{
    // Each line holds an object's identifier, its type letter, its access and, except for the
    // clock's own time, its first value. The bytes of object 40 are written as hexadecimal digits.
    return ClockOid(1) + " d ro\n" + ClockOid(2) + " a rw 192.0.2.10\n" + ClockOid(10) + " s ro 已同步\n" + ClockOid(21)
        + " i rw 8\n" + ClockOid(40) + " x ro cab1\n";
}

std::time_t Now()
{
    // The system clock itself, as the clock reads it: time() may lag it by a tick.
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

// The clock's own time as read now lies between this computer's local time before and after the read,
// each moved by offset: the seconds that the read straddles, and no others.
::testing::AssertionResult TimeRunsWithOffset(const std::string &peer, long long offset)
{
    // The order of these three calls matters: the clock has to be read between the two looks at
    // the system clock. With 10:00:00 before, 10:00:01 after and an offset of 90, both 10:01:30
    // and 10:01:31 pass.
    const std::time_t before = Now();
    const std::string served = Read(peer, ClockOid(1));
    const std::time_t after = Now();
    const std::string earliest = ClockTimeText(before + offset), latest = ClockTimeText(after + offset);
    // This compares strings, which follows the order of time only while ClockTimeText writes
    // fixed-width fields from the year down. A missing answer fails too, because "(" sorts before
    // the digits.
    if (served >= earliest && served <= latest)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the clock says " << served << ", expected " << earliest << " to " << latest
                                         << " (offset " << offset << " s)";
}

TEST(SimClock, ItsOwnTimeIsTheLocalTimePlusItsOffset)
{
    SimClockFleet fleet;
    const std::string peer = fleet.Start(TestClockValues(), {"--time-offset", "90"});
    EXPECT_TRUE(TimeRunsWithOffset(peer, 90));
    const std::string first = Read(peer, ClockOid(1));
    // A later time has to sort after the first one. NoAnswer sorts before the digits, so a lost
    // answer does not pass for progress.
    EXPECT_TRUE(WaitFor([&] { return Read(peer, ClockOid(1)) > first; })) << "the time runs on";

    // Each offset replaces the one before and is not added to it: after 90 and -3600, an offset of
    // 0 has to give the plain local time again.
    for (const long long offset : {-3600LL, 0LL, 86400LL * 365}) {
        fleet.SetTimeOffset(peer, offset);
        EXPECT_TRUE(TimeRunsWithOffset(peer, offset));
    }
}

TEST(SimClock, AValueSetWhileItRunsIsReadBack)
{
    const struct
    {
        const char *Name;
        int Object;
        const char *Value;
        // The text is expected in GBK although it is set in UTF-8, and the hexadecimal digits 4142
        // come back as the bytes 0x41 0x42, which read "AB".
        std::string Served; // as the reader renders it
    } cases[] = {
        {"Text", 10, "未同步", Utf8ToClockText("未同步", "GBK")},
        {"Integer", 21, "-5", "-5"},
        {"Address", 2, "10.1.2.3", "10.1.2.3"},
        {"Bytes", 40, "4142", "AB"},
    };
    SimClockFleet fleet;
    const std::string peer = fleet.Start(TestClockValues());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        fleet.SetValue(peer, ClockOid(c.Object), c.Value);
        EXPECT_EQ(Read(peer, ClockOid(c.Object)), c.Served);
    }
    // Object 21 was set second, so two more changes have followed by now.
    EXPECT_EQ(Read(peer, ClockOid(21)), "-5") << "each change leaves the other objects as they are";
}

TEST(SimClock, ARefusedChangeLeavesTheClockAsItWas)
{
    const struct
    {
        const char *Name;
        std::string Oid;
        const char *Value;
    } cases[] = {
        {"NoSuchObject", ClockOid(99), "1"},
        {"NotAnInteger", ClockOid(21), "five"},
        {"NotAnAddress", ClockOid(2), "10.1.2"},
        {"TheClocksOwnTime", ClockOid(1), "2025-06-18 09:30:12"},
    };
    SimClockFleet fleet;
    const std::string peer = fleet.Start(TestClockValues());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The four cases are an unknown object, two values that do not fit their object's type,
        // and the clock's own time. SetValue reports each refusal by throwing.
        EXPECT_THROW(fleet.SetValue(peer, c.Oid, c.Value), std::runtime_error);
    }
    // These reads come after all the refusals, so a change that was refused but still carried out
    // in part would show here.
    EXPECT_EQ(Read(peer, ClockOid(21)), "8");
    EXPECT_EQ(Read(peer, ClockOid(2)), "192.0.2.10");
    EXPECT_TRUE(TimeRunsWithOffset(peer, 0));
}

TEST(SimClock, ASilencedClockStopsAnsweringAndAnswersAgain)
{
    SimClockFleet fleet;
    const std::string peer = fleet.Start(TestClockValues());
    // The clock has to answer first, or the silence expected below would prove nothing.
    ASSERT_EQ(Read(peer, ClockOid(21)), "8");
    fleet.SetSilent(peer, true);
    EXPECT_EQ(Read(peer, ClockOid(21)), NoAnswer);
    EXPECT_EQ(Read(peer, ClockOid(1)), NoAnswer);
    fleet.SetValue(peer, ClockOid(21), "9"); // a silent clock still takes changes
    fleet.SetSilent(peer, false);
    // The value set during the silence is served now, so silence holds back answers only, not
    // changes.
    EXPECT_EQ(Read(peer, ClockOid(21)), "9");
    EXPECT_TRUE(TimeRunsWithOffset(peer, 0));
}

TEST(SimClock, TheChangesOfItsChangesFileComeAtTheirMoments)
{
    const struct
    {
        const char *Name;
        std::string Changes;
        // Polled until it is true. It has to be false before the change takes effect, which is why
        // AnswerAgain silences the clock at 0 seconds: otherwise "8" could be read at once, before
        // the first second is over.
        std::function<bool(const std::string &peer)> Made;
    } cases[] = {
        {"Set", "after 1 set " + ClockOid(10) + " 未同步\n",
         [](const std::string &peer) { return Read(peer, ClockOid(10)) == Utf8ToClockText("未同步", "GBK"); }},
        {"Offset", "after 1 offset -7200\n", [](const std::string &peer) { return TimeRunsWithOffset(peer, -7200); }},
        {"Silent", "after 1 silent\n", [](const std::string &peer) { return Read(peer, ClockOid(21)) == NoAnswer; }},
        {"AnswerAgain", "after 0 silent\nafter 1 answer\n",
         [](const std::string &peer) { return Read(peer, ClockOid(21)) == "8"; }},
    };
    TemporaryFolder folder;
    SimClockFleet fleet;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string changes = folder.File(std::string(c.Name) + ".changes");
        std::ofstream(changes) << c.Changes;
        // Taken before the clock starts. Taken afterwards, the time spent in Start would be
        // missing, and a change that came on time could seem to come in less than a second.
        const auto start = std::chrono::steady_clock::now();
        const std::string peer = fleet.Start(TestClockValues(), {"--changes", changes});
        EXPECT_TRUE(WaitFor([&] { return c.Made(peer); }));
        EXPECT_GE(std::chrono::steady_clock::now() - start, 1s) << "not before its moment";
    }
}

struct ClockRun
{
    // Stays -1 when the clock could not be started, did not end in time or was ended by a signal.
    // A real exit code is never negative.
    int ExitCode = -1;
    std::string Errors;
};

// Runs a clock that is expected to refuse its arguments and end at once.
ClockRun RunRefusedClock(const TemporaryFolder &folder, const std::vector<std::string> &arguments)
{
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // child reads it.
    std::ofstream(folder.File("clock.values")) << TestClockValues();
    ChildStart start;
    start.Program = SIMCLOCK_PATH;
    start.Arguments = {"--listen", "udp:127.0.0.1:" + std::to_string(FreeUdpPort()), "--values",
                       folder.File("clock.values"), "--exit-with-parent"};
    start.Arguments.insert(start.Arguments.end(), arguments.begin(), arguments.end());
    const std::string errorsPath = folder.File("errors.txt");
    // O_TRUNC matters because the cases of a test share one folder: without it, the errors of an
    // earlier case could satisfy a later one.
    start.Errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int spawnError = 0;
    const pid_t pid = StartChild(start, spawnError);
    // Closed before the result is looked at, so the descriptor does not leak when the start
    // failed.
    close(start.Errors);
    ClockRun run;
    if (pid < 0)
        return run;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so this polls. A child still
    // running after 20 seconds is ended and then waited for, so that neither it nor a zombie stays
    // behind.
    if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20s)) {
        kill(pid, SIGTERM); // it started after all
        waitpid(pid, &status, 0);
        return run;
    }
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Errors = FileText(errorsPath);
    return run;
}

TEST(SimClock, OneAgentOfManyPortsAnswersOnEachOfThem)
{
    // More ports than a plain fd_set holds descriptors: the last ones lie above FD_SETSIZE.
    SimClockFleet fleet;
    const std::vector<std::string> peers = fleet.StartShared(TestClockValues(), FD_SETSIZE + 100);
    // The first port, one from the middle and the last one. The braces around 0 give the list a
    // single type, which the loop needs.
    for (const size_t i : {size_t{0}, peers.size() / 2, peers.size() - 1}) {
        SCOPED_TRACE(peers[i]);
        EXPECT_EQ(Read(peers[i], ClockOid(21)), "8");
    }
}

TEST(SimClock, ItsControlPortListensOnTheLoopbackRangeOnly)
{
    const struct
    {
        const char *Endpoint;
        // Part of the expected message. An IPv4 address outside the range gets the first text; a
        // host name, an IPv6 address, a missing port and 65536, one above the highest port, get
        // the second.
        const char *Error;
    } cases[] = {
        {"0.0.0.0:0", "loopback range 127.0.0.0/8 only"},         {"192.0.2.1:5000", "loopback range 127.0.0.0/8 only"},
        {"10.0.0.1:0", "loopback range 127.0.0.0/8 only"},        {"localhost:0", "ADDRESS:PORT with an IPv4 address"},
        {"[::1]:0", "ADDRESS:PORT with an IPv4 address"},         {"127.0.0.1", "ADDRESS:PORT with an IPv4 address"},
        {"127.0.0.1:65536", "ADDRESS:PORT with an IPv4 address"},
    };
    TemporaryFolder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Endpoint);
        const ClockRun run = RunRefusedClock(folder, {"--control", c.Endpoint});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Errors.find(c.Error), std::string::npos) << run.Errors;
    }
}

TEST(SimClock, AChangesFileItCannotFollowKeepsItFromStarting)
{
    const struct
    {
        const char *Name;
        std::string Changes;
        std::string Error;
    } cases[] = {
        {"NoSuchObject", "# first\nafter 5 set " + ClockOid(99) + " 1\n", "line 2: the clock has no object"},
        {"ValueOfAnotherType", "after 5 set " + ClockOid(21) + " five\n", "line 1: " + ClockOid(21).substr(1)},
        {"TheClocksOwnTime", "after 5 set " + ClockOid(1) + " 2025-06-18 09:30:12\n", "line 1: the clock's own time"},
        {"NoChange", "after 5 reboot\n", "line 1: expected"},
    };
    TemporaryFolder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::ofstream(folder.File("clock.changes")) << c.Changes;
        const ClockRun run = RunRefusedClock(folder, {"--changes", folder.File("clock.changes")});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_NE(run.Errors.find(c.Error), std::string::npos) << run.Errors;
    }
    // An offset has to be a number to its end: the 90 in front does not save "90s".
    const ClockRun late = RunRefusedClock(folder, {"--time-offset", "90s"});
    EXPECT_EQ(late.ExitCode, 2);
    EXPECT_NE(late.Errors.find("--time-offset"), std::string::npos) << late.Errors;
}

} // namespace
