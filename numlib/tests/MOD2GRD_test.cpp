// MOD2GRD: the refusals, plans and sections (at a column or row, flattened,
// stretched, rotated) by cell value and by the cell interpolators, the core
// tolerance, the topography modes, the search below the topography past
// missing layers, the stretched and flattened models, a trapezoid carrier that
// reproduces the rectilinear result, and the grid file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "GeosoftGridTesting.h"
#include "numlib/interp/CubicSpline.h"
#include "quantrel.h"
#include "testsupport/TempDir.h"

namespace {

constexpr float kEmpty = -1e32f;

// A model of 10 m cells: x from 0, y from 0, z down from 100.
struct Model {
    int32_t nx, ny, nz;
    std::vector<double> xb, yb, zb, xc, yc, zc;
    std::vector<float> v, t;
    int32_t pad[6] = {0, 0, 0, 0, 0, 0};
    // The trapezoid carrier.
    std::vector<double> xs, ys, nodes, table;
    double sina = 0.0, cosa = 1.0, tol = 0.0;

    Model(int32_t cx, int32_t cy, int32_t cz) : nx(cx), ny(cy), nz(cz) {
        for (int32_t k = 0; k <= nx; ++k) xb.push_back(10.0 * k);
        for (int32_t k = 0; k <= ny; ++k) yb.push_back(10.0 * k);
        for (int32_t k = 0; k <= nz; ++k) zb.push_back(100.0 - 10.0 * k);
        for (int32_t k = 0; k < nx; ++k) xc.push_back(10.0 * k + 5.0);
        for (int32_t k = 0; k < ny; ++k) yc.push_back(10.0 * k + 5.0);
        for (int32_t k = 0; k < nz; ++k) zc.push_back(95.0 - 10.0 * k);
        // Exactly the bounds the mesh has, so that a read past them is one past the allocation.
        for (auto* bounds : {&xb, &yb, &zb}) bounds->shrink_to_fit();
        v.assign(static_cast<std::size_t>(nx * ny * nz), 0.0f);
        for (int32_t k = 1; k <= nz; ++k)
            for (int32_t j = 1; j <= ny; ++j)
                for (int32_t i = 1; i <= nx; ++i) at(i, j, k) = static_cast<float>(100 * k + 10 * j + i);
        t.assign(static_cast<std::size_t>((nx + 1) * (ny + 1)), 100.0f);
        // The carrier: the mesh's own rectangles.
        nodes.assign(static_cast<std::size_t>((nx + 1) * (ny + 1) * 2), 0.0);
        table.assign(static_cast<std::size_t>((nx + 1) * (ny + 1) * 6), 0.0);
        for (int32_t i = 0; i <= ny; ++i)
            for (int32_t j = 0; j <= nx; ++j) {
                nodes[static_cast<std::size_t>(i * (nx + 1) + j)] = xb[static_cast<std::size_t>(j)];
                nodes[static_cast<std::size_t>((nx + 1) * (ny + 1) + i * (nx + 1) + j)] = yb[static_cast<std::size_t>(i)];
            }
        xs.assign(static_cast<std::size_t>((nx + 1) * 4), 0.0);
        ys.assign(static_cast<std::size_t>((ny + 1) * 4), 0.0);
        for (int32_t j = 0; j <= nx; ++j) xs[static_cast<std::size_t>(2 * (nx + 1) + j)] = xs[static_cast<std::size_t>(3 * (nx + 1) + j)] = xb[static_cast<std::size_t>(j)];
        for (int32_t i = 0; i <= ny; ++i) ys[static_cast<std::size_t>(2 * (ny + 1) + i)] = ys[static_cast<std::size_t>(3 * (ny + 1) + i)] = yb[static_cast<std::size_t>(i)];
    }
    float& at(int32_t i, int32_t j, int32_t k) { return v[static_cast<std::size_t>(((k - 1) * ny + (j - 1)) * nx + (i - 1))]; }
    float& topo(int32_t j, int32_t k) { return t[static_cast<std::size_t>((k - 1) * (nx + 1) + (j - 1))]; }
};

struct Call {
    int32_t ne = 4, nv = 3;
    double xmin = 0, xmax = 0, dx = 10, ymin = 0, ymax = 30, dy = 10;
    int32_t mode = 2, smooth = 0, vmode = 1, cubic = 0, ix = 1, iy = 1, iz = 1, trap = 0;
    float offset = 0, level = 0, base = 0, span = 0;
    double origin[3] = {0, 0, 0}, orient[6] = {0, 0, 0, 0, 1, 1};
    std::string name;
    float zmin = 0, zmax = 0;
    int32_t status = 99;
    std::vector<float> grid;

    // Runs MOD2GRD; the grid is returned north row first (row j = 1 first) for reading.
    std::vector<float> run(Model& m) {
        grid.assign(static_cast<std::size_t>(ne * nv), 12345.0f);
        MOD2GRD(&ne, &nv, &xmin, &xmax, &dx, &ymin, &ymax, &dy, &m.nx, &m.ny, &m.nz, m.xb.data(), m.yb.data(),
                m.zb.data(), nullptr, m.xc.data(), m.yc.data(), m.zc.data(), m.v.data(), m.t.data(), &mode, &smooth,
                &vmode, &cubic, &ix, &iy, &iz, &m.pad[0], &m.pad[1], &m.pad[2], &m.pad[3], &m.pad[4], &m.pad[5],
                &offset, nullptr, nullptr, &level, nullptr, &base, &span, &trap, m.xs.data(), m.ys.data(),
                m.nodes.data(), m.table.data(), &m.sina, &m.cosa, &m.tol, origin, orient, &zmin, &zmax, grid.data(),
                name.data(), static_cast<int32_t>(name.size()), &status);
        std::vector<float> north_first;
        for (int32_t j = 1; j <= nv; ++j)
            for (int32_t i = 1; i <= ne; ++i) north_first.push_back(grid[static_cast<std::size_t>((nv - j) * ne + i - 1)]);
        return north_first;
    }
    float node(int32_t i, int32_t j) const { return grid[static_cast<std::size_t>((nv - j) * ne + i - 1)]; }
};

TEST(MOD2GRD, RefusedRequestsWriteNothing) {
    testsupport::TempDir dir;
    Model m(4, 3, 5);
    struct Case {
        int32_t mode, ix, iy, iz, trap;
    };
    for (const Case c : {Case{0, 0, 1, 1, 0}, Case{0, 5, 1, 1, 0}, Case{1, 1, 0, 1, 0}, Case{2, 1, 1, 6, 0},
                         Case{5, 1, 1, 1, 0}, Case{15, 1, 1, 1, 0}, Case{25, 1, 1, 1, 0}, Case{0, 1, 1, 1, 1},
                         Case{14, 1, 1, 1, 1}, Case{3, 1, 1, 0, 1}, Case{10, 9, 1, 1, 0}, Case{1, 1, 4, 1, 0},
                         Case{21, 1, 0, 1, 0}, Case{11, 1, 4, 1, 0}, Case{20, 0, 1, 1, 0}, Case{13, 1, 1, 0, 1},
                         Case{23, 1, 1, 6, 1}, Case{2, 1, 1, 0, 1}}) {
        Call call;
        call.mode = c.mode;
        call.ix = c.ix;
        call.iy = c.iy;
        call.iz = c.iz;
        call.trap = c.trap;
        call.name = dir.file("refused.grd");
        call.run(m);
        EXPECT_EQ(call.status, -1) << "mode " << c.mode;
        EXPECT_EQ(call.grid[0], 12345.0f) << "mode " << c.mode;
        EXPECT_FALSE(std::filesystem::exists(call.name));
    }
    // On the rectilinear mesh the plans at the model level do not read IZ.
    for (int32_t mode : {13, 23}) {
        Call call;
        call.mode = mode;
        call.iz = 0;
        call.level = -15.0f;
        call.run(m);
        EXPECT_EQ(call.status, 0) << "mode " << mode;
        EXPECT_EQ(call.node(1, 1), m.at(1, 3, 2)) << "mode " << mode;
    }
    interp::reset_interval_memory();
}

TEST(MOD2GRD, PlanAtLayerTakesTheCellValues) {
    Model m(4, 3, 5);
    Call call;
    call.iz = 3;
    const auto g = call.run(m);
    EXPECT_EQ(call.status, 0);
    for (int32_t j = 1; j <= 3; ++j)
        for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(call.node(i, j), m.at(i, 4 - j, 3)) << i << " " << j;
    EXPECT_EQ(call.zmin, m.at(1, 1, 3));
    EXPECT_EQ(call.zmax, m.at(4, 3, 3));
    interp::reset_interval_memory();
}

// A mesh of a single column, row or layer is sampled like any other.
TEST(MOD2GRD, MeshesOfOneCellAlongAnAxis) {
    for (const auto& n : {std::array<int32_t, 3>{1, 3, 2}, std::array<int32_t, 3>{4, 1, 2},
                          std::array<int32_t, 3>{4, 3, 1}}) {
        Model m(n[0], n[1], n[2]);
        Call call;
        call.ne = n[0];
        call.nv = n[1];
        call.ymax = 10.0 * n[1];
        call.run(m);
        EXPECT_EQ(call.status, 0);
        for (int32_t j = 1; j <= n[1]; ++j)
            for (int32_t i = 1; i <= n[0]; ++i)
                EXPECT_EQ(call.node(i, j), m.at(i, n[1] + 1 - j, 1)) << n[0] << " x " << n[1] << " x " << n[2];
    }
    interp::reset_interval_memory();
}

TEST(MOD2GRD, CoreToleranceOfTheLocatingTests) {
    Model m(4, 3, 5);
    Call call;
    call.ne = 3;
    call.nv = 1;
    call.dx = 20.0;
    call.xmin = -10.008;      // first node at x = -0.008, within 0.01 of the mesh
    call.ymax = 20.0;
    call.dy = 10.0;           // y = 15
    auto g = call.run(m);
    EXPECT_EQ(g[0], m.at(1, 2, 1));
    call.xmin = -10.02;       // first node at x = -0.02: outside
    g = call.run(m);
    EXPECT_EQ(g[0], kEmpty);
    EXPECT_EQ(g[1], m.at(2, 2, 1));
    // Every side of the core, bare and inside padding cells: a node within
    // 0.01 of the core's edge is located in the mesh, one further out is not.
    // IX and IY are left holding the indices located for the last node, -1
    // for a coordinate outside.
    struct Case {
        double x, y;
        int32_t px1, px2, py1, py2;
        int32_t ix, iy;  // the indices located
    };
    for (const Case& c : {Case{39.992, 15, 0, 0, 0, 0, 4, 2}, Case{40.008, 15, 0, 0, 0, 0, 4, 2},
                          Case{40.012, 15, 0, 0, 0, 0, -1, 2}, Case{15, -0.008, 0, 0, 0, 0, 2, 1},
                          Case{15, -0.012, 0, 0, 0, 0, 2, -1}, Case{15, 30.008, 0, 0, 0, 0, 2, 3},
                          Case{15, 30.012, 0, 0, 0, 0, 2, -1}, Case{5, 15, 1, 0, 0, 0, -1, 2},
                          Case{15, 15, 1, 0, 0, 0, 2, 2}, Case{35, 15, 0, 1, 0, 0, -1, 2},
                          Case{29.995, 15, 0, 1, 0, 0, 3, 2}, Case{15, 5, 0, 0, 1, 0, 2, -1},
                          Case{15, 9.995, 0, 0, 1, 0, 2, 1}, Case{15, 25, 0, 0, 0, 1, 2, -1},
                          Case{15, 19.995, 0, 0, 0, 1, 2, 2}}) {
        m.pad[0] = c.px1;
        m.pad[1] = c.px2;
        m.pad[2] = c.py1;
        m.pad[3] = c.py2;
        Call one;
        one.ne = one.nv = 1;
        one.xmin = c.x - 5.0;
        one.ymax = c.y + 5.0;
        const float v = one.run(m)[0];
        EXPECT_EQ(v, c.ix > 0 && c.iy > 0 ? m.at(c.ix, c.iy, 1) : kEmpty) << c.x << ", " << c.y;
        EXPECT_EQ(one.ix, c.ix) << c.x << ", " << c.y;
        EXPECT_EQ(one.iy, c.iy) << c.x << ", " << c.y;
    }
    interp::reset_interval_memory();
}

TEST(MOD2GRD, SectionsInterpolateALinearModel) {
    Model m(8, 6, 8);
    auto f = [](double x, double y, double z) { return 1.0 + 0.1 * x + 0.2 * y + 0.05 * z; };
    for (int32_t k = 1; k <= 8; ++k)
        for (int32_t j = 1; j <= 6; ++j)
            for (int32_t i = 1; i <= 8; ++i) m.at(i, j, k) = static_cast<float>(f(m.xc[i - 1], m.yc[j - 1], m.zc[k - 1]));
    for (int32_t cubic : {0, 1}) {
        // A section at row 3: x across, elevation up.
        Call call;
        call.mode = 1;
        call.iy = 3;
        call.smooth = 1;
        call.cubic = cubic;
        // Nodes whose 64 neighbouring cells lie inside the mesh: x 17..57, elevations 70..40.
        call.ne = 5;
        call.nv = 4;
        call.xmin = 12.0;
        call.ymax = 75.0;
        call.dy = 10.0;
        call.run(m);
        for (int32_t i = 1; i <= call.ne; ++i)
            for (int32_t j = 1; j <= call.nv; ++j) {
                const double x = call.xmin + (i - 0.5) * call.dx, z = call.ymax - (j - 0.5) * call.dy;
                EXPECT_NEAR(call.node(i, j), f(x, m.yc[2], z), 1e-4) << "cubic " << cubic << " " << x << " " << z;
            }
    }
    interp::reset_interval_memory();
}

// Sections at a column or a row (plain, flattened along the topography of the
// section line, stretched) and rotated sections, each node taking its cell's
// value. The topography s = 100 - 0.2 x - 0.4 y is a plane, so the value on
// the section line is the plane at the model point.
TEST(MOD2GRD, SectionsAtAColumnOrRowAndRotated) {
    Model m(4, 4, 6);
    for (int32_t k = 1; k <= 5; ++k)
        for (int32_t j = 1; j <= 5; ++j) m.topo(j, k) = static_cast<float>(100.0 - 2.0 * (j - 1) - 4.0 * (k - 1));
    struct Case {
        int32_t mode, ix, iy;
        double x, y;       // the output node
        float level, offset, base, span;
        int32_t ci, cj, ck; // the cell whose value the node takes
    };
    // Rotated sections: origin (12, 7, 94), r3 = r4 = 0.6, r5 = r6 = 0.8; the
    // node (10, -20) at LEVEL 5 is the world point (24.8, 6.6, 75), in cell
    // (3, 1) whose four topography nodes average 93.
    for (const Case& c : {
             Case{0, 1, 1, 15.0, 75.0, 0.0f, 0.0f, 0.0f, 0.0f, 1, 2, 3},  // the first column
             Case{0, 4, 1, 15.0, 75.0, 0.0f, 0.0f, 0.0f, 0.0f, 4, 2, 3},  // the last
             Case{10, 2, 1, 15.0, 75.0, 0.0f, 88.0f, 0.0f, 0.0f, 2, 2, 3}, // s 91: z 72
             Case{11, 1, 3, 32.0, 75.0, 0.0f, 78.4f, 0.0f, 0.0f, 4, 3, 4}, // s 83.6: z 69.8
             Case{20, 3, 1, 15.0, 75.0, 0.0f, 0.0f, 49.0f, 20.0f, 3, 2, 1}, // s 89, f 2: z 93
             Case{21, 1, 1, 32.0, 75.0, 0.0f, 0.0f, 0.0f, 0.0f, 4, 1, 2},  // s 91.6, f 1: z 83.4
             Case{4, 1, 1, 10.0, -20.0, 5.0f, 0.0f, 0.0f, 0.0f, 3, 1, 3},
             Case{14, 1, 1, 10.0, -20.0, 5.0f, 100.0f, 0.0f, 0.0f, 3, 1, 2}, // z 75 - 93 + 100
             Case{24, 1, 1, 10.0, -20.0, 5.0f, 0.0f, 57.0f, 18.0f, 3, 1, 1}, // f 2: z 100 - 18 / 2
         }) {
        Call call;
        call.mode = c.mode;
        call.ix = c.ix;
        call.iy = c.iy;
        call.level = c.level;
        call.offset = c.offset;
        call.base = c.base;
        call.span = c.span;
        call.ne = call.nv = 1;
        call.xmin = c.x - 5.0;
        call.ymax = c.y + 5.0;
        const double origin[3] = {12.0, 7.0, 94.0}, orient[6] = {0.0, 0.0, 0.6, 0.6, 0.8, 0.8};
        std::copy(origin, origin + 3, call.origin);
        std::copy(orient, orient + 6, call.orient);
        call.run(m);
        EXPECT_EQ(call.status, 0) << "mode " << c.mode;
        EXPECT_EQ(call.node(1, 1), m.at(c.ci, c.cj, c.ck)) << "mode " << c.mode << " ix " << c.ix;
    }
    interp::reset_interval_memory();
}

// Beyond the outermost centres the cubic routine extrapolates the end cubic,
// whose clamped index repeats the end cell: with centre values 1..8 along x,
// p = (1, 1, 2, 3) at t = -0.25 gives 0.9453125 in the western half of the
// first cell, and p = (6, 7, 8, 8) at t = 1.25 gives 8.0546875 in the eastern
// half of the last.
TEST(MOD2GRD, CubicSectionExtrapolatesTheEndCells) {
    Model m(8, 6, 8);
    for (int32_t k = 1; k <= 8; ++k)
        for (int32_t j = 1; j <= 6; ++j)
            for (int32_t i = 1; i <= 8; ++i) m.at(i, j, k) = static_cast<float>(i);
    Call call;
    call.mode = 1;
    call.iy = 3;
    call.smooth = 1;
    call.cubic = 1;
    call.ne = 2;
    call.nv = 1;
    call.xmin = -35.0;
    call.dx = 75.0;           // x = 2.5 and 77.5
    call.ymax = 75.0;
    call.dy = 10.0;           // elevation 70
    call.run(m);
    EXPECT_EQ(call.status, 0);
    EXPECT_FLOAT_EQ(call.node(1, 1), 0.9453125f);
    EXPECT_FLOAT_EQ(call.node(2, 1), 8.0546875f);
    interp::reset_interval_memory();
}

TEST(MOD2GRD, TopographyAndThePlanBelowIt) {
    Model m(4, 4, 6);
    for (int32_t k = 1; k <= 5; ++k)
        for (int32_t j = 1; j <= 5; ++j) m.topo(j, k) = static_cast<float>(90.0 - 2.0 * (j - 1) - 1.0 * (k - 1));
    Call call;
    call.mode = -1;
    call.ne = 8;
    call.nv = 8;
    call.dx = 5.0;
    call.dy = 5.0;
    call.ymax = 40.0;
    call.run(m);
    for (int32_t i = 1; i <= 8; ++i)
        for (int32_t j = 1; j <= 8; ++j) {
            const double x = (i - 0.5) * 5.0, y = 40.0 - (j - 0.5) * 5.0;
            EXPECT_NEAR(call.node(i, j), 90.0 - 0.2 * x - 0.1 * y, 1e-4);
        }
    // MODE -1 has no model point: the same surface where the model's layers
    // span every elevation from 20 down to -40, 0 included.
    const auto surface = call.grid;
    for (double& z : m.zb) z -= 80.0;
    for (double& z : m.zc) z -= 80.0;
    call.run(m);
    EXPECT_EQ(call.grid, surface);
    // Air in the two top layers: 5 m below a flat topography at 100 lies in
    // layer 1 (missing), the search moves to layer 2 (missing), then layer 3.
    Model air(4, 4, 6);
    for (int32_t j = 1; j <= 4; ++j)
        for (int32_t i = 1; i <= 4; ++i) air.at(i, j, 1) = air.at(i, j, 2) = -1e31f;
    Call below;
    below.mode = 3;
    below.level = -5.0f;
    below.ne = 4;
    below.nv = 4;
    below.ymax = 40.0;
    below.run(air);
    EXPECT_EQ(below.node(2, 2), air.at(2, 3, 3));
    // Three missing layers: no value.
    for (int32_t j = 1; j <= 4; ++j)
        for (int32_t i = 1; i <= 4; ++i) air.at(i, j, 3) = -1e31f;
    below.run(air);
    EXPECT_EQ(below.node(2, 2), kEmpty);
    // 45 m below, in layer 5: missing there, the search stops on reaching the
    // last layer NZ = 6 without reading it; where layer 5 has a value it is taken.
    below.level = -45.0f;
    air.at(2, 3, 5) = -1e31f;
    below.run(air);
    EXPECT_EQ(below.node(2, 2), kEmpty);
    EXPECT_EQ(below.node(3, 2), air.at(3, 3, 5));
    interp::reset_interval_memory();
}

TEST(MOD2GRD, StretchedAndFlattenedPlans) {
    Model m(4, 4, 6);
    for (float& h : m.t) h = 95.0f;
    // Stretched plan at elevation LEVEL with SPAN 0: f = 1, z = ZB(1) - (s - LEVEL) = 100 - (95 - 72) = 77: layer 3.
    Call call;
    call.mode = 22;
    call.level = 72.0f;
    call.ne = 4;
    call.nv = 4;
    call.ymax = 40.0;
    call.run(m);
    EXPECT_EQ(call.node(1, 1), m.at(1, 4, 3));
    // Flattened plan: z = LEVEL - s + OFFSET = 72 - 95 + 80 = 57: layer 5.
    call.mode = 12;
    call.offset = 80.0f;
    call.run(m);
    EXPECT_EQ(call.node(3, 2), m.at(3, 3, 5));
    // At the model level ZB(1) + LEVEL = 100 - 15 = 85: layer 2.
    call.mode = 13;
    call.level = -15.0f;
    call.run(m);
    EXPECT_EQ(call.node(2, 4), m.at(2, 1, 2));
    interp::reset_interval_memory();
}

TEST(MOD2GRD, TrapezoidCarrierOfTheMeshItselfGivesTheSamePlans) {
    Model m(5, 4, 4);
    for (int32_t smooth : {0, 1}) {
        Call rect;
        rect.iz = 2;
        rect.smooth = smooth;
        rect.ne = 10;
        rect.nv = 8;
        rect.dx = 5.0;
        rect.dy = 5.0;
        rect.ymax = 40.0;
        const auto a = rect.run(m);
        Call trap = rect;
        trap.trap = 1;
        const auto b = trap.run(m);
        EXPECT_EQ(trap.status, 0);
        EXPECT_GT(m.tol, 0.0);
        for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-3) << "smooth " << smooth << " node " << k;
    }
    // Plans at an elevation on the carrier (topography 100, bottom at 60): the
    // layer holding the elevation, or no value below the model's bottom.
    struct Plan {
        int32_t mode;
        float level, offset;
        int32_t layer; // 0: no value
    };
    for (const Plan& p : {Plan{12, 70.0f, 95.0f, 4}, Plan{12, 70.0f, 85.0f, 0}, Plan{12, 70.0f, 125.0f, 1},
                          Plan{22, 82.0f, 0.0f, 2}, Plan{22, 65.0f, 0.0f, 4}, Plan{22, 55.0f, 0.0f, 0}}) {
        Call rect;
        rect.mode = p.mode;
        rect.level = p.level;
        rect.offset = p.offset;
        rect.ne = 10;
        rect.nv = 8;
        rect.dx = 5.0;
        rect.dy = 5.0;
        rect.ymax = 40.0;
        Call trap = rect;
        trap.trap = 1;
        const auto b = trap.run(m);
        EXPECT_EQ(trap.status, 0);
        EXPECT_EQ(b[0], p.layer == 0 ? kEmpty : m.at(1, 4, p.layer)) << p.mode << " " << p.level << " " << p.offset;
        const auto a = rect.run(m);
        for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k], b[k]) << p.mode << " " << p.level << " node " << k;
    }
    // The topography and the plan below it on the carrier, under a sloping
    // surface (90 at the first node, falling 2 per column and 1 per row of nodes).
    for (int32_t k = 1; k <= 5; ++k)
        for (int32_t j = 1; j <= 6; ++j) m.topo(j, k) = static_cast<float>(90.0 - 2.0 * (j - 1) - 1.0 * (k - 1));
    for (int32_t smooth : {0, 1}) {
        SCOPED_TRACE(smooth);
        Call rect;
        rect.ne = 10;
        rect.nv = 8;
        rect.dx = 5.0;
        rect.dy = 5.0;
        rect.ymax = 40.0;
        rect.smooth = smooth;
        // MODE -1 takes the bilinear surface on the carrier too, whatever SMOOTH.
        rect.mode = -1;
        Call trap = rect;
        trap.trap = 1;
        const auto surface = trap.run(m);
        EXPECT_EQ(trap.status, 0);
        for (int32_t i = 1; i <= 10; ++i)
            for (int32_t j = 1; j <= 8; ++j) {
                const double x = (i - 0.5) * 5.0, y = 40.0 - (j - 0.5) * 5.0;
                EXPECT_NEAR(trap.node(i, j), 90.0 - 0.2 * x - 0.1 * y, 1e-4) << i << " " << j;
            }
        EXPECT_EQ(rect.run(m), surface);
        // MODE 3 on the carrier keeps the given layer: by cell value every node
        // takes layer 2's cell, although its point (s - (ZB(1) - ZC(2)), 63 to
        // 75 m) lies in layer 3 or 4; interpolated, the point is the one the
        // rectilinear plan at LEVEL = ZC(2) - ZB(1) interpolates at.
        trap.mode = 3;
        trap.iz = 2;
        const auto below = trap.run(m);
        EXPECT_EQ(trap.status, 0);
        rect.mode = 3;
        rect.level = -15.0f;
        const auto plan = rect.run(m);
        for (int32_t i = 1; i <= 10; ++i)
            for (int32_t j = 1; j <= 8; ++j) {
                const std::size_t k = static_cast<std::size_t>((j - 1) * 10 + i - 1);
                if (smooth == 0)
                    EXPECT_EQ(below[k], m.at((i + 1) / 2, 4 - (j - 1) / 2, 2)) << i << " " << j;
                else
                    EXPECT_NEAR(below[k], plan[k], 1e-3) << i << " " << j;
            }
        if (smooth == 0)
            EXPECT_NE(plan, below);  // the rectilinear plan locates the point's own layer
    }
    interp::reset_interval_memory();
}

TEST(MOD2GRD, WritesTheGridFile) {
    testsupport::TempDir dir;
    Model m(4, 3, 5);
    Call call;
    call.iz = 4;
    call.ymin = 0.0;
    call.name = dir.file("plan.grd");
    call.run(m);
    ASSERT_EQ(call.status, 0);
    const auto stored = geosoft_test::stored_elements<float>(call.name);
    ASSERT_EQ(stored.size(), 12u);
    // Storage sense 1: the southern row first.
    EXPECT_EQ(stored[0], m.at(1, 1, 4));
    EXPECT_EQ(stored[11], m.at(4, 3, 4));
    EXPECT_EQ(geosoft_test::field<double>(call.name, 36), 5.0); // X0 = XMIN + DX/2
    EXPECT_EQ(call.zmin, m.at(1, 1, 4));
    interp::reset_interval_memory();
}

// Every argument the routine reads, missing in turn, refuses the call and
// writes nothing; the six single-precision geometry values of MOD2GRDS too.
TEST(MOD2GRD, EachMissingArgumentIsRefused) {
    Model m(4, 3, 5);
    Call c;
    float xmin = 0, xmax = 0, dx = 10, ymin = 0, ymax = 30, dy = 10;
    const auto call = [&](int skip, bool single) {
        const auto p = [skip](int k, auto* q) -> decltype(q) { return k == skip ? nullptr : q; };
        c.grid.assign(12, 12345.0f);
        c.status = 99;
        if (single)
            MOD2GRDS(&c.ne, &c.nv, p(0, &xmin), &xmax, p(1, &dx), p(2, &ymin), p(3, &ymax), p(4, &dy), &m.nx, &m.ny,
                     &m.nz, m.xb.data(), m.yb.data(), m.zb.data(), nullptr, m.xc.data(), m.yc.data(), m.zc.data(),
                     m.v.data(), m.t.data(), &c.mode, &c.smooth, &c.vmode, &c.cubic, &c.ix, &c.iy, &c.iz, &m.pad[0],
                     &m.pad[1], &m.pad[2], &m.pad[3], &m.pad[4], &m.pad[5], &c.offset, nullptr, nullptr, &c.level,
                     nullptr, &c.base, &c.span, &c.trap, m.xs.data(), m.ys.data(), m.nodes.data(), m.table.data(),
                     &m.sina, &m.cosa, &m.tol, c.origin, c.orient, &c.zmin, &c.zmax, c.grid.data(), "", 0, &c.status);
        else
            MOD2GRD(p(0, &c.ne), p(1, &c.nv), p(2, &c.xmin), &c.xmax, p(3, &c.dx), p(4, &c.ymin), p(5, &c.ymax),
                    p(6, &c.dy), p(7, &m.nx), p(8, &m.ny), p(9, &m.nz), p(10, m.xb.data()), p(11, m.yb.data()),
                    p(12, m.zb.data()), nullptr, p(13, m.xc.data()), p(14, m.yc.data()), p(15, m.zc.data()),
                    p(16, m.v.data()), p(17, m.t.data()), p(18, &c.mode), p(19, &c.smooth), p(20, &c.vmode),
                    p(21, &c.cubic), p(22, &c.ix), p(23, &c.iy), p(24, &c.iz), p(25, &m.pad[0]), p(26, &m.pad[1]),
                    p(27, &m.pad[2]), p(28, &m.pad[3]), p(29, &m.pad[4]), p(30, &m.pad[5]), p(31, &c.offset), nullptr,
                    nullptr, p(32, &c.level), nullptr, p(33, &c.base), p(34, &c.span), p(35, &c.trap),
                    p(36, m.xs.data()), p(37, m.ys.data()), p(38, m.nodes.data()), p(39, m.table.data()),
                    p(40, &m.sina), p(41, &m.cosa), p(42, &m.tol), p(43, c.origin), p(44, c.orient), p(45, &c.zmin),
                    p(46, &c.zmax), p(47, c.grid.data()), "", 0, &c.status);
    };
    const auto refused_without = [&](int first, int last) {
        call(-1, false);
        ASSERT_EQ(c.status, 0);
        ASSERT_NE(c.grid[0], 12345.0f);
        for (int skip = first; skip <= last; ++skip) {
            call(skip, false);
            EXPECT_EQ(c.status, -1) << "argument " << skip << " mode " << c.mode;
            EXPECT_EQ(c.grid[0], 12345.0f) << "argument " << skip << " mode " << c.mode;
        }
    };
    // A plan on the trapezoid carrier needs all but the section's orientation,
    c.trap = 1;
    refused_without(0, 42);
    refused_without(45, 47);
    // which a rotated section on the rectilinear mesh needs.
    c.trap = 0;
    c.mode = 4;
    c.level = 5.0f;
    refused_without(43, 44);
    call(-1, true);
    ASSERT_EQ(c.status, 0);
    for (int skip = 0; skip <= 4; ++skip) {
        call(skip, true);
        EXPECT_EQ(c.status, -1) << "single-precision argument " << skip;
        EXPECT_EQ(c.grid[0], 12345.0f) << "single-precision argument " << skip;
    }
    interp::reset_interval_memory();
}

// The padding layers bound the flattened and stretched plans on the
// rectilinear mesh: a level in a top or bottom padding layer has no value
// (only a trapezoid carrier reaches the whole mesh).
TEST(MOD2GRD, PaddingBoundsThePlansAtAnElevation) {
    Model m(4, 3, 6); // boundaries 100, 90, ..., 40; topography 100
    struct Case {
        int32_t mode, pz1, pz2;
        float level, offset;
        int32_t layer; // 0: no value
    };
    // Mode 12: z = LEVEL - 100 + OFFSET; mode 22 (SPAN 0): z = 100 - (100 - LEVEL) = LEVEL.
    for (const Case& k : {Case{12, 0, 0, 95, 100, 1}, Case{12, 1, 0, 95, 100, 0}, Case{12, 1, 0, 85, 100, 2},
                          Case{12, 0, 1, 45, 100, 0}, Case{12, 0, 0, 45, 100, 6}, Case{22, 1, 1, 95, 0, 0},
                          Case{22, 1, 1, 55, 0, 5}, Case{22, 1, 1, 45, 0, 0}, Case{22, 0, 0, 45, 0, 6}}) {
        m.pad[4] = k.pz1;
        m.pad[5] = k.pz2;
        Call call;
        call.mode = k.mode;
        call.level = k.level;
        call.offset = k.offset;
        call.run(m);
        ASSERT_EQ(call.status, 0);
        EXPECT_EQ(call.node(2, 2), k.layer == 0 ? kEmpty : m.at(2, 2, k.layer))
            << "mode " << k.mode << " padding " << k.pz1 << "/" << k.pz2 << " level " << k.level;
    }
    interp::reset_interval_memory();
}

// The carrier's tables are built once: a call with TOL above 0 and built
// tables keeps them and the caller's TOL, even where a side of length 0 left
// a table entry at 0; a call with tables not built builds them.
TEST(MOD2GRD, BuiltCarrierTablesAndTheirToleranceAreKept) {
    Model m(3, 3, 2);
    // Node (2, 2) moved onto node (1, 2): the first cell's top side has length 0.
    m.nodes[static_cast<std::size_t>(1 * (m.nx + 1) + 1)] = 0.0;
    Call call;
    call.trap = 1;
    call.iz = 2;
    call.ne = 3;
    call.run(m);
    ASSERT_EQ(call.status, 0);
    const double built = m.tol;
    ASSERT_GT(built, 0.0);
    m.tol = 0.25;
    call.run(m);
    EXPECT_EQ(m.tol, 0.25);
    std::fill(m.table.begin(), m.table.end(), 0.0);
    call.run(m);
    EXPECT_EQ(m.tol, built);
    interp::reset_interval_memory();
}

} // namespace
