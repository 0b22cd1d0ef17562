#pragma once

#include "site/Site.h"

#include <string>
#include <vector>

// The catalogue of the record tests: three items on one object, the second one hidden.
inline void AddRecordTestItems(Site &site)
{
    const char *names[] = {"亮度等级", "同步周期", "主服务器"};
    for (int item = 0; item < 3; ++item)
        site.ColumnCatalogue.push_back({names[item], ".1.3.6.1.4.1.12.807.3.1.1.2.21.0", item == 1 ? "0" : "1.0", 10});
}

// What a reading of three clocks found under those items: every value under its own item, hidden ones
// included ("值<clock>-<item>").
inline std::vector<std::vector<std::string>> RecordTestValues()
{
    std::vector<std::vector<std::string>> values(3);
    for (int clock = 0; clock < 3; ++clock)
        for (int item = 0; item < 3; ++item)
            values[clock].push_back("值" + std::to_string(clock) + "-" + std::to_string(item));
    return values;
}
