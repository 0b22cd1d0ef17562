#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the grid and the records show for the item at which a clock stopped answering.
inline const char *const UnknownValue = "未知";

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
};

// What one reading of a site's clocks found: entry i is the site's clock i, empty for a clock that the
// reading has not got to (yet, or ever, when it was stopped).
struct SiteReading
{
    std::chrono::system_clock::time_point Started;
    std::vector<std::optional<ClockReading>> Clocks;
};
