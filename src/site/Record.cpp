/*
 * Flattens a site's inventory and one reading into text rows of equal width, whatever the reading
 * lacks.
 */
#include "site/Record.h"

#include "site/Reading.h"
#include "site/Site.h"

RecordRows MakeRecord(const Site &site, const SiteReading &reading)
{
    const size_t items = site.ColumnCatalogue.size();
    RecordRows rows;
    rows.reserve(site.DeviceInventory.size());
    for (size_t clock = 0; clock < site.DeviceInventory.size(); ++clock) {
        std::vector<std::string> &row = rows.emplace_back();
        for (const InventoryField &field : InventoryFields)
            row.push_back(site.DeviceInventory[clock].*field.Column);
        // Serves both a Clocks list shorter than the inventory and an empty entry; its empty
        // Values make every item cell blank.
        static const ClockReading notRead;
        const ClockReading &found = clock < reading.Clocks.size() && reading.Clocks[clock] ? *reading.Clocks[clock]
                                                                                           : notRead;
        for (size_t item = 0; item < items; ++item) {
            // Tested before the length of Values, which normally ends at the failed item: with
            // Values {a, b}, FailedItem 2 and four items, the cells are a, b, UnknownValue, blank.
            if (found.FailedItem && item == *found.FailedItem)
                row.emplace_back(UnknownValue);
            else if ((found.FailedItem && item > *found.FailedItem) || item >= found.Values.size())
                row.emplace_back();
            else
                row.push_back(found.Values[item]);
        }
    }
    return rows;
}
