#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the grid and the records show for the item at which a clock stopped answering.
inline const char *const UnknownValue = "未知";

// When the answer that brought a value came, and how long its read took from the request to that
// answer: every try of it, so a value that came at a later try counts the earlier tries' waits too.
struct ValueTiming
{
    std::chrono::system_clock::time_point AnsweredAt;
    std::chrono::microseconds RoundTrip{0};
};

// What one reading found of one clock.
struct ClockReading
{
    // The texts read, as UTF-8, in catalogue order, up to the item at which the clock stopped answering.
    std::vector<std::string> Values;
    // The item at which the clock stopped answering (twice no value, or an empty one); none when every
    // item answered. Only this says that a clock failed: a clock may well answer the text "未知".
    std::optional<size_t> FailedItem;
    // When the clock's last request ended.
    std::chrono::system_clock::time_point ReadAt;
    // Entry i belongs to Values[i]. A reading made otherwise than by the reading engine may leave it
    // shorter: a value without its timing counts as answered at ReadAt with no round trip.
    std::vector<ValueTiming> Timings{};

    ValueTiming TimingOf(size_t value) const
    {
        return value < Timings.size() ? Timings[value] : ValueTiming{ReadAt, {}};
    }
};

// What one reading of a site's clocks found: entry i is the site's clock i, empty for a clock that the
// reading has not got to (yet, or ever, when it was stopped).
struct SiteReading
{
    std::chrono::system_clock::time_point Started;
    std::vector<std::optional<ClockReading>> Clocks;
};

// Why a reading was made, and how it ended.
enum class ReadingPurpose {
    Read,     // 读取 in the console, clockadmin-cli read
    Schedule, // a scheduled reading and its record
    Watch,    // 连续监视, clockadmin-cli watch
};
enum class ReadingOutcome {
    Complete, // every clock was asked
    Stopped,  // stopped by the operator or a signal: the clocks reached so far
};
