#pragma once

#include "site/SiteLoader.h"

#include <memory>

// Loads the sheets that a command needs with the program's settings; each loader's message goes to
// standard error. Empty when a sheet could not be read.
std::shared_ptr<const Site> LoadCommandSite(const SiteSheets &sheets);
