#include "LayerRules.h"
#include "TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

void WriteFile(const std::string &path, const std::string &text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

} // namespace

TEST(Layers, EveryIncludeOfTheSourcesFollowsTheReadmesTable)
{
    const std::vector<LayerRow> rows = ParseLayerTable(FileText(PROJECT_SOURCE_DIR "/README.md"));
    ASSERT_GE(rows.size(), 8u) << "the README's layer table";
    for (const std::string &violation : LayerViolations(rows, PROJECT_SOURCE_DIR))
        ADD_FAILURE() << violation;
}

TEST(Layers, TheSiteStandsAboveTheWorkbookDriverAndBelowEveryoneWhoUsesIt)
{
    const std::vector<LayerRow> rows = ParseLayerTable(FileText(PROJECT_SOURCE_DIR "/README.md"));
    const auto layerOf = [&rows](const std::string &place) {
        for (const LayerRow &row : rows)
            if (std::find(row.Places.begin(), row.Places.end(), place) != row.Places.end())
                return row.Layer;
        ADD_FAILURE() << place << " has no row in the README's layer table";
        return -1;
    };
    const int site = layerOf("src/site");
    EXPECT_GT(site, layerOf("src/workbook"));
    for (const char *user : {"src/snmp", "src/reading", "src/commands", "src/console", "src/cli"})
        EXPECT_LT(site, layerOf(user)) << user;
}

TEST(Layers, AnIncludeUpOrSidewaysIsNamedWithItsFileAndLine)
{
    TemporaryFolder tree;
    const std::string readme = "| layer | where |\n|---|---|\n"
                               "| 1 | `src/platform` |\n"
                               "| 2 | `src/console/Tables` |\n"
                               "| 3 | `src/snmp` |\n"
                               "| 3 | `src/workbook` |\n"
                               "| 4 | `src/console` |\n";
    WriteFile(tree.File("src/platform/Clock.h"), "#pragma once\n");
    WriteFile(tree.File("src/console/Tables.h"), "#include \"platform/Clock.h\"\n");
    WriteFile(tree.File("src/console/Dialog.h"), "#include \"snmp/Reader.h\"\n#include \"console/Tables.h\"\n");
    WriteFile(tree.File("src/snmp/Reader.cpp"), "#include \"console/Tables.h\"\n"
                                                "#include <vector>\n"
                                                "#include \"console/Dialog.h\"\n"
                                                "#include \"workbook/Loader.h\"\n");
    WriteFile(tree.File("src/workbook/Loader.h"), "#include \"platform/Clock.h\"\n");
    WriteFile(tree.File("src/tools/Stray.cpp"), "\n");

    const std::vector<LayerRow> rows = ParseLayerTable(readme);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(LayerViolations(rows, tree.Path()),
              (std::vector<std::string>{
                  "src/snmp/Reader.cpp:3: includes \"console/Dialog.h\", which points up from layer 3 to layer 4",
                  "src/snmp/Reader.cpp:4: includes \"workbook/Loader.h\", which points sideways to src/workbook in layer 3",
                  "src/tools/Stray.cpp: no row of the layer table covers this file",
              }));
}
