// Polyline splitting: pieces of touching polylines (against networkx's connected
// components on a random network), the exact weld deciding what touches, and
// the "Poly n" items made under a parent, replaced when split again.
#include "app/modelling/PolylineSplitting.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>

#include "app/items/tests/TreeTestModel.h"
#include "base/ByteReader.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

// Builds the flat arrays that polyline_pieces takes: x, y, z for each point, and for each polyline
// a pair of its first point, counted from 1, and its point count.
struct Lines {
    std::vector<double> points;
    std::vector<std::int32_t> lines;
    void line(std::initializer_list<std::array<double, 3>> pts) {
        // The start is taken before the points go in: with 2 points stored, the next line starts
        // at point 3.
        lines.push_back(static_cast<std::int32_t>(points.size() / 3) + 1);
        lines.push_back(static_cast<std::int32_t>(pts.size()));
        for (const auto& p : pts) points.insert(points.end(), p.begin(), p.end());
    }
    modelling::PolylinePieces pieces() const {
        return modelling::polyline_pieces(points, static_cast<std::int32_t>(points.size() / 3), lines,
                                          static_cast<std::int32_t>(lines.size() / 2));
    }
};

// Lines join only through equal vertices, at an end or inside a line; crossing in plan is not
// enough. Joining carries over, so 1 and 5 share a piece through 3 without a common point of their
// own.
TEST(PolylinePieces, TouchingLinesShareAPiece) {
    Lines l;
    l.line({{0, 0, 0}, {1, 0, 0}});             // 1: meets 3 at its end
    l.line({{5, 5, 0}, {6, 6, 0}});             // 2: alone
    l.line({{1, 0, 0}, {1, 1, 0}, {2, 2, 0}});  // 3
    l.line({{0, 1, 0}, {2, 1, 0}});             // 4: crosses 3 at (1, 1) without a common point
    l.line({{3, 3, 0}, {2, 2, 0}, {9, 9, 0}});  // 5: meets 3 at an inner vertex... its end
    l.line({{7, 0, 0}});                        // 6: a single point, on nothing
    l.line({{5, 5, 0}});                        // 7: a single point on line 2
    const modelling::PolylinePieces p = l.pieces();
    EXPECT_EQ(p.piece_count, 3);
    EXPECT_EQ(p.line_piece, (std::vector<std::int32_t>{1, 2, 1, 3, 1, 0, 2}));
}

TEST(PolylinePieces, PointsEqualAsSingleOffsetsTouch) {
    // 1e-9 apart at a distance of 1000 from the first point: the same
    // single-precision offset, so the lines touch; 1e-3 apart they do not.
    Lines l;
    l.line({{0, 0, 0}, {1000, 0, 0}});
    // As doubles, 1000 and 1000 + 1e-9 differ; floats near 1000 are about 6e-5 apart, so both
    // round to the same offset.
    l.line({{1000 + 1e-9, 0, 0}, {1000, 50, 0}});
    // Near zero a float still holds 1e-3 apart from 0, so this start does not weld to the origin.
    l.line({{0, 0, 1e-3}, {-5, 0, 0}});
    const modelling::PolylinePieces p = l.pieces();
    EXPECT_EQ(p.line_piece, (std::vector<std::int32_t>{1, 1, 2}));
}

TEST(PolylinePieces, AgreesWithNetworkxConnectedComponents) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> node(0, 299);
    Lines l;
    std::string text;
    for (int k = 0; k < 260; ++k) {
        const int a = node(random), b = node(random);
        // Node n lies at column n % 17 and row n / 17, so two ends coincide exactly when their
        // node numbers are equal: node 40 is at (6, 2). Where segments merely cross, the graph has
        // no link and the pieces must have none.
        l.line({{double(a % 17), double(a / 17), 0}, {double(b % 17), double(b / 17), 0}});
        text += std::to_string(a) + " " + std::to_string(b) + "\n";
    }
    const modelling::PolylinePieces p = l.pieces();
    testsupport::TempDir dir;
    dir.write("edges.txt", text);
    // The script prints the component count and then one number per edge, in the order of the
    // file. Numbering by first edge matches the piece numbering, so the values can be compared
    // directly and not just up to renaming.
    const auto out = oracle::run_python(dir, R"PY(
import sys, networkx as nx
g = nx.Graph()
edges = [tuple(map(int, line.split())) for line in open(sys.argv[1])]
g.add_edges_from(edges)
# Components numbered in the order of their first edge; each edge's component.
label, order = {}, {}
for n, c in enumerate(nx.connected_components(g)):
    for v in c:
        label[v] = n
out = []
for a, b in edges:
    order.setdefault(label[a], len(order) + 1)
    out.append(order[label[a]])
print(len(order), *out)
)PY",
                                        "'" + dir.file("edges.txt") + "'");
    ASSERT_TRUE(out.has_value()) << "networkx oracle did not run";
    std::istringstream in(*out);
    std::int32_t count;
    in >> count;
    EXPECT_EQ(p.piece_count, count);
    for (std::size_t k = 0; k < p.line_piece.size(); ++k) {
        std::int32_t piece;
        in >> piece;
        EXPECT_EQ(p.line_piece[k], piece) << "line " << k + 1;
    }
}

TEST(PolylinePieces, NoLinesOrEmptyLinesGiveNoPieces) {
    const modelling::PolylinePieces none = Lines{}.pieces();
    EXPECT_EQ(none.piece_count, 0);
    EXPECT_TRUE(none.line_piece.empty());
    Lines empty;
    empty.points = {1, 2, 3};
    // Two polylines of no points, one starting at 0 and one at 1: both get piece 0, although a
    // point exists.
    empty.lines = {0, 0, 1, 0};
    const modelling::PolylinePieces p = empty.pieces();
    EXPECT_EQ(p.piece_count, 0);
    EXPECT_EQ(p.line_piece, (std::vector<std::int32_t>{0, 0}));
}

TEST(PolylinePieces, APolylinePastThePointsIsRefused) {
    Lines l;
    l.points = {0, 0, 0, 1, 1, 1};
    // Starts at point 2 and claims two points, so it needs point 3 where only two are stored.
    l.lines = {2, 2};
    EXPECT_THROW(l.pieces(), std::out_of_range);
}

class SplitLineListTest : public treemodel::ModelTreeTest {};

TEST_F(SplitLineListTest, OneItemPerPieceReplacedWhenSplitAgain) {
    make_sample_model();
    ThreeD_Graphic_Item& source = OpenGL_display_list::item_list()[9];
    source.Type = 1050;
    source.RGB = {0.25f, 0.5f, 0.75f};
    Lines l;
    l.line({{0, 0, 0}, {1, 0, 0}});
    // This line touches neither of the others, which share (1, 0, 0). It becomes the second piece,
    // and its three points are what the record checks below expect.
    l.line({{4, 4, 4}, {5, 4, 4}, {5, 5, 4}});
    l.line({{1, 0, 0}, {1, 2, 0}});
    LineCollection& c = line_collection();
    c.points = l.points;
    c.point_count = static_cast<std::int32_t>(l.points.size() / 3);
    c.lines = l.lines;
    c.line_count = 3;

    std::int32_t made = 0;
    // The return value is the number of pieces, while made receives the list index of the last
    // item, used below to fetch Poly 2.
    EXPECT_EQ(modelling::split_line_list(*tree, 9, 10, made), 2);
    EXPECT_EQ(treemodel::outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Models(Surface(Patch,Edge),Body),Notes(Poly 1,Poly 2)");
    const ThreeD_Graphic_Item& last = OpenGL_display_list::item_list()[static_cast<std::size_t>(made)];
    EXPECT_EQ(trimmed_item_name(last), "Poly 2");
    EXPECT_EQ(last.Type, 1050);
    EXPECT_EQ(last.RGB, source.RGB);
    // Poly 2: the kind code, one point-array record of 3 points, the closing code.
    ASSERT_EQ(last.BinaryDataLength, 2 + (2 + 4 + 36) + 2);
    // Offsets into the record: kind at 0, array code at 2, point count at 4, and nine floats from
    // 8 to 43. The closing code takes the last two bytes, 46 in all.
    EXPECT_EQ(base::ByteReader::decode<std::int16_t>(last.BinaryData.data()), 1050);
    EXPECT_EQ(base::ByteReader::decode<std::int16_t>(last.BinaryData.data() + 2), 300);
    EXPECT_EQ(base::ByteReader::decode<std::int32_t>(last.BinaryData.data() + 4), 3);
    const float expected[9] = {4, 4, 4, 5, 4, 4, 5, 5, 4};
    for (std::size_t k = 0; k < 9; ++k)
        EXPECT_EQ(base::ByteReader::decode<float>(last.BinaryData.data() + 8 + 4 * k), expected[k]) << k;

    // Split again under the same parent: the same two names, replaced.
    platform::ScopedScriptedUi ui;
    EXPECT_EQ(modelling::split_line_list(*tree, 9, 10, made), 2);
    EXPECT_EQ(treemodel::outline(*tree), "Frame,Labels,Major Mesh,Minor Mesh,Models(Surface(Patch,Edge),Body),Notes(Poly 1,Poly 2)");
    // The collection is reached through a shared accessor, so it is emptied here to keep these
    // lines out of later tests.
    line_collection() = LineCollection{};
}

} // namespace
