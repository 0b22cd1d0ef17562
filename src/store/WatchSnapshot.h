#pragma once

#include "site/Reading.h"
#include "site/Site.h"
#include "store/HistoryStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The latest reading of the site's watcher, as it was, kept in the store so that a console can show it
// while clockadmin-cli watch watches the site. Clock i of Reading is the clock of Clocks[i].
struct WatchSnapshot
{
    int64_t ReadingId = 0;
    std::chrono::system_clock::time_point Ended;
    struct Clock
    {
        std::string Ip;
        std::string Number;
    };
    std::vector<Clock> Clocks;
    SiteReading Reading;
};

// The reading as the store keeps it in watch_snapshot.data: a format of this program's own.
std::string WatchSnapshotData(const Site &site, const SiteReading &reading,
                              std::chrono::system_clock::time_point ended);

// The watcher's latest reading when its id is above afterId; nothing (and no error) otherwise.
bool LoadWatchSnapshot(CHistoryStore &store, int64_t afterId, std::optional<WatchSnapshot> &snapshot,
                       std::string &error);

// The reading in the clock order of the site's inventory: entry i for the site's clock i, empty for a clock
// that the snapshot does not have (the inventory was changed since the watcher loaded it).
SiteReading SnapshotForSite(const WatchSnapshot &snapshot, const Site &site);
