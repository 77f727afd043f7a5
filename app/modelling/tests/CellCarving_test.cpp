// The carving kernel on its own: the box of a body's vertices, the cells of each
// column filled from the crossings of its vertical line whatever the order of the
// mesh's levels, and the closed parts handed one by one to the tester, parts that
// cannot be fetched or are refused passed over.
#include "app/modelling/CellCarving.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Cell = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

TEST(CellCarving, TheBoxOfTheFirstCountVertices) {
    struct Case {
        std::vector<double> vertices;
        std::int32_t count;
        modelling::BodyBox box;
        const char* what;
    };
    const Case cases[] = {
        {{10, 20, 30, 12, 18, 35, 11, 25, 31}, 3, {{10, 18, 30}, {12, 25, 35}}, "all above 0: the low corner is no origin"},
        {{-5, -6, -7, -1, -2, -3}, 2, {{-5, -6, -7}, {-1, -2, -3}}, "all below 0: the high corner is no origin"},
        {{1, 2, 3, 4, 5, 6, 900, -900, 900}, 2, {{1, 2, 3}, {4, 5, 6}}, "vertices past the count are not read"},
        {{1, 2, 3, 4, 5, 6}, 5, {{1, 2, 3}, {4, 5, 6}}, "a count past the list stops at its end"},
        {{7, 8, 9}, 1, {{7, 8, 9}, {7, 8, 9}}, "one vertex: a box of no size"},
        {{7, 8, 9}, 0, {{0, 0, 0}, {0, 0, 0}}, "no vertex"},
        {{7, 8, 9}, -3, {{0, 0, 0}, {0, 0, 0}}, "a negative count"},
    };
    for (const Case& c : cases) {
        const modelling::BodyBox box = modelling::bounding_box(c.vertices, c.count);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(box.low[axis], c.box.low[axis]) << c.what << ", axis " << axis;
            EXPECT_EQ(box.high[axis], c.box.high[axis]) << c.what << ", axis " << axis;
        }
    }
}

// A tester whose columns are given as lists of crossings (ascending) per part; the
// part is the first vertex's x of the surface it was handed. It fills the caller's
// list in place, as a tester reusing the list's room does.
class ColumnTester : public modelling::PointInBodyTester {
public:
    std::map<double, std::map<std::pair<double, double>, std::vector<double>>> parts;
    double refused = -1;
    std::vector<double> handed;  // the parts accepted or refused, in order

    std::int32_t set_body(std::int32_t, std::span<const double> vertices, std::int32_t,
                          std::span<const std::int32_t>) override {
        part_ = vertices.empty() ? -1 : vertices[0];
        handed.push_back(part_);
        return part_ == refused ? -1 : 0;
    }
    std::int32_t point_inside(double x, double y, double z) override {
        std::vector<double> c;
        column_crossings(x, y, c);
        return modelling::inside_by_crossings(c, z) ? 0 : -1;
    }
    std::int32_t column_crossings(double x, double y, std::vector<double>& crossings) override {
        const auto& columns = parts[part_];
        const auto it = columns.find({x, y});
        if (it == columns.end())
            crossings.clear();
        else
            crossings.assign(it->second.begin(), it->second.end());
        return static_cast<std::int32_t>(crossings.size());
    }

private:
    double part_ = 0;  // before any surface is handed: part 0
};

TEST(CellCarving, ColumnsAreFilledFromTheirCrossingsInAnyOrderOfLevels) {
    ColumnTester tester;
    tester.parts[0] = {
        {{1, 1}, {0, 10, 20, 30}},  // two sheets: in between 20 and 30, and 0 and 10
        {{2, 1}, {12, 18}},         // after a longer column: nothing of it may count
        {{3, 1}, {7}},              // one crossing alone fills nothing
        {{4, 1}, {-100, 100}},      // outside the box: never asked
    };
    const std::vector<double> x = {1, 2, 3, 4}, y = {1};
    modelling::BodyBox box{{1, 1, -5}, {3, 1, 35}};

    struct Case {
        std::vector<double> z;
        std::vector<Cell> inside;
        const char* what;
    };
    const Case cases[] = {
        {{35, 25, 15, 5, -5}, {{1, 1, 2}, {1, 1, 4}, {2, 1, 3}}, "levels falling from the top"},
        {{-5, 5, 15, 25, 35}, {{1, 1, 2}, {1, 1, 4}, {2, 1, 3}}, "levels rising"},
        {{15, 35, 5, 25, -5}, {{1, 1, 3}, {1, 1, 4}, {2, 1, 1}}, "levels in no order"},
        {{40, 25, 15, 5, -5, -10}, {{1, 1, 2}, {1, 1, 4}, {2, 1, 3}}, "levels outside the box are passed over"},
        {{35, 30, 20, 10, 0}, {{1, 1, 3}, {1, 1, 5}}, "a level on a crossing goes with the space above"},
    };
    for (const Case& c : cases) {
        std::vector<Cell> found;
        std::vector<std::int32_t> done;
        EXPECT_TRUE(modelling::for_cells_inside(
            tester, box, x, y, c.z,
            [&](std::int32_t i, std::int32_t j, std::int32_t k) {
                found.emplace_back(i, j, k);
                return true;
            },
            [&](std::int32_t i) { done.push_back(i); }))
            << c.what;
        EXPECT_EQ(found, c.inside) << c.what;
        EXPECT_EQ(done, (std::vector<std::int32_t>{1, 2, 3, 4})) << c.what << ": every column reported done";
    }
}

TEST(CellCarving, TheBoxEndsAreIncludedAndInsideMayStopTheWalk) {
    ColumnTester tester;
    tester.parts[0] = {{{10, 20}, {0, 10}}, {{11, 20}, {0, 10}}, {{10, 21}, {0, 10}}, {{11, 21}, {0, 10}}};
    const std::vector<double> x = {9, 10, 11, 12}, y = {19, 20, 21, 22}, z = {10, 5, 0};
    // A box whose faces run through cell centres: those centres are inside it.
    const modelling::BodyBox box{{10, 20, 0}, {11, 21, 10}};
    std::vector<Cell> found;
    EXPECT_TRUE(modelling::for_cells_inside(
        tester, box, x, y, z,
        [&](std::int32_t i, std::int32_t j, std::int32_t k) {
            found.emplace_back(i, j, k);
            return true;
        },
        [](std::int32_t) {}));
    const std::vector<Cell> all = {{2, 2, 2}, {2, 2, 3}, {2, 3, 2}, {2, 3, 3}, {3, 2, 2}, {3, 2, 3}, {3, 3, 2}, {3, 3, 3}};
    EXPECT_EQ(found, all);

    found.clear();
    std::vector<std::int32_t> done;
    EXPECT_FALSE(modelling::for_cells_inside(
        tester, box, x, y, z,
        [&](std::int32_t i, std::int32_t j, std::int32_t k) {
            found.emplace_back(i, j, k);
            return found.size() < 3;
        },
        [&](std::int32_t i) { done.push_back(i); }));
    EXPECT_EQ(found, std::vector<Cell>(all.begin(), all.begin() + 3)) << "the walk stops at the refusal";
    EXPECT_EQ(done, std::vector<std::int32_t>{1}) << "the column stopped in is not reported done";
}

// A processor holding parts 0..n-1 with the given closed flags; the parts listed in
// `missing` cannot be fetched. A fetched part's vertices start with its number.
class PartsProcessor : public modelling::FacetBodyProcessor {
public:
    std::vector<std::int32_t> closed;
    std::vector<std::int32_t> missing;

    std::int32_t LoadBody(std::int32_t, std::int32_t, std::int32_t, std::span<const double>, std::int32_t,
                          std::span<const std::int32_t>) override {
        return 0;
    }
    std::int32_t EdgeCount() override { return 0; }
    std::int32_t BodyCount() override { return static_cast<std::int32_t>(closed.size()); }
    std::int32_t BodyStatistics(std::int32_t, std::span<std::int32_t> c, std::span<std::int32_t> v,
                                std::span<std::int32_t> f, std::span<double>) override {
        for (std::size_t p = 0; p < closed.size() && p < c.size(); ++p) {
            c[p] = closed[p];
            v[p] = 4;
            f[p] = 4;
        }
        return BodyCount();
    }
    std::int32_t GetBody(std::int32_t, std::int32_t body, std::int32_t& v, std::span<double> vertices,
                         std::span<float>, std::int32_t& f, std::span<std::int32_t>) override {
        for (std::int32_t m : missing)
            if (m == body) return 0;
        vertices[0] = body;
        v = 4;
        f = 4;
        return f;
    }
    std::int32_t GetEdgeList(modelling::EdgeTable&) override { return 0; }
};

TEST(CellCarving, ClosedPartsAreCarvedOneByOne) {
    PartsProcessor processor;
    processor.closed = {1, 0, 1, 1, 1};
    processor.missing = {2};
    ColumnTester tester;
    tester.refused = 3;
    for (double part = 0; part < 5; ++part) tester.parts[part] = {{{part + 1, 1}, {0, 10}}};
    const std::vector<double> x = {1, 2, 3, 4, 5}, y = {1}, z = {5};
    const modelling::BodyBox box{{0, 0, 0}, {10, 10, 10}};
    std::vector<Cell> found;
    EXPECT_TRUE(modelling::for_cells_inside_closed_parts(
        processor, tester, box, x, y, z,
        [&](std::int32_t i, std::int32_t j, std::int32_t k) {
            found.emplace_back(i, j, k);
            return true;
        },
        [](std::int32_t) {}));
    EXPECT_EQ(tester.handed, (std::vector<double>{0, 3, 4})) << "the open part and the part not fetched are passed over";
    EXPECT_EQ(found, (std::vector<Cell>{{1, 1, 1}, {5, 1, 1}})) << "the refused part carves nothing";

    processor.closed.clear();
    tester.handed.clear();
    EXPECT_TRUE(modelling::for_cells_inside_closed_parts(
        processor, tester, box, x, y, z, [](std::int32_t, std::int32_t, std::int32_t) { return true; },
        [](std::int32_t) {}));
    EXPECT_TRUE(tester.handed.empty()) << "a body of no parts";
}

} // namespace
