// Schedule times: the seconds of the day of any text, against the C library's own atoi on the three
// two-character pieces (two characters cannot overflow an int). Input: the time text. The elapsed
// seconds since midnight are checked on a moment taken from the input, in a zone with daylight-saving
// time.

#include "site/Schedule.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

namespace {

void Check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

int64_t ReferencePiece(std::string_view text, size_t start)
{
    char piece[3] = {};
    if (start < text.size())
        std::memcpy(piece, text.data() + start, std::min<size_t>(2, text.size() - start));
    return std::atoi(piece);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const int64_t expected = ReferencePiece(text, 0) * 3600 + ReferencePiece(text, 2) * 60 + ReferencePiece(text, 4);
    Check(ScheduleSecondsOfDay(text) == expected, "the seconds of the day are atoi of the three pieces");

    // Any moment from 1970 to about 2106: a day has 23, 24 or 25 hours.
    uint32_t seconds = 0;
    std::memcpy(&seconds, data, std::min<size_t>(sizeof seconds, size));
    const auto moment = Clock::TimePoint(std::chrono::seconds(seconds));
    const int64_t elapsed = ElapsedSecondsSinceMidnight(moment);
    Check(elapsed >= 0 && elapsed < 25 * 3600, "a moment lies within its own day");
    return 0;
}
