// Lines to facets on hand-built wireframes: polygons, a tetrahedron, a cube, a
// square with a diagonal or a dangling segment, grids with and without their
// outer boundary, separate wireframes, and the limits of the search.
#include "app/modelling/LinesToFacets.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "app/modelling/FacetBodyProcessor.h"
#include "app/scene/MeshBuffer.h"
#include "platform/ComponentRegistry.h"

namespace {

using modelling::FacetsFromLines;

// Input for one facets_from_lines call. The points are flat x, y, z triples, and each polyline is
// a pair in lines: the number of its first point, counted from 1, and its point count. Polylines
// never share points here, so two that meet at a corner each hold their own copy and rely on the
// welding to join them.
struct Wireframe {
    std::vector<double> points;
    std::vector<std::int32_t> lines;
    void line(std::initializer_list<std::array<double, 3>> pts) {
        // The start has to be taken before the points are appended. With two points already
        // stored, size 6 gives 6 / 3 + 1 = 3, the number the next point will have.
        lines.push_back(static_cast<std::int32_t>(points.size() / 3) + 1);
        lines.push_back(static_cast<std::int32_t>(pts.size()));
        for (const auto& p : pts) points.insert(points.end(), p.begin(), p.end());
    }
    // Both counts come from the vector sizes, so a test that fills lines by hand can describe a
    // polyline that its points do not back.
    FacetsFromLines facets(std::int32_t maxedges) const {
        return modelling::facets_from_lines(points, static_cast<std::int32_t>(points.size() / 3), lines,
                                            static_cast<std::int32_t>(lines.size() / 2), maxedges);
    }
};

// A regular polygon of n corners in the plane z = 0, closed back on its first point.
Wireframe polygon(int n) {
    Wireframe w;
    w.lines = {1, n + 1};
    for (int k = 0; k <= n; ++k) {
        // The k % n brings the last point back to angle 0, so its coordinates equal the first
        // point's exactly rather than differing by the rounding of cos and sin at a full turn.
        const double a = 2 * std::acos(-1.0) * (k % n) / n;
        w.points.insert(w.points.end(), {std::cos(a), std::sin(a), 0.0});
    }
    return w;
}

// An nx x ny grid of unit squares; with `boundary` false the outer edges are left out.
Wireframe grid(int nx, int ny, bool boundary) {
    // Each unit segment becomes a polyline of its own, so an inner grid point is stored up to four
    // times. Without the boundary, a 3 x 3 grid keeps 6 horizontal and 6 vertical segments, and
    // only the middle square still has all four sides.
    Wireframe w;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i < nx; ++i)
            if (boundary || (j > 0 && j < ny)) w.line({{double(i), double(j), 0}, {double(i + 1), double(j), 0}});
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j < ny; ++j)
            if (boundary || (i > 0 && i < nx)) w.line({{double(i), double(j), 0}, {double(i), double(j + 1), 0}});
    return w;
}

// The summed areas of the triangles.
double area(const FacetsFromLines& f) {
    // Half the length of the cross product is never negative, so faces lying on each other add up
    // whichever way they face. The corner numbers in faces count from 0, unlike the polyline
    // starts.
    double sum = 0.0;
    for (std::int32_t t = 0; t < f.face_count; ++t) {
        const double* a = &f.vertices[3 * static_cast<std::size_t>(f.faces[3 * t])];
        const double* b = &f.vertices[3 * static_cast<std::size_t>(f.faces[3 * t + 1])];
        const double* c = &f.vertices[3 * static_cast<std::size_t>(f.faces[3 * t + 2])];
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        sum += std::hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]) / 2;
    }
    return sum;
}

TEST(LinesToFacets, OnePolygonGivesOneFaceOnceTheLimitAllows) {
    for (int n = 3; n <= 8; ++n) {
        // A face of n corners is cut into n - 2 triangles, so the octagon, the largest that a
        // limit of 8 admits, gives 6.
        const FacetsFromLines f = polygon(n).facets(8);
        EXPECT_EQ(f.face_count, n - 2) << n << " corners: one face, its reverse refused";
        EXPECT_EQ(f.vertex_count, n) << "the closing point is welded to the first";
    }
    EXPECT_EQ(polygon(6).facets(5).face_count, 0) << "a hexagon with at most 5 edges a face";
    EXPECT_EQ(polygon(5).facets(5).face_count, 3);
    EXPECT_EQ(polygon(3).facets(3).face_count, 1) << "a limit of 3 starts the search at 3";
    EXPECT_EQ(polygon(4).facets(3).face_count, 0);
}

TEST(LinesToFacets, ClosedWireframesBecomeClosedBodies) {
    platform::ComponentRegistry::instance().release_all();
    struct Case {
        const char* what;
        Wireframe w;
        std::int32_t triangles;
        double volume;
    };
    Wireframe tetra;
    // One segment for each pair of corners makes 6 edges. Their 12 stored end points must weld to
    // 4 vertices before any face can close.
    const std::array<double, 3> t[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) tetra.line({t[a], t[b]});
    Wireframe cube;
    // The bits of k are the corner's x, y and z. An edge is drawn only from the end whose bit is
    // clear, so each of the 12 edges appears once: k = 1 with bit 2 gives m = 3, the edge from (1,
    // 0, 0) to (1, 1, 0).
    for (int k = 0; k < 8; ++k)
        for (int bit : {1, 2, 4})
            if (!(k & bit)) {
                const int m = k | bit;
                cube.line({{double(k & 1), double((k >> 1) & 1), double((k >> 2) & 1)},
                           {double(m & 1), double((m >> 1) & 1), double((m >> 2) & 1)}});
            }
    const Case cases[] = {{"tetrahedron", tetra, 4, 1.0 / 6}, {"cube", cube, 12, 1.0}};
    for (const Case& c : cases) {
        const FacetsFromLines f = c.w.facets(8);
        ASSERT_EQ(f.face_count, c.triangles) << c.what;
        modelling::FacetBodyProcessor* p = modelling::facet_body_processor();
        ASSERT_EQ(p->LoadBody(1, 3, f.vertex_count, f.vertices, f.face_count, f.faces), 0);
        ASSERT_EQ(p->BodyCount(), 1) << c.what;
        std::int32_t closed[2], verts[2], faces[2];
        double av[4];
        p->BodyStatistics(0, closed, verts, faces, av);
        EXPECT_EQ(closed[0], 1) << c.what << ": every edge shared by two faces";
        // The wireframe does not say which side is outside, so the whole body may come out
        // inverted with a negative volume. Only the magnitude is checked; faces that disagreed
        // among themselves would spoil it.
        EXPECT_NEAR(std::abs(av[1]), c.volume, 1e-12) << c.what << ": the faces agree in orientation";
    }
    platform::ComponentRegistry::instance().release_all();
}

TEST(LinesToFacets, SquaresGridsAndOpenNetworks) {
    struct Case {
        const char* what;
        Wireframe w;
        std::int32_t maxedges, triangles;
        double area;
    };
    Wireframe diagonal = polygon(4);
    // Offsets 0 and 6 are the x of corners 0 and 2, which are opposite each other. The coordinates
    // are copied into the argument list before line() grows the same vector.
    diagonal.line({{diagonal.points[0], diagonal.points[1], 0}, {diagonal.points[6], diagonal.points[7], 0}});
    Wireframe dangling = grid(1, 1, true);
    dangling.line({{1, 1, 0}, {3, 3, 0}});
    Wireframe open;
    // Four points without a return to the first make three segments, so there is no loop to fill.
    open.line({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    Wireframe twice;
    // The second polyline runs round the same four edges in the opposite direction and from
    // another corner, so neither a repeated nor a reversed segment may count as a new edge.
    twice.line({{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}});
    twice.line({{0, -1, 0}, {-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}});
    // Triangles and areas are summed over all faces found, overlapping ones included. The 2 x 2
    // grid has four squares of 2 triangles and a boundary of 8 - 2 = 6, and its area of 4 is
    // covered twice, giving 8. The polygon squares have their corners at distance 1 from the
    // centre, hence an area of 2 each.
    const Case cases[] = {
        {"square with a diagonal: two triangles and the square the other way", diagonal, 8, 4, 4.0},
        {"square with a dangling segment: the square only", dangling, 8, 2, 1.0},
        {"open polyline", open, 8, 0, 0.0},
        {"a square drawn twice, once backwards: the square once", twice, 8, 2, 2.0},
        {"2 x 2 grid: four squares and the eight-edged boundary", grid(2, 2, true), 8, 8 + 6, 8.0},
        {"3 x 2 grid: six squares, its ten-edged boundary too long", grid(3, 2, true), 8, 12, 6.0},
        {"3 x 2 grid with a limit of 10: the boundary too", grid(3, 2, true), 10, 12 + 8, 12.0},
        {"3 x 3 grid without its boundary: the middle square", grid(3, 3, false), 8, 2, 1.0},
        {"2 x 2 grid with a limit of 4: its four squares", grid(2, 2, true), 4, 8, 4.0},
    };
    for (const Case& c : cases) {
        const FacetsFromLines f = c.w.facets(c.maxedges);
        EXPECT_EQ(f.face_count, c.triangles) << c.what;
        EXPECT_NEAR(area(f), c.area, 1e-12) << c.what;
        for (std::int32_t corner : f.faces) {
            EXPECT_GE(corner, 0);
            EXPECT_LT(corner, f.vertex_count);
        }
    }
}

TEST(LinesToFacets, SeparateWireframesAreAllFaceted) {
    // Two squares far apart and a triangle: the search seeds again when the
    // first wireframe is done.
    Wireframe w = grid(1, 1, true);
    w.line({{10, 10, 0}, {11, 10, 0}, {11, 11, 0}, {10, 11, 0}, {10, 10, 0}});
    w.line({{-5, 0, 0}, {-4, 0, 0}, {-5, 1, 0}, {-5, 0, 0}});
    const FacetsFromLines f = w.facets(8);
    EXPECT_EQ(f.face_count, 2 + 2 + 1);
    // Two unit squares and a right triangle with legs of 1: 1 + 1 + 0.5.
    EXPECT_NEAR(area(f), 2.5, 1e-12);

    // Two pentagons apart: neither is found at the first limit of 4, so the
    // second needs a seed of its own again once the limit is raised.
    Wireframe pentagons = polygon(5);
    Wireframe far = polygon(5);
    // Steps of three touch only the x coordinates.
    for (std::size_t k = 0; k < far.points.size(); k += 3) far.points[k] += 10.0;
    // The first pentagon holds 6 points, its closing point included, so the second one's start
    // moves from 1 to 7 once the points are joined.
    far.lines[0] += 6;
    pentagons.points.insert(pentagons.points.end(), far.points.begin(), far.points.end());
    pentagons.lines.insert(pentagons.lines.end(), far.lines.begin(), far.lines.end());
    const FacetsFromLines p = pentagons.facets(8);
    EXPECT_EQ(p.face_count, 3 + 3);
    EXPECT_NEAR(area(p), 2 * area(polygon(5).facets(5)), 1e-12);
}

TEST(LinesToFacets, DegenerateInputAndLimits) {
    Wireframe point;
    point.line({{1, 2, 3}});
    EXPECT_EQ(point.facets(8).face_count, 0) << "a polyline of one point";
    Wireframe zero;
    zero.line({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
    EXPECT_EQ(zero.facets(8).face_count, 0) << "segments whose ends weld together";
    EXPECT_EQ(Wireframe{}.facets(8).face_count, 0);
    EXPECT_THROW(polygon(4).facets(2), std::out_of_range) << "a limit below 3";
    Wireframe beyond;
    // Starting at point 3, four points would run to number 6, but only 3 exist.
    beyond.lines = {3, 4};
    beyond.points = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    EXPECT_THROW(beyond.facets(8), std::out_of_range) << "a polyline past the points";
    Wireframe before;
    // The first polyline is valid, so the start of every polyline has to be checked, not just the
    // first. Since starts count from 1, a start of 0 is already out of range.
    before.lines = {1, 2, 0, 2};
    before.points = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    EXPECT_THROW(before.facets(8), std::out_of_range) << "a second polyline starting before the first point";
    Wireframe negative;
    // The start of 2 is valid and 2 - 1 stays below the number of points, so a check of the end
    // alone would let this through. The count itself must be tested.
    negative.lines = {1, 3, 2, -1};
    negative.points = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    EXPECT_THROW(negative.facets(8), std::out_of_range) << "a polyline of a negative point count";
}

TEST(LinesToFacets, SharedBuffersInAndOut) {
    // The line collection and the mesh buffer are shared state: they are reset before use so that
    // nothing left over is counted, and again at the end for the tests that follow.
    LineCollection& lines = line_collection();
    lines = LineCollection{};
    const Wireframe w = grid(2, 1, true);
    lines.points = w.points;
    lines.point_count = static_cast<std::int32_t>(w.points.size() / 3);
    lines.lines = w.lines;
    lines.line_count = static_cast<std::int32_t>(w.lines.size() / 2);
    mesh_buffer() = MeshBuffer{};
    // Takes no geometry as arguments, so the line collection must be filled before this call, and
    // the result is read from the mesh buffer.
    modelling::define_facets_from_lines(8);
    const MeshBuffer& m = mesh_buffer();
    EXPECT_EQ(m.face_rows, 3);
    EXPECT_EQ(m.face_count, 2 + 2 + 4);  // two squares and the six-edged boundary
    // The 7 segments store 14 points, which weld to the 3 x 2 grid points.
    EXPECT_EQ(m.vertex_count, 6);
    EXPECT_GE(m.face_capacity, m.face_count) << "the face table holds every face";
    EXPECT_GE(static_cast<std::int32_t>(m.faces.size()), 3 * m.face_count);
    EXPECT_GE(m.vertex_capacity, m.vertex_count);
    EXPECT_EQ(line_collection().point_count, lines.point_count) << "the lines are left as they were";
    line_collection() = LineCollection{};
    mesh_buffer() = MeshBuffer{};
}

} // namespace
