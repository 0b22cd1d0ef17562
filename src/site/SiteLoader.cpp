/*
 * Builds a fresh Site beside the earlier one, filling it sheet by sheet through the workbook
 * loaders. Their messages are collected as texts instead of being shown, and the site is handed
 * out as a pointer to const, so later loads cannot alter it.
 */
#include "site/SiteLoader.h"

#include "site/LoaderMessages.h"
#include "site/WorkbookLoaders.h"

namespace {

class CollectedMessages : public LoaderMessages
{
public:
    explicit CollectedMessages(std::vector<std::string> &texts)
        : m_texts(texts)
    {
    }
    void Show(const std::string &text) override { m_texts.push_back(text); }

private:
    std::vector<std::string> &m_texts;
};

} // namespace

SiteLoad LoadSite(const ClockAdminSettings &settings, const SiteSheets &sheets, const Site *earlier)
{
    auto site = std::make_shared<Site>();
    site->Settings = settings;
    if (earlier)
        site->CommandButtonTable = earlier->CommandButtonTable;
    SiteLoad load;
    CollectedMessages messages(load.Problems);
    bool complete = true;
    // The loader call stands left of &&, so it runs even when complete is already false; swapped,
    // one failed sheet would keep the next from being read.
    if (sheets.Schedule)
        complete = LoadSchedule(site->ScheduleTable, messages) == 1 && complete;
    if (sheets.Inventory)
        complete = LoadDeviceInventory(site->DeviceInventory, messages) == 1 && complete;
    if (sheets.Catalogue)
        complete = LoadColumnCatalogue(site->ColumnCatalogue, settings.ConfigWorkbookPassword, messages) == 1
            && complete;
    if (sheets.Buttons)
        complete = LoadCommandButtons(site->CommandButtonTable, messages) == 1 && complete;
    load.Loaded = std::move(site);
    load.Complete = complete;
    return load;
}
