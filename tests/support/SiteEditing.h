#pragma once

#include "site/Site.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Changes what a console's site says, as a reload would: the edit goes into a copy of the console's site,
// which then replaces it. Console is the console or a stand-in with CurrentSite and ReplaceSite.
template <class Console, class Edit> void EditSite(Console &console, Edit &&edit)
{
    Site site = *console.CurrentSite();
    std::forward<Edit>(edit)(site);
    console.ReplaceSite(std::make_shared<const Site>(std::move(site)));
}

// Sets the command text of command button 1001 + entry.
inline void SetCommandText(Site &site, int entry, const std::string &commandText)
{
    if (site.CommandButtonTable.size() <= static_cast<size_t>(entry))
        site.CommandButtonTable.resize(static_cast<size_t>(entry) + 1);
    site.CommandButtonTable[static_cast<size_t>(entry)].CommandText = commandText;
}

// Clocks with these IP texts, numbered from 1, and nothing else in their inventory texts.
inline std::vector<InventoryClock> NumberedClocks(const std::vector<std::string> &addresses)
{
    std::vector<InventoryClock> clocks;
    for (size_t i = 0; i < addresses.size(); ++i)
        clocks.push_back({addresses[i], std::to_string(i + 1), "", "", "", "", ""});
    return clocks;
}
