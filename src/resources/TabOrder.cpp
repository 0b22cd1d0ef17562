/*
 * Sorts indices by vertical centre, then cuts them into rows and sorts each row by left edge.
 */
#include "resources/TabOrder.h"

#include <algorithm>
#include <numeric>

std::vector<size_t> ScreenTabOrder(const std::vector<QRect> &places, int rowTolerance)
{
    std::vector<size_t> order(places.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const auto centreY = [&](size_t i) { return places[i].top() + places[i].height() / 2; };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return centreY(a) < centreY(b); });
    for (auto rowStart = order.begin(); rowStart != order.end();) {
        const int top = centreY(*rowStart);
        // Distance is measured from the row's first centre, so with tolerance 5 the centres 10,
        // 14, 18 give rows {10, 14} and {18}. A negative tolerance would never advance.
        const auto rowEnd = std::find_if(rowStart, order.end(), [&](size_t i) { return centreY(i) - top > rowTolerance; });
        std::stable_sort(rowStart, rowEnd, [&](size_t a, size_t b) { return places[a].left() < places[b].left(); });
        rowStart = rowEnd;
    }
    return order;
}
