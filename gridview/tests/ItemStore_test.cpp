// The overlay item store: lowest free number and slot first, index growth by
// 64 and table growth by 32 table by table, freeing, and the nearest
// selectable anchor of a press.
#include "gridview/viewer/GraphicsItemStore.h"
#include "gridview/viewer/ItemSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>

namespace {

using namespace Tessaly;

// Returns the item number, which counts over all kinds, and hands out the slot, which counts
// within one table, when the caller asks for it. Both start at one.
int32_t add(GraphicsItemStore& store, int32_t type, int32_t selectable = 1, int32_t* slot_out = nullptr) {
    int32_t item = 0, slot = 0;
    store.add_graphics_item(type, selectable, item, slot);
    if (slot_out) *slot_out = slot;
    return item;
}

TEST(ItemStore, NumbersStartAtOneAndTheLowestFreeComesFirst) {
    GraphicsItemStore store;
    EXPECT_EQ(store.upper_bound(), 0);
    EXPECT_EQ(add(store, kItemMarker), 1);
    EXPECT_EQ(add(store, kItemLine), 2);
    EXPECT_EQ(add(store, kItemText), 3);
    // The first addition takes the bound from 0 to 64 in one go. The bound tells how far the index
    // reaches, not how many items exist.
    EXPECT_EQ(store.upper_bound(), 64);
    EXPECT_TRUE(store.free_item(1));
    EXPECT_TRUE(store.free_item(3));
    EXPECT_EQ(store.item_count(), 1);
    // Numbers 1 and 3 are free, so the next additions take 1, then 3, and only then the fresh
    // number 4. The type plays no part in the choice, and item 2 keeps its entry.
    EXPECT_EQ(add(store, kItemPolygon), 1);
    EXPECT_EQ(add(store, kItemPolygon), 3);
    EXPECT_EQ(add(store, kItemPolygon), 4);
    EXPECT_EQ(store.entry(2).type, kItemLine);
}

TEST(ItemStore, IndexAndTablesGrowIndependently) {
    GraphicsItemStore store;
    int32_t slot = 0;
    // Fills the index and two tables to the brim: 32 rectangles, 32 polylines and 64 numbers. The
    // next rectangle must therefore grow both the index and its own table.
    for (int i = 1; i <= 64; ++i) add(store, i <= 32 ? kItemRectangle : kItemPolyLine);
    EXPECT_EQ(store.upper_bound(), 64);
    EXPECT_EQ(add(store, kItemRectangle, 1, &slot), 65);
    EXPECT_EQ(store.upper_bound(), 128);
    EXPECT_EQ(slot, 33);
    EXPECT_EQ(store.capacity(kItemRectangle), 64);
    // Growth of the rectangle table leaves the others alone; the polyline table is full at 32 but
    // waits for its 33rd record.
    EXPECT_EQ(store.capacity(kItemText), 32);
    EXPECT_EQ(store.capacity(kItemPolyLine), 32);
    add(store, kItemPolygon, 1, &slot);  // the 33rd poly of any kind
    EXPECT_EQ(slot, 33);
    EXPECT_EQ(store.capacity(kItemPolyLine), 64);
    EXPECT_EQ(store.capacity(kItemMarker), 32);
}

TEST(ItemStore, FreeingKeepsFieldsButClearsTheIdAndRefusesUnknownNumbers) {
    GraphicsItemStore store;
    int32_t slot = 0;
    const int32_t item = add(store, kItemLine, 1, &slot);
    // The test fills in the Id itself, so that there is a nonzero value for the freeing to clear.
    store.line(slot).Id = item;
    store.line(slot).x2 = 10;
    // Covers both ways of being unknown: 0, -1 and 65 lie outside the range 1..64, while 2 lies
    // within it but was not given out.
    for (const int32_t bad : {0, -1, 65, 2}) EXPECT_FALSE(store.free_item(bad)) << bad;
    EXPECT_EQ(store.item_count(), 1);
    EXPECT_TRUE(store.free_item(item));
    EXPECT_FALSE(store.free_item(item));
    EXPECT_EQ(store.item_count(), 0);
    EXPECT_EQ(store.line(slot).Id, 0);
    // Freeing clears just the Id here; the old coordinate goes when the slot is given out again.
    EXPECT_EQ(store.line(slot).x2, 10);
    // The slot is given again, as an empty record.
    int32_t again = 0;
    add(store, kItemLine, 1, &again);
    EXPECT_EQ(again, slot);
    EXPECT_EQ(store.line(again).x2, 0);
}

TEST(ItemStore, EveryKindFreesItsRecordAndTheLastNumberUpToTheBound) {
    GraphicsItemStore store;
    std::vector<std::pair<int32_t, int32_t>> made;  // item, type
    for (int i = 0; i < 64; ++i) {
        // Cycles through the seven types. The last three share the poly table, which gets 27 of
        // the 64 records, so no table has to grow beyond its first 32.
        const int32_t type = std::array<int32_t, 7>{10, 11, 13, 14, 20, 21, 22}[static_cast<size_t>(i % 7)];
        int32_t slot = 0;
        const int32_t item = add(store, type, 1, &slot);
        switch (type) {
        case kItemLine: store.line(slot).Id = item; break;
        case kItemMarker: store.marker(slot).Id = item; break;
        case kItemRectangle: store.rectangle(slot).Id = item; break;
        case kItemText: store.text(slot).Id = item; break;
        default: store.poly(slot).Id = item; break;
        }
        made.emplace_back(item, type);
    }
    ASSERT_EQ(store.upper_bound(), 64);
    for (const auto& [item, type] : made) {
        // Read while the item is still live, since the record is looked up by slot after the item
        // has been freed.
        const int32_t slot = store.entry(item).slot;
        ASSERT_TRUE(store.free_item(item)) << item;  // 64, the bound itself, included
        // Starts at -1 so that the 0 expected below must come from the record.
        int32_t id = -1;
        switch (type) {
        case kItemLine: id = store.line(slot).Id; break;
        case kItemMarker: id = store.marker(slot).Id; break;
        case kItemRectangle: id = store.rectangle(slot).Id; break;
        case kItemText: id = store.text(slot).Id; break;
        default: id = store.poly(slot).Id; break;
        }
        EXPECT_EQ(id, 0) << "type " << type;
    }
    EXPECT_EQ(store.item_count(), 0);
}

// A hundred markers push both the index and the marker table past their first size. Clearing takes
// the bound back to 0, the table to 32 and the numbering to 1.
TEST(ItemStore, ClearStartsAfresh) {
    GraphicsItemStore store;
    for (int i = 0; i < 100; ++i) add(store, kItemMarker);
    store.clear();
    EXPECT_EQ(store.item_count(), 0);
    EXPECT_EQ(store.upper_bound(), 0);
    EXPECT_EQ(store.capacity(kItemMarker), 32);
    EXPECT_EQ(add(store, kItemMarker), 1);
}

// The numbering equals that of plain linear scans (first free
// entry from 1, first free slot from 1) over a random mix of additions and
// deletions.
TEST(ItemStore, MatchesTheLinearScanNumbering) {
    GraphicsItemStore store;
    // A plain model with slow scans stands beside the store. Entry e holds the type of item e, and
    // 0 marks a free number, which works because no type is 0.
    std::vector<int32_t> model_types(1, 0);               // entry -> type, 0 free (index 0 unused)
    std::vector<std::vector<bool>> model_slots(5);        // per table, slot used
    int32_t model_bound = 0;
    // The types 20, 21 and 22 share the last table, so their slots are drawn from one sequence.
    const auto table_of = [](int32_t type) { return type == 10 ? 0 : type == 11 ? 1 : type == 13 ? 2 : type == 14 ? 3 : 4; };
    // The fixed seed gives the same sequence in each run, so a failure at a given step can be
    // repeated.
    std::mt19937 random(7);
    const int32_t types[] = {10, 11, 13, 14, 20, 21, 22};
    std::vector<int32_t> live;
    for (int step = 0; step < 4000; ++step) {
        // About two steps in three add an item. The population therefore keeps growing while
        // deletions leave holes to be filled again, and the index has to grow many times.
        if (live.empty() || random() % 3 != 0) {
            const int32_t type = types[random() % 7];
            int32_t expected_item = 0;
            for (int32_t e = 1; e <= model_bound; ++e)
                if (model_types[static_cast<size_t>(e)] == 0) {
                    expected_item = e;
                    break;
                }
            // With no free number the next one lies just past the bound, and the bound moves up by
            // 64: at 64 in use, item 65 is due and the bound becomes 128.
            if (expected_item == 0) {
                expected_item = model_bound + 1;
                model_bound += 64;
                model_types.resize(static_cast<size_t>(model_bound) + 1, 0);
            }
            auto& slots = model_slots[static_cast<size_t>(table_of(type))];
            int32_t expected_slot = 0;
            for (size_t s = 0; s < slots.size(); ++s)
                if (!slots[s]) {
                    expected_slot = static_cast<int32_t>(s) + 1;
                    break;
                }
            // The model lengthens its table by one slot at a time. That is enough because slot
            // numbers are compared here, not capacities.
            if (expected_slot == 0) {
                slots.push_back(false);
                expected_slot = static_cast<int32_t>(slots.size());
            }
            int32_t item = 0, slot = 0;
            store.add_graphics_item(type, 1, item, slot);
            ASSERT_EQ(item, expected_item) << "step " << step;
            ASSERT_EQ(slot, expected_slot) << "step " << step;
            model_types[static_cast<size_t>(item)] = type;
            slots[static_cast<size_t>(slot) - 1] = true;
            live.push_back(item);
        } else {
            const size_t k = random() % live.size();
            const int32_t item = live[k];
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
            // Type and slot are copied before the item is freed, because the model needs them to
            // mark the same slot as free.
            const ItemIndexEntry e = store.entry(item);
            model_slots[static_cast<size_t>(table_of(e.type))][static_cast<size_t>(e.slot) - 1] = false;
            model_types[static_cast<size_t>(item)] = 0;
            ASSERT_TRUE(store.free_item(item));
        }
        // Checked after deletions as well: the model never lowers its bound, so the store must not
        // shrink its index when items go.
        ASSERT_EQ(store.upper_bound(), model_bound);
        ASSERT_EQ(store.item_count(), static_cast<int32_t>(live.size()));
    }
}

// ---- selection by click

class ItemSelectionSearch : public testing::Test {
protected:
    int32_t marker(double x, double y, int32_t selectable = 1) {
        int32_t item = 0, slot = 0;
        store_.add_graphics_item(kItemMarker, selectable, item, slot);
        store_.marker(slot) = gObjMarker{item, x, y, 0, 1};
        return item;
    }
    // Vertices are taken by value and moved into the record. The point count has to be read before
    // the moves, which may leave the vectors empty.
    int32_t polygon(std::vector<double> x, std::vector<double> y, int32_t selectable = 1) {
        int32_t item = 0, slot = 0;
        store_.add_graphics_item(kItemPolygon, selectable, item, slot);
        gObjPoly& p = store_.poly(slot);
        p.Id = item;
        p.iType = kItemPolygon;
        p.np = static_cast<int32_t>(x.size());
        p.X = std::move(x);
        p.Y = std::move(y);
        return item;
    }
    int32_t line(double x1, double y1, double x2, double y2) {
        int32_t item = 0, slot = 0;
        store_.add_graphics_item(kItemLine, 1, item, slot);
        store_.line(slot) = gObjLine{item, x1, y1, x2, y2, 0, 1, 0};
        return item;
    }
    GraphicsItemStore store_;
};

// The cursor lies exactly on the first marker, so distance cannot be the reason for finding
// nothing. Both 0 and -1 keep an item out of this search.
TEST_F(ItemSelectionSearch, NothingSelectableGivesNoCandidate) {
    marker(10, 10, 0);
    marker(12, 10, -1);
    EXPECT_FALSE(nearest_selectable_point(store_, 10, 10));
}

TEST_F(ItemSelectionSearch, ThreePixelsAwaySelectsFourDoesNot) {
    const int32_t m = marker(100, 100);
    const double p = 2.0;  // map units per pixel
    // Three pixels are 6 map units on each axis, a straight-line distance of 8.5. The point still
    // passes, so the square tests each axis by itself, while 8 units along a single axis are
    // already too far.
    const auto c = nearest_selectable_point(store_, 100 + 3 * p, 100 + 3 * p);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->item, m);
    EXPECT_EQ(c->vertex, -1);
    EXPECT_TRUE(within_selection_square(*c, 100 + 3 * p, 100 + 3 * p, p));
    EXPECT_FALSE(within_selection_square(*c, 100 + 4 * p, 100, p));
    EXPECT_FALSE(within_selection_square(*c, 100, 100 - 4 * p, p));
}

// The first case tells straight-line distance from the larger of the two offsets: by the latter
// the marker at (-5, -5) would win with 5 against 6.
TEST_F(ItemSelectionSearch, TheNearestAnchorByStraightLineDistance) {
    struct Case {
        double cursor_x, cursor_y;
        int expected;  // index into the markers below
    };
    const std::array<std::pair<double, double>, 3> at = {{{10, 0}, {0, 6}, {-5, -5}}};
    std::array<int32_t, 3> items{};
    for (size_t k = 0; k < at.size(); ++k) items[k] = marker(at[k].first, at[k].second);
    const Case cases[] = {
        {0, 0, 1},    // 6 up beats 10 across and 7.07 diagonally
        {0, -2, 2},   // 5.83 diagonally beats 8 up and 10.2
        {8, 3, 0},    // 3.6 beats 8.5 and 15.3
        {-1, 3, 1},   // 3.16 beats 11.4 and 8.9
    };
    for (const Case& c : cases) {
        const auto found = nearest_selectable_point(store_, c.cursor_x, c.cursor_y);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->item, items[static_cast<size_t>(c.expected)]) << c.cursor_x << "," << c.cursor_y;
        // The distance comes back in map units, not pixels.
        EXPECT_NEAR(found->distance, std::hypot(at[static_cast<size_t>(c.expected)].first - c.cursor_x,
                                                at[static_cast<size_t>(c.expected)].second - c.cursor_y),
                    1e-12);
    }
}

TEST_F(ItemSelectionSearch, TiesGoToTheHigherItemAndTheLowerVertex) {
    marker(50, 50);
    const int32_t second = marker(50, 50);
    auto c = nearest_selectable_point(store_, 50, 50);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->item, second);
    // Vertices 1 and 3 lie on the same point, and the lower one is reported. Vertices count from
    // one, which leaves -1 for items without any.
    const int32_t poly = polygon({0, 5, 0, 9}, {0, 5, 0, 9});
    c = nearest_selectable_point(store_, 0.1, 0.1);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->item, poly);
    EXPECT_EQ(c->vertex, 1);
}

// The cursor stands on the line's far end, yet the anchor found is (0, 0), 100 units away. The
// search itself has no distance limit; the square test is what turns the press down.
TEST_F(ItemSelectionSearch, LinesAreHitOnlyAtTheirFirstCorner) {
    const int32_t l = line(0, 0, 100, 0);
    EXPECT_EQ(nearest_selectable_point(store_, 100, 0)->item, l);
    EXPECT_EQ(nearest_selectable_point(store_, 100, 0)->vertex, -1);  // no vertex of its own
    EXPECT_FALSE(within_selection_square(*nearest_selectable_point(store_, 100, 0), 100, 0, 1.0));
    EXPECT_TRUE(within_selection_square(*nearest_selectable_point(store_, 1, 1), 1, 1, 1.0));
}

// The 40000 distant markers push the last number to 40001, beyond what a signed 16-bit integer can
// hold.
TEST_F(ItemSelectionSearch, ItemNumbersBeyond32767AreSearched) {
    for (int i = 0; i < 40000; ++i) marker(1000, 1000);
    const int32_t far = marker(5, 5);
    EXPECT_GT(far, 32767);
    const auto c = nearest_selectable_point(store_, 5, 5);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->item, far);
}

TEST_F(ItemSelectionSearch, AnchorsForSelectPoint) {
    const int32_t l = line(1, 2, 3, 4);
    const int32_t poly = polygon({0, 5, 7}, {0, 6, 8});
    const int32_t hidden = marker(3, 3, 0);
    // A line has a single anchor, its first corner, so the vertex number 99 does not matter.
    EXPECT_EQ(selection_anchor(store_, l, 99), std::make_pair(1.0, 2.0));
    EXPECT_EQ(selection_anchor(store_, poly, 3), std::make_pair(7.0, 8.0));
    // Valid vertices of this polygon are 1 to 3; 0 and 4 lie just outside and give no anchor.
    EXPECT_FALSE(selection_anchor(store_, poly, 0));
    EXPECT_FALSE(selection_anchor(store_, poly, 4));
    EXPECT_FALSE(selection_anchor(store_, hidden, -1));
    // A number that was never given out is answered with no anchor, like an item that cannot be
    // selected.
    EXPECT_FALSE(selection_anchor(store_, 999, -1));
    EXPECT_TRUE(selection_anchor(store_, marker(1, 1, -5), -1));  // any nonzero value
}

} // namespace
