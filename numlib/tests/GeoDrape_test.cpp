// Grid draping: every node of the new grid against an independent sampling of
// the input (the field the input was made of, at the point shifted by the
// curve's height, with the four-node rule's domain and missing-corner rules),
// the drape curve being a polynomial the not-a-knot spline reproduces, held at
// its end heights; 2-byte grids, storage senses, the header inherited, and
// every refusal leaving no file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/FileBytes.h"
#include "numlib/gridfile/GeoDrape.h"
#include "numlib/gridfile/GeoOut.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/include/quantrel.h"
#include "numlib/tests/GeosoftGridTesting.h"
#include "testsupport/TempDir.h"

namespace {

constexpr float kDummy = -1e32f;

// The input lattice shared by the cases.
struct Lattice {
    int32_t ne = 6, nv = 8;
    double x0 = 100.0, y0 = -50.0, de = 10.0, dv = 5.0;
};

using Field = std::function<double(double, double)>;
using Curve = std::function<double(double)>;

// Writes the field at the input's nodes with GEOOUT (dummies at `missing`, given
// as (column, row) from 0 at the south-west).
std::string write_input(const testsupport::TempDir& dir, const Lattice& g, const Field& f, int32_t kx,
                        const std::set<std::pair<int, int>>& missing = {}) {
    std::vector<float> data;
    for (int r = 0; r < g.nv; ++r) {
        for (int c = 0; c < g.ne; ++c) {
            data.push_back(missing.count({c, r}) ? kDummy : static_cast<float>(f(g.x0 + c * g.de, g.y0 + r * g.dv)));
        }
    }
    gridfile::GeoOutRequest request;
    request.name = dir.file("input.grd");
    request.ne = g.ne;
    request.nv = g.nv;
    request.data = data.data();
    request.kx = kx;
    request.x0 = g.x0;
    request.y0 = g.y0;
    request.de = g.de;
    request.dv = g.dv;
    gridfile::GeoOutRange range;
    EXPECT_EQ(gridfile::geoout(request, range), gridfile::kGeoOutWritten);
    return request.name;
}

// The value the input shows at (x, y), sampled independently: outside the
// domain -1 < f < n (in cells), on a missing node, or with two or more missing
// corners of its cell there is none; otherwise the field itself, which the
// sampling reproduces (bilinear fields; linear ones when a corner is missing).
double expected_sample(const Lattice& g, const Field& f, const std::set<std::pair<int, int>>& missing, double x,
                       double y) {
    const double fx = (x - g.x0) / g.de, fy = (y - g.y0) / g.dv;
    if (!(fx > -1 && fx < g.ne && fy > -1 && fy < g.nv)) return kDummy;
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    if (missing.count({ix, iy})) return kDummy;
    const int i0 = std::min(ix, g.ne - 2), j0 = std::min(iy, g.nv - 2);
    int absent = 0;
    for (int dc = 0; dc <= 1; ++dc)
        for (int dr = 0; dr <= 1; ++dr) absent += static_cast<int>(missing.count({i0 + dc, j0 + dr}));
    return absent >= 2 ? kDummy : f(x, y);
}

struct Drape {
    int32_t kx = 1;
    double xinc = 10.0, yinc = 5.0, x0 = 100.0, y0 = -50.0;
    int32_t nx = 6, ny = 8;
    std::vector<double> xpts = {100.0, 150.0};
    std::vector<double> zpts = {0.0, 0.0};
    double xshift = 0.0, yshift = 0.0;
};

int32_t run(const std::string& in, const std::string& out, const Drape& d) {
    const int32_t npts = static_cast<int32_t>(d.xpts.size());
    int32_t ierr = 99;
    GEODRAPE(in.data(), static_cast<int32_t>(in.size()), out.data(), static_cast<int32_t>(out.size()), &d.kx,
             &d.xinc, &d.yinc, &d.x0, &d.y0, &d.nx, &d.ny, &npts, d.xpts.data(), d.zpts.data(), &d.xshift,
             &d.yshift, &ierr);
    return ierr;
}

// The new grid's values by ground row (0 = south) and column.
template <typename T>
std::vector<std::vector<T>> ground_rows(const std::string& path, const Drape& d) {
    const auto stored = geosoft_test::stored_elements<T>(path);
    EXPECT_EQ(stored.size(), static_cast<std::size_t>(d.nx) * d.ny);
    std::vector<std::vector<T>> rows(d.ny);
    for (int i = 0; i < d.ny && stored.size() == static_cast<std::size_t>(d.nx) * d.ny; ++i) {
        const int line = d.kx == 1 ? i : d.ny - 1 - i;
        rows[i].assign(stored.begin() + line * d.nx, stored.begin() + (line + 1) * d.nx);
    }
    return rows;
}

struct Case {
    const char* name;
    int32_t input_kx;
    Field field;
    std::set<std::pair<int, int>> missing;
    Drape drape;
    Curve curve; // the curve's polynomial inside [XPTS(1), XPTS(NPTS)]
};

std::vector<double> sampled(const Curve& c, const std::vector<double>& xs) {
    std::vector<double> z;
    for (double x : xs) z.push_back(c(x));
    return z;
}

std::vector<Case> cases() {
    const Field bilinear = [](double x, double y) { return 3.0 + 0.5 * x - 2.0 * y + 0.01 * x * y; };
    const Field linear = [](double x, double y) { return 20.0 - 0.25 * x + 1.5 * y; };
    std::vector<Case> list;
    {
        Case c{"flat curve, same lattice: the input itself", 1, bilinear, {}, {}, [](double) { return 0.0; }};
        list.push_back(c);
    }
    {
        Case c{"constant height: the section moves up", -2, bilinear, {}, {}, [](double) { return 7.3; }};
        c.drape.xpts = {90.0, 120.0, 170.0};
        c.drape.zpts = {7.3, 7.3, 7.3};
        c.drape.y0 = -46.0;
        list.push_back(c);
    }
    {
        Case c{"straight line, lattice wider than the curve, north row first", 1, bilinear, {}, {},
               [](double x) { return -4.0 + 0.1 * (x - 120.0); }};
        c.drape.kx = -2;
        c.drape.xpts = {120.0, 140.0};
        c.drape.zpts = sampled(c.curve, c.drape.xpts);
        c.drape.x0 = 83.7;
        c.drape.xinc = 6.5;
        c.drape.nx = 14;
        c.drape.yinc = 3.1;
        c.drape.ny = 15;
        c.drape.y0 = -56.2;
        list.push_back(c);
    }
    {
        Case c{"parabola through three points, shifted input", -2, bilinear, {}, {},
               [](double x) { return 3.0 - 0.01 * (x - 130.0) * (x - 130.0); }};
        c.drape.xpts = {95.0, 125.0, 160.0};
        c.drape.zpts = sampled(c.curve, c.drape.xpts);
        c.drape.x0 = 91.3;
        c.drape.xinc = 4.0;
        c.drape.nx = 20;
        c.drape.y0 = -41.7;
        c.drape.yinc = 2.5;
        c.drape.ny = 16;
        c.drape.xshift = 12.5;
        c.drape.yshift = -3.25;
        list.push_back(c);
    }
    {
        Case c{"cubic curve leaving the grid", 1, bilinear, {}, {},
               [](double x) { const double u = (x - 130.0) / 10.0; return 2.0 + 3.0 * u - 1.5 * u * u + 0.9 * u * u * u; }};
        c.drape.xpts = {102.0, 108.0, 121.0, 133.0, 149.0};
        c.drape.zpts = sampled(c.curve, c.drape.xpts);
        c.drape.x0 = 85.1;
        c.drape.xinc = 3.0;
        c.drape.nx = 30;
        c.drape.y0 = -70.4;
        c.drape.yinc = 4.0;
        c.drape.ny = 25;
        list.push_back(c);
    }
    {
        Case c{"missing nodes: one missing corner tolerated, two refused", 1, linear,
               {{2, 3}, {4, 5}, {4, 6}, {0, 0}}, {}, [](double) { return -1.3; }};
        c.drape.xpts = {100.0, 110.0};
        c.drape.zpts = {-1.3, -1.3};
        c.drape.x0 = 93.7;
        c.drape.xinc = 2.5;
        c.drape.nx = 28;
        c.drape.y0 = -53.0;
        c.drape.yinc = 1.5;
        c.drape.ny = 30;
        list.push_back(c);
    }
    return list;
}

TEST(GeoDrape, NodesMatchAnIndependentSampling) {
    const Lattice g;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string in = write_input(dir, g, c.field, c.input_kx, c.missing);
        const std::string out = dir.file("draped.grd");
        ASSERT_EQ(run(in, out, c.drape), gridfile::kDrapeDone);
        const auto rows = ground_rows<float>(out, c.drape);
        const Drape& d = c.drape;
        const Lattice shifted{g.ne, g.nv, g.x0 - d.xshift, g.y0 - d.yshift, g.de, g.dv};
        const Field field = [&](double x, double y) { return c.field(x + d.xshift, y + d.yshift); };
        int valid = 0, dummies = 0;
        for (int i = 0; i < d.ny; ++i) {
            for (int j = 0; j < d.nx; ++j) {
                const double x = d.x0 + j * d.xinc;
                const double held = std::clamp(x, d.xpts.front(), d.xpts.back());
                const double y = d.y0 + i * d.yinc - c.curve(held);
                const double want = expected_sample(shifted, field, c.missing, x, y);
                const float got = rows[i][j];
                if (want == kDummy) {
                    EXPECT_EQ(got, kDummy) << "row " << i << " column " << j;
                    ++dummies;
                } else {
                    EXPECT_NEAR(got, want, 2e-3 + 1e-5 * std::fabs(want)) << "row " << i << " column " << j;
                    ++valid;
                }
            }
        }
        EXPECT_GT(valid, 0);
        if (std::string(c.name).find("leaving") != std::string::npos ||
            std::string(c.name).find("missing") != std::string::npos) {
            EXPECT_GT(dummies, 0);
        }
        EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
    }
}

TEST(GeoDrape, NodesReadFromTheFileGiveTheSameGrid) {
    const Lattice g;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        gridfile::DrapeRequest r;
        r.infile = write_input(dir, g, c.field, c.input_kx, c.missing);
        r.kx = c.drape.kx;
        r.xinc = c.drape.xinc;
        r.yinc = c.drape.yinc;
        r.x0 = c.drape.x0;
        r.y0 = c.drape.y0;
        r.nx = c.drape.nx;
        r.ny = c.drape.ny;
        r.xpts = c.drape.xpts;
        r.zpts = c.drape.zpts;
        r.xshift = c.drape.xshift;
        r.yshift = c.drape.yshift;
        r.outfile = dir.file("memory.grd");
        ASSERT_EQ(gridfile::geodrape(r), gridfile::kDrapeDone);
        r.outfile = dir.file("file.grd");
        r.allow_memory_copy = false;
        ASSERT_EQ(gridfile::geodrape(r), gridfile::kDrapeDone);
        EXPECT_EQ(base::read_file_bytes(dir.file("file.grd")), base::read_file_bytes(dir.file("memory.grd")));
    }
}

TEST(GeoDrape, HeaderCarriesTheNewLatticeAndTheInputsScaling) {
    testsupport::TempDir dir;
    geosoft_test::RawHeader h;
    h.es = 2;
    h.sf = 1;
    h.ne = 3;
    h.nv = 3;
    h.kx = -2;
    h.x0 = 0.0;
    h.y0 = 0.0;
    h.de = 1.0;
    h.dv = 1.0;
    h.zbase = 5.0;
    h.zmult = 10.0;
    h.prcs = 7;
    h.stats = {std::bit_cast<uint32_t>(-3.0f), std::bit_cast<uint32_t>(32767.0f), std::bit_cast<uint32_t>(1.5f),
               std::bit_cast<uint32_t>(2.5f)};
    // Stored northern row first: ground rows 2, 1, 0.
    const std::vector<int16_t> stored = {32000, 32767, 32767, 100, -32767, 300, 0, 10, -20};
    const std::string in = geosoft_test::write_grid(dir, "short.grd", h, geosoft_test::short_bytes(stored));
    Drape d;
    d.kx = 1;
    d.x0 = 0.0;
    d.y0 = 0.0;
    d.xinc = 0.5;
    d.yinc = 1.0;
    d.nx = 5;
    d.ny = 3;
    d.xpts = {0.0, 2.0};
    d.zpts = {0.0, 0.0};
    const std::string out = dir.file("out.grd");
    ASSERT_EQ(run(in, out, d), gridfile::kDrapeDone);
    const auto bytes = base::read_file_bytes(out);
    ASSERT_EQ(bytes.size(), 512u + 2u * 5 * 3);
    const auto header = gridfile::decode_geosoft_header(std::span<const uint8_t, 512>(bytes.data(), 512));
    EXPECT_EQ(header.es, 2);
    EXPECT_EQ(header.sf, 1);
    EXPECT_EQ(header.ne, 5);
    EXPECT_EQ(header.nv, 3);
    EXPECT_EQ(header.kx, 1);
    EXPECT_EQ(header.de, 0.5);
    EXPECT_EQ(header.zbase, 5.0);
    EXPECT_EQ(header.zmult, 10.0);
    EXPECT_EQ(header.prcs, 7);
    EXPECT_EQ(header.zmin, -3.0f);
    EXPECT_EQ(header.zmax, 32767.0f);
    EXPECT_EQ(header.zmed, 1.5f);
    EXPECT_EQ(header.zmean, 2.5f);
    const auto rows = ground_rows<int16_t>(out, d);
    // Ground row 0 is (0, 10, -20): halfway values truncate toward zero.
    EXPECT_EQ(rows[0], (std::vector<int16_t>{0, 5, 10, -5, -20}));
    // Row 1 holds a missing node: cells with it as their truncated node are missing;
    // the cell left of it has one missing corner and is made whole from the others.
    EXPECT_EQ(rows[1][0], 100);
    EXPECT_EQ(rows[1][2], -32767);
    EXPECT_EQ(rows[1][4], 300);
    // The top row's 32767 are written as the largest storable 32766.
    EXPECT_EQ(rows[2], (std::vector<int16_t>{32000, 32383, 32766, 32766, 32766}));
}

TEST(GeoDrape, StorageSenseOfTheNewGrid) {
    const Lattice g;
    const Field f = [](double x, double y) { return x + 100.0 * y; };
    for (int32_t kx : {1, -2, 0, 7}) {
        SCOPED_TRACE(kx);
        testsupport::TempDir dir;
        const std::string in = write_input(dir, g, f, 1);
        Drape d;
        d.kx = kx;
        const std::string out = dir.file("o.grd");
        ASSERT_EQ(run(in, out, d), gridfile::kDrapeDone);
        const auto stored = geosoft_test::stored_elements<float>(out);
        ASSERT_EQ(stored.size(), 48u);
        const float southern = static_cast<float>(f(g.x0, g.y0));
        EXPECT_NEAR(stored[kx == 1 ? 0 : 42], southern, 1e-2);
        const auto bytes = base::read_file_bytes(out);
        const auto header = gridfile::decode_geosoft_header(std::span<const uint8_t, 512>(bytes.data(), 512));
        EXPECT_EQ(header.kx, kx == 1 ? 1 : -2);
    }
}

TEST(GeoDrape, SinglePrecisionTwinGivesTheSameGrid) {
    const Lattice g;
    const Field f = [](double x, double y) { return 0.5 * x - y; };
    testsupport::TempDir dir;
    const std::string in = write_input(dir, g, f, 1);
    Drape d;
    d.xpts = {100.0, 120.0, 130.0, 150.0};
    d.zpts = {1.0, -2.0, 0.5, 3.0};
    d.xinc = 2.5;
    d.nx = 22;
    d.x0 = 98.5;
    d.xshift = 1.5;
    d.yshift = -0.75;
    const std::string out = dir.file("double.grd");
    ASSERT_EQ(run(in, out, d), gridfile::kDrapeDone);
    const std::string out_s = dir.file("single.grd");
    const float xinc = 2.5f, yinc = 5.0f, x0 = 98.5f, y0 = -50.0f, xs = 1.5f, ys = -0.75f;
    const std::vector<float> xp = {100.0f, 120.0f, 130.0f, 150.0f}, zp = {1.0f, -2.0f, 0.5f, 3.0f};
    const int32_t npts = 4;
    int32_t ierr = 99;
    GEODRAPES(in.data(), static_cast<int32_t>(in.size()), out_s.data(), static_cast<int32_t>(out_s.size()), &d.kx,
              &xinc, &yinc, &x0, &y0, &d.nx, &d.ny, &npts, xp.data(), zp.data(), &xs, &ys, &ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(base::read_file_bytes(out_s), base::read_file_bytes(out));
}

TEST(GeoDrape, NoRowsOrNoColumnsWritesTheHeaderOnly) {
    testsupport::TempDir dir;
    const std::string in = write_input(dir, Lattice{}, [](double, double) { return 1.0; }, 1);
    Drape no_rows;
    no_rows.ny = 0;
    Drape no_columns;
    no_columns.nx = 0;
    for (const auto& [name, d] : {std::pair{"no rows", no_rows}, std::pair{"no columns", no_columns}}) {
        SCOPED_TRACE(name);
        const std::string out = dir.file(std::string(name) == "no rows" ? "rows.grd" : "columns.grd");
        ASSERT_EQ(run(in, out, d), gridfile::kDrapeDone);
        EXPECT_EQ(std::filesystem::file_size(out), 512u);
    }
}

TEST(GeoDrape, OneCharacterNameWritesOutfileGrd) {
    testsupport::TempDir dir;
    const std::string in = write_input(dir, Lattice{}, [](double, double) { return 1.0; }, 1);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const int32_t status = run(in, "x   ", Drape{});
    std::filesystem::current_path(previous);
    EXPECT_EQ(status, gridfile::kDrapeDone);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "outfile.grd"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x"));
}

TEST(GeoDrape, RefusalsWriteNothing) {
    testsupport::TempDir dir;
    const std::string good = write_input(dir, Lattice{}, [](double, double) { return 1.0; }, 1);
    geosoft_test::RawHeader h;
    h.ne = 2;
    h.nv = 2;
    h.es = 1;
    h.sf = 1;
    const std::string bytes1 = geosoft_test::write_grid(dir, "es1.grd", h, std::string(4, '\1'));
    h.es = 4;
    const std::string int4 = geosoft_test::write_grid(dir, "int4.grd", h, std::string(16, '\0'));
    h.sf = 2;
    h.kx = -1;
    const std::string by_columns = geosoft_test::write_grid(dir, "cols.grd", h, std::string(16, '\0'));
    h.kx = 1;
    h.ne = 1;
    const std::string one_column = geosoft_test::write_grid(dir, "one.grd", h, std::string(8, '\0'));
    h.ne = 2;
    const std::string short_data = geosoft_test::write_grid(dir, "short.grd", h, std::string(12, '\0'));
    h.dv = 0.0;
    const std::string bad_header = geosoft_test::write_grid(dir, "bad.grd", h, std::string(16, '\0'));

    Drape single_point;
    single_point.xpts = {120.0};
    single_point.zpts = {3.0};
    Drape repeated;
    repeated.xpts = {100.0, 120.0, 120.0};
    repeated.zpts = {0.0, 1.0, 2.0};
    Drape falling;
    falling.xpts = {150.0, 100.0};
    Drape negative;
    negative.nx = -1;

    struct Refusal {
        const char* name;
        std::string in;
        std::string out;
        Drape drape;
        int32_t status;
    };
    const std::string out = dir.file("result.grd");
    const std::vector<Refusal> refusals = {
        {"blank input name", "   ", out, Drape{}, gridfile::kDrapeRefused},
        {"blank output name", good, "  ", Drape{}, gridfile::kDrapeRefused},
        {"1-byte elements", bytes1, out, Drape{}, gridfile::kDrapeRefused},
        {"4-byte integers", int4, out, Drape{}, gridfile::kDrapeRefused},
        {"stored by columns", by_columns, out, Drape{}, gridfile::kDrapeRefused},
        {"one column", one_column, out, Drape{}, gridfile::kDrapeRefused},
        {"header refused", bad_header, out, Drape{}, gridfile::kDrapeRefused},
        {"single-point curve", good, out, single_point, gridfile::kDrapeRefused},
        {"repeated abscissa", good, out, repeated, gridfile::kDrapeRefused},
        {"falling abscissae", good, out, falling, gridfile::kDrapeRefused},
        {"negative size", good, out, negative, gridfile::kDrapeRefused},
        {"missing input", dir.file("none.grd"), out, Drape{}, gridfile::kDrapeCannotRead},
        {"input shorter than its header says", short_data, out, Drape{}, gridfile::kDrapeCannotRead},
        {"output folder missing", good, dir.file("no/such/folder.grd"), Drape{}, gridfile::kDrapeCannotWrite},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(run(r.in, r.out, r.drape), r.status);
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // An existing output survives a refusal untouched.
    dir.write("result.grd", "keep me");
    EXPECT_EQ(run(good, out, single_point), gridfile::kDrapeRefused);
    EXPECT_EQ(testsupport::TempDir::read(out), "keep me");
    // A curve whose point arrays are missing, or whose count is negative, is
    // no curve at all: refused like a curve of fewer than two points.
    const Drape d;
    for (const bool arrays : {false, true}) {
        const int32_t npts = arrays ? -1 : 2;
        int32_t ierr = 99;
        GEODRAPE(good.data(), static_cast<int32_t>(good.size()), out.data(), static_cast<int32_t>(out.size()), &d.kx,
                 &d.xinc, &d.yinc, &d.x0, &d.y0, &d.nx, &d.ny, &npts, arrays ? d.xpts.data() : nullptr,
                 arrays ? d.zpts.data() : nullptr, &d.xshift, &d.yshift, &ierr);
        EXPECT_EQ(ierr, gridfile::kDrapeRefused) << "count " << npts;
        EXPECT_EQ(testsupport::TempDir::read(out), "keep me") << "count " << npts;
    }
    // Any one of the other arguments missing (a null pointer) is refused the same way.
    const int32_t two = 2;
    for (int missing = 0; missing < 10; ++missing) {
        SCOPED_TRACE(missing);
        const auto arg = [missing](int k, const auto* p) { return k == missing ? nullptr : p; };
        int32_t ierr = 99;
        GEODRAPE(good.data(), static_cast<int32_t>(good.size()), out.data(), static_cast<int32_t>(out.size()),
                 arg(0, &d.kx), arg(1, &d.xinc), arg(2, &d.yinc), arg(3, &d.x0), arg(4, &d.y0), arg(5, &d.nx),
                 arg(6, &d.ny), arg(7, &two), d.xpts.data(), d.zpts.data(), arg(8, &d.xshift), arg(9, &d.yshift),
                 &ierr);
        EXPECT_EQ(ierr, gridfile::kDrapeRefused);
        EXPECT_EQ(testsupport::TempDir::read(out), "keep me");
    }
    EXPECT_EQ(geosoft_test::temporary_files_in(dir.path()), 0);
}

} // namespace
