/*
 * Applies the layer rules to the project's own tree and README, and tries the rules themselves on
 * small trees made for the purpose. The tests on the real tree report each finding as a failure of
 * its own, so one run shows them all. The tests on made-up trees mix correct and incorrect entries
 * and compare the complete list of messages, which also shows that the correct ones are left out.
 */
#include "LayerRules.h"
#include "TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Creates missing parent folders and replaces an existing file. The stream is a temporary, so the
// file is closed at the end of the statement and complete before a check reads it.
void WriteFile(const std::string &path, const std::string &text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

} // namespace

TEST(Layers, EveryIncludeOfTheSourcesFollowsTheReadmesTable)
{
    const std::vector<LayerRow> rows = ParseLayerTable(FileText(PROJECT_SOURCE_DIR "/README.md"));
    // Stops here if the table was not recognised; otherwise each uncovered source file would be
    // reported by itself.
    ASSERT_GE(rows.size(), 8u) << "the README's layer table";
    for (const std::string &violation : LayerViolations(rows, PROJECT_SOURCE_DIR))
        ADD_FAILURE() << violation;
}

TEST(Layers, TheSiteStandsAboveTheWorkbookDriverAndBelowEveryoneWhoUsesIt)
{
    const std::vector<LayerRow> rows = ParseLayerTable(FileText(PROJECT_SOURCE_DIR "/README.md"));
    // Finds the row that names the place exactly. A missing place is already recorded as a failure
    // when -1 is returned, whatever the comparison with it then gives.
    const auto layerOf = [&rows](const std::string &place) {
        for (const LayerRow &row : rows)
            if (std::find(row.Places.begin(), row.Places.end(), place) != row.Places.end())
                return row.Layer;
        ADD_FAILURE() << place << " has no row in the README's layer table";
        return -1;
    };
    const int site = layerOf("src/site");
    // Strictly greater: in the same layer, an include between the two rows would count as
    // sideways.
    EXPECT_GT(site, layerOf("src/workbook"));
    for (const char *user : {"src/snmp", "src/reading", "src/commands", "src/console", "src/cli"})
        EXPECT_LT(site, layerOf(user)) << user;
}

TEST(Layers, EveryFolderOfTheSourcesIsTheOneLibraryOfItsRow)
{
    const std::vector<LayerRow> rows = ParseLayerTable(FileText(PROJECT_SOURCE_DIR "/README.md"));
    for (const std::string &mismatch : LibraryMismatches(rows, PROJECT_SOURCE_DIR))
        ADD_FAILURE() << mismatch;
}

TEST(Layers, AFolderThatIsNotOneLibraryOfItsRowIsNamed)
{
    TemporaryFolder tree;
    const std::string readme = "| layer | where | libraries |\n|---|---|---|\n"
                               "| 1 | `src/platform` | ca_platform |\n"
                               "| 2 | `src/site` | ca_site |\n"
                               "| 2 | `src/snmp` | ca_snmp, snmp-tool |\n"
                               "| 3 | `src/console` | ca_console |\n";
    // Correct, and broken over two lines to show that the call is still recognised.
    WriteFile(tree.File("src/platform/CMakeLists.txt"),
              "ca_library(ca_platform FOLDER platform\n  SOURCES Clock.cpp)\n");
    // The folder is right but the library is not the one its row names.
    WriteFile(tree.File("src/site/CMakeLists.txt"), "ca_library(ca_place FOLDER site SOURCES Site.cpp)\n");
    // Correct: add_executable makes a program and is not counted as a library.
    WriteFile(tree.File("src/snmp/CMakeLists.txt"),
              "ca_library(ca_snmp FOLDER snmp SOURCES Reader.cpp)\n"
              "add_executable(snmp-tool Tool.cpp)\n");
    // The right ca_library call together with an add_library call makes two.
    WriteFile(tree.File("src/console/CMakeLists.txt"),
              "ca_library(ca_console FOLDER console SOURCES Dialog.cpp)\n"
              "add_library(ca_tables STATIC Tables.cpp)\n");
    // No row names src/tools, so this is reported whatever its CMakeLists.txt holds.
    WriteFile(tree.File("src/tools/CMakeLists.txt"), "\n");

    const std::vector<LayerRow> rows = ParseLayerTable(readme);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].Libraries, (std::vector<std::string>{"ca_snmp", "snmp-tool"}));
    // The messages come in the order of the folder names, not of the table, which puts console
    // first.
    EXPECT_EQ(LibraryMismatches(rows, tree.Path()),
              (std::vector<std::string>{
                  "src/console: its CMakeLists.txt makes 2 libraries (ca_library or add_library), not one",
                  "src/site: its CMakeLists.txt makes ca_place of folder site, its row names ca_site",
                  "src/tools: no row of the layer table names this folder and its library",
              }));
}

TEST(Layers, AnIncludeUpOrSidewaysIsNamedWithItsFileAndLine)
{
    TemporaryFolder tree;
    // This table has two columns, so the rows have no libraries, which the include check does not
    // need. src/console stands in layer 4 while its Tables files have a row of their own in layer
    // 2.
    const std::string readme = "| layer | where |\n|---|---|\n"
                               "| 1 | `src/platform` |\n"
                               "| 2 | `src/console/Tables` |\n"
                               "| 3 | `src/snmp` |\n"
                               "| 3 | `src/workbook` |\n"
                               "| 4 | `src/console` |\n";
    WriteFile(tree.File("src/platform/Clock.h"), "#pragma once\n");
    WriteFile(tree.File("src/console/Tables.h"), "#include \"platform/Clock.h\"\n");
    // Both includes point down from layer 4, to layers 3 and 2. snmp/Reader.h is never written, as
    // only the include's text counts.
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
