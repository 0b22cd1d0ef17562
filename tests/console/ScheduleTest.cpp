#include "FixedClock.h"
#include "console/Schedule.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

TEST(Schedule, TimeTextsConvertPieceByPieceLikeAtoi)
{
    const struct
    {
        const char *Text;
        int64_t Seconds;
    } cases[] = {
        {"083000", 30600},
        {"000000", 0},
        {"235959", 86399},
        {"006000", 3600}, // sixty minutes: no range check
        {"990000", 356400},
        {"8", 28800},
        {"0830", 30600},
        {"", 0},
        {"0830ab", 30600},
        {" 8 1 9", 8 * 3600 + 60 + 9},
        {"-10000", -3600},
        {"+10000", 3600},
        {"x83000", 30 * 60},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScheduleSecondsOfDay(c.Text), c.Seconds) << '"' << c.Text << '"';
}

namespace {

// Runs with a time zone of its own, so the test does not depend on the machine's.
class TimeZone
{
public:
    explicit TimeZone(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (m_old.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        tzset();
    }

private:
    std::string m_old;
};

} // namespace

TEST(Schedule, ElapsedSecondsCountRealSecondsSinceMidnight)
{
    TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3"); // summer time from the last Sunday of March
    EXPECT_EQ(ElapsedSecondsSinceMidnight(LocalTime(2026, 3, 28, 8, 30, 0)), 30600);
    EXPECT_EQ(ElapsedSecondsSinceMidnight(LocalTime(2026, 3, 28, 23, 59, 59)), 86399);
    EXPECT_EQ(ElapsedSecondsSinceMidnight(LocalTime(2026, 3, 29, 0, 0, 0)), 0);
    // The clocks go from 02:00 to 03:00: at 08:30 local only 7.5 hours have passed.
    EXPECT_EQ(ElapsedSecondsSinceMidnight(LocalTime(2026, 3, 29, 8, 30, 0)), 30600 - 3600);
    // And back from 03:00 to 02:00 in October: an hour more.
    EXPECT_EQ(ElapsedSecondsSinceMidnight(LocalTime(2026, 10, 25, 8, 30, 0)), 30600 + 3600);
}
