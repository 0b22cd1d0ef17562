/*
 * Builds a row of InventoryFieldCount plus itemCount texts, whatever the lengths of its inputs.
 */
#include "snmp/RecordRow.h"

#include "site/Site.h"
#include "snmp/ReadingEngine.h"

std::vector<std::string> MakeRecordRow(std::vector<std::string> inventoryTexts, const std::vector<std::string> &values,
                                       std::optional<size_t> failedItem, size_t itemCount)
{
    std::vector<std::string> row = std::move(inventoryTexts);
    // Pads or cuts, so that item 0 lands right after the inventory columns.
    row.resize(InventoryFieldCount);
    for (size_t item = 0; item < itemCount; ++item) {
        // With failedItem 2 of 4 items: values[0], values[1], UnknownValue, empty.
        if (failedItem && item == *failedItem)
            row.emplace_back(UnknownValue);
        else if ((failedItem && item > *failedItem) || item >= values.size())
            row.emplace_back();
        else
            row.push_back(values[item]);
    }
    return row;
}
