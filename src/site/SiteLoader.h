#pragma once

#include "site/Site.h"

#include <memory>
#include <string>
#include <vector>

// The sheets to load, in the console's order: the schedule, the clocks, the catalogue, the command
// buttons.
struct SiteSheets
{
    bool Schedule = true;
    bool Inventory = true;
    bool Catalogue = true;
    bool Buttons = true;
};

struct SiteLoad
{
    std::shared_ptr<const Site> Loaded;
    // The loaders' messages in the order they came, as the operator sees them.
    std::vector<std::string> Problems;
    // Every sheet asked for was read.
    bool Complete = false;
};

// Loads the sheets asked for with the settings given. Every loader runs, whatever the ones before it
// returned, so that each reports its own failure. The clocks, the catalogue, the schedule and its folder
// start empty; the command buttons start from the earlier site's, when there is one, so that a reload
// keeps the entries after the sheet's rows.
SiteLoad LoadSite(const ClockAdminSettings &settings, const SiteSheets &sheets = {}, const Site *earlier = nullptr);
