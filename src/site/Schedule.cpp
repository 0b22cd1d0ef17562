#include "site/Schedule.h"

#include <algorithm>
#include <ctime>

namespace {

// A scheduled second that no tick hit (the user-interface thread was busy, the timer late) is still
// run by a tick this much later at most; a later tick would run it out of its time.
constexpr std::time_t CatchUpSeconds = 59;

// Long enough to cover a clock put back by a day; a fired second older than that cannot come again.
constexpr std::chrono::hours FiredMemory{48};

int64_t AtoiPiece(std::string_view text, size_t start)
{
    const std::string_view piece = start < text.size() ? text.substr(start, 2) : std::string_view();
    size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || (piece[i] >= '\t' && piece[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
        negative = piece[i++] == '-';
    int64_t value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i)
        value = value * 10 + (piece[i] - '0');
    return negative ? -value : value;
}

// 00:00:00 local time of the day that is dayOffset days from the moment's, daylight-saving time
// decided by the system for that moment.
std::time_t LocalMidnight(std::time_t moment, int dayOffset = 0)
{
    std::tm midnight{};
    localtime_r(&moment, &midnight);
    midnight.tm_mday += dayOffset;
    midnight.tm_hour = 0;
    midnight.tm_min = 0;
    midnight.tm_sec = 0;
    midnight.tm_isdst = -1;
    return std::mktime(&midnight);
}

} // namespace

int64_t ScheduleSecondsOfDay(std::string_view timeText)
{
    return AtoiPiece(timeText, 0) * 3600 + AtoiPiece(timeText, 2) * 60 + AtoiPiece(timeText, 4);
}

int64_t ElapsedSecondsSinceMidnight(Clock::TimePoint moment)
{
    const std::time_t now = std::chrono::system_clock::to_time_t(moment);
    return static_cast<int64_t>(now - LocalMidnight(now));
}

std::vector<Clock::TimePoint> DueScheduleSeconds(std::optional<Clock::TimePoint> previousTick, Clock::TimePoint now,
                                                 const std::vector<int64_t> &times,
                                                 const std::set<Clock::TimePoint> &fired)
{
    const std::time_t last = std::chrono::system_clock::to_time_t(now);
    std::time_t first = last;
    if (previousTick) {
        const std::time_t previous = std::chrono::system_clock::to_time_t(*previousTick);
        if (previous < last)
            first = std::max(previous + 1, last - CatchUpSeconds);
    }
    std::vector<Clock::TimePoint> due;
    // The window is shorter than a minute, so it touches two days at most.
    for (int day = 0; day < 2; ++day) {
        const std::time_t midnight = LocalMidnight(first, day);
        if (midnight > last)
            break;
        const std::time_t dayLength = LocalMidnight(first, day + 1) - midnight;
        for (const int64_t seconds : times) {
            // A time beyond the day's length is reached only on a longer day, as elapsed seconds are.
            if (seconds < 0 || seconds >= dayLength)
                continue;
            const std::time_t moment = midnight + static_cast<std::time_t>(seconds);
            const Clock::TimePoint scheduled = std::chrono::system_clock::from_time_t(moment);
            if (moment >= first && moment <= last && !fired.contains(scheduled)
                && std::find(due.begin(), due.end(), scheduled) == due.end())
                due.push_back(scheduled);
        }
    }
    return due;
}

bool CScheduleTrigger::Tick(Clock::TimePoint now, const std::vector<int64_t> &times)
{
    const std::vector<Clock::TimePoint> due = DueScheduleSeconds(m_previousTick, now, times, m_fired);
    m_previousTick = now;
    m_fired.insert(due.begin(), due.end());
    std::erase_if(m_fired, [now](Clock::TimePoint moment) { return moment < now - FiredMemory; });
    return !due.empty();
}
