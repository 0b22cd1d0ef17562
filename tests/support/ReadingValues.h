#pragma once

#include "site/Reading.h"

#include <string>
#include <vector>

// A reading that found these values, clock by clock in inventory order, every clock answering each item
// asked for; the site's clocks after the last have not been read.
inline SiteReading ReadingOf(const std::vector<std::vector<std::string>> &values)
{
    SiteReading reading;
    for (const std::vector<std::string> &clock : values)
        reading.Clocks.push_back(ClockReading{clock, std::nullopt, {}});
    return reading;
}
