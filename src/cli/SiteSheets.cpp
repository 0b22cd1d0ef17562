/*
 * Runs the chosen workbook loaders in a fixed order and combines their results into one.
 */
#include "cli/SiteSheets.h"

#include "workbook/WorkbookLoaders.h"

bool LoadSiteSheets(const SiteSheets &sheets, CommandButtonHost *buttons)
{
    bool loaded = true;
    // The loader stands left of &&, so it runs even when an earlier one failed.
    if (sheets.Schedule)
        loaded = LoadSchedule() == 1 && loaded;
    if (sheets.Inventory)
        loaded = LoadDeviceInventory() == 1 && loaded;
    if (sheets.Catalogue)
        loaded = LoadColumnCatalogue() == 1 && loaded;
    if (sheets.Buttons) {
        CButtonsRead ignored;
        loaded = LoadCommandButtons(buttons ? *buttons : ignored) == 1 && loaded;
    }
    return loaded;
}
