/*
 * Prints every problem of the load, then hands over the site only if the load was complete, so a
 * command never works on a partly read one.
 */
#include "cli/CommandSite.h"

#include <cstdio>

std::shared_ptr<const Site> LoadCommandSite(const ClockAdminSettings &settings, const SiteSheets &sheets)
{
    SiteLoad load = LoadSite(settings, sheets);
    for (const std::string &problem : load.Problems)
        std::fprintf(stderr, "%s\n", problem.c_str());
    return load.Complete ? std::move(load.Loaded) : nullptr;
}
