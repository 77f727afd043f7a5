// ItemSelection: nearest selectable anchor of the overlay items.
#include "gridview/viewer/ItemSelection.h"

#include <cmath>

namespace Tessaly {
namespace {
// Starting distance of the search and also its "nothing found" mark, so an anchor this far away or
// farther is never taken.
constexpr double kNoCandidate = 1e32;
// Counted in screen pixels from the cursor to each side, so the accepted square is just under 8
// pixels wide.
constexpr double kSelectionPixels = 4.0;
} // namespace

// Measures every qualifying anchor in one pass from the highest item number down to 1. The pick
// has no distance limit; within_selection_square applies that separately.
std::optional<SelectionCandidate> nearest_selectable_point(const GraphicsItemStore& store, double cursor_x,
                                                           double cursor_y) {
    double best = kNoCandidate;
    SelectionCandidate found;
    const auto consider = [&](int32_t item, int32_t vertex, double x, double y) {
        const double d = std::sqrt((cursor_y - y) * (cursor_y - y) + (cursor_x - x) * (cursor_x - x));
        // The strict comparison keeps the first anchor met at equal distance, which with the
        // downward loop gives ties to the higher item and then the lower vertex. A NaN distance
        // fails it too.
        if (d < best) {
            best = d;
            found = SelectionCandidate{item, vertex, static_cast<float>(x), static_cast<float>(y), d};
        }
    };
    for (int32_t e = store.upper_bound(); e >= 1; --e) {
        const ItemIndexEntry entry = store.entry(e);
        if (entry.selectable <= 0 || entry.type <= 0) continue;
        // Slots count from 1 within the storage of their type, so this check must come before any
        // of the store reads below.
        if (entry.slot < 1 || entry.slot > store.capacity(entry.type)) continue;
        switch (entry.type) {
        case kItemLine: consider(e, -1, store.line(entry.slot).x1, store.line(entry.slot).y1); break;
        case kItemMarker: consider(e, -1, store.marker(entry.slot).X, store.marker(entry.slot).Y); break;
        case kItemRectangle: consider(e, -1, store.rectangle(entry.slot).x1, store.rectangle(entry.slot).y1); break;
        case kItemText: consider(e, -1, store.text(entry.slot).X, store.text(entry.slot).Y); break;
        default:
            if (entry.type >= kItemPolyLine) {
                const gObjPoly& poly = store.poly(entry.slot);
                // A negative np is raised to 0 before the cast, which would otherwise turn it into
                // a huge count. With np 5, five X and three Y values, only 3 vertices are visited.
                const size_t n = std::min({static_cast<size_t>(std::max(poly.np, 0)), poly.X.size(), poly.Y.size()});
                for (size_t i = 0; i < n; ++i) consider(e, static_cast<int32_t>(i) + 1, poly.X[i], poly.Y[i]);
            }
            break;
        }
    }
    // The exact comparison is sound because best is either untouched or strictly smaller.
    if (best == kNoCandidate) return std::nullopt;
    return found;
}

bool within_selection_square(const SelectionCandidate& candidate, double cursor_x, double cursor_y,
                             double pixel_size) {
    // Dividing by pixel_size turns the offset into pixels: at pixel_size 0.5 an offset of 1.5 is 3
    // pixels and passes, while 2.0 is 4 and fails.
    return std::fabs(cursor_x - candidate.x) / pixel_size < kSelectionPixels &&
           std::fabs(cursor_y - candidate.y) / pixel_size < kSelectionPixels;
}

std::optional<std::pair<double, double>> selection_anchor(const GraphicsItemStore& store, int32_t item,
                                                          int32_t vertex) {
    const ItemIndexEntry entry = store.entry(item);
    if (entry.slot == 0 || entry.type == 0 || entry.selectable == 0) return std::nullopt;
    if (entry.slot < 1 || entry.slot > store.capacity(entry.type)) return std::nullopt;
    switch (entry.type) {
    case kItemLine: return std::make_pair(store.line(entry.slot).x1, store.line(entry.slot).y1);
    case kItemMarker: return std::make_pair(store.marker(entry.slot).X, store.marker(entry.slot).Y);
    case kItemRectangle: return std::make_pair(store.rectangle(entry.slot).x1, store.rectangle(entry.slot).y1);
    case kItemText: return std::make_pair(store.text(entry.slot).X, store.text(entry.slot).Y);
    default: {
        const gObjPoly& poly = store.poly(entry.slot);
        if (vertex < 1 || vertex > poly.np || static_cast<size_t>(vertex) > poly.X.size()) return std::nullopt;
        // Vertex numbers start at 1 and the arrays at 0.
        return std::make_pair(poly.X[static_cast<size_t>(vertex) - 1], poly.Y[static_cast<size_t>(vertex) - 1]);
    }
    }
}

} // namespace Tessaly
