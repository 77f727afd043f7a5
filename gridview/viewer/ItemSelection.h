#pragma once
// ItemSelection: which stored overlay item a press in select mode hits. The
// anchor points are the first corner of lines and rectangles, the point of
// markers and texts and every vertex of the poly kinds; only items drawn with a
// selectable value above 0 count. The nearest anchor wins (ties: the higher
// item number, then the lower vertex), and it is accepted only when it lies
// less than 4 pixels from the press along each axis. Item numbers are 32-bit.
#include "gridview/viewer/GraphicsItemStore.h"

#include <cstdint>
#include <optional>

namespace Tessaly {

struct SelectionCandidate {
    int32_t item = 0;
    int32_t vertex = -1;     // 1..np for the poly kinds, -1 otherwise
    float x = 0, y = 0;      // the anchor, held in single precision
    double distance = 0;
};

// The nearest selectable anchor to (cursor_x, cursor_y); nullopt when none.
std::optional<SelectionCandidate> nearest_selectable_point(const GraphicsItemStore& store, double cursor_x,
                                                           double cursor_y);
// True when the candidate lies less than 4 pixels from the cursor in x and in y.
bool within_selection_square(const SelectionCandidate& candidate, double cursor_x, double cursor_y,
                             double pixel_size);
// The highlight anchor of item `item` for SelectPoint: the first corner of lines
// and rectangles, the point of markers and texts, vertex `vertex` of a poly item;
// nullopt when the item or vertex does not qualify (free entry, slot or
// selectable value 0, vertex outside 1..np).
std::optional<std::pair<double, double>> selection_anchor(const GraphicsItemStore& store, int32_t item,
                                                          int32_t vertex);

} // namespace Tessaly
