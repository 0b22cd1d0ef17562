#include "RecordSaveTest.h"
#include "SiteEditing.h"
#include "XlsFixtures.h"
#include "site/Reading.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A clock that answered every item.
ClockReading Answered(std::vector<std::string> values)
{
    // The nullopt says that no item failed; a clock that stopped answering has the catalogue index
    // of the failed item there.
    return ClockReading{std::move(values), std::nullopt, {}};
}

// What a clock's row holds: its inventory texts, then one cell per catalogue item.
class RecordRowTest : public RecordSaveTest
{
protected:
    RecordRowTest()
    {
        // 主服务器 is hidden: a clock that fails there shows "未知" under 亮度等级 in the grid as well.
        site.ColumnCatalogue = {{"时钟名称", ".1.3.6.1.4.1.12.807.3.1.1.2.1.0", "1.0", 10},
                                {"主服务器", ".1.3.6.1.4.1.12.807.3.1.1.2.8.0", "0", 10},
                                {"亮度等级", ".1.3.6.1.4.1.12.807.3.1.1.2.21.0", "1.0", 10}};
    }

    void SetFleet(int clocks)
    {
        std::vector<std::string> addresses;
        for (int clock = 0; clock < clocks; ++clock)
            addresses.push_back("127.0.0." + std::to_string(clock + 1));
        site.DeviceInventory = NumberedClocks(addresses);
        for (int clock = 0; clock < clocks; ++clock) {
            // Row spells these two texts out again from the clock's index, so a change here needs
            // the same change there.
            site.DeviceInventory[clock].Location = "位置" + std::to_string(clock);
            site.DeviceInventory[clock].SwitchNumber = "SW-" + std::to_string(clock);
        }
    }

    // The clock counts from 0 and its number in the row from 1: Row(1, ...) holds 2, "位置1" and
    // "SW-1". The three empty cells are inventory texts that SetFleet leaves unset.
    XlsRow Row(int clock, const std::vector<XlsCell> &values) const
    {
        XlsRow row = {site.DeviceInventory[clock].IpText,
                      clock + 1,
                      "位置" + std::to_string(clock),
                      XlsCell(),
                      XlsCell(),
                      XlsCell(),
                      "SW-" + std::to_string(clock)};
        row.insert(row.end(), values.begin(), values.end());
        return row;
    }

    // Both saves of the reading in both formats, each file with its rows as read by xlrd or openpyxl.
    std::vector<std::pair<std::string, std::vector<XlsRow>>> SavedRecords(const SiteReading &reading)
    {
        std::vector<std::pair<std::string, std::vector<XlsRow>>> records;
        for (const std::string &path : SaveManualAndScheduled(site, reading))
            records.emplace_back(path, ReadRecordFile(path)[0].Rows);
        EXPECT_EQ(records.size(), 4u);
        return records;
    }

    Site site;
};

} // namespace

TEST_F(RecordRowTest, AClockAnsweringTheTextUnknownKeepsItsLaterValuesWhileAFailedClockEndsAtItsFailure)
{
    SetFleet(2);
    SiteReading reading;
    // "未知" is an answer here, not a failure, so the two values after it must still be written.
    reading.Clocks.push_back(Answered({"未知", "198.51.100.1", "0"}));
    // With the failure at index 1, cell 0 keeps its value, cell 1 reads "未知" and cell 2 stays
    // empty.
    reading.Clocks.push_back(ClockReading{{"一号楼大厅时钟1"}, 1, {}}); // stopped answering at 主服务器

    for (const auto &[path, rows] : SavedRecords(reading)) {
        SCOPED_TRACE(path);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1], Row(0, {"未知", "198.51.100.1", "0"}));
        EXPECT_EQ(rows[2], Row(1, {"一号楼大厅时钟1", "未知", XlsCell()}));
    }
}

TEST_F(RecordRowTest, AStoppedReadingsRecordsHoldEveryInventoryClock)
{
    SetFleet(4);
    // A reading stopped after the first clock.
    const ClockReading first = Answered({"一号楼大厅时钟0", "198.51.100.1", "0"});
    // A reading may hold empty entries for the clocks not reached or end early; both forms must
    // give the same rows.
    const struct
    {
        const char *Name;
        SiteReading Reading;
    } cases[] = {
        {"an empty entry for each clock not got to", {{}, {first, std::nullopt, std::nullopt, std::nullopt}}},
        {"no entries after the first clock", {{}, {first}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        for (const auto &[path, rows] : SavedRecords(c.Reading)) {
            SCOPED_TRACE(path);
            ASSERT_EQ(rows.size(), 5u);
            EXPECT_EQ(rows[1], Row(0, {"一号楼大厅时钟0", "198.51.100.1", "0"}));
            for (int clock = 1; clock < 4; ++clock)
                EXPECT_EQ(rows[clock + 1], Row(clock, {XlsCell(), XlsCell(), XlsCell()})) << "clock " << clock;
        }
    }
}

TEST_F(RecordRowTest, WithoutAReadingRecordsHoldTheInventoryTextsAlone)
{
    SetFleet(2);
    // A default SiteReading has no clock entries, yet both inventory clocks keep their rows, with
    // three empty value cells each.
    for (const auto &[path, rows] : SavedRecords(SiteReading())) {
        SCOPED_TRACE(path);
        ASSERT_EQ(rows.size(), 3u);
        for (int clock = 0; clock < 2; ++clock)
            EXPECT_EQ(rows[clock + 1], Row(clock, {XlsCell(), XlsCell(), XlsCell()})) << "clock " << clock;
    }
}
