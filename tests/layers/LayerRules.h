#pragma once

#include <string>
#include <vector>

// One row of the README's table of layers: its layer number and the places it covers (a folder, or a
// file path without its extension), relative to the repository.
struct LayerRow
{
    int Layer = 0;
    std::vector<std::string> Places;
};

// The rows of the layer table in a README's text: lines "| <number> | `place`, `place` | ...".
std::vector<LayerRow> ParseLayerTable(const std::string &readme);

// Every include under root/src that breaks the table: one that points to a higher layer, or to another
// row of the same layer, or a file that no row covers. Each as "src/…:<line>: …".
std::vector<std::string> LayerViolations(const std::vector<LayerRow> &rows, const std::string &root);
