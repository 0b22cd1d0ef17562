#pragma once

#include <string>
#include <vector>

// One row of the README's table of layers: its layer number, the places it covers (a folder, or a
// file path without its extension), relative to the repository, and the libraries and programs it
// makes, the library first.
struct LayerRow
{
    int Layer = 0;
    std::vector<std::string> Places;
    std::vector<std::string> Libraries;
};

// The rows of the layer table in a README's text: lines "| <number> | `place`, `place` | library, program | ...".
std::vector<LayerRow> ParseLayerTable(const std::string &readme);

// Every include under root/src that breaks the table: one that points to a higher layer, or to another
// row of the same layer, or a file that no row covers. Each as "src/…:<line>: …".
std::vector<std::string> LayerViolations(const std::vector<LayerRow> &rows, const std::string &root);

// Every folder of root/src that is not one library of its own row: a folder without a row whose place it
// is, or whose CMakeLists.txt does not make exactly the row's library with ca_library(<library> FOLDER
// <folder> …) and no other library. Each as "src/<folder>: …".
std::vector<std::string> LibraryMismatches(const std::vector<LayerRow> &rows, const std::string &root);
