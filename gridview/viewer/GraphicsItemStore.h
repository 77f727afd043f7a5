#pragma once
// GraphicsItemStore: the overlay items a host draws on a GridViewer, kept so
// that the overlay can be drawn again after every repaint, moved, deleted and
// selected by the item number the drawing member returned.
//
// Numbering, as hosts see it: item numbers start at 1 and the lowest free
// number is always given first; the item index's upper bound is 0 after
// clear() and grows by 64 when no entry up to it is free. Each record table
// (markers, lines, rectangles, texts, polys) hands out its lowest free slot from
// 1 and grows by 32 when full, independently of the others. Free numbers and
// slots are kept in min-heaps, so an allocation never scans the tables.
// Coordinates are map units; colours 0x00BBGGRR.
#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <vector>

namespace Tessaly {

// Item type codes of the index and of a poly record's iType.
enum GraphicsItemType : int32_t {
    kItemFree = 0,
    kItemLine = 10,
    kItemMarker = 11,
    kItemRectangle = 13,
    kItemText = 14,
    kItemPolyLine = 20,
    kItemPolyMarker = 21,
    kItemPolygon = 22,
};

// The records, with the fields of the control's type library in their order.
// Id is the item number while the record is in use, 0 when it is free.
struct gObjMarker {
    int32_t Id = 0;
    double X = 0, Y = 0;
    int32_t lcol = 0;
    int32_t mInd = 0;
};
struct gObjLine {
    int32_t Id = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t lcol = 0;
    int32_t lwid = 0;
    int32_t lsty = 0;  // set and read nowhere
};
struct gObjRectangle {
    int32_t Id = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t lcol = 0;
    int32_t fCol = 0;
    int32_t lwid = 0;
};
struct gObjText {
    int32_t Id = 0;
    double X = 0, Y = 0;
    float angle = 0;
    float Size = 0;
    int32_t lcol = 0;
    std::string Text;
};
struct gObjPoly {
    int32_t Id = 0;
    int32_t iType = 0;
    int32_t np = 0;
    std::vector<double> X, Y;  // vertex k (1..np) at [k - 1]
    int32_t lcol = 0;
    int32_t fCol = 0;
    int32_t lwid = 0;
    int32_t mInd = 0;
};

// One entry of the item index: the selectable value given at drawing, the type
// code (0 = free) and the slot in that type's table.
struct ItemIndexEntry {
    int32_t selectable = 0;
    int32_t type = kItemFree;
    int32_t slot = 0;
};

// The selection (shared by the click selection and SelectPoint).
struct ItemSelection {
    bool shown = false;                  // highlight_shown: the highlight box is drawn
    double point_x = 0, point_y = 0;     // highlight_point (map units)
    int32_t item = 0;                    // selected_item(0): item number
    int32_t vertex = 0;                  // selected_item(1): vertex, -1 for the single-point kinds
};

class GraphicsItemStore {
public:
    static constexpr int32_t kIndexGrowth = 64;
    static constexpr int32_t kTableGrowth = 32;

    GraphicsItemStore();

    // Empties the store: index upper bound 0 (room for entries 0..64), every
    // table at capacity 32, count 0. Recording and the selection are the
    // owner's to reset.
    void clear();

    // A new item of `type` (10, 11, 13, 14 or 20 and above): its number and
    // its slot in the type's table, whose record is reset to an empty one.
    void add_graphics_item(int32_t type, int32_t can_select, int32_t& item, int32_t& slot);

    // Frees item `item`: its record's Id becomes 0 (the other fields stay until
    // the slot is reused), its entry's type 0, the count one less. False (and
    // nothing changed) when the number is not that of a stored item.
    bool free_item(int32_t item);

    int32_t item_count() const { return count_; }
    int32_t upper_bound() const { return upper_bound_; }
    // The index entry of item number 1..upper_bound(); a free entry otherwise.
    ItemIndexEntry entry(int32_t item) const;
    bool is_stored(int32_t item) const { return entry(item).type > 0; }

    // Capacity of the table holding `type`.
    int32_t capacity(int32_t type) const;

    // Records by slot (1..capacity); slot 0 is never used.
    gObjMarker& marker(int32_t slot) { return markers_.records[static_cast<size_t>(slot)]; }
    gObjLine& line(int32_t slot) { return lines_.records[static_cast<size_t>(slot)]; }
    gObjRectangle& rectangle(int32_t slot) { return rectangles_.records[static_cast<size_t>(slot)]; }
    gObjText& text(int32_t slot) { return texts_.records[static_cast<size_t>(slot)]; }
    gObjPoly& poly(int32_t slot) { return polys_.records[static_cast<size_t>(slot)]; }
    const gObjMarker& marker(int32_t slot) const { return markers_.records[static_cast<size_t>(slot)]; }
    const gObjLine& line(int32_t slot) const { return lines_.records[static_cast<size_t>(slot)]; }
    const gObjRectangle& rectangle(int32_t slot) const { return rectangles_.records[static_cast<size_t>(slot)]; }
    const gObjText& text(int32_t slot) const { return texts_.records[static_cast<size_t>(slot)]; }
    const gObjPoly& poly(int32_t slot) const { return polys_.records[static_cast<size_t>(slot)]; }

    // The recording switch: on, the drawing members store their items.
    bool recording = true;
    ItemSelection selection;

private:
    using MinHeap = std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>>;

    // Lowest-first numbering over 1..bound: numbers given back wait in `freed`,
    // numbers never handed out start at `next_new`.
    struct Numbering {
        MinHeap freed;
        int32_t next_new = 1;
        void reset() {
            freed = MinHeap();
            next_new = 1;
        }
        // The lowest free number, or bound + 1 when none up to bound is free
        // (the caller then grows the bound).
        int32_t take(int32_t bound) {
            if (!freed.empty()) {
                const int32_t n = freed.top();
                freed.pop();
                return n;
            }
            const int32_t n = next_new;
            ++next_new;
            (void)bound;
            return n;
        }
        void give_back(int32_t n) { freed.push(n); }
    };

    template <class Record>
    struct Table {
        std::vector<Record> records;  // positions 0..capacity
        int32_t capacity = 0;
        Numbering free_slots;
        void reset() {
            records.assign(static_cast<size_t>(kTableGrowth) + 1, Record{});
            capacity = kTableGrowth;
            free_slots.reset();
        }
        int32_t take() {
            const int32_t slot = free_slots.take(capacity);
            if (slot > capacity) {
                capacity += kTableGrowth;
                records.resize(static_cast<size_t>(capacity) + 1);
            }
            records[static_cast<size_t>(slot)] = Record{};
            return slot;
        }
    };

    int32_t take_slot(int32_t type);
    void give_back_slot(int32_t type, int32_t slot);

    std::vector<ItemIndexEntry> index_;  // entries 0..upper_bound_ (at least 0..64)
    int32_t upper_bound_ = 0;
    int32_t count_ = 0;
    Numbering numbers_;
    Table<gObjMarker> markers_;
    Table<gObjLine> lines_;
    Table<gObjRectangle> rectangles_;
    Table<gObjText> texts_;
    Table<gObjPoly> polys_;
};

} // namespace Tessaly
