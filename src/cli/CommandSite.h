#pragma once

#include "site/SiteLoader.h"

#include <memory>

// Loads the sheets that a command needs, with these settings; each loader's message goes to standard
// error. Empty when a sheet could not be read.
std::shared_ptr<const Site> LoadCommandSite(const ClockAdminSettings &settings, const SiteSheets &sheets);
