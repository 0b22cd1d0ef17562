#pragma once

#include <QRect>

#include <cstddef>
#include <vector>

// The order in which the operator meets controls on the screen: rows from top to bottom, each from
// left to right. Controls whose vertical centres lie within rowTolerance of the first control of a
// row stand in that row. Returns indices into places.
std::vector<size_t> ScreenTabOrder(const std::vector<QRect> &places, int rowTolerance);
