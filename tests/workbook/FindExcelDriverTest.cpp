/*
 * Feeds made-up driver lists to InstalledDrivers and checks what FindExcelDriver picks from them:
 * the first description with "Excel" in it, or an empty string when there is none. The list is
 * state shared by the tests, so those that replace it call Restore afterwards.
 */
#include "workbook/driver/FindExcelDriver.h"
#include "workbook/driver/InstalledDrivers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::string_literals;

struct DriverListCase
{
    const char *Name;
    std::optional<std::string> List; // nullopt: the installer fails
    std::string Expected;
};

// Test names and failure reports show the case's name rather than its bytes.
void PrintTo(const DriverListCase &c, std::ostream *out)
{
    *out << c.Name;
}

// The s suffix matters: it keeps the NULs inside the list, where a conversion from a plain char
// pointer would stop at the first one.
const DriverListCase DriverListCases[] = {
    {"SecondDescriptionMatches", "SQL Server\0Microsoft Excel Driver (*.xls)\0\0"s, "Microsoft Excel Driver (*.xls)"},
    {"LowerCaseExcelIsNotChosen", "my excel reader\0\0"s, ""},
    {"FirstOfTwoMatchesWins", "Excel A\0Excel B\0\0"s, "Excel A"},
    {"MatchAnywhereInTheDescription", "Other\0Driver do Microsoft Excel(*.xls)\0\0"s, "Driver do Microsoft Excel(*.xls)"},
    {"NoMatch", "SQL Server\0Text Driver\0\0"s, ""},
    {"EmptyList", "\0\0"s, ""},
    {"MatchAfterTheEndIsNotRead", "Text\0\0Excel\0\0"s, ""},
    {"OverlongListWithoutAnEnd", std::string(5000, 'x') + "Excel", ""},
    {"InstallerFails", std::nullopt, ""},
};

class FindExcelDriverList : public testing::TestWithParam<DriverListCase>
{
protected:
    void TearDown() override { InstalledDrivers::Restore(); }
};

TEST_P(FindExcelDriverList, ReturnsFirstDescriptionContainingExcel)
{
    InstalledDrivers::SetListForTesting(GetParam().List);
    EXPECT_EQ(FindExcelDriver(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Lists, FindExcelDriverList, testing::ValuesIn(DriverListCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(FindExcelDriver, InstalledListHoldsThisProgramsDriver)
{
    InstalledDrivers::Restore();
    EXPECT_EQ(FindExcelDriver(), WorkbookDriverDescription);
}

TEST(InstalledDriversList, IsDoubleNulTerminatedAndCutAtADescription)
{
    // Sixteen bytes hold "Alpha" with its NUL (6) but not "Beta Excel" with its NUL (11 more), so
    // the list is cut after the first description. used then counts 6, and the NUL that ends the
    // list stands just past it.
    char buffer[16];
    // Starts at a value that neither call below should leave in place.
    uint16_t used = 99;
    InstalledDrivers::SetListForTesting("Alpha\0Beta Excel\0Gamma\0\0"s);
    ASSERT_TRUE(SQLGetInstalledDrivers(buffer, sizeof buffer, &used));
    EXPECT_EQ(std::string(buffer, used), "Alpha\0"s);
    EXPECT_EQ(buffer[used], '\0');

    InstalledDrivers::SetListForTesting(std::nullopt);
    EXPECT_FALSE(SQLGetInstalledDrivers(buffer, sizeof buffer, &used));
    EXPECT_EQ(used, 0);
    InstalledDrivers::Restore();
}

} // namespace
