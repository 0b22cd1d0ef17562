#pragma once

#include "snmp/ReadingEngine.h"

#include <string>
#include <vector>

// What a reading of the whole inventory reads, copied from the monitoring tables in one go (under
// TablesMutex): every clock's IP text, every catalogue item's object identifier, and each clock's seven
// inventory texts, which the reading's rows begin with.
struct TablesReading
{
    ReadingPlan Plan;
    std::vector<std::vector<std::string>> InventoryTexts;
};
TablesReading ReadingOfTables();
