// Tests of grid contouring and the contour file: labels and tolerance, the
// file's records (read back with Python's struct as an independent reader),
// closed and open lines, joins across rows of cells, saddles, nodes on the
// level, holes, storage senses, level order, the log and failures; and lines
// of a smooth grid against gdal_contour and GMT.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GeosoftGridTesting.h"
#include "testsupport/OracleCommand.h"
#include "numlib/interp/ContourFile.h"
#include "numlib/interp/GridContouring.h"
#include "quantrel.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

constexpr float kDummy = -1e32f;

// A grid of nx x ny nodes, values by node (column i, row j from the south, 0-based).
struct Grid {
    int32_t nx = 0, ny = 0;
    double x0 = 1000.0, y0 = 2000.0, dx = 10.0, dy = 10.0;
    std::vector<float> south_first;

    Grid(int32_t columns, int32_t rows, const std::function<float(int, int)>& f) : nx(columns), ny(rows) {
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) south_first.push_back(f(i, j));
    }
    // Writes the working grid with storage sense kx.
    std::string write(const testsupport::TempDir& dir, const std::string& name, int32_t kx = 1) const {
        std::vector<float> stored;
        if (kx == 1) {
            stored = south_first;
        } else {
            for (int j = ny - 1; j >= 0; --j)
                stored.insert(stored.end(), south_first.begin() + j * nx, south_first.begin() + (j + 1) * nx);
        }
        return geosoft_test::write_real_grid(dir, name, nx, ny, kx, stored, x0, y0, dx, dy);
    }
};

struct Headers {
    int32_t ihdr[17] = {};
    double rhdr[22] = {};
    char chdr[8192] = {};
};

Headers read_headers(const std::string& path) {
    Headers h;
    int32_t status = 0;
    GRDRDH(path.c_str(), static_cast<int32_t>(path.size()), h.ihdr, h.rhdr, h.chdr, 512, &status);
    EXPECT_EQ(status, 0) << path;
    h.rhdr[6] = kDummy;
    return h;
}

int32_t contour(const std::string& grid, const Headers& h, const std::string& out, const std::vector<float>& levels) {
    const int32_t n = static_cast<int32_t>(levels.size());
    return CONTGRID(grid.c_str(), static_cast<int32_t>(grid.size()), h.ihdr, h.rhdr, out.c_str(),
                    static_cast<int32_t>(out.size()), &n, levels.data());
}

struct Line {
    int32_t pieces = 0;
    std::string label;
    std::vector<float> x, y, g;
};

struct ContourData {
    interp::ContourExtent extent;
    std::vector<Line> lines;
    bool ended = false;
};

ContourData read_contours(const std::string& path) {
    ContourData data;
    interp::ContourFileReader reader(path);
    while (auto record = reader.next()) {
        if (record->kind == interp::ContourRecord::Kind::header) data.extent = record->extent;
        if (record->kind == interp::ContourRecord::Kind::end) data.ended = true;
        if (record->kind != interp::ContourRecord::Kind::line) continue;
        Line line;
        line.pieces = record->first;
        line.label.assign(record->text.data(), static_cast<std::size_t>(record->third));
        line.x = record->x;
        line.y = record->y;
        line.g = record->g;
        data.lines.push_back(std::move(line));
    }
    return data;
}

bool closed(const Line& line) { return line.x.front() == line.x.back() && line.y.front() == line.y.back(); }

// The file walker the tests read with: a one-point line is a line, a file
// that stops after a whole line ends there, and a line cut short is refused.
TEST(ContourFileWalk, OnePointLinesAndFilesCutAfterOrInsideALine) {
    testsupport::TempDir dir;
    const std::string path = dir.file("walk.qct");
    {
        interp::ContourFileWriter writer(path);
        writer.write_header({1, 2, 3, 4});
        const float x[] = {5, 6}, y[] = {7, 8}, g[] = {9, 10};
        writer.write_line(1, "10        ", 2, 1, x, y, g);
        writer.write_line(2, "20        ", 2, 2, x, y, g);
        writer.commit();
    }
    interp::ContourFileReader reader(path);
    auto record = reader.next();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->kind, interp::ContourRecord::Kind::header);
    EXPECT_EQ(record->extent.ymax, 4);
    for (size_t n : {1u, 2u}) {
        record = reader.next();
        ASSERT_TRUE(record) << n;
        EXPECT_EQ(record->kind, interp::ContourRecord::Kind::line) << n;
        EXPECT_EQ(record->x.size(), n);
        EXPECT_EQ(record->g.back(), n == 1 ? 9 : 10);
    }
    EXPECT_FALSE(reader.next());
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
    interp::ContourFileReader cut(path);
    ASSERT_TRUE(cut.next());
    ASSERT_TRUE(cut.next());
    EXPECT_THROW(cut.next(), base::ShortRead);
}

TEST(GridContouring, LevelLabelsFollowTheMagnitudeTable) {
    const std::vector<std::pair<float, std::string>> cases{
        {1234.6f, "1.2346E+03"}, {-1234.6f, "-1.235E+03"}, {0.05f, "    0.0500"}, {20000.0f, " 20000.000"},
        {1.5e8f, "1.5000E+08"},  {-1.5e8f, "-1.500E+08"},  {12345678.0f, " 12345678."}, {12.5f, "   12.5000"},
        {2.5e6f, " 2500000.0"},  {-250000.0f, "-250000.00"}, {0.0f, "    0.0000"}, {-999.5f, " -999.5000"},
    {10000.0f, " 10000.000"}, {1000.0f, "1.0000E+03"},
    };
    for (const auto& [level, expected] : cases) {
        EXPECT_EQ(interp::level_label(level), expected) << level;
        EXPECT_EQ(interp::level_label(level).size(), 10u);
    }
}

TEST(GridContouring, LevelToleranceIsTheSmallestPowerOfTwoThatChangesTheRange) {
    EXPECT_EQ(interp::level_tolerance(-0.5f, 0.5f), std::ldexp(1.0f, -23));
    EXPECT_EQ(interp::level_tolerance(-3000.0f, 100.0f), std::ldexp(1.0f, -12)); // E = 3000 < 2^12
    EXPECT_EQ(interp::level_tolerance(0.0f, std::ldexp(1.0f, 25)), 2.0f);       // E + 1 == E
    EXPECT_EQ(interp::level_tolerance(0.0f, std::ldexp(1.0f, 23)), 1.0f);
}

TEST(GridContouring, NoLevelGivesHeaderExtentAndEndOnly) {
    testsupport::TempDir dir;
    Grid grid(5, 4, [](int i, int j) { return static_cast<float>(i + j); });
    const std::string path = grid.write(dir, "g.grd");
    Headers h = read_headers(path);
    const std::string out = dir.file("c.cnt");
    ASSERT_EQ(contour(path, h, out, {}), 0);
    const std::string bytes = testsupport::TempDir::read(out);
    ASSERT_EQ(bytes.size(), 100u);
    // Independent reading of the records with Python's struct.
    const auto text = oracle::run_python(dir, R"(
import struct, sys
b = open(sys.argv[1], 'rb').read()
print(struct.unpack('<iiii10si', b[0:30]))
print(struct.unpack('<i4di', b[30:70]))
print(struct.unpack('<iiii10si', b[70:100]))
)",
                                               "'" + out + "'");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "(22, 0, 0, 0, b'QOR_V3.0  ', 22)\n(32, 1000.0, 1040.0, 2000.0, 2030.0, 32)\n"
                     "(22, 0, -1, 0, b'          ', 22)\n");
    // Levels outside the range give the same file.
    ASSERT_EQ(contour(path, h, out, {-50.0f, 100.0f}), 0);
    EXPECT_EQ(testsupport::TempDir::read(out), bytes);
}

// A cone of radius 40 nodes, centred between nodes: one closed line per level
// that crosses several rows of cells and is joined from its pieces.
TEST(GridContouring, ClosedContourIsJoinedFromItsRowPiecesAndClosesOnItsFirstPoint) {
    testsupport::TempDir dir;
    const double cx = 20.3, cy = 18.7;
    Grid grid(41, 39, [&](int i, int j) { return static_cast<float>(std::hypot(i - cx, j - cy)); });
    const std::string path = grid.write(dir, "cone.grd");
    Headers h = read_headers(path);
    const std::string out = dir.file("cone.cnt");
    ASSERT_EQ(contour(path, h, out, {3.0f, 7.5f, 12.0f}), 0);
    const ContourData data = read_contours(out);
    ASSERT_TRUE(data.ended);
    ASSERT_EQ(data.lines.size(), 3u);
    const std::vector<std::string> labels{"    3.0000", "    7.5000", "   12.0000"};
    const std::vector<double> radii{3.0, 7.5, 12.0};
    for (std::size_t k = 0; k < 3; ++k) {
        const Line& line = data.lines[k];
        EXPECT_EQ(line.label, labels[k]);
        EXPECT_TRUE(closed(line)) << k;
        EXPECT_GT(line.pieces, 1) << "pieces were set aside and joined";
        EXPECT_GT(line.x.size(), 8u);
        for (std::size_t p = 0; p < line.x.size(); ++p) {
            const double r = std::hypot(line.x[p] / grid.dx - cx, line.y[p] / grid.dy - cy);
            EXPECT_NEAR(r, radii[k], 0.06) << k << " point " << p;
            // The cone rises 1 per node interval: g, per unit of distance, is about 1 / spacing.
            if (p > 0) {
                EXPECT_NEAR(line.g[p], 1.0 / grid.dx, 0.5 / grid.dx) << k << " " << p;
            }
        }
        EXPECT_EQ(line.g[0], line.g[1]);
    }
}

// A tilted plane: one open line per level from boundary to boundary, crossing
// many rows of cells.
TEST(GridContouring, OpenContourCrossingRowsIsOneLineFromBoundaryToBoundary) {
    testsupport::TempDir dir;
    Grid grid(12, 15, [](int i, int j) { return static_cast<float>(0.3 * i + 1.0 * j); });
    const std::string path = grid.write(dir, "plane.grd");
    Headers h = read_headers(path);
    const std::string out = dir.file("plane.cnt");
    ASSERT_EQ(contour(path, h, out, {6.05f}), 0);
    const ContourData data = read_contours(out);
    ASSERT_EQ(data.lines.size(), 1u);
    const Line& line = data.lines[0];
    EXPECT_FALSE(closed(line));
    // Every point lies on the plane's level line 0.3 i + j = 6.05 (linear data: the cubic is exact).
    for (std::size_t p = 0; p < line.x.size(); ++p)
        EXPECT_NEAR(0.3 * line.x[p] / grid.dx + line.y[p] / grid.dy, 6.05, 1e-4) << p;
    // It spans the grid from its western to its eastern boundary.
    float xmin = 1e9f, xmax = -1e9f;
    for (float x : line.x) {
        xmin = std::min(xmin, x);
        xmax = std::max(xmax, x);
    }
    EXPECT_FLOAT_EQ(xmin, 0.0f);
    EXPECT_FLOAT_EQ(xmax, 110.0f);
    // Steepness across the line, per unit distance: |grad| = sqrt(0.3^2 + 1) / 10.
    for (std::size_t p = 1; p < line.g.size(); ++p) EXPECT_NEAR(line.g[p], std::hypot(0.3, 1.0) / 10, 1e-3) << p;
}

TEST(GridContouring, StorageSensesGiveTheSameFile) {
    testsupport::TempDir dir;
    Grid grid(23, 17, [](int i, int j) { return static_cast<float>(std::sin(i * 0.4) * std::cos(j * 0.3) * 10); });
    const std::string south = grid.write(dir, "s.grd", 1), north = grid.write(dir, "n.grd", -2);
    Headers hs = read_headers(south), hn = read_headers(north);
    const std::vector<float> levels{-5.0f, -1.0f, 0.5f, 4.0f};
    ASSERT_EQ(contour(south, hs, dir.file("s.cnt"), levels), 0);
    ASSERT_EQ(contour(north, hn, dir.file("n.cnt"), levels), 0);
    const std::string a = testsupport::TempDir::read(dir.file("s.cnt"));
    EXPECT_GT(a.size(), 1000u);
    EXPECT_EQ(a, testsupport::TempDir::read(dir.file("n.cnt")));
}

TEST(GridContouring, LevelsInAnyOrderAreAllContouredInTheOrderGiven) {
    testsupport::TempDir dir;
    Grid grid(30, 30, [](int i, int j) { return static_cast<float>(std::hypot(i - 14.5, j - 14.5)); });
    const std::string path = grid.write(dir, "g.grd");
    Headers h = read_headers(path);
    // Decreasing levels, and a level above the range before levels inside it.
    ASSERT_EQ(contour(path, h, dir.file("c.cnt"), {10.0f, 1000.0f, 2.0f, -5.0f, 6.0f}), 0);
    const ContourData data = read_contours(dir.file("c.cnt"));
    std::vector<std::string> labels;
    for (const Line& line : data.lines) labels.push_back(line.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"   10.0000", "    2.0000", "    6.0000"}));
}

TEST(GridContouring, NodeOnTheLevelCountsAsAboveAndTheCrossingLiesOnIt) {
    testsupport::TempDir dir;
    // Values rise to the east; column 5 holds exactly the level.
    Grid grid(9, 6, [](int i, int) { return static_cast<float>(i); });
    const std::string path = grid.write(dir, "g.grd");
    Headers h = read_headers(path);
    ASSERT_EQ(contour(path, h, dir.file("c.cnt"), {5.0f}), 0);
    const ContourData data = read_contours(dir.file("c.cnt"));
    ASSERT_EQ(data.lines.size(), 1u);
    for (float x : data.lines[0].x) EXPECT_FLOAT_EQ(x, 50.0f);
    EXPECT_EQ(data.lines[0].x.size(), 6u);
}

TEST(GridContouring, SaddleJoinsTheCornersWhoseSignTheCentreShares) {
    testsupport::TempDir dir;
    // One saddle cell in the middle of a 4 x 4 grid: NW and SE high, NE and SW low,
    // with the centre above the level.
    const float hi = 3.0f, lo = -1.0f;
    Grid grid(4, 4, [&](int i, int j) {
        const bool west = i <= 1, north = j >= 2;
        return (west == north) ? hi : lo;
    });
    const std::string path = grid.write(dir, "saddle.grd");
    Headers h = read_headers(path);
    ASSERT_EQ(contour(path, h, dir.file("c.cnt"), {0.0f}), 0);
    const ContourData data = read_contours(dir.file("c.cnt"));
    // The high corners join through the centre: the two lines each cut off a low corner.
    ASSERT_EQ(data.lines.size(), 2u);
    for (const Line& line : data.lines) {
        bool north_east = false, south_west = false;
        for (std::size_t p = 0; p < line.x.size(); ++p) {
            if (line.x[p] > 15.0f && line.y[p] > 15.0f) north_east = true;
            if (line.x[p] < 15.0f && line.y[p] < 15.0f) south_west = true;
        }
        EXPECT_NE(north_east, south_west) << "a line separates one low corner only";
    }
}

TEST(GridContouring, LinesEndOnTheBoundaryOfAHole) {
    testsupport::TempDir dir;
    Grid grid(30, 30, [](int i, int j) {
        if (std::hypot(i - 15.0, j - 15.0) < 5.0) return kDummy;
        return static_cast<float>(i);
    });
    const std::string path = grid.write(dir, "hole.grd");
    Headers h = read_headers(path);
    ASSERT_EQ(contour(path, h, dir.file("c.cnt"), {15.5f, 3.5f}), 0);
    const ContourData data = read_contours(dir.file("c.cnt"));
    // The level through the hole is cut in two open lines; the other is one line.
    ASSERT_EQ(data.lines.size(), 3u);
    for (const Line& line : data.lines) {
        EXPECT_FALSE(closed(line));
        for (float x : line.x) EXPECT_NEAR(x, line.label == "   15.5000" ? 155.0f : 35.0f, 1e-3);
    }
}

// A tilted plane cut in two bands by a row of dummies: the edges next to the
// blank row take their outer values from the band's own slope, so every
// point still lies on the plane's level line. Rows twice as far apart as
// columns: the steepness scales with sqrt(2 / (DX^2 + DY^2)).
TEST(GridContouring, BandsSplitByADummyRowKeepTheLinesOnThePlane) {
    testsupport::TempDir dir;
    Grid grid(12, 15, [](int i, int j) { return j == 6 ? kDummy : static_cast<float>(0.3 * i + 1.0 * j); });
    grid.dy = 20.0;
    const std::string path = grid.write(dir, "bands.grd");
    Headers h = read_headers(path);
    const std::vector<float> levels{5.6f, 7.6f, 9.45f};
    ASSERT_EQ(contour(path, h, dir.file("c.cnt"), levels), 0);
    const ContourData data = read_contours(dir.file("c.cnt"));
    ASSERT_GE(data.lines.size(), 3u);
    for (const Line& line : data.lines) {
        const double level = std::stod(line.label);
        for (std::size_t p = 0; p < line.x.size(); ++p) {
            EXPECT_NEAR(0.3 * line.x[p] / grid.dx + line.y[p] / grid.dy, level, 1e-4) << line.label << " " << p;
            EXPECT_TRUE(line.y[p] <= 100.0f || line.y[p] >= 140.0f) << line.y[p];
            if (p > 0) EXPECT_NEAR(line.g[p], std::sqrt(2.0 / 500.0) * std::hypot(0.3, 1.0), 1e-4) << p;
        }
    }
}

TEST(GridContouring, SmallAreasGiveNoRunAndNoLine) {
    testsupport::TempDir dir;
    // Valid only in a block of 2 x 2 nodes: one cell, no run of 2 cells, no line.
    Grid one_cell(6, 6, [](int i, int j) { return (i >= 2 && i <= 3 && j >= 2 && j <= 3) ? float(i + j) : kDummy; });
    const std::string path = one_cell.write(dir, "g.grd");
    Headers h = read_headers(path);
    ASSERT_EQ(contour(path, h, dir.file("c.cnt"), {5.5f}), 0);
    EXPECT_EQ(testsupport::TempDir::read(dir.file("c.cnt")).size(), 100u);
    // All dummies: header, extent and end.
    Grid empty(6, 6, [](int, int) { return kDummy; });
    const std::string path2 = empty.write(dir, "e.grd");
    Headers h2 = read_headers(path2);
    ASSERT_EQ(contour(path2, h2, dir.file("e.cnt"), {0.0f}), 0);
    EXPECT_EQ(testsupport::TempDir::read(dir.file("e.cnt")).size(), 100u);
    // One row or one column of nodes holds no cell: header, extent and end.
    for (const auto& [columns, rows] : {std::pair{6, 1}, std::pair{1, 6}}) {
        Grid line(columns, rows, [](int i, int j) { return float(i + j); });
        const std::string path3 = line.write(dir, "r.grd");
        Headers h3 = read_headers(path3);
        ASSERT_EQ(contour(path3, h3, dir.file("r.cnt"), {2.5f}), 0) << columns << " x " << rows;
        EXPECT_EQ(testsupport::TempDir::read(dir.file("r.cnt")).size(), 100u) << columns << " x " << rows;
    }
}

TEST(GridContouring, FailuresLeaveNoFileAndNeverTouchOthers) {
    testsupport::TempDir dir;
    Grid grid(10, 10, [](int i, int j) { return static_cast<float>(i * j); });
    const std::string path = grid.write(dir, "g.grd");
    Headers h = read_headers(path);
    const std::string out = dir.file("out.cnt");
    // Blank name.
    const std::string blank = "   ";
    const int32_t one = 1;
    const float level = 5.0f;
    EXPECT_EQ(CONTGRID(blank.c_str(), 3, h.ihdr, h.rhdr, out.c_str(), static_cast<int32_t>(out.size()), &one, &level),
              -1);
    const char nul_led[4] = {'\0', 'a', 'b', 'c'};
    EXPECT_EQ(CONTGRID(nul_led, 4, h.ihdr, h.rhdr, out.c_str(), static_cast<int32_t>(out.size()), &one, &level), -1);
    EXPECT_FALSE(geosoft_test::file_exists(out));
    // A grid shorter than its header says: an existing output stays as it was.
    dir.write("out.cnt", "keep me");
    const std::string bytes = testsupport::TempDir::read(path);
    const std::string short_grid = dir.write("short.grd", bytes.substr(0, bytes.size() - 4));
    EXPECT_EQ(contour(short_grid, h, out, {level}), interp::kContgridGridUnreadable);
    EXPECT_EQ(testsupport::TempDir::read(out), "keep me");
    EXPECT_EQ(contour(dir.file("missing.grd"), h, out, {level}), interp::kContgridGridUnreadable);
    // An output in a folder that does not exist.
    EXPECT_EQ(contour(path, h, dir.file("no/such/folder/c.cnt"), {level}), interp::kContgridCannotWrite);
    // Nothing else was left in the folder (no temporary file): g.grd, short.grd, out.cnt.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 3);
}

TEST(GridContouring, ProgressLogIsNamedFromTheFileNameAndNeverReplacesAFile) {
    EXPECT_EQ(interp::contour_log_name("/data/run.1/out.cnt"), "/data/run.1/out_cont.log");
    EXPECT_EQ(interp::contour_log_name("/data/run.1/out"), "/data/run.1/out_cont.log");
    EXPECT_EQ(interp::contour_log_name("C:\\my.dir\\out"), "C:\\my.dir\\out_cont.log");
    EXPECT_EQ(interp::contour_log_name("a.b.c"), "a.b_cont.log");

    testsupport::TempDir dir;
    Grid grid(10, 10, [](int i, int j) { return static_cast<float>(i + j); });
    const std::string path = grid.write(dir, "g.grd");
    Headers h = read_headers(path);
    // A user file of the log's name is neither overwritten nor deleted.
    const std::string user_log = dir.write("out_cont.log", "user data");
    ASSERT_EQ(contour(path, h, dir.file("out.cnt"), {5.0f}), 0);
    EXPECT_EQ(testsupport::TempDir::read(user_log), "user data");
    // Without one, the log is made and removed again.
    ASSERT_EQ(contour(path, h, dir.file("other.cnt"), {5.0f}), 0);
    EXPECT_FALSE(geosoft_test::file_exists(dir.file("other_cont.log")));
    EXPECT_EQ(read_contours(dir.file("other.cnt")).lines.size(), 1u);
}

TEST(GridContouring, SinglePrecisionHeaderTwinGivesTheSameFile) {
    testsupport::TempDir dir;
    Grid grid(20, 20, [](int i, int j) { return static_cast<float>(std::cos(i * 0.3) + std::sin(j * 0.2)); });
    const std::string path = grid.write(dir, "g.grd");
    Headers h = read_headers(path);
    float rs[22];
    for (int i = 0; i < 22; ++i) rs[i] = static_cast<float>(h.rhdr[i]);
    const std::vector<float> levels{-0.5f, 0.0f, 0.7f};
    const int32_t n = 3;
    const std::string a = dir.file("a.cnt"), b = dir.file("b.cnt");
    ASSERT_EQ(contour(path, h, a, levels), 0);
    ASSERT_EQ(CONTGRIDS(path.c_str(), static_cast<int32_t>(path.size()), h.ihdr, rs, b.c_str(),
                        static_cast<int32_t>(b.size()), &n, levels.data()),
              0);
    EXPECT_EQ(testsupport::TempDir::read(a), testsupport::TempDir::read(b));
}

// A smooth grid contoured by us, by gdal_contour and by GMT: the same number of
// lines per level, every point of ours within 0.02 cell of gdal's lines, and
// the file read with Python's struct.
TEST(GridContouring, SmoothGridAgreesWithGdalContourAndGmt) {
    ASSERT_TRUE(oracle::program_exists("/usr/bin/gdal_contour"));
    ASSERT_TRUE(oracle::program_exists("/usr/bin/gmt"));
    ASSERT_TRUE(oracle::python_has_module("shapely"));
    testsupport::TempDir dir;
    const int nx = 120, ny = 100;
    auto f = [](int i, int j) {
        const double a = std::exp(-(std::pow(i - 40.0, 2) + std::pow(j - 55.0, 2)) / (2 * 18.0 * 18.0));
        const double b = std::exp(-(std::pow(i - 85.0, 2) + std::pow(j - 40.0, 2)) / (2 * 14.0 * 14.0));
        return static_cast<float>(100 * a + 70 * b + 0.05 * i);
    };
    Grid grid(nx, ny, f);
    const std::string path = grid.write(dir, "smooth.grd");
    Headers h = read_headers(path);
    const std::vector<float> levels{20.0f, 35.0f, 50.0f, 65.0f, 80.0f};
    const std::string out = dir.file("smooth.cnt");
    ASSERT_EQ(contour(path, h, out, levels), 0);

    // The same grid as an ASCII grid (node-centred) for GDAL and GMT.
    std::ostringstream asc;
    asc.precision(9);
    asc << "ncols " << nx << "\nnrows " << ny << "\nxllcenter " << grid.x0 << "\nyllcenter " << grid.y0
        << "\ncellsize " << grid.dx << "\nNODATA_value -99999\n";
    for (int j = ny - 1; j >= 0; --j) {
        for (int i = 0; i < nx; ++i) asc << grid.south_first[static_cast<std::size_t>(j * nx + i)] << ' ';
        asc << '\n';
    }
    const std::string asc_path = dir.write("smooth.asc", asc.str());
    std::string fixed;
    for (float v : levels) fixed += " " + std::to_string(static_cast<int>(v));
    ASSERT_TRUE(oracle::run("cd '" + dir.path().string() + "' && gdal_contour -q -a elev -fl" + fixed +
                            " smooth.asc gdal.csv -f CSV -lco GEOMETRY=AS_WKT >/dev/null 2>&1"));
    ASSERT_TRUE(oracle::run("cd '" + dir.path().string() + "' && printf '%s\\n'" + fixed +
                            " | awk '{print $1, \"C\"}' > levels.txt && gmt grdcontour smooth.asc=gd -Clevels.txt "
                            "-Dgmt.txt >/dev/null 2>&1"));

    const auto report = oracle::run_python(dir, R"(
import struct, sys, csv
from shapely import wkt
from shapely.geometry import Point
b = open(sys.argv[1], 'rb').read()
at = 0
lines = []
x0 = y0 = None
while at < len(b):
    (n0,) = struct.unpack_from('<i', b, at)
    a, n, ll, label, n1 = struct.unpack_from('<iii10si', b, at + 4)
    at += 30
    if n == 0:
        (m,) = struct.unpack_from('<i', b, at)
        x0, x1, y0, y1 = struct.unpack_from('<4d', b, at + 4)
        at += 8 + m
    elif n < 0:
        break
    else:
        pts = struct.unpack_from('<%df' % (3 * n), b, at + 4)
        at += 8 + 12 * n
        lines.append((float(label.decode()), [(x0 + pts[3*k], y0 + pts[3*k+1]) for k in range(n)]))
gdal = {}
csv.field_size_limit(10**9)
for row in csv.DictReader(open(sys.argv[2])):
    gdal.setdefault(float(row['elev']), []).append(wkt.loads(row['WKT']))
gmt = {}
for line in open(sys.argv[3]):
    if line.startswith('>'):
        lev = float(line.split('-Z')[1].split()[0]) if '-Z' in line else None
        gmt[lev] = gmt.get(lev, 0) + 1
worst = 0.0
for level, pts in lines:
    for x, y in pts:
        d = min(g.distance(Point(x, y)) for g in gdal[level])
        worst = max(worst, d)
ours = {}
for level, pts in lines:
    ours[level] = ours.get(level, 0) + 1
print('worst', worst)
for level in sorted(ours):
    print(level, ours[level], len(gdal.get(level, [])), gmt.get(level, 0))
)",
                                                 "'" + out + "' '" + dir.file("gdal.csv") + "' '" + dir.file("gmt.txt") + "'");
    ASSERT_TRUE(report.has_value());
    std::istringstream in(*report);
    std::string word;
    double worst = 1e9;
    in >> word >> worst;
    EXPECT_LT(worst, 0.02 * grid.dx) << *report;
    int levels_seen = 0;
    double level = 0;
    int ours = 0, by_gdal = 0, by_gmt = 0;
    while (in >> level >> ours >> by_gdal >> by_gmt) {
        ++levels_seen;
        EXPECT_EQ(ours, by_gdal) << level << "\n" << *report;
        EXPECT_EQ(ours, by_gmt) << level << "\n" << *report;
    }
    EXPECT_EQ(levels_seen, 5) << *report;
}

} // namespace
