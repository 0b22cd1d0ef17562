#include "LayerRules.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

std::vector<LayerRow> ParseLayerTable(const std::string &readme)
{
    std::vector<LayerRow> rows;
    static const std::regex row(R"(^\|\s*(\d+)\s*\|([^|]*)\|)");
    static const std::regex place("`([^`]+)`");
    std::istringstream lines(readme);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, row))
            continue;
        LayerRow layer;
        layer.Layer = std::stoi(match[1]);
        const std::string cell = match[2];
        for (auto it = std::sregex_iterator(cell.begin(), cell.end(), place); it != std::sregex_iterator(); ++it)
            layer.Places.push_back((*it)[1]);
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
    const std::string stem = (fs::path(path).parent_path() / fs::path(path).stem()).string();
    for (size_t r = 0; r < rows.size(); ++r) {
        for (const std::string &place : rows[r].Places) {
            const bool covers = path == place || stem == place || path.starts_with(place + "/");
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
        for (int number = 1; std::getline(text, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, include))
                continue;
            const std::string target = "src/" + match[1].str();
            const int to = RowOf(rows, target);
            const std::string where = path + ":" + std::to_string(number) + ": includes \"" + match[1].str() + "\"";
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
