// Tests of the outline tracing to DXF: grids with rectangles, separate areas,
// holes and stray nodes; scattered points with their lattice coarsening and
// record rules; the DXF read back by ezdxf and its areas against
// gdal_polygonize; and a termination fuzz of both tracer modes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "GeosoftGridTesting.h"
#include "testsupport/OracleCommand.h"
#include "base/ByteWriter.h"
#include "numlib/interp/GridOutline.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

constexpr float kDummy = -1e32f;

struct Outline {
    std::string layer;
    std::vector<double> x, y;
};

// Reads the DXF text as written: POLYLINE entities with their layer and VERTEX coordinates.
std::vector<Outline> parse_dxf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<Outline> out;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == "  0" && lines[i + 1] == "POLYLINE") {
            out.emplace_back();
            out.back().layer = lines[i + 3];
        } else if (lines[i] == "  0" && lines[i + 1] == "VERTEX") {
            out.back().x.push_back(std::stod(lines[i + 3]));
            out.back().y.push_back(std::stod(lines[i + 5]));
        }
    }
    return out;
}

double signed_area(const Outline& o) {
    double a = 0;
    for (std::size_t i = 0; i + 1 < o.x.size(); ++i) a += o.x[i] * o.y[i + 1] - o.x[i + 1] * o.y[i];
    return a / 2;
}

// A working grid from a mask of valid nodes (column i, row j from the south).
std::string write_mask_grid(const testsupport::TempDir& dir, const std::string& name, int nx, int ny,
                            const std::function<bool(int, int)>& valid, double x0 = 500.0, double y0 = 700.0,
                            double d = 25.0) {
    std::vector<float> values;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) values.push_back(valid(i, j) ? static_cast<float>(i + j) : kDummy);
    return geosoft_test::write_real_grid(dir, name, nx, ny, 1, values, x0, y0, d, d);
}

struct Result {
    int32_t npoly = -99, ierr = -99;
    std::string dxf;
};

Result from_grid(const std::string& grid, const std::string& dxf, int32_t holes) {
    Result r;
    GENERATE_GRID_BOUNDARY_FROM_GRID(grid.c_str(), static_cast<int32_t>(grid.size()), dxf.c_str(),
                                     static_cast<int32_t>(dxf.size()), &holes, &r.npoly, &r.ierr);
    if (geosoft_test::file_exists(dxf)) r.dxf = testsupport::TempDir::read(dxf);
    return r;
}

TEST(GridOutline, SolidRectangleGivesOneClockwiseOutlineFromItsSouthWestNode) {
    testsupport::TempDir dir;
    const std::string grid = write_mask_grid(dir, "r.grd", 12, 8, [](int, int) { return true; });
    const Result r = from_grid(grid, dir.file("r.dxf"), 0);
    ASSERT_EQ(r.ierr, 0);
    ASSERT_EQ(r.npoly, 1);
    const auto outlines = parse_dxf(r.dxf);
    ASSERT_EQ(outlines.size(), 1u);
    const Outline& o = outlines[0];
    EXPECT_EQ(o.layer, "     1");
    // Thinned to the corners, starting and ending at the south-western node, clockwise.
    ASSERT_EQ(o.x.size(), 5u);
    EXPECT_EQ(o.x.front(), 500.0);
    EXPECT_EQ(o.y.front(), 700.0);
    EXPECT_EQ(o.x.back(), 500.0);
    EXPECT_EQ(o.y.back(), 700.0);
    EXPECT_DOUBLE_EQ(signed_area(o), -(11 * 25.0) * (7 * 25.0));
    // The DXF text layout: header, the entity, the end.
    const std::string head = "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n";
    EXPECT_EQ(r.dxf.substr(0, head.size()), head);
    EXPECT_NE(r.dxf.find("  0\nVERTEX\n 10\n      500.00\n 20\n      700.00\n"), std::string::npos);
    const std::string tail = "SEQEND\n  8\n     1\n  0\nENDSEC\n  0\nEOF\n";
    EXPECT_EQ(r.dxf.substr(r.dxf.size() - tail.size()), tail);
}

TEST(GridOutline, SeparateAreasAreNumberedInScanOrder) {
    testsupport::TempDir dir;
    // A northern block starting further west, and a southern block: the south one is met first.
    const std::string grid = write_mask_grid(dir, "two.grd", 30, 30, [](int i, int j) {
        const bool south = i >= 15 && i <= 25 && j >= 2 && j <= 8;
        const bool north = i >= 2 && i <= 10 && j >= 15 && j <= 25;
        return south || north;
    });
    const Result r = from_grid(grid, dir.file("two.dxf"), 0);
    ASSERT_EQ(r.ierr, 0);
    ASSERT_EQ(r.npoly, 2);
    const auto outlines = parse_dxf(r.dxf);
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0].layer, "     1");
    EXPECT_EQ(outlines[1].layer, "     2");
    EXPECT_LT(outlines[0].y.front(), 700.0 + 10 * 25.0);
    EXPECT_GT(outlines[1].y.front(), 700.0 + 10 * 25.0);
    EXPECT_DOUBLE_EQ(std::abs(signed_area(outlines[0])), 10 * 6 * 625.0);
    EXPECT_DOUBLE_EQ(std::abs(signed_area(outlines[1])), 8 * 10 * 625.0);

    // A block standing in the notch of a U-shaped area, inside its bounds but
    // not inside its outline: traced as an outline of its own.
    const std::string notch = write_mask_grid(dir, "notch.grd", 24, 24, [](int i, int j) {
        const bool u = i >= 2 && i <= 20 && j >= 2 && j <= 20 && !(i >= 8 && i <= 14 && j >= 8);
        const bool block = i >= 10 && i <= 12 && j >= 12 && j <= 16;
        return u || block;
    });
    const Result n = from_grid(notch, dir.file("notch.dxf"), 0);
    ASSERT_EQ(n.ierr, 0);
    ASSERT_EQ(n.npoly, 2);
    const auto pieces = parse_dxf(n.dxf);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_DOUBLE_EQ(std::abs(signed_area(pieces[1])), 2 * 4 * 625.0);

    // Blocks a single invalid row or column apart are two areas, each outlined
    // along the gap: nodes next to it are boundary nodes too.
    const std::function<bool(int, int)> gaps[] = {
        [](int i, int j) { return i >= 2 && i <= 8 && j >= 2 && j <= 8 && j != 5; },
        [](int i, int j) { return i >= 2 && i <= 8 && j >= 2 && j <= 8 && i != 5; },
    };
    for (const auto& valid : gaps) {
        const Result g = from_grid(write_mask_grid(dir, "gap.grd", 12, 12, valid), dir.file("gap.dxf"), 0);
        ASSERT_EQ(g.ierr, 0);
        ASSERT_EQ(g.npoly, 2);
        for (const Outline& o : parse_dxf(g.dxf)) EXPECT_DOUBLE_EQ(std::abs(signed_area(o)), 6 * 2 * 625.0);
    }
}

TEST(GridOutline, HoleIsTracedOnlyWithHoleHandlingOn) {
    testsupport::TempDir dir;
    const std::string grid = write_mask_grid(dir, "hole.grd", 25, 25, [](int i, int j) {
        const bool block = i >= 2 && i <= 22 && j >= 2 && j <= 22;
        const bool hole = i >= 9 && i <= 15 && j >= 9 && j <= 15;
        return block && !hole;
    });
    Result off = from_grid(grid, dir.file("off.dxf"), 0);
    ASSERT_EQ(off.ierr, 0);
    EXPECT_EQ(off.npoly, 1);
    Result on = from_grid(grid, dir.file("on.dxf"), 1);
    ASSERT_EQ(on.ierr, 0);
    ASSERT_EQ(on.npoly, 2);
    const auto outlines = parse_dxf(on.dxf);
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_DOUBLE_EQ(std::abs(signed_area(outlines[0])), 20 * 20 * 625.0);
    // The hole's boundary nodes (the valid nodes next to it along a row or a
    // column) enclose 8 x 8 cells less the four cut corners, thinned within a cell.
    EXPECT_GT(std::abs(signed_area(outlines[1])), 40 * 625.0);
    EXPECT_LT(std::abs(signed_area(outlines[1])), 64 * 625.0);
    EXPECT_LT(signed_area(outlines[1]), 0.0) << "clockwise";
}

TEST(GridOutline, TooFewNodesFailAndAStrayNodeGivesNoOutline) {
    testsupport::TempDir dir;
    const std::string few = write_mask_grid(dir, "few.grd", 10, 10, [](int i, int j) { return j == 4 && i < 3; });
    Result r = from_grid(few, dir.file("few.dxf"), 0);
    EXPECT_EQ(r.ierr, -1);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("few.dxf")));
    // Four valid nodes are enough to trace.
    const std::string four = write_mask_grid(dir, "four.grd", 10, 10, [](int i, int j) { return j == 4 && i < 4; });
    r = from_grid(four, dir.file("four.dxf"), 0);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.npoly, 0);
    const std::string stray = write_mask_grid(dir, "stray.grd", 20, 20, [](int i, int j) {
        return (i >= 3 && i <= 9 && j >= 3 && j <= 9) || (i == 15 && j == 15);
    });
    r = from_grid(stray, dir.file("stray.dxf"), 1);
    ASSERT_EQ(r.ierr, 0);
    EXPECT_EQ(r.npoly, 1);
    // A missing grid: the header reader's status.
    r = from_grid(dir.file("missing.grd"), dir.file("m.dxf"), 0);
    EXPECT_LT(r.ierr, 0);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("m.dxf")));
    // A grid shorter than its header says.
    const std::string bytes = testsupport::TempDir::read(stray);
    const std::string cut = dir.write("cut.grd", bytes.substr(0, bytes.size() - 100));
    r = from_grid(cut, dir.file("cut.dxf"), 0);
    EXPECT_LT(r.ierr, 0);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("cut.dxf")));
}

// A ragged area with a hole: ezdxf reads our file as closed polylines, and the
// area enclosed agrees with gdal_polygonize's polygon of the same valid mask
// within half a cell along the outline.
TEST(GridOutline, EzdxfReadsTheOutlinesAndAreasAgreeWithGdalPolygonize) {
    ASSERT_TRUE(oracle::python_has_module("ezdxf"));
    ASSERT_TRUE(oracle::program_exists("/usr/bin/gdal_polygonize.py"));
    testsupport::TempDir dir;
    const int nx = 60, ny = 50;
    auto valid = [](int i, int j) {
        const double r = std::hypot(i - 30.0, j - 25.0);
        const double edge = 18 + 4 * std::sin(3 * std::atan2(j - 25.0, i - 30.0));
        return r < edge && std::hypot(i - 33.0, j - 22.0) > 5.0;
    };
    const std::string grid = write_mask_grid(dir, "ragged.grd", nx, ny, valid, 0.0, 0.0, 1.0);
    const Result r = from_grid(grid, dir.file("ragged.dxf"), 1);
    ASSERT_EQ(r.ierr, 0);
    ASSERT_EQ(r.npoly, 2);
    // The valid mask as an ASCII grid, node-centred.
    std::ostringstream asc;
    asc << "ncols " << nx << "\nnrows " << ny << "\nxllcenter 0\nyllcenter 0\ncellsize 1\nNODATA_value 0\n";
    for (int j = ny - 1; j >= 0; --j) {
        for (int i = 0; i < nx; ++i) asc << (valid(i, j) ? 1 : 0) << ' ';
        asc << '\n';
    }
    dir.write("mask.asc", asc.str());
    ASSERT_TRUE(oracle::run("cd '" + dir.path().string() +
                            "' && gdal_polygonize.py -q mask.asc -f GeoJSON mask.json >/dev/null 2>&1"));
    const auto report = oracle::run_python(dir, R"(
import sys, json, ezdxf
from shapely.geometry import shape, Polygon
doc = ezdxf.readfile(sys.argv[1])
polys = [e for e in doc.modelspace() if e.dxftype() == 'POLYLINE']
rings = []
for p in polys:
    pts = [(v.dxf.location[0], v.dxf.location[1]) for v in p.vertices]
    rings.append((p.dxf.layer, pts))
outer = Polygon(rings[0][1])
hole = Polygon(rings[1][1])
ours = outer.area - hole.area
g = json.load(open(sys.argv[2]))
gdal = sum(shape(f['geometry']).area for f in g['features'] if f['properties'].get('DN', 1) == 1)
perimeter = outer.length + hole.length
print(len(polys), rings[0][0], rings[1][0], ours, gdal, perimeter, rings[0][1][0] == rings[0][1][-1])
)",
                                                 "'" + dir.file("ragged.dxf") + "' '" + dir.file("mask.json") + "'");
    ASSERT_TRUE(report.has_value());
    std::istringstream in(*report);
    int count = 0;
    std::string layer1, layer2, closed;
    double ours = 0, gdal = 0, perimeter = 0;
    ASSERT_TRUE(in >> count >> layer1 >> layer2 >> ours >> gdal >> perimeter >> closed) << *report;
    EXPECT_EQ(count, 2);
    EXPECT_EQ(layer1, "1");
    EXPECT_EQ(layer2, "2");
    EXPECT_EQ(closed, "True");
    // Our outline runs through the boundary nodes, gdal's along the cells' outer edges.
    EXPECT_LT(gdal - ours, 0.75 * perimeter) << *report;
    EXPECT_GT(gdal - ours, 0.25 * perimeter) << *report;
}

std::string point_record(double x, double y, const std::vector<float>& values) {
    base::ByteWriter w;
    w.f64(x);
    w.f64(y);
    for (float v : values) w.f32(v);
    return w.str();
}

Result from_data(const std::string& dxf, const std::string& data, double dx, float dist, int32_t icol, float dummy,
                 int32_t nv, int32_t nx = 100, int32_t ny = 80) {
    Result r;
    const double x0 = 0, y0 = 0;
    const int32_t iflag = 1;
    GENERATE_GRID_BOUNDARY_FROM_DATA(dxf.c_str(), static_cast<int32_t>(dxf.size()), &x0, &y0, &dx, &dx, &nx, &ny,
                                     &dist, data.c_str(), static_cast<int32_t>(data.size()), &icol, &dummy, &nv,
                                     &iflag, &r.npoly, &r.ierr);
    if (geosoft_test::file_exists(dxf)) r.dxf = testsupport::TempDir::read(dxf);
    return r;
}

// A missing argument, whichever it is, is refused before anything is read or
// written: -4, no DXF, NPOLY untouched.
TEST(GridOutline, AnyMissingArgumentIsRefusedWithoutAFile) {
    testsupport::TempDir dir;
    std::string data;
    for (int k = 0; k < 20; ++k) data += point_record(10 + k % 5, 10 + k / 5, {});
    const std::string points = dir.write("p.bin", data);
    const std::string dxf = dir.file("out.dxf");
    const double x0 = 0, y0 = 0, dx = 1, dy = 1;
    const int32_t nx = 40, ny = 40, icol = 0, nv = 0, iflag = 1;
    const float dist = 2.0f, dummy = 0.0f;
    for (int missing = 0; missing <= 11; ++missing) {
        SCOPED_TRACE("argument " + std::to_string(missing));
        auto given = [&](int k, const auto* p) { return k == missing ? nullptr : p; };
        int32_t npoly = -99, ierr = 9;
        GENERATE_GRID_BOUNDARY_FROM_DATA(dxf.c_str(), int32_t(dxf.size()), given(0, &x0), given(1, &y0), given(2, &dx),
                                         given(3, &dy), given(4, &nx), given(5, &ny), given(6, &dist), points.c_str(),
                                         int32_t(points.size()), given(7, &icol), given(8, &dummy), given(9, &nv),
                                         &iflag, missing == 10 ? nullptr : &npoly, &ierr);
        if (missing == 11) {
            // Every argument given: the points are outlined.
            EXPECT_EQ(ierr, 0);
            EXPECT_GE(npoly, 1);
            EXPECT_TRUE(geosoft_test::file_exists(dxf));
            continue;
        }
        EXPECT_EQ(ierr, interp::kOutlineBadLattice);
        EXPECT_EQ(npoly, -99);
        EXPECT_FALSE(geosoft_test::file_exists(dxf));
    }
}

TEST(GridOutline, ScatteredPointsGiveTheOutlineOfTheirNeighbourhood) {
    // The tested value in the first column of the records, then in the second.
    for (const int32_t icol : {1, 2}) {
        SCOPED_TRACE("tested column " + std::to_string(icol));
        testsupport::TempDir dir;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::string data;
        for (int k = 0; k < 3000; ++k) {
            const double x = 20 + 50 * unit(random), y = 15 + 40 * unit(random);
            // Records whose tested value is the dummy do not count: a far cluster of them.
            const bool skip = k % 10 == 0;
            const float tested = skip ? -99.0f : 2.0f;
            data += point_record(skip ? 90 + 5 * unit(random) : x, skip ? 70 + 5 * unit(random) : y,
                                 icol == 1 ? std::vector<float>{tested, 1.0f} : std::vector<float>{1.0f, tested});
        }
        data += "partial"; // a trailing partial record is ignored
        const std::string path = dir.write("points.bin", data);
        const Result r = from_data(dir.file("p.dxf"), path, 1.0, 4.0f, icol, -99.0f, 2);
        ASSERT_EQ(r.ierr, 0);
        ASSERT_GE(r.npoly, 1);
        const auto outlines = parse_dxf(r.dxf);
        ASSERT_EQ(outlines.size(), static_cast<std::size_t>(r.npoly));
        // The outline of the cluster lies about the rectangle the points fill; no
        // vertex near the skipped records.
        // The largest outline is that of the cluster.
        std::size_t largest = 0;
        for (std::size_t k = 0; k < outlines.size(); ++k)
            if (std::abs(signed_area(outlines[k])) > std::abs(signed_area(outlines[largest]))) largest = k;
        std::string sizes;
        for (const Outline& each : outlines)
            sizes += std::to_string(each.x.size()) + ":" + std::to_string(signed_area(each)) + " ";
        SCOPED_TRACE(sizes);
        const Outline& o = outlines[largest];
        for (std::size_t i = 0; i < o.x.size(); ++i) {
            EXPECT_GT(o.x[i], 17.0);
            EXPECT_LT(o.x[i], 73.0);
            EXPECT_GT(o.y[i], 12.0);
            EXPECT_LT(o.y[i], 58.0);
        }
        EXPECT_GT(std::abs(signed_area(o)), 0.8 * 50 * 40);
        EXPECT_EQ(o.x.front(), o.x.back());
        EXPECT_EQ(o.y.front(), o.y.back());
        // No outline about the far cluster of records with the dummy.
        for (const Outline& each : outlines)
            for (double x : each.x) EXPECT_LT(x, 80.0);
    }
}

TEST(GridOutline, DataLatticeCoarsensLargeSearchDistances) {
    testsupport::TempDir dir;
    std::string data;
    for (int k = 0; k < 10; ++k) data += point_record(10 + k, 10, {});
    interp::DataLatticeRequest q;
    q.dx = q.dy = 1.0;
    q.nx = q.ny = 50;
    q.data_file = dir.write("d.bin", data);
    q.nv = 0;
    q.dist = 200.0f;
    interp::MarkLattice lattice;
    int32_t g = -1;
    ASSERT_EQ(interp::build_data_lattice(q, lattice, g), 0);
    EXPECT_EQ(g, 39);
    EXPECT_EQ(lattice.dx, 3.0);
    EXPECT_EQ(lattice.x0, -79 * 3.0);
    // The extent ends on the first coarse node at or past the last node, then 79
    // margin cells: of 50 nodes the last (49) lies between coarse nodes 48 and
    // 51, so 51 ends it; of 49 nodes the last (48) is a coarse node.
    EXPECT_EQ(lattice.nx, 79 + 18 + 79);
    EXPECT_EQ(lattice.ny, 79 + 18 + 79);
    q.nx = 49;
    ASSERT_EQ(interp::build_data_lattice(q, lattice, g), 0);
    EXPECT_EQ(lattice.nx, 79 + 17 + 79);
    EXPECT_EQ(lattice.ny, 79 + 18 + 79);
    q.nx = 50;
    // DIST 0: no dilation; the isolated points of a sparse set are dropped, no outline.
    q.dist = 0.0f;
    data.clear();
    for (int k = 0; k < 6; ++k) data += point_record(5 + 7 * k, 5 + 6 * k, {});
    q.data_file = dir.write("sparse.bin", data);
    ASSERT_EQ(interp::build_data_lattice(q, lattice, g), 0);
    EXPECT_EQ(g, 0);
    for (int32_t v : lattice.marks) EXPECT_EQ(v, 0);
    // A 3 x 3 block of points: its middle cell, closed in on all eight sides,
    // becomes inside; the eight round it stay data cells.
    data.clear();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) data += point_record(20 + i, 30 + j, {});
    q.data_file = dir.write("block.bin", data);
    ASSERT_EQ(interp::build_data_lattice(q, lattice, g), 0);
    EXPECT_EQ(std::count(lattice.marks.begin(), lattice.marks.end(), 1), 1);
    EXPECT_EQ(std::count(lattice.marks.begin(), lattice.marks.end(), -1), 8);
    // Four points are enough, three are not.
    q.data_file = dir.write("four.bin", data.substr(0, 4 * data.size() / 9));
    EXPECT_EQ(interp::build_data_lattice(q, lattice, g), 0);
    q.data_file = dir.write("three.bin", data.substr(0, 3 * data.size() / 9));
    EXPECT_EQ(interp::build_data_lattice(q, lattice, g), interp::kOutlineTooFew);
    // Fewer than 4 points, or a missing file: -1 and no DXF.
    const Result few = from_data(dir.file("few.dxf"), dir.write("few.bin", point_record(1, 1, {}) + point_record(2, 2, {})),
                                 1.0, 3.0f, 1, 0.0f, 0);
    EXPECT_EQ(few.ierr, -1);
    EXPECT_EQ(few.npoly, -99);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("few.dxf")));
    const Result missing = from_data(dir.file("m.dxf"), dir.file("none.bin"), 1.0, 3.0f, 1, 0.0f, 0);
    EXPECT_EQ(missing.ierr, -1);
}

// The data lattice's disc dilation, erosion passes and final pass, cell by
// cell against a numpy transcription of the three steps, on irregular point
// sets (blobs, a thin line, a hollow ring and stray points) for discs of
// radius 2 to 5, and on points in the lattice's margin.
TEST(GridOutline, DataLatticeStepsAgreeWithNumpy) {
    testsupport::TempDir dir;
    std::mt19937 random(31);
    std::uniform_int_distribution<int> spread(0, 1000);
    struct PointSet {
        std::vector<std::pair<int, int>> points;
        std::vector<float> dists;
    };
    std::vector<PointSet> sets(2);
    auto add = [&](int x, int y) { sets[0].points.emplace_back(x, y); };
    for (int k = 0; k < 140; ++k) add(4 + spread(random) % 14, 6 + spread(random) % 9);   // a blob
    for (int k = 0; k < 40; ++k) add(22 + spread(random) % 6, 3 + spread(random) % 20);  // a tall blob
    for (int k = 0; k < 12; ++k) add(5 + 2 * k, 30);                                        // a line
    for (int k = 0; k < 24; ++k)                                                            // a ring
        add(static_cast<int>(std::lround(33 + 6 * std::cos(k * M_PI / 12))),
            static_cast<int>(std::lround(30 + 6 * std::sin(k * M_PI / 12))));
    add(38, 5), add(2, 38), add(15, 22);                                                     // strays
    sets[0].dists = {3.0f, 5.0f, 6.5f, 8.5f};
    // Points in the margins (disc radius 4: 9 margin cells on each side, the
    // lattice 58 x 58). Only points at least 5 cells in get a disc. West: the
    // disc's westernmost cell (column 3) has an empty cell to the west and data
    // cells north, south and east, so only its empty western neighbour erodes
    // it; east, the same mirrored (the disc's easternmost cell, column 56). A
    // point 4 rows in from the south gets no disc; one 5 rows in (row 5) does,
    // and its disc reaches the bottom row; one 4 rows in from the north (row 54)
    // does, and its disc reaches the top row; one 3 rows in from the north (row
    // 55) gets none and, alone, is dropped.
    sets[1].points = {{-3, 10}, {-6, 10}, {-7, 9}, {-7, 11},   // west
                      {42, 20}, {45, 20}, {46, 19}, {46, 21},  // east
                      {10, -6}, {30, -5}, {20, 44}, {32, 45}}; // south, north
    sets[1].dists = {6.5f};
    const std::string script = R"PY(
import sys
import numpy as np
nx, ny, g = map(int, sys.argv[1:4])
cells = [tuple(map(int, t.split(','))) for t in sys.argv[4:]]
M = np.zeros((ny + 2, nx + 2), dtype=int)   # 1-based, with a guard ring
for c, r in cells:
    M[r, c] = -1
if g > 0:
    half = [max(j for j in range(g + 1) if np.float32(g) >= np.sqrt(np.float32(i * i + j * j))) for i in range(g + 1)]
    data = [(c, r) for r in range(g + 1, ny - g + 1) for c in range(g + 1, nx - g + 1) if M[r, c] == -1]
    for c, r in data:
        for i in range(-g, g + 1):
            w = half[abs(i)]
            for j in range(-w, w + 1):
                if M[r + i, c + j] == 0:
                    M[r + i, c + j] = 1
for _ in range(g - 1):
    S = M.copy()
    for r in range(2, ny):
        for c in range(2, nx):
            if S[r, c] != 0:
                continue
            for dc, dr in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                if S[r + dr, c + dc] == 1:
                    M[r + dr, c + dc] = 0
S = M.copy()
for r in range(2, ny):
    for c in range(2, nx):
        if S[r, c] != -1:
            continue
        n = sum(S[r + dr, c + dc] != 0 for dr in (-1, 0, 1) for dc in (-1, 0, 1) if dr or dc)
        if n == 0:
            M[r, c] = 0
        if n == 8:
            M[r, c] = 1
for r in range(1, ny + 1):
    print(' '.join(str(v) for v in M[r, 1:nx + 1]))
)PY";
    for (const PointSet& set : sets) {
        std::string data;
        for (const auto& [x, y] : set.points) data += point_record(x, y, {});
        const std::string path = dir.write("points.bin", data);
        for (const float dist : set.dists) {
            interp::DataLatticeRequest q;
            q.dx = q.dy = 1.0;
            q.nx = q.ny = 40;
            q.data_file = path;
            q.dist = dist;
            interp::MarkLattice lattice;
            int32_t g = -1;
            ASSERT_EQ(interp::build_data_lattice(q, lattice, g), 0);
            SCOPED_TRACE("disc radius " + std::to_string(g));
            ASSERT_GE(g, 2);
            // 40 nodes and 2g + 1 margin cells on each side.
            EXPECT_EQ(lattice.nx, 40 + 2 * (2 * g + 1));
            EXPECT_EQ(lattice.ny, 40 + 2 * (2 * g + 1));
            // Integer points fall on lattice nodes: cell = offset from the lattice origin + 1.
            std::string args = std::to_string(lattice.nx) + " " + std::to_string(lattice.ny) + " " + std::to_string(g);
            for (const auto& [x, y] : set.points)
                args += " " + std::to_string(static_cast<int>(std::lround(x - lattice.x0)) + 1) + "," +
                        std::to_string(static_cast<int>(std::lround(y - lattice.y0)) + 1);
            const auto out = oracle::run_python(dir, script, args);
            ASSERT_TRUE(out.has_value()) << "numpy oracle did not run";
            std::istringstream in(*out);
            int mismatches = 0;
            for (int32_t r = 1; r <= lattice.ny; ++r)
                for (int32_t c = 1; c <= lattice.nx; ++c) {
                    int expected = 99;
                    in >> expected;
                    if (lattice.at(c, r) != expected && ++mismatches <= 5)
                        ADD_FAILURE() << "cell " << c << "," << r << ": " << lattice.at(c, r) << " against " << expected;
                }
            EXPECT_EQ(mismatches, 0);
            EXPECT_GT(std::count(lattice.marks.begin(), lattice.marks.end(), 1), 0);
        }
    }
}

// With no search distance the lattice margin is a single cell: the walker
// that goes round points on the lattice's first column and row must stay on it.
TEST(GridOutline, WalkerNeverStepsOffAOneCellMargin) {
    testsupport::TempDir dir;
    std::string data;
    for (int k = 0; k <= 12; ++k) data += point_record(0.0, k, {}) + point_record(k, 0.0, {}) + point_record(1.0, k, {});
    const Result r = from_data(dir.file("edge.dxf"), dir.write("edge.bin", data), 1.0, 0.0f, 1, 0.0f, 0, 20, 20);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_GE(r.npoly, 1);
    for (const Outline& o : parse_dxf(r.dxf)) {
        EXPECT_EQ(o.x.front(), o.x.back());
        EXPECT_EQ(o.y.front(), o.y.back());
    }
}

// The first outline written wholly inside an earlier one (every vertex inside
// it or on it by the polygon tests, some vertex not one of its own), or -1.
int outline_inside_an_earlier_one(const std::vector<Outline>& outlines) {
    for (std::size_t a = 0; a < outlines.size(); ++a) {
        std::vector<double> x = outlines[a].x, y = outlines[a].y;
        int32_t n = static_cast<int32_t>(x.size());
        std::vector<double> table(5 * (x.size() + 1));
        const float tol = 1e-5f, inside_tol = 0.001f;
        CNVPOL8(&n, table.data(), x.data(), y.data(), &tol);
        if (n == 0) continue;
        for (std::size_t b = a + 1; b < outlines.size(); ++b) {
            bool all_in = true, any_new = false;
            for (std::size_t v = 0; v < outlines[b].x.size(); ++v) {
                bool shared = false;
                for (std::size_t k = 0; k < x.size(); ++k) shared |= x[k] == outlines[b].x[v] && y[k] == outlines[b].y[v];
                any_new |= !shared;
                all_in &= INPOLY8(&outlines[b].x[v], &outlines[b].y[v], &n, table.data(), &inside_tol) == -1;
            }
            if (all_in && any_new) return static_cast<int>(b);
        }
    }
    return -1;
}

// The walker with hole handling off consumes the boundary cells each written
// outline encloses, so no later outline lies inside it. Two lattices (B a
// boundary cell, I inside, row 1 at the bottom, the lattice away from the
// origin): in the first, two boundary
// cells stand between the ends of a horizontal edge of the third outline; in
// the second, a narrow outline encloses cells within a column of its edges.
// Then small random lattices.
TEST(GridOutline, WalkerWritesNoOutlineInsideAnEarlierOne) {
    const std::vector<std::vector<std::string>> pictures = {
        {".............",
         ".............",
         "...I.........",
         "...BBB..B....",
         ".....IB.I....",
         "...B......I..",
         ".............",
         "...I....II...",
         "..B...I...B..",
         ".....B.......",
         ".....IB......",
         "..I..........",
         "....I........",
         ".............",
         "............."},
        {"......",
         "......",
         "..B...",
         "..I...",
         "......",
         "..IB..",
         "...B..",
         "..BB..",
         "..BB..",
         "......",
         "......"},
    };
    for (std::size_t p = 0; p < pictures.size(); ++p) {
        const auto& rows = pictures[p];
        interp::MarkLattice lattice;
        const int32_t ny = static_cast<int32_t>(rows.size()), nx = static_cast<int32_t>(rows[0].size());
        lattice.allocate(nx, ny);
        lattice.dx = lattice.dy = 1.0;
        lattice.x0 = 500.0, lattice.y0 = 700.0;
        for (int32_t r = 1; r <= ny; ++r)
            for (int32_t c = 1; c <= nx; ++c) {
                const char mark = rows[static_cast<std::size_t>(ny - r)][static_cast<std::size_t>(c - 1)];
                lattice.at(c, r) = mark == 'B' ? -1 : mark == 'I' ? 1 : 0;
            }
        int32_t npoly = -1;
        const auto outlines = parse_dxf(interp::trace_grid_boundary(interp::kWalkerMode, false, lattice, npoly));
        ASSERT_EQ(static_cast<int32_t>(outlines.size()), npoly) << "picture " << p;
        EXPECT_GE(npoly, 2) << "picture " << p;
        EXPECT_EQ(outline_inside_an_earlier_one(outlines), -1) << "picture " << p;
    }
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 5000; ++trial) {
        interp::MarkLattice lattice;
        const int32_t nx = 6 + static_cast<int32_t>(unit(random) * 14), ny = 6 + static_cast<int32_t>(unit(random) * 14);
        lattice.allocate(nx, ny);
        lattice.dx = lattice.dy = 1.0;
        lattice.x0 = 20.0, lattice.y0 = -35.0;
        const double density = 0.2 + 0.7 * unit(random);
        for (int32_t r = 3; r <= ny - 2; ++r)
            for (int32_t c = 3; c <= nx - 2; ++c) {
                const double u = unit(random);
                lattice.at(c, r) = u < density ? (u < density / 2 ? -1 : 1) : 0;
            }
        int32_t npoly = -1;
        const auto outlines = parse_dxf(interp::trace_grid_boundary(interp::kWalkerMode, false, lattice, npoly));
        ASSERT_EQ(outline_inside_an_earlier_one(outlines), -1) << "trial " << trial;
    }
}

// Random masks and point sets: every trace ends, leaves only 0, 1 and -1 in
// the lattice, and writes closed outlines.
TEST(GridOutline, TracerEndsOnRandomMasksInBothModes) {
    std::mt19937 random(99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 300; ++trial) {
        const int32_t mode = trial % 2;
        interp::MarkLattice lattice;
        const int32_t nx = 8 + static_cast<int32_t>(unit(random) * 40), ny = 8 + static_cast<int32_t>(unit(random) * 40);
        lattice.allocate(nx, ny);
        lattice.dx = lattice.dy = 1.0;
        const double density = 0.2 + 0.7 * unit(random);
        for (int32_t r = 3; r <= ny - 2; ++r)
            for (int32_t c = 3; c <= nx - 2; ++c) {
                const double u = unit(random);
                lattice.at(c, r) = u < density ? (u < density / 2 ? -1 : 1) : 0;
            }
        int32_t npoly = -1;
        const std::string text = interp::trace_grid_boundary(mode, trial % 4 < 2, lattice, npoly);
        for (int32_t v : lattice.marks) ASSERT_TRUE(v == 0 || v == 1 || v == -1) << "trial " << trial << " " << v;
        const auto outlines = parse_dxf(text);
        ASSERT_EQ(static_cast<int32_t>(outlines.size()), npoly);
        for (const Outline& o : outlines) {
            ASSERT_GE(o.x.size(), 2u);
            EXPECT_EQ(o.x.front(), o.x.back());
            EXPECT_EQ(o.y.front(), o.y.back());
        }
    }
}

} // namespace

namespace {

// A lattice request over 50 x 50 nodes of spacing 1 with the given points file.
interp::DataLatticeRequest lattice_request(const std::string& data_file) {
    interp::DataLatticeRequest q;
    q.dx = q.dy = 1.0;
    q.nx = q.ny = 50;
    q.data_file = data_file;
    q.nv = 0;
    q.dist = 0.0f;
    return q;
}

} // namespace

// A spacing not above 0 or no node is refused; a lattice too large to hold
// is refused as an allocation failure would be, before any point is read.
TEST(GridOutline, DataLatticeRefusesBadAndOversizedLattices) {
    testsupport::TempDir dir;
    std::string data;
    for (int k = 0; k < 9; ++k) data += point_record(20 + k % 3, 20 + k / 3, {});
    const std::string points = dir.write("p.bin", data);
    struct Case {
        const char* name;
        std::function<void(interp::DataLatticeRequest&)> edit;
        int32_t status;
    };
    const Case cases[] = {
        {"as given", [](interp::DataLatticeRequest&) {}, interp::kOutlineOk},
        {"dx 0", [](interp::DataLatticeRequest& q) { q.dx = 0; }, interp::kOutlineBadLattice},
        {"dy negative", [](interp::DataLatticeRequest& q) { q.dy = -1; }, interp::kOutlineBadLattice},
        {"dx not a number", [](interp::DataLatticeRequest& q) { q.dx = std::nan(""); }, interp::kOutlineBadLattice},
        {"no column", [](interp::DataLatticeRequest& q) { q.nx = 0; }, interp::kOutlineBadLattice},
        {"no row", [](interp::DataLatticeRequest& q) { q.ny = 0; }, interp::kOutlineBadLattice},
        // One node is a lattice, though these points lie off it.
        {"one node", [](interp::DataLatticeRequest& q) { q.nx = q.ny = 1; }, interp::kOutlineTooFew},
        {"oversized", [](interp::DataLatticeRequest& q) { q.nx = q.ny = 100000; }, interp::kOutlineTooFew},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        interp::DataLatticeRequest q = lattice_request(points);
        c.edit(q);
        interp::MarkLattice lattice;
        int32_t g = -1;
        EXPECT_EQ(interp::build_data_lattice(q, lattice, g), c.status);
    }
}

// Points off the lattice are not counted; records past the first read block
// are read like the first ones.
TEST(GridOutline, DataLatticeCountsOnlyPointsOnItFromEveryBlockOfTheFile) {
    testsupport::TempDir dir;
    std::string three_and_far;
    for (int k = 0; k < 3; ++k) three_and_far += point_record(20 + k % 2, 20 + k / 2, {});
    const std::string far[] = {point_record(500, 20, {}), point_record(20, 500, {}), point_record(-500, 20, {}),
                               point_record(20, -500, {})};
    interp::MarkLattice lattice;
    int32_t g = -1;
    for (const std::string& f : far) {
        interp::DataLatticeRequest q = lattice_request(dir.write("far.bin", three_and_far + f));
        EXPECT_EQ(interp::build_data_lattice(q, lattice, g), interp::kOutlineTooFew);
    }
    // 70000 records whose tested value is the dummy fill the first block and
    // more; the four points after them still make the lattice.
    std::string four;
    for (int k = 0; k < 4; ++k) four += point_record(20 + k % 2, 20 + k / 2, {1.0f});
    std::string skipped;
    const std::string dummy_record = point_record(30, 30, {-5.0f});
    for (int k = 0; k < 70000; ++k) skipped += dummy_record;
    interp::DataLatticeRequest q = lattice_request(dir.write("late.bin", skipped + four));
    q.nv = 1;
    q.icol = 1;
    q.dummy = -5.0f;
    ASSERT_EQ(interp::build_data_lattice(q, lattice, g), interp::kOutlineOk);
    EXPECT_EQ(std::count(lattice.marks.begin(), lattice.marks.end(), -1), 4);
    q.data_file = dir.write("late3.bin", skipped + four.substr(0, 3 * four.size() / 4));
    EXPECT_EQ(interp::build_data_lattice(q, lattice, g), interp::kOutlineTooFew);
}

// Areas of dead ends only: no outline, status 0, NPOLY 0 and no file.
TEST(GridOutline, DeadEndsOnlyGiveNoOutlineAndNoFile) {
    testsupport::TempDir dir;
    const std::string line = write_mask_grid(dir, "line.grd", 12, 6, [](int i, int j) { return j == 2 && i < 8; });
    Result r = from_grid(line, dir.file("line.dxf"), 0);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.npoly, 0);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("line.dxf")));
    // Points too far apart for a search distance of 0.
    std::string data;
    for (int k = 0; k < 6; ++k) data += point_record(5 + 7 * k, 5 + 6 * k, {});
    r = from_data(dir.file("sparse.dxf"), dir.write("sparse.bin", data), 1.0, 0.0f, 1, 0.0f, 0, 50, 50);
    EXPECT_EQ(r.ierr, 0);
    EXPECT_EQ(r.npoly, 0);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("sparse.dxf")));
}

// A DXF that cannot be written: -3, NPOLY still says how many outlines there were.
TEST(GridOutline, AnUnwritableDxfIsReported) {
    testsupport::TempDir dir;
    const std::string grid =
        write_mask_grid(dir, "r.grd", 12, 10, [](int i, int j) { return i >= 2 && i <= 8 && j >= 2 && j <= 7; });
    const std::string nowhere = dir.file("no/such/folder/out.dxf");
    Result r = from_grid(grid, nowhere, 0);
    EXPECT_EQ(r.ierr, interp::kOutlineCannotWrite);
    EXPECT_EQ(r.npoly, 1);
    std::string data;
    for (int k = 0; k < 20; ++k) data += point_record(10 + k % 5, 10 + k / 5, {});
    r = from_data(nowhere, dir.write("p.bin", data), 1.0, 2.0f, 1, 0.0f, 0, 40, 40);
    EXPECT_EQ(r.ierr, interp::kOutlineCannotWrite);
    EXPECT_GE(r.npoly, 1);
    EXPECT_FALSE(geosoft_test::file_exists(nowhere));
}

// Outlines of at most two vertices are kept whole; longer ones keep their ends
// and every vertex farther than the tolerance from the chord.
TEST(GridOutline, SimplificationKeepsShortOutlinesWhole) {
    EXPECT_TRUE(interp::simplify_outline({}, {}, 1.0).empty());
    EXPECT_EQ(interp::simplify_outline({5.0}, {6.0}, 1.0), (std::vector<std::size_t>{0}));
    EXPECT_EQ(interp::simplify_outline({5.0, 9.0}, {6.0, 6.0}, 1.0), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(interp::simplify_outline({0, 1, 2, 3}, {0, 0.5, 2, 0}, 1.0), (std::vector<std::size_t>{0, 2, 3}));
    EXPECT_EQ(interp::simplify_outline({0, 1, 2, 3}, {0, 0.5, 1, 0}, 1.0), (std::vector<std::size_t>{0, 3}));
    // Three vertices: the middle one stays only when it lies beyond the tolerance.
    EXPECT_EQ(interp::simplify_outline({0, 1, 2}, {0, 1.5, 0}, 1.0), (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(interp::simplify_outline({0, 1, 2}, {0, 0.5, 0}, 1.0), (std::vector<std::size_t>{0, 2}));
}

// A grid whose header reads but whose rows are not 4-byte reals: -2, no file.
// A missing HOLES or NPOLY: -4, nothing read or written, NPOLY untouched.
TEST(GridOutline, GridOfIntegersAndMissingGridArguments) {
    testsupport::TempDir dir;
    geosoft_test::RawHeader h;
    h.es = 2;
    h.ne = 10;
    h.nv = 10;
    const std::string shorts =
        geosoft_test::write_grid(dir, "i2.grd", h, geosoft_test::short_bytes(std::vector<int16_t>(100, 7)));
    Result r = from_grid(shorts, dir.file("i2.dxf"), 0);
    EXPECT_EQ(r.ierr, interp::kOutlineGridUnreadable);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("i2.dxf")));

    const std::string grid =
        write_mask_grid(dir, "r.grd", 12, 10, [](int i, int j) { return i >= 2 && i <= 8 && j >= 2 && j <= 7; });
    const std::string dxf = dir.file("r.dxf");
    const int32_t holes = 0;
    for (const bool holes_missing : {true, false}) {
        int32_t npoly = -99, ierr = 9;
        GENERATE_GRID_BOUNDARY_FROM_GRID(grid.c_str(), static_cast<int32_t>(grid.size()), dxf.c_str(),
                                         static_cast<int32_t>(dxf.size()), holes_missing ? nullptr : &holes,
                                         holes_missing ? &npoly : nullptr, &ierr);
        EXPECT_EQ(ierr, interp::kOutlineBadLattice);
        EXPECT_EQ(npoly, -99);
        EXPECT_FALSE(geosoft_test::file_exists(dxf));
    }
}

// Every record of a walker's chain is a data cell, also the one a loop back
// goes on from: each vertex of a data outline is the node of a point. Tangled
// sparse sets (search distance 0) loop back often; a small one that closes
// three outlines, and random sets with and without a disc.
TEST(GridOutline, WalkerOutlinesRunThroughDataCellsOnly) {
    testsupport::TempDir dir;
    std::mt19937 random(22304);
    std::vector<std::vector<std::pair<int, int>>> sets = {{{0, 0}, {0, 3}, {1, 1}, {1, 2}, {2, 0}, {3, 0}}};
    for (int k = 0; k < 150; ++k) {
        const int size = 3 + static_cast<int>(random() % 12), count = 4 + static_cast<int>(random() % 27);
        std::vector<std::pair<int, int>> set;
        for (int n = 0; n < count; ++n)
            set.emplace_back(static_cast<int>(random() % (size + 1)), static_cast<int>(random() % (size + 1)));
        sets.push_back(set);
    }
    int outlines_seen = 0;
    for (std::size_t s = 0; s < sets.size(); ++s) {
        int size = 3;
        std::string data;
        for (const auto& [x, y] : sets[s]) {
            data += point_record(x, y, {});
            size = std::max({size, x, y});
        }
        const std::string points = dir.write("p.bin", data);
        for (const float dist : {0.0f, 2.0f}) {
            SCOPED_TRACE("set " + std::to_string(s) + ", distance " + std::to_string(dist));
            std::filesystem::remove(dir.file("p.dxf"));
            const Result r = from_data(dir.file("p.dxf"), points, 1.0, dist, 1, 0.0f, 0, size + 1, size + 1);
            if (r.ierr != 0) continue;  // fewer than 4 distinct points
            const auto outlines = parse_dxf(r.dxf);
            ASSERT_EQ(outlines.size(), static_cast<std::size_t>(r.npoly));
            for (const Outline& o : outlines) {
                ++outlines_seen;
                for (std::size_t i = 0; i < o.x.size(); ++i) {
                    const std::pair<int, int> node(static_cast<int>(std::lround(o.x[i])),
                                                   static_cast<int>(std::lround(o.y[i])));
                    EXPECT_NE(std::find(sets[s].begin(), sets[s].end(), node), sets[s].end())
                        << "vertex " << o.x[i] << "," << o.y[i] << " of outline " << o.layer;
                }
            }
            if (s == 0 && dist == 0.0f) EXPECT_EQ(r.npoly, 3);
        }
    }
    EXPECT_GT(outlines_seen, 150);
}
