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
    // Asked to stop before every clock was read: the clocks not read yet are empty entries.
    bool Stopped = false;
};

// Called after each clock's row, in inventory order: rows done and the clock count.
using ReadingProgress = std::function<void(int done, int total)>;

// Asked a few times a second while a reading runs: true stops it.
using ReadingStop = std::function<bool()>;

// Reads every clock of the site with the reading engine, concurrency clocks at once, and returns once
// the last row is in, or once stop has said so (within a second: the requests under way are dropped).
// With the site's previous reading, the clocks that answered nothing then are asked first
// (PlanReadingOf).
FullReading ReadEveryClock(const Site &site, int concurrency, const ReadingProgress &progress = {},
                           const ReadingStop &stop = {}, const SiteReading *previous = nullptr);
