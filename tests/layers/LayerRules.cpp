/*
 * Checks a source tree against the table of layers in a README. ParseLayerTable turns the table's
 * lines into rows, and the two checks take those rows with the repository root. LayerViolations
 * maps each source file and each include to a row and compares their layers, while
 * LibraryMismatches compares each folder's CMakeLists.txt with the library its row names. Both
 * sort what they find on disk first, because directory iteration has no fixed order and the
 * reports should come out the same each time.
 */
#include "LayerRules.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

std::vector<LayerRow> ParseLayerTable(const std::string &readme)
{
    std::vector<LayerRow> rows;
    // The first cell must be a number, which skips the heading and the |---| line. "| 2 |
    // `src/snmp` | ca_snmp, snmp-tool |" gives 2, the cell with the place and the cell with the
    // two names. The third cell is optional, so tables of two columns parse too.
    static const std::regex row(R"(^\|\s*(\d+)\s*\|([^|]*)\|(?:([^|]*)\|)?)");
    static const std::regex library(R"([^,\s]+)");
    static const std::regex place("`([^`]+)`");
    std::istringstream lines(readme);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, row))
            continue;
        LayerRow layer;
        layer.Layer = std::stoi(match[1]);
        // The cell is copied to a named string because the regex iterator refers to the text it
        // walks through, which must outlive the loop.
        const std::string cell = match[2];
        for (auto it = std::sregex_iterator(cell.begin(), cell.end(), place); it != std::sregex_iterator(); ++it)
            layer.Places.push_back((*it)[1]);
        // Empty when the line has no third cell, and then Libraries stays empty.
        const std::string libraries = match[3];
        for (auto it = std::sregex_iterator(libraries.begin(), libraries.end(), library); it != std::sregex_iterator();
             ++it)
            layer.Libraries.push_back(it->str());
        // A numbered line with no place in backquotes is not taken as a row of this table.
        if (!layer.Places.empty())
            rows.push_back(std::move(layer));
    }
    return rows;
}

namespace {

// The row that covers a repository path: the one with the longest place that is the path itself, a
// folder above it, or the path without its extension. -1 when none does.
int RowOf(const std::vector<LayerRow> &rows, const std::string &path)
{
    int best = -1;
    size_t bestLength = 0;
    // Lets a place name a header and its source together: src/console/Tables.h and Tables.cpp both
    // have the stem src/console/Tables.
    const std::string stem = (fs::path(path).parent_path() / fs::path(path).stem()).string();
    for (size_t r = 0; r < rows.size(); ++r) {
        for (const std::string &place : rows[r].Places) {
            // The added slash stops src/site from covering a folder such as src/sitemap.
            const bool covers = path == place || stem == place || path.starts_with(place + "/");
            // The longest place wins, so src/console/Tables.h belongs to the row of
            // `src/console/Tables` even if another row has `src/console`. Between equal lengths
            // the earlier row stays.
            if (covers && place.size() > bestLength) {
                best = static_cast<int>(r);
                bestLength = place.size();
            }
        }
    }
    return best;
}

} // namespace

std::vector<std::string> LayerViolations(const std::vector<LayerRow> &rows, const std::string &root)
{
    std::vector<std::string> violations;
    // Matches quoted includes with a folder in them. Includes in angle brackets, and those of a
    // bare file name, are not checked.
    static const std::regex include(R"rx(^\s*#\s*include\s*"([^"/]+/[^"]+)")rx");
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(fs::path(root) / "src")) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path &file : files) {
        const std::string path = fs::relative(file, root).string();
        const int from = RowOf(rows, path);
        if (from < 0) {
            violations.push_back(path + ": no row of the layer table covers this file");
            continue;
        }
        std::ifstream text(file);
        std::string line;
        // Counts each line, not just the includes, so the number in a report is the line in the
        // file.
        for (int number = 1; std::getline(text, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, include))
                continue;
            // Include paths are taken as relative to src. The target is judged by its name alone
            // and need not exist.
            const std::string target = "src/" + match[1].str();
            const int to = RowOf(rows, target);
            const std::string where = path + ":" + std::to_string(number) + ": includes \"" + match[1].str() + "\"";
            // An include of a lower layer, or within the same row, passes without a report.
            if (to < 0)
                violations.push_back(where + ", which no row of the layer table covers");
            else if (rows[to].Layer > rows[from].Layer)
                violations.push_back(where + ", which points up from layer " + std::to_string(rows[from].Layer)
                                     + " to layer " + std::to_string(rows[to].Layer));
            else if (rows[to].Layer == rows[from].Layer && to != from)
                violations.push_back(where + ", which points sideways to " + rows[to].Places.front() + " in layer "
                                     + std::to_string(rows[to].Layer));
        }
    }
    return violations;
}

std::vector<std::string> LibraryMismatches(const std::vector<LayerRow> &rows, const std::string &root)
{
    std::vector<std::string> mismatches;
    // \s also matches line breaks, so a call spread over several lines is found.
    static const std::regex library(R"(\bca_library\(\s*([^\s)]+)\s+FOLDER\s+([^\s)]+))");
    static const std::regex otherLibrary(R"(\badd_library\()");
    std::vector<fs::path> folders;
    for (const auto &entry : fs::directory_iterator(fs::path(root) / "src"))
        if (entry.is_directory())
            folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());
    for (const fs::path &folder : folders) {
        const std::string name = folder.filename().string();
        const std::string place = "src/" + name;
        // Looks for the exact place: a row for `src/console/Tables` does not count as one for
        // src/console.
        const auto row = std::find_if(rows.begin(), rows.end(), [&place](const LayerRow &each) {
            return std::find(each.Places.begin(), each.Places.end(), place) != each.Places.end();
        });
        if (row == rows.end() || row->Libraries.empty()) {
            mismatches.push_back(place + ": no row of the layer table names this folder and its library");
            continue;
        }
        // A missing CMakeLists.txt gives an empty text and is reported as making 0 libraries.
        std::ifstream file(folder / "CMakeLists.txt");
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<std::pair<std::string, std::string>> made; // library, folder
        for (auto it = std::sregex_iterator(text.begin(), text.end(), library); it != std::sregex_iterator(); ++it)
            made.emplace_back((*it)[1], (*it)[2]);
        const bool others = std::regex_search(text, otherLibrary);
        // However many add_library calls there are, they add one to the count: one ca_library with
        // two add_library calls is reported as 2. Only the row's first name is compared below,
        // since the names after it are programs.
        if (made.size() != 1 || others)
            mismatches.push_back(place + ": its CMakeLists.txt makes " + std::to_string(made.size() + (others ? 1 : 0))
                                 + " libraries (ca_library or add_library), not one");
        else if (made[0].first != row->Libraries.front() || made[0].second != name)
            mismatches.push_back(place + ": its CMakeLists.txt makes " + made[0].first + " of folder " + made[0].second
                                 + ", its row names " + row->Libraries.front());
    }
    return mismatches;
}
