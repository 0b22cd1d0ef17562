#include "HistoryTestSite.h"

#include <ctime>

Site HistorySite(int clocks)
{
    Site site;
    for (int i = 1; i <= clocks; ++i)
        site.DeviceInventory.push_back(InventoryClock{"10.0.0." + std::to_string(i), std::to_string(1000 + i),
                                                      "二号楼 " + std::to_string(i), "2F", "", "", ""});
    const auto item = [](const char *name, const char *objectId, const char *rule) {
        return CatalogueItem{name, objectId, "1.0", 10, ParseHealthRule(rule).Rule};
    };
    site.ColumnCatalogue = {item("亮度", ".1.3.6.1.4.1.99.1", "1..20"), item("状态", ".1.3.6.1.4.1.99.2", "=已同步"),
                            item("时间", ".1.3.6.1.4.1.99.3", "时差±2")};
    return site;
}

std::string ClockTimeText(std::chrono::system_clock::time_point at, int offsetSeconds)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at) + offsetSeconds;
    std::tm local = {};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

ClockReading AnsweredClock(std::chrono::system_clock::time_point at, const std::string &brightness,
                           const std::string &state, int offsetSeconds)
{
    return ClockReading{{brightness, state, ClockTimeText(at, offsetSeconds)}, std::nullopt, at, {}};
}

ClockReading SilentClock(std::chrono::system_clock::time_point at)
{
    return ClockReading{{}, size_t{0}, at, {}};
}
