// Refinement of four-cornered faces into grids under a maximum size.
#include "app/graphics/Module_OpenGL_graphics_subdivide.h"

#include <array>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

namespace mog = Module_OpenGL_graphics;

// A mesh in the callers' numbering (element 0 unused) and output arrays of room
// for `capacity` vertices and index entries.
struct Mesh {
    std::vector<float> x{0}, y{0}, z{0};
    std::vector<std::int32_t> indices{0};

    // Each call appends four vertices of its own, so faces added this way share none. The index is
    // the size after the push minus one, since element 0 is filler: the first face gets 1 to 4,
    // the second 5 to 8.
    void add_face(std::array<std::array<float, 3>, 4> corners) {
        for (const auto& c : corners) {
            x.push_back(c[0]);
            y.push_back(c[1]);
            z.push_back(c[2]);
            indices.push_back(static_cast<std::int32_t>(x.size()) - 1);
        }
    }
};

// The two counts carry over from one split to the next, so successive faces append to the same
// arrays. The starting status 99 is a value no test expects, so a call that left it unset would
// show.
struct Output {
    // One element more than the capacity, because numbering starts at 1. The same capacity bounds
    // vertices and index entries alike, so it has to cover the larger of the two.
    explicit Output(std::size_t capacity) : x(capacity + 1), y(capacity + 1), z(capacity + 1), indices(capacity + 1) {}
    std::vector<float> x, y, z;
    std::vector<std::int32_t> indices;
    std::int32_t vertices = 0, entries = 0, status = 99;

    void split(const Mesh& mesh, std::int32_t face, float maximum) {
        mog::subdivide_quad(maximum, face, mesh.indices, mesh.x, mesh.y, mesh.z, vertices, entries, indices, x, y, z,
                            status);
    }
};

// In the trapezoid case the slanted sides are sqrt(5), about 2.24 long, and three rows are
// expected: the count goes up to the next whole number, not to the nearest.
TEST(SubdivideQuadTest, CellCountsFollowTheLongerOppositeSide) {
    const struct {
        const char* name;
        std::array<std::array<float, 3>, 4> corners;
        float maximum;
        std::int32_t status, columns, rows;
    } cases[] = {
        {"3 by 1 rectangle, maximum 1", {{{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}}}, 1.0f, 0, 3, 1},
        {"2.5 times the maximum gives 3, not the even 2", {{{0, 0, 0}, {2.5f, 0, 0}, {2.5f, 1, 0}, {0, 1, 0}}}, 1.0f, 0, 3, 1},
        {"3.5 times the maximum gives the even 4", {{{0, 0, 0}, {1, 0, 0}, {1, 3.5f, 0}, {0, 3.5f, 0}}}, 1.0f, 0, 1, 4},
        {"2 by 2 square, maximum 2: no split", {{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}}, 2.0f, -1, 0, 0},
        {"two equal corners", {{{0, 0, 0}, {0, 0, 0}, {5, 5, 0}, {0, 5, 0}}}, 1.0f, -1, 0, 0},
        {"trapezoid: columns from the long side P3-P4", {{{1, 0, 0}, {3, 0, 0}, {4, 2, 0}, {0, 2, 0}}}, 1.0f, 0, 4, 3},
        {"vertical face", {{{0, 0, 0}, {0, 2, 0}, {0, 2, 2}, {0, 0, 2}}}, 1.0f, 0, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        mesh.add_face(c.corners);
        Output out(200);
        out.split(mesh, 1, c.maximum);
        EXPECT_EQ(out.status, c.status);
        // The status factor matters for unsplit faces: with 0 columns and 0 rows the product alone
        // would be 1, not 0. The entry count below needs no such factor.
        EXPECT_EQ(out.vertices, (c.columns + 1) * (c.rows + 1) * (c.status == 0));
        EXPECT_EQ(out.entries, 4 * c.columns * c.rows);
    }
}

TEST(SubdivideQuadTest, GridVerticesAndFacesOfA3By1Rectangle) {
    Mesh mesh;
    mesh.add_face({{{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}}});
    Output out(20);
    out.split(mesh, 1, 1.0f);
    ASSERT_EQ(out.status, 0);
    ASSERT_EQ(out.vertices, 8);
    ASSERT_EQ(out.entries, 12);
    // Row 0 along P1-P2, row 1 along P4-P3.
    const float want[8][2] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}};
    for (int v = 1; v <= 8; ++v) {
        EXPECT_FLOAT_EQ(out.x[v], want[v - 1][0]) << v;
        EXPECT_FLOAT_EQ(out.y[v], want[v - 1][1]) << v;
    }
    // With four vertices to a row, the cell starting at v is v, v+1, v+5, v+4, the same turn as P1
    // to P4.
    const std::int32_t faces[12] = {1, 2, 6, 5, 2, 3, 7, 6, 3, 4, 8, 7};
    for (int k = 1; k <= 12; ++k) EXPECT_EQ(out.indices[k], faces[k - 1]) << k;
}

TEST(SubdivideQuadTest, NarrowerColumnsOnTheShortSideOfATrapezoid) {
    Mesh mesh;
    mesh.add_face({{{1, 0, 0}, {3, 0, 0}, {4, 2, 0}, {0, 2, 0}}});
    Output out(100);
    out.split(mesh, 1, 1.0f);
    ASSERT_EQ(out.status, 0);
    // Four columns: row 0 spans 1..3 in steps of 0.5, the last row 0..4 in steps of 1.
    EXPECT_FLOAT_EQ(out.x[2] - out.x[1], 0.5f);
    // Four columns make five vertices per row, and three rows of cells put three vertex rows
    // before the last one, which therefore runs from 16 to 20.
    const int last_row = 1 + 3 * 5;
    EXPECT_FLOAT_EQ(out.x[last_row + 1] - out.x[last_row], 1.0f);
    EXPECT_FLOAT_EQ(out.x[last_row + 4], 4.0f);
}

TEST(SubdivideQuadTest, FacesOfABoxAppendOneAfterAnother) {
    // The glyph's slab layout: corners 1-4 on top, 5-8 below, six faces.
    Mesh mesh;
    const float c[9][3] = {{0, 0, 0}, {0, 0, 1}, {3, 0, 1}, {3, 1, 1}, {0, 1, 1},
                           {0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}};
    // The corners are pushed directly instead of through add_face, so that the six faces share
    // eight vertices.
    for (int k = 1; k <= 8; ++k) {
        mesh.x.push_back(c[k][0]);
        mesh.y.push_back(c[k][1]);
        mesh.z.push_back(c[k][2]);
    }
    // After the filler 0, face f occupies entries 4f-3 to 4f. Faces 3 and 5 are the ends at x = 3
    // and x = 0.
    mesh.indices = {0, 1, 2, 3, 4, 2, 1, 5, 6, 3, 2, 6, 7, 4, 3, 7, 8, 1, 4, 8, 5, 6, 5, 8, 7};
    Output out(200);
    const std::int32_t want_status[6] = {0, 0, -1, 0, -1, 0};  // the two 1 by 1 ends need no split
    const std::int32_t want_vertices[6] = {8, 16, 16, 24, 24, 32};
    for (std::int32_t face = 1; face <= 6; ++face) {
        // The same Output serves all six faces, and an unsplit face must leave the vertex count as
        // it was, hence the repeated 16 and 24.
        out.split(mesh, face, 1.0f);
        EXPECT_EQ(out.status, want_status[face - 1]) << face;
        EXPECT_EQ(out.vertices, want_vertices[face - 1]) << face;
    }
    // Four split faces of three cells, with four entries per cell.
    EXPECT_EQ(out.entries, 4 * 3 * 4);
    // The second face's grid starts after the first one's vertices.
    EXPECT_EQ(out.indices[13], 9);
}

TEST(SubdivideQuadTest, NewFacesTurnAsTheOriginalAndStayInsideIt) {
    Mesh mesh;
    mesh.add_face({{{0, 0, 0}, {0, 3, 0}, {2, 3, 0}, {2, 0, 0}}});  // clockwise seen from +z
    Output out(100);
    out.split(mesh, 1, 1.0f);
    ASSERT_EQ(out.status, 0);
    for (std::int32_t f = 0; f < out.entries / 4; ++f) {
        // Vertex number of corner k, counted from 0, of output face f, also counted from 0; the 1
        // skips the unused element.
        const auto v = [&](int k) { return out.indices[4 * f + 1 + k]; };
        const float ax = out.x[v(1)] - out.x[v(0)], ay = out.y[v(1)] - out.y[v(0)];
        const float bx = out.x[v(2)] - out.x[v(0)], by = out.y[v(2)] - out.y[v(0)];
        // The z component of the cross product is negative for a clockwise turn. For corners
        // (0,0), (0,1), (1,1) it is 0*1 - 1*1 = -1.
        EXPECT_LT(ax * by - ay * bx, 0.0f) << "face " << f;
    }
}

TEST(SubdivideQuadTest, OutputBeyondTheCallersArraysIsASubscriptFailure) {
    Mesh mesh;
    mesh.add_face({{{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {0, 1, 0}}});
    // The arrays have six elements, so 5 is the last valid subscript and storing vertex 6 throws.
    Output out(5);  // room for 5 of the 8 vertices
    EXPECT_THROW(out.split(mesh, 1, 1.0f), std::out_of_range);
    EXPECT_EQ(out.vertices, 6) << "the count stands advanced past what was stored";
    // A fresh Output with ample room, so that only the input can fail: face 2 needs entries 5 to
    // 8, but the mesh's index array ends at 4.
    Output none(20);
    EXPECT_THROW(none.split(mesh, 2, 1.0f), std::out_of_range) << "a face the index array does not hold";
}

} // namespace
