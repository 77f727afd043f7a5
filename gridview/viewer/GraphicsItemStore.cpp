// GraphicsItemStore: numbering and slots of the overlay items.
#include "gridview/viewer/GraphicsItemStore.h"

namespace Tessaly {

// Hands out item numbers and record slots for overlay items and takes them back. An index entry
// ties an item number to a type and a slot, and the type picks the table; item numbers and tables
// each keep their own free list. add_graphics_item returns the slot of a blank record for the
// caller to fill in, and free_item releases both number and slot.
GraphicsItemStore::GraphicsItemStore() {
    clear();
}

void GraphicsItemStore::clear() {
    count_ = 0;
    upper_bound_ = 0;
    index_.assign(static_cast<size_t>(kIndexGrowth) + 1, ItemIndexEntry{});
    numbers_.reset();
    markers_.reset();
    lines_.reset();
    rectangles_.reset();
    texts_.reset();
    polys_.reset();
}

void GraphicsItemStore::add_graphics_item(int32_t type, int32_t can_select, int32_t& item, int32_t& slot) {
    item = numbers_.take(upper_bound_);
    // After clear() the first number, 1, exceeds the bound 0 and lifts it to 64, for which the
    // index already has room; number 65 lifts it to 128 and the index grows to 129 entries.
    if (item > upper_bound_) {
        upper_bound_ += kIndexGrowth;
        if (index_.size() < static_cast<size_t>(upper_bound_) + 1) index_.resize(static_cast<size_t>(upper_bound_) + 1);
    }
    // A full table is resized here, so references obtained earlier from marker(), line() and the
    // like may dangle afterwards.
    slot = take_slot(type);
    ++count_;
    index_[static_cast<size_t>(item)] = ItemIndexEntry{can_select, type, slot};
}

bool GraphicsItemStore::free_item(int32_t item) {
    if (item < 1 || item > upper_bound_) return false;
    ItemIndexEntry& e = index_[static_cast<size_t>(item)];
    // Refuses a second release, which would queue the same number twice and later give it to two
    // items.
    if (e.type <= 0) return false;
    if (e.slot >= 1 && e.slot <= capacity(e.type)) give_back_slot(e.type, e.slot);
    --count_;
    e.type = kItemFree;
    numbers_.give_back(item);
    return true;
}

ItemIndexEntry GraphicsItemStore::entry(int32_t item) const {
    if (item < 1 || item > upper_bound_) return {};
    return index_[static_cast<size_t>(item)];
}

int32_t GraphicsItemStore::capacity(int32_t type) const {
    switch (type) {
    case kItemLine: return lines_.capacity;
    case kItemMarker: return markers_.capacity;
    case kItemRectangle: return rectangles_.capacity;
    case kItemText: return texts_.capacity;
    default: return type >= kItemPolyLine ? polys_.capacity : 0;
    }
}

int32_t GraphicsItemStore::take_slot(int32_t type) {
    switch (type) {
    case kItemLine: return lines_.take();
    case kItemMarker: return markers_.take();
    case kItemRectangle: return rectangles_.take();
    case kItemText: return texts_.take();
    default: return polys_.take();
    }
}

void GraphicsItemStore::give_back_slot(int32_t type, int32_t slot) {
    const auto s = static_cast<size_t>(slot);
    switch (type) {
    case kItemLine: lines_.records[s].Id = 0; lines_.free_slots.give_back(slot); break;
    case kItemMarker: markers_.records[s].Id = 0; markers_.free_slots.give_back(slot); break;
    case kItemRectangle: rectangles_.records[s].Id = 0; rectangles_.free_slots.give_back(slot); break;
    case kItemText: texts_.records[s].Id = 0; texts_.free_slots.give_back(slot); break;
    // Polylines, polymarkers and polygons share one table, so their slots come from a common
    // sequence.
    default: polys_.records[s].Id = 0; polys_.free_slots.give_back(slot); break;
    }
}

} // namespace Tessaly
