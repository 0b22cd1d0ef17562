#pragma once

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

// Where one column slot of a row lies. Slots past the last column continue to the right, each as
// wide as the last column, so that every slot of a row's colour record has a place to be filled.
struct SlotSpan
{
    int Left = 0;
    int Width = 0;
};
SlotSpan ColumnSlotSpan(const std::vector<int> &columnWidths, int rowLeft, int slot);

// A new column's width: its share of the control's outer width less 20 pixels, truncated.
int ColumnWidthFromPercent(int outerWidth, uint8_t percent);

// The x of each column separator, left to right: one pixel left of each column's right edge, the
// columns shifted left by the scroll offset. A column whose right edge reaches clientRight ends the list.
std::vector<int> SeparatorPositions(const std::vector<int> &columnWidths, int scrollOffset, int clientRight);

// Separators are dotted in runs of three pixels, ink first, counted from the line's top.
inline constexpr int SeparatorDashLength = 3;
bool SeparatorPixelIsInk(int offsetFromTop);

// The pixels of a dotted focus frame along the inside edge of rect: every other pixel, on the
// checkerboard that starts with a dot at (0, 0).
std::vector<QPoint> FocusFramePixels(const QRect &rect);
