/*
 * Puts schedule texts and clock moments on one scale, seconds counted from midnight.
 */
#include "console/Schedule.h"

#include <ctime>

namespace {

int64_t AtoiPiece(std::string_view text, size_t start)
{
    // substr throws when the start lies past the end, so a short text gets an empty piece, which
    // counts as 0.
    const std::string_view piece = start < text.size() ? text.substr(start, 2) : std::string_view();
    size_t i = 0;
    while (i < piece.size() && (piece[i] == ' ' || (piece[i] >= '\t' && piece[i] <= '\r')))
        ++i;
    bool negative = false;
    // The sign uses up one of the two characters: "-5" gives -5.
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
        negative = piece[i++] == '-';
    int64_t value = 0;
    for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i)
        value = value * 10 + (piece[i] - '0');
    return negative ? -value : value;
}

} // namespace

int64_t ScheduleSecondsOfDay(std::string_view timeText)
{
    // "083015" gives 8 * 3600 + 30 * 60 + 15 = 30615.
    return AtoiPiece(timeText, 0) * 3600 + AtoiPiece(timeText, 2) * 60 + AtoiPiece(timeText, 4);
}

int64_t ElapsedSecondsSinceMidnight(Clock::TimePoint moment)
{
    const std::time_t now = std::chrono::system_clock::to_time_t(moment);
    std::tm midnight{};
    localtime_r(&now, &midnight);
    midnight.tm_hour = 0;
    midnight.tm_min = 0;
    midnight.tm_sec = 0;
    midnight.tm_isdst = -1; // let the system decide for that moment
    return static_cast<int64_t>(now - std::mktime(&midnight));
}
