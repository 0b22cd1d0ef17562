#pragma once

#include "site/Reading.h"

#include <functional>
#include <string>

struct Site;

// One reading of every clock of the inventory.
struct FullReading
{
    SiteReading Found;
    int UnknownClocks = 0;
    // Why the reading ended on this machine's side ("本机资源不足：…"); empty when every clock was read.
    std::string LocalFailure;
};

// Called after each clock's row, in inventory order: rows done and the clock count.
using ReadingProgress = std::function<void(int done, int total)>;

// Reads every clock of the site with the reading engine, concurrency clocks at once, and returns once
// the last row is in.
FullReading ReadEveryClock(const Site &site, int concurrency, const ReadingProgress &progress = {});
