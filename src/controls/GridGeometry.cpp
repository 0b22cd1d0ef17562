/*
 * Works out pixel positions for a grid as plain arithmetic, holding no state and drawing nothing
 * itself.
 */
#include "controls/GridGeometry.h"

// With widths {50, 80} and rowLeft 0, slot 3 starts at 50 + 80 + 80 = 210 and is 80 wide. A
// negative slot gives zero width at rowLeft; without columns the width is zero too.
SlotSpan ColumnSlotSpan(const std::vector<int> &columnWidths, int rowLeft, int slot)
{
    const int columns = static_cast<int>(columnWidths.size());
    const int lastWidth = columns > 0 ? columnWidths.back() : 0;
    auto widthOf = [&](int column) { return column < columns ? columnWidths[column] : lastWidth; };

    SlotSpan span;
    span.Left = rowLeft;
    if (slot < 0)
        return span;
    for (int column = 0; column < slot; ++column)
        span.Left += widthOf(column);
    span.Width = widthOf(slot);
    return span;
}

int ColumnWidthFromPercent(int outerWidth, uint8_t percent)
{
    // A control narrower than 20 pixels would give a negative width, which no header can show.
    const int width = (outerWidth - 20) * percent / 100;
    return width > 0 ? width : 0;
}

// Widths {50, 80}, offset 10 and clientRight 120 give {39}: the second right edge falls on 120 and
// ends the list. Columns scrolled out on the left still give their negative positions.
std::vector<int> SeparatorPositions(const std::vector<int> &columnWidths, int scrollOffset, int clientRight)
{
    std::vector<int> positions;
    int x = -scrollOffset;
    for (int width : columnWidths) {
        x += width;
        if (x >= clientRight)
            break;
        positions.push_back(x - 1);
    }
    return positions;
}

bool SeparatorPixelIsInk(int offsetFromTop)
{
    return (offsetFromTop / SeparatorDashLength) % 2 == 0;
}

std::vector<QPoint> FocusFramePixels(const QRect &rect)
{
    std::vector<QPoint> pixels;
    if (rect.width() <= 0 || rect.height() <= 0)
        return pixels;
    auto add = [&pixels](int x, int y) {
        if (((x + y) & 1) == 0)
            pixels.emplace_back(x, y);
    };
    for (int x = rect.left(); x <= rect.right(); ++x) {
        add(x, rect.top());
        if (rect.bottom() != rect.top())
            add(x, rect.bottom());
    }
    // The corners belong to the rows above, so the sides leave them out and no pixel is listed
    // twice.
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        add(rect.left(), y);
        if (rect.right() != rect.left())
            add(rect.right(), y);
    }
    return pixels;
}
