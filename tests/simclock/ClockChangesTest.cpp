/*
 * Checks the parsers for clock changes and clock values, and the text form of a clock's time,
 * mostly with tables of inputs and expected results. Single changes go through ParseClockChange
 * and whole files of timed changes through ParseClockChanges; values are checked alone with
 * CheckClockValue and as lines of a values file with ParseClockValues. These functions return a
 * flag and fill an error text, and the tests of refused input look at both.
 */
#include "ClockChanges.h"
#include "ClockValues.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace std::chrono_literals;

namespace {

// One accepted line and all that it must parse to. Fields that the kind does not use are expected
// empty or zero, and they are compared too.
struct ChangeCase
{
    const char *Name;
    const char *Text;
    ClockChange::Kind What;
    const char *Oid;
    const char *Value;
    // Wider than 32 bits, because the largest offset tested is ten billion seconds.
    long long Seconds;
};

TEST(ClockChanges, ParsesEveryKindOfChange)
{
    const ChangeCase cases[] = {
        {"SetText", "set 1.3.6.1.4.1.12.807.3.1.1.2.10.0 未同步", ClockChange::Kind::Set,
         "1.3.6.1.4.1.12.807.3.1.1.2.10.0", "未同步", 0},
        {"SetDropsTheLeadingDot", "set .1.3.6.1.4.1.12.807.3.1.1.2.21.0 5", ClockChange::Kind::Set,
         "1.3.6.1.4.1.12.807.3.1.1.2.21.0", "5", 0},
        {"SetKeepsBlanksInsideTheValue", "set 1.2.0 50 30", ClockChange::Kind::Set, "1.2.0", "50 30", 0},
        {"SetEmptyText", "set 1.2.0", ClockChange::Kind::Set, "1.2.0", "", 0},
        {"LineFeedOfADatagram", "silent\n", ClockChange::Kind::Silent, "", "", 0},
        {"Answer", "answer", ClockChange::Kind::Answer, "", "", 0},
        {"OffsetLate", "offset -90", ClockChange::Kind::Offset, "", "", -90},
        {"OffsetWithPlus", "offset +90\r\n", ClockChange::Kind::Offset, "", "", 90},
        {"OffsetLargest", "offset -10000000000", ClockChange::Kind::Offset, "", "", -10'000'000'000LL},
    };
    for (const ChangeCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh object for each row, so that no field can pass with a value left by the row
        // before.
        ClockChange change;
        std::string error;
        ASSERT_TRUE(ParseClockChange(c.Text, change, error)) << error;
        EXPECT_EQ(change.What, c.What);
        EXPECT_EQ(change.Oid, c.Oid);
        EXPECT_EQ(change.Value, c.Value);
        EXPECT_EQ(change.Seconds, c.Seconds);
    }
}

TEST(ClockChanges, RefusesWhatIsNoChange)
{
    // Near misses of valid lines: a keyword in capitals, a missing argument, an extra word, a
    // fraction, a unit. The offset 10000000001 is one past the largest size accepted in the test
    // above, so the two tests together fix the limit.
    const char *const texts[] = {
        "",           "set",        "SET 1.2.0 5",        "silent now", "answer 1", "offset",
        "offset 1.5", "offset 90s", "offset 10000000001", "offset 1 2", "reboot",
    };
    for (const char *text : texts) {
        ClockChange change;
        std::string error;
        EXPECT_FALSE(ParseClockChange(text, change, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(ClockChanges, FileGivesItsChangesInTheOrderOfTheirMoments)
{
    // Seven lines, of which the comment, the empty line and the line of blanks give no change but
    // still count in the line numbers. The moments are out of order on purpose, and two of them
    // are equal.
    const std::string text = "# the clock loses its server, then goes off\r\n"
                             "after 120 set 1.2.0 未同步\r\n"
                             "\n"
                             "after 0.5 offset -90\n"
                             "after 120 silent\n"
                             "   \n"
                             "after 0 answer\n";
    std::vector<TimedClockChange> changes;
    std::string error;
    ASSERT_TRUE(ParseClockChanges(text, changes, error)) << error;
    // Stops the test on a wrong count, because the indexes below would otherwise run past the end.
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].After, 0ms);
    EXPECT_EQ(changes[0].Change.What, ClockChange::Kind::Answer);
    // The line number is the one in the file, not the place after sorting: the earliest change
    // stands on the last line.
    EXPECT_EQ(changes[0].Line, 7);
    EXPECT_EQ(changes[1].After, 500ms);
    EXPECT_EQ(changes[1].Change.Seconds, -90);
    EXPECT_EQ(changes[2].After, 120s);
    EXPECT_EQ(changes[2].Change.Value, "未同步") << "one moment keeps the file's order";
    EXPECT_EQ(changes[2].Line, 2);
    EXPECT_EQ(changes[3].After, 120s);
    EXPECT_EQ(changes[3].Change.What, ClockChange::Kind::Silent);
}

TEST(ClockChanges, FileRefusesALineThatIsNoTimedChange)
{
    // Error holds only the start of the expected message. In the first and seventh rows the first
    // line is good, so the number must come from the line that failed.
    const struct
    {
        const char *Text;
        const char *Error;
    } cases[] = {
        {"after 1 silent\nafter -1 answer\n", "line 2: "},
        {"after x silent\n", "line 1: "},
        {"after 1e10 silent\n", "line 1: "},
        {"after nan silent\n", "line 1: "},
        {"silent\n", "line 1: "},
        {"at 5 silent\n", "line 1: "},
        {"# fine\nafter 5 reboot\n", "line 2: expected \"set"},
        {"after 5\n", "line 1: expected \"set"},
    };
    for (const auto &c : cases) {
        std::vector<TimedClockChange> changes;
        std::string error;
        EXPECT_FALSE(ParseClockChanges(c.Text, changes, error)) << c.Text;
        // Searching backwards from position 0 can match only there, which makes this a test for a
        // prefix.
        EXPECT_EQ(error.rfind(c.Error, 0), 0u) << c.Text << " gave: " << error;
    }
}

TEST(ClockValues, EachTypeTakesOnlyItsOwnValues)
{
    // The rows sit at the edges of each type: 'i' takes -2147483648 but not 2147483648, 'x' needs
    // an even number of hex digits, 'o' may start with a dot but not end with one, and 'd' takes
    // nothing but the empty value.
    const struct
    {
        char Type;
        const char *Value;
        bool Usable;
    } cases[] = {
        {'i', "-2147483648", true},
        {'i', "2147483648", false},
        {'i', "", false},
        {'i', "5x", false},
        {'c', "4294967295", true},
        {'g', "-1", false},
        {'t', "360000", true},
        {'a', "10.20.0.1", true},
        {'a', "10.20.0", false},
        {'s', "", true},
        {'s', "未同步", true},
        {'x', "cab1", true},
        {'x', "cab", false},
        {'x', "zz", false},
        {'o', ".1.3.6", true},
        {'o', "1.3.", false},
        {'o', "", false},
        {'d', "", true},
        {'d', "2025-06-18 09:30:12", false},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_EQ(CheckClockValue(c.Type, c.Value, error), c.Usable) << c.Type << " " << c.Value;
        // The error text must agree with the result in both directions, so an accepted value
        // leaves it empty.
        EXPECT_EQ(error.empty(), c.Usable) << c.Type << " " << c.Value;
    }
    std::string error;
    // The limit counts GBK bytes: 128 characters of two bytes make 256 and pass, 129 make 258 and
    // fail. Counted in UTF-8, at three bytes each, even the first would be too long.
    EXPECT_TRUE(CheckClockValue('s', Repeated("时", 128), error)) << "256 bytes in GBK";
    EXPECT_FALSE(CheckClockValue('s', Repeated("时", 129), error));
}

TEST(ClockValues, TheClocksOwnTimeIsReadOnlyAndTakesNoValue)
{
    const struct
    {
        const char *Line;
        bool Usable;
    } cases[] = {
        {".1.3.6.1.4.1.12.807.3.1.1.2.1.0 d ro", true},
        {".1.3.6.1.4.1.12.807.3.1.1.2.1.0 d ro 2025-06-18 09:30:12", false},
        {".1.3.6.1.4.1.12.807.3.1.1.2.1.0 d rw", false},
    };
    for (const auto &c : cases) {
        std::vector<ClockObject> objects;
        std::string error;
        EXPECT_EQ(ParseClockValues(std::string(c.Line) + "\n", objects, error), c.Usable) << c.Line;
        if (c.Usable) {
            ASSERT_EQ(objects.size(), 1u);
            EXPECT_EQ(objects[0].Type, 'd');
            EXPECT_FALSE(objects[0].Writable);
        } else {
            EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
        }
    }
}

TEST(ClockValues, TheClocksOwnTimeIsWrittenInLocalTime)
{
    {
        // POSIX counts zone offsets westward, so the minus sign puts the zone east of Greenwich.
        const ScopedVariable zone("TZ", "CST-8"); // China Standard Time, eight hours ahead of UTC
        // The C library need not look at TZ again by itself, so it is told of the change.
        tzset();
        EXPECT_EQ(ClockTimeText(0), "1970-01-01 08:00:00");
        // This moment is 01:30:12 in UTC, so the expected text also shows the eight hours added.
        EXPECT_EQ(ClockTimeText(1750210212), "2025-06-18 09:30:12");
    }
    // Called after the block, when zone has been destroyed, so that later tests do not run with
    // the time zone set above.
    tzset();
}

} // namespace
