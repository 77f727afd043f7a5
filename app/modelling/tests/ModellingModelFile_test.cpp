// Model and bounds file creation: the column surface (a planar topography with a
// blank patch comes back exactly), the layer stack and its blending, the command's
// checks, and the written files read back cell by cell by an independent reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/modelling/Module_inversion_modelling_mesh.h"
#include "app/modelling/Module_inversion_modelling_model.h"
#include "app/items/ProgressBar.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace Module_inversion_modelling;
using Module_UBC_model_defs::UBCMeshDefinition;

// A plane z = 100 + 0.01 x - 0.02 y, blank inside `blank_x` (x range) and outside
// the grid's extent.
class PlaneSampler final : public ModelGridSampler {
public:
    void set_gridfile(const std::string& path) override { file_ = readable ? path : ""; }
    std::string gridfile() const override { return file_; }
    std::int32_t LoadGrid(bool) override { return loads ? 0 : -3; }
    void GetGridValues(std::int32_t n, const float* x, const float* y, float* z, std::int32_t& ierr) override {
        ++calls;
        for (std::int32_t k = 0; k < n; ++k) {
            const bool blank = (x[k] > blank_low && x[k] < blank_high) || x[k] < extent_low;
            z[k] = blank ? -1e32f : static_cast<float>(plane(x[k], y[k]));
        }
        ierr = samples ? 0 : -1;
    }
    static double plane(double x, double y) { return 100.0 + 0.01 * x - 0.02 * y; }
    bool readable = true;
    bool loads = true;
    bool samples = true;
    float blank_low = 1e30f, blank_high = -1e30f, extent_low = -1e30f;
    int calls = 0;

private:
    std::string file_;
};

UBCMeshDefinition small_mesh(double x0, int nx, double dx, int ny, double dy, double z0, int nz, double dz) {
    MeshDefinitionRecord d;
    d.min_val = {x0, 0.0, z0 - nz * dz, 0};
    d.max_val = {x0 + nx * dx, ny * dy, z0, 0};
    d.cell_size = {dx, dy, dz, 1};
    d.num_cells = {nx, ny, nz, 0};
    d.add_padding_cells = 0;
    UBCMeshDefinition mesh;
    std::string message;
    EXPECT_TRUE(determine_modelling_mesh(d, mesh, message)) << message;
    return mesh;
}

TEST(ColumnSurface, PlanarTopographyWithABlankPatchIsFilledExactly) {
    UBCMeshDefinition mesh = small_mesh(0, 30, 10, 20, 10, 200, 5, 10);
    ModellingNode node;
    node.grid_file[0] = "topo.grd";
    node.sensor_height[0] = 10.0f;
    PlaneSampler sampler;
    sampler.blank_low = 95;    // columns 10 to 14 blank
    sampler.blank_high = 145;
    sampler.extent_low = 20;   // and the first two columns, corners included
    std::string message;
    ASSERT_TRUE(column_surface(node, mesh, true, sampler, message)) << message;
    EXPECT_EQ(sampler.calls, 1) << "every column centre sampled in one call";
    double worst = 0;
    for (int i = 1; i <= 30; ++i)
        for (int j = 1; j <= 20; ++j)
            worst = std::max(worst, std::fabs(mesh.topography(i, j) -
                                              (PlaneSampler::plane(mesh.centres_x(i), mesh.centres_y(j)) + 10.0)));
    // The two blank columns at the edge lie outside the valid samples' hull: the
    // missing corners take the mean there, as the corners of the fill always do.
    double inner_worst = 0;
    for (int i = 3; i <= 30; ++i)
        for (int j = 1; j <= 20; ++j)
            inner_worst = std::max(inner_worst, std::fabs(mesh.topography(i, j) -
                                                          (PlaneSampler::plane(mesh.centres_x(i), mesh.centres_y(j)) + 10.0)));
    EXPECT_LT(inner_worst, 1e-3) << "the interior patch lies on the raised plane";
    EXPECT_GT(worst, 0.0);
}

TEST(ColumnSurface, WithoutTopographyEveryColumnIsTheTop) {
    UBCMeshDefinition mesh = small_mesh(0, 4, 10, 3, 10, 250, 5, 10);
    ModellingNode node;
    PlaneSampler sampler;
    std::string message;
    ASSERT_TRUE(column_surface(node, mesh, true, sampler, message));
    EXPECT_EQ(mesh.topography(2, 3), 250.0f);
    EXPECT_EQ(sampler.calls, 0);
    node.grid_file[0] = "topo.grd";
    ASSERT_TRUE(column_surface(node, mesh, false, sampler, message)) << "\"Use specified topo\" off";
    EXPECT_EQ(mesh.topography(4, 1), 250.0f);
}

TEST(ColumnSurface, AnUnreadableGridStopsTheRun) {
    struct Case {
        const char* what;
        std::function<void(PlaneSampler&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"not loaded", [](PlaneSampler& s) { s.loads = false; }, "The topography grid cannot be read: topo.grd"},
        {"not sampled", [](PlaneSampler& s) { s.samples = false; }, "The topography grid cannot be sampled: topo.grd"},
        {"no value over the mesh", [](PlaneSampler& s) { s.extent_low = 1e9f; },
         "The topography grid holds no value over the mesh: topo.grd"},
    };
    for (const Case& c : cases) {
        UBCMeshDefinition mesh = small_mesh(0, 4, 10, 3, 10, 250, 5, 10);
        ModellingNode node;
        node.grid_file[0] = "topo.grd";
        PlaneSampler sampler;
        c.spoil(sampler);
        std::string message;
        EXPECT_FALSE(column_surface(node, mesh, true, sampler, message)) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
    }
}

// A Surfer text grid of the plane z = 100 + 0.01 x - 0.02 y over x 0..150 and
// y 0..100, nodes 10 apart.
void write_plane_grid(const std::string& path) {
    std::ostringstream out;
    out << "DSAA\n16 11\n0 150\n0 100\n" << PlaneSampler::plane(0, 100) << " " << PlaneSampler::plane(150, 0) << "\n";
    for (int r = 0; r <= 10; ++r) {
        for (int c = 0; c <= 15; ++c) out << PlaneSampler::plane(10.0 * c, 10.0 * r) << " ";
        out << "\n";
    }
    std::ofstream(path) << out.str();
}

// The sampler over the numeric library: a grid file is read at the column
// centres (exact on a plane), with the topography offset; a grid not loaded
// gives no values; a file that does not read as a grid is not taken.
TEST(ColumnSurface, AGridFileIsSampledAtTheColumnCentres) {
    testsupport::TempDir dir;
    const std::string grid = dir.file("plane.grd");
    write_plane_grid(grid);
    UBCMeshDefinition mesh = small_mesh(0, 6, 20, 4, 20, 200, 3, 10);  // centres x 10..110, y 10..70
    ModellingNode node;
    node.grid_file[0] = grid;
    node.sensor_height[0] = 10.0f;
    NumericGridSampler sampler;
    std::string message;
    ASSERT_TRUE(column_surface(node, mesh, true, sampler, message)) << message;
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 4; ++j)
            EXPECT_NEAR(mesh.topography(i, j), PlaneSampler::plane(mesh.centres_x(i), mesh.centres_y(j)) + 10.0, 1e-3)
                << i << " " << j;
    const float x[2] = {75, 500}, y[2] = {25, 25};
    float z[2] = {0, 0};
    std::int32_t ierr = 0;
    sampler.GetGridValues(2, x, y, z, ierr);
    EXPECT_GE(ierr, 0);
    EXPECT_NEAR(z[0], PlaneSampler::plane(75, 25), 1e-3);
    EXPECT_LE(z[1], -1e30f) << "outside the grid";

    // Set again, the grid is not loaded until LoadGrid: no values.
    sampler.set_gridfile(grid);
    EXPECT_EQ(sampler.gridfile(), grid);
    z[0] = 7.0f;
    sampler.GetGridValues(1, x, y, z, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(z[0], 7.0f);

    // Through the window's loader: the node's grid loads; no grid or a file that
    // is no grid gives -1, and the run stops on it.
    init_modelling_node_table();
    ThreeD_Graphic_Item item;
    state().current_modelling_node = allocate_modelling_node(item);
    std::int32_t status = 5;
    current_node().grid_file[0] = grid;
    load_grid_onto_form(sampler, 0, status);
    EXPECT_EQ(status, 0);
    const std::string junk = dir.file("junk.grd");
    std::ofstream(junk) << "not a grid\n";
    for (const std::string& file : {std::string(), junk}) {
        SCOPED_TRACE(file);
        current_node().grid_file[0] = file;
        load_grid_onto_form(sampler, 0, status);
        EXPECT_EQ(status, -1);
        EXPECT_EQ(sampler.gridfile(), "");
    }
    node.grid_file[0] = junk;
    EXPECT_FALSE(column_surface(node, mesh, true, sampler, message));
    EXPECT_EQ(message, "The topography grid cannot be read: " + junk);
    reset_state();
}

TEST(ColumnSurface, CollinearSamplesTakeTheMean) {
    // One column wide: every sample on one line, no triangulation.
    std::vector<double> cx = {0, 5}, cy = {0, 5, 15, 25, 35};
    std::vector<float> surface = {10, -1e32f, 30, 50};
    ASSERT_TRUE(fill_blank_columns(1, 4, cx.data(), cy.data(), surface.data()));
    EXPECT_FLOAT_EQ(surface[1], 30.0f);
    // Nothing blank: nothing changes.
    std::vector<float> full = {10, -1e30f + 1e25f, 30, 50};
    const std::vector<float> before = full;
    ASSERT_TRUE(fill_blank_columns(1, 4, cx.data(), cy.data(), full.data()));
    EXPECT_EQ(full, before);
}

// Blank fill on lattices: the fill triangulates only the samples the blank
// columns need. Every filled value must be the linear interpolation in a
// Delaunay triangle of ALL samples holding the column (found here by brute
// force over every triple of samples), as the plain form's values are; where
// every such triangle gives one value, both forms give it.
struct LatticeCase {
    const char* name;
    std::vector<double> widths_x, widths_y;
    std::vector<std::pair<int, int>> blanks;  // (i, j), 1-based
    unsigned random_blanks_seed = 0;          // else about a quarter blank at random
};

double lattice_relief(double x, double y) { return 10.0 * std::sin(x / 7.0) + 0.004 * x * y - 0.03 * y; }

std::vector<double> lattice_centres(const std::vector<double>& widths) {
    std::vector<double> c(widths.size() + 1, 0.0);
    double edge = 1000.0;
    for (std::size_t k = 0; k < widths.size(); ++k) {
        c[k + 1] = edge + widths[k] / 2.0;
        edge += widths[k];
    }
    return c;
}

// The values at (px, py) of the triangles of samples that hold it and whose
// circumcircle has no sample inside (a relative margin for the triangulation's
// own tolerance).
std::vector<double> delaunay_values_at(double px, double py, const std::vector<double>& sx,
                                       const std::vector<double>& sy, const std::vector<double>& sz) {
    std::vector<double> values;
    const std::size_t n = sx.size();
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t b = a + 1; b < n; ++b)
            for (std::size_t c = b + 1; c < n; ++c) {
                const double d = (sx[b] - sx[a]) * (sy[c] - sy[a]) - (sx[c] - sx[a]) * (sy[b] - sy[a]);
                if (std::fabs(d) < 1e-9) continue;
                const double l1 = ((sx[b] - px) * (sy[c] - py) - (sx[c] - px) * (sy[b] - py)) / d;
                const double l2 = ((sx[c] - px) * (sy[a] - py) - (sx[a] - px) * (sy[c] - py)) / d;
                const double l3 = 1.0 - l1 - l2;
                if (l1 < -1e-9 || l2 < -1e-9 || l3 < -1e-9) continue;
                // Circumcentre and radius.
                const double bx = sx[b] - sx[a], by = sy[b] - sy[a], cx = sx[c] - sx[a], cy = sy[c] - sy[a];
                const double e = 2.0 * (bx * cy - by * cx);
                const double ux = (cy * (bx * bx + by * by) - by * (cx * cx + cy * cy)) / e;
                const double uy = (bx * (cx * cx + cy * cy) - cx * (bx * bx + by * by)) / e;
                const double r2 = ux * ux + uy * uy;
                bool empty = true;
                for (std::size_t s = 0; s < n && empty; ++s) {
                    const double dx = sx[s] - sx[a] - ux, dy = sy[s] - sy[a] - uy;
                    empty = dx * dx + dy * dy >= r2 * (1.0 - 1e-5);
                }
                if (empty) values.push_back(l1 * sz[a] + l2 * sz[b] + l3 * sz[c]);
            }
    return values;
}

TEST(ColumnSurface, FillOnTheSamplesNearBlanksIsTheDelaunayFillOfAllSamples) {
    const std::vector<double> uniform11(11, 10.0), uniform9(9, 10.0), uniform10(10, 10.0), uniform8(8, 10.0);
    const std::vector<double> padded_x = {80, 40, 20, 10, 10, 10, 10, 10, 20, 40, 80};
    const std::vector<double> padded_y = {40, 20, 10, 10, 10, 10, 20, 40};
    std::vector<LatticeCase> cases = {
        {"one blank", uniform11, uniform9, {{6, 5}}},
        {"block and diagonal", uniform11, uniform9, {{3, 3}, {4, 3}, {5, 3}, {3, 4}, {4, 4}, {5, 4}, {8, 2}, {9, 3}, {10, 4}}},
        {"edge and corners", uniform10, uniform8, {{1, 1}, {2, 1}, {1, 2}, {10, 8}, {5, 1}, {6, 1}, {10, 4}}},
        {"padded, plus-shaped hole", padded_x, padded_y, {{6, 4}, {5, 4}, {7, 4}, {6, 3}, {6, 5}, {1, 8}}},
        {"padded, hole at the coarse edge", padded_x, padded_y, {{2, 2}, {2, 3}, {3, 2}, {11, 5}, {10, 5}}},
    };
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> width(1, 4);
        LatticeCase random{"random", {}, {}, {}, seed};
        for (int k = 0; k < 10; ++k) random.widths_x.push_back(5.0 * width(rng));
        for (int k = 0; k < 8; ++k) random.widths_y.push_back(5.0 * width(rng));
        cases.push_back(random);
    }
    for (const LatticeCase& lc : cases) {
        SCOPED_TRACE(std::string(lc.name) + " " + std::to_string(lc.random_blanks_seed));
        const int nx = static_cast<int>(lc.widths_x.size()), ny = static_cast<int>(lc.widths_y.size());
        const std::vector<double> cx = lattice_centres(lc.widths_x), cy = lattice_centres(lc.widths_y);
        std::vector<float> surface(static_cast<std::size_t>(nx) * ny);
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i)
                surface[static_cast<std::size_t>(i - 1 + (j - 1) * nx)] = static_cast<float>(lattice_relief(cx[i], cy[j]));
        std::mt19937 rng(lc.random_blanks_seed);
        std::bernoulli_distribution blank(0.25);
        for (std::size_t c = 0; c < surface.size(); ++c)
            if (lc.random_blanks_seed != 0 && blank(rng)) surface[c] = -1e32f;
        for (const auto& [i, j] : lc.blanks) surface[static_cast<std::size_t>(i - 1 + (j - 1) * nx)] = -1e32f;

        // The samples as the fill sees them: valid columns, missing corners at the mean.
        std::vector<double> sx, sy, sz;
        double sum = 0.0;
        int valid = 0;
        for (int i = 1; i <= nx; ++i)
            for (int j = 1; j <= ny; ++j) {
                const float v = surface[static_cast<std::size_t>(i - 1 + (j - 1) * nx)];
                if (v > -1e30f) {
                    sx.push_back(static_cast<float>(cx[i]));
                    sy.push_back(static_cast<float>(cy[j]));
                    sz.push_back(v);
                    sum += v;
                    ++valid;
                }
            }
        const float mean = static_cast<float>(sum / valid);
        for (const auto& [i, j] : std::vector<std::pair<int, int>>{{1, 1}, {nx, 1}, {1, ny}, {nx, ny}})
            if (!(surface[static_cast<std::size_t>(i - 1 + (j - 1) * nx)] > -1e30f)) {
                sx.push_back(static_cast<float>(cx[i]));
                sy.push_back(static_cast<float>(cy[j]));
                sz.push_back(mean);
            }

        std::vector<float> near = surface, all = surface;
        ASSERT_TRUE(fill_blank_columns(nx, ny, cx.data(), cy.data(), near.data(), BlankFill::kNearBlanks));
        ASSERT_TRUE(fill_blank_columns(nx, ny, cx.data(), cy.data(), all.data(), BlankFill::kAllSamples));
        int checked = 0;
        for (int i = 1; i <= nx; ++i)
            for (int j = 1; j <= ny; ++j) {
                const std::size_t c = static_cast<std::size_t>(i - 1 + (j - 1) * nx);
                if (surface[c] > -1e30f) {
                    EXPECT_EQ(near[c], surface[c]);
                    continue;
                }
                ++checked;
                const std::vector<double> values =
                    delaunay_values_at(static_cast<float>(cx[i]), static_cast<float>(cy[j]), sx, sy, sz);
                ASSERT_FALSE(values.empty()) << "column " << i << ", " << j;
                const auto delaunay = [&](float v) {
                    return std::any_of(values.begin(), values.end(),
                                       [&](double w) { return std::fabs(v - w) <= 1e-4 * (1.0 + std::fabs(w)); });
                };
                EXPECT_TRUE(delaunay(near[c])) << "column " << i << ", " << j << ": " << near[c];
                EXPECT_TRUE(delaunay(all[c])) << "column " << i << ", " << j << ": " << all[c];
                const auto [low, high] = std::minmax_element(values.begin(), values.end());
                if (*high - *low <= 1e-5 * (1.0 + std::fabs(*low)))
                    EXPECT_NEAR(near[c], all[c], 1e-4 * (1.0 + std::fabs(all[c]))) << "column " << i << ", " << j;
            }
        EXPECT_GT(checked, 0);
    }
}

// Centres that do not increase along an axis are not a lattice the shortcut
// takes: every sample goes into the triangulation. Running west from east, or
// folded back (a column near a blank one in space but far from it in index).
TEST(ColumnSurface, CentresNotIncreasingAreFilledOnEverySample) {
    const std::vector<std::vector<double>> lattices{{0, 50, 40, 30, 20, 10}, {0, 0, 100, 200, 5, 300}};
    for (const std::vector<double>& cx : lattices) {
        SCOPED_TRACE(cx[2]);
        const std::vector<double> cy = {0, 5, 15, 25, 35};
        std::vector<float> surface(20);
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= 5; ++i)
                surface[static_cast<std::size_t>(i - 1 + (j - 1) * 5)] = static_cast<float>(lattice_relief(cx[i], cy[j]));
        surface[3] = surface[8] = surface[13] = -1e32f;  // column i = 4 in rows 1 to 3
        surface[7] = -1e32f;
        std::vector<float> near = surface, all = surface;
        ASSERT_TRUE(fill_blank_columns(5, 4, cx.data(), cy.data(), near.data(), BlankFill::kNearBlanks));
        ASSERT_TRUE(fill_blank_columns(5, 4, cx.data(), cy.data(), all.data(), BlankFill::kAllSamples));
        EXPECT_EQ(near, all);
        for (const std::size_t c : {3, 7, 8, 13}) EXPECT_GT(near[c], -1e30f) << c;
    }
}

// A column at or below -1e30 has no value: one holding -1e30 exactly is filled
// like any blank one, here on a plane the fill reproduces.
TEST(ColumnSurface, AColumnAtTheNoValueLimitIsFilled) {
    const std::vector<double> cx = {0, 0, 10, 20, 30, 40}, cy = {0, 0, 10, 20, 30};
    const auto plane = [](double x, double y) { return static_cast<float>(100.0 + 2.0 * x - 0.5 * y); };
    for (const BlankFill method : {BlankFill::kNearBlanks, BlankFill::kAllSamples}) {
        std::vector<float> surface(20);
        for (int j = 1; j <= 4; ++j)
            for (int i = 1; i <= 5; ++i) surface[static_cast<std::size_t>(i - 1 + (j - 1) * 5)] = plane(cx[i], cy[j]);
        surface[7] = -1e30f;   // (3, 2) at the limit
        surface[11] = -1e31f;  // (2, 3) below it
        ASSERT_TRUE(fill_blank_columns(5, 4, cx.data(), cy.data(), surface.data(), method));
        EXPECT_NEAR(surface[7], plane(20, 10), 1e-3);
        EXPECT_NEAR(surface[11], plane(10, 20), 1e-3);
    }
}

TEST(LayerBlending, ChangesAreSoftenedOverTheUpperLayersSoftness) {
    // Cells 5 thick: layer 1 in cells 1-4, layer 2 in 5-12.
    const int nz = 12;
    std::vector<float> cells(nz + 1, 2.0f), rock(nz + 1, 0.0f), fraction(nz + 1, 0.0f);
    for (int k = 1; k <= 4; ++k) cells[static_cast<std::size_t>(k)] = 1.0f;
    std::vector<double> nodes(nz + 2);
    for (int k = 1; k <= nz + 1; ++k) nodes[static_cast<std::size_t>(k)] = -5.0 * (k - 1);
    std::vector<float> softness(33, 0.0f);
    softness[1] = 12.0f;
    blend_column(nz, cells.data(), nodes.data(), softness.data(), rock.data(), fraction.data());
    EXPECT_EQ(rock[5], 1.0f);
    EXPECT_FLOAT_EQ(fraction[5], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(fraction[6], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(fraction[7], 0.0f);
    EXPECT_EQ(rock[8], 0.0f);
    EXPECT_EQ(rock[4], 0.0f);

    softness[1] = 0.0f;
    std::fill(rock.begin(), rock.end(), 0.0f);
    blend_column(nz, cells.data(), nodes.data(), softness.data(), rock.data(), fraction.data());
    EXPECT_EQ(rock[5], 1.0f) << "softness 0: m = 1";
    EXPECT_EQ(fraction[5], 0.0f);

    // A short run below the change: the blend is a third of the span from the top
    // of the first ground cell to the bottom of that run (cells 1 to 5, 25 thick:
    // 8.33, m = 2), not the softness; the next change blends with none (softness 0).
    std::fill(cells.begin(), cells.end(), 3.0f);
    cells[1] = cells[2] = 1.0f;
    cells[3] = cells[4] = cells[5] = 2.0f;
    softness[1] = 100.0f;
    softness[2] = 0.0f;
    std::fill(rock.begin(), rock.end(), 0.0f);
    std::fill(fraction.begin(), fraction.end(), 0.0f);
    blend_column(nz, cells.data(), nodes.data(), softness.data(), rock.data(), fraction.data());
    EXPECT_EQ(rock[3], 1.0f);
    EXPECT_FLOAT_EQ(fraction[3], 0.5f);
    EXPECT_EQ(rock[4], 1.0f);
    EXPECT_EQ(fraction[4], 0.0f);
    EXPECT_EQ(rock[5], 0.0f);
    EXPECT_EQ(rock[6], 2.0f);
    EXPECT_EQ(fraction[6], 0.0f);
    EXPECT_EQ(rock[7], 0.0f);

    // A change near the bottom: the blend stops at the last cell.
    std::fill(cells.begin(), cells.end(), 1.0f);
    cells[12] = 2.0f;
    softness[1] = 100.0f;
    std::fill(rock.begin(), rock.end(), 0.0f);
    blend_column(nz, cells.data(), nodes.data(), softness.data(), rock.data(), fraction.data());
    EXPECT_EQ(rock[12], 1.0f);
}

TEST(LayerStack, AirLayersAndRockTypes) {
    UBCMeshDefinition mesh = small_mesh(0, 2, 10, 2, 10, 100, 10, 10);
    mesh.topography.redim({{1, 2}, {1, 2}});
    mesh.topography(1, 1) = mesh.topography(1, 2) = 100.0f;
    mesh.topography(2, 1) = mesh.topography(2, 2) = 70.0f;  // three air cells
    ModellingNode node;
    node.layer_count = 3;
    node.layer_thickness[1] = 20;
    node.layer_thickness[2] = 30;
    node.layer_thickness[3] = 20;
    node.layer_rock_index = {};
    node.layer_rock_index[1] = 4;
    node.layer_rock_index[2] = 0;   // "None"
    node.layer_rock_index[3] = 7;
    CellModelRecord cells;
    cells.model_cells.redim({{1, 2}, {1, 2}, {1, 10}});
    cells.model_cell_extras.redim({{0, 2}, {1, 2}, {1, 2}, {1, 10}});
    int columns = 0;
    for (int under : {0, 1}) {
        node.layers_under_topo = under;
        stack_layers(node, mesh, cells, [&](std::int32_t) { ++columns; });
        std::vector<float> first, second;
        for (int k = 1; k <= 10; ++k) {
            first.push_back(cells.model_cells(1, 1, k));
            second.push_back(cells.model_cells(2, 2, k));
        }
        EXPECT_EQ(first, (std::vector<float>{4, 4, 0, 0, 0, 7, 7, 0, 0, 0})) << "no air: layers from the top";
        if (under == 1)
            EXPECT_EQ(second, (std::vector<float>{-1e32f, -1e32f, -1e32f, 4, 4, 0, 0, 0, 7, 7}))
                << "layers start at the ground";
        else
            EXPECT_EQ(second, (std::vector<float>{-1e32f, -1e32f, -1e32f, 0, 0, 7, 7, 0, 0, 0}))
                << "air uses up the first layer's thickness";
    }
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(cells.model_cell_extras(kBlendRock, 1, 1, 6), 0.0f) << "a change below a rockless layer blends with none";
    // Column surfaces that do not cover the mesh are a run-time failure.
    for (const std::array<int, 2>& top : {std::array<int, 2>{1, 2}, std::array<int, 2>{2, 1}}) {
        mesh.topography.redim({{1, top[0]}, {1, top[1]}});
        EXPECT_THROW(stack_layers(node, mesh, cells, {}), std::out_of_range) << top[0] << " x " << top[1];
    }
}

// ---- the command, end to end ----------------------------------------------------------------

const char* kModelReader = R"PY(
import sys, numpy
def tokens(text): return text.replace(',', ' ').split()
def widths(lines, count):
    out = []
    while len(out) < count:
        for t in tokens(lines.pop(0)):
            if '*' in t:
                n, w = t.split('*'); out += [float(w)] * int(n)
            else: out.append(float(t))
    return numpy.array(out[:count])
lines = [l for l in open(sys.argv[1]).read().splitlines() if l.strip()]
nx, ny, nz = (int(t) for t in tokens(lines.pop(0))[:3])
x0, y0, z0 = (float(t) for t in tokens(lines.pop(0))[:3])
dx, dy, dz = widths(lines, nx), widths(lines, ny), widths(lines, nz)
xc = x0 + numpy.cumsum(dx) - dx / 2; yc = y0 + numpy.cumsum(dy) - dy / 2
ztop = z0 - numpy.concatenate([[0], numpy.cumsum(dz)])[:-1]
raw = open(sys.argv[2], 'rb').read()
assert raw.count(b'\r\n') == nx * ny * nz
model = numpy.array([float(l) for l in raw.decode().split('\r\n')[:-1]]).reshape((ny, nx, nz))
# Expected from the rules: ground = plane + offset; air above; layer 1 (density 2.5)
# 30 thick from the ground, then layer 2 (density 3.0) to the bottom; values less
# the background 2.0; air -100.
offset, background = float(sys.argv[3]), 2.0
bad = 0
for j in range(ny):
    for i in range(nx):
        ground = numpy.float32(100.0 + 0.01 * numpy.float32(xc[i]) - 0.02 * numpy.float32(yc[j])) + offset
        depth = 0.0; bottom = 30.0; layer = 1
        for k in range(nz):
            depth += dz[k] / 2
            if ztop[k] > ground:
                want = -100.0; bottom += dz[k]
            else:
                if depth > bottom and layer == 1:
                    layer = 2; bottom = 1e32
                want = (2.5 if layer == 1 else 3.0) - background
            depth += dz[k] / 2
            if abs(model[j, i, k] - want) > 1e-4: bad += 1
print(bad, nx * ny * nz)
)PY";

class ModelCommand : public ::testing::Test {
protected:
    void SetUp() override {
        init_modelling_node_table();
        Module_UBC_model_defs::state() = Module_UBC_model_defs::State{};
        auto& rocks = Module_UBC_model_defs::state();
        rocks.rock_types.resize(4);
        rocks.rock_types[1].name = "Cover";
        rocks.rock_types[1].density[0] = 2.5f;
        rocks.rock_types[1].density[1] = 2.4f;
        rocks.rock_types[1].density[2] = 2.6f;
        rocks.rock_types[2].name = "Basement";
        rocks.rock_types[2].density[0] = 3.0f;
        rocks.rock_type_count = 2;
        ThreeD_Graphic_Item item;
        state().current_modelling_node = allocate_modelling_node(item);
        ModellingNode& node = current_node();
        node.layer_count = 2;
        node.layers_under_topo = 1;
        node.layer_thickness[1] = 30;
        node.layer_thickness[2] = 1000;
        node.layer_rock_name[1] = "Cover";
        node.layer_rock_name[2] = "Basement";
        update_layer_rock_indexes(node);
        node.regional_background[2] = 2.0f;
        node.grid_file[0] = "topo.grd";
        node.sensor_height[0] = 5.0f;
        // A mesh file of 12 x 9 x 16 cells from (0, 0), top 140.
        UBCMeshDefinition mesh = small_mesh(0, 12, 25, 9, 25, 140, 16, 5);
        node.mesh_file = dir.file("in.msh");
        ASSERT_TRUE(Module_UBC_model_defs::write_ubc_mesh(node.mesh_file, mesh));
        sampler.blank_low = 100;
        sampler.blank_high = 160;
    }
    void TearDown() override {
        reset_state();
        Module_UBC_model_defs::state() = Module_UBC_model_defs::State{};
    }
    std::int32_t run(int index, int property) {
        ModelFileCommand c;
        c.index = index;
        c.property_index = property;
        return create_model_file(c, sampler, nullptr, {});
    }
    testsupport::TempDir dir;
    platform::ScopedScriptedUi ui;
    PlaneSampler sampler;
};

TEST_F(ModelCommand, DensityModelMatchesTheIndependentReaderCellByCell) {
    ui->plan_save_file({true, dir.file("test.den"), 1});
    ASSERT_EQ(run(0, 1), 0);
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back(), "Model files have been created");
    const auto& call = ui->calls.front();
    EXPECT_EQ(call.title, "Select the UBC model file to create");
    ASSERT_TRUE(fs::exists(dir.file("test.msh"))) << "the mesh copy beside the model";
    const auto out = oracle::run_python(dir, kModelReader, dir.file("test.msh") + " " + dir.file("test.den") + " 5");
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, "0 1728\n");
}

TEST_F(ModelCommand, BoundsFileUsesTheRockRanges) {
    current_node().regional_background[3] = -1.0f;
    current_node().regional_background[4] = 1.0f;
    ui->plan_save_file({true, dir.file("test.bnd"), 1});
    ASSERT_EQ(run(1, 1), 0);
    const std::string bounds = testsupport::TempDir::read(dir.file("test.bnd"));
    EXPECT_NE(bounds.find(" 4.00000E-01 6.00000E-01\r\n"), std::string::npos) << "cover: 2.4 - 2 .. 2.6 - 2";
}

TEST_F(ModelCommand, RefusalsWriteNothing) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int property;
        const char* message;
    };
    const Case cases[] = {
        {"no property", [] {}, -1, "You have not selected a property to export"},
        {"no mesh", [] { current_node().mesh_file.clear(); }, 1, "You have not specified a mesh file"},
        {"missing mesh", [this] { current_node().mesh_file = dir.file("gone.msh"); }, 1,
         "The specified mesh file does not exist"},
        {"unreadable grid", [this] { sampler.loads = false; }, 1, "The topography grid cannot be read: topo.grd"},
        {"property past the table", [] {}, 5,
         "An error occurred while creating the requested model file: Subscript out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        ui->calls.clear();
        c.arrange();
        ui->plan_save_file({true, dir.file("x.den"), 1});
        EXPECT_NE(run(0, c.property), 0);
        ASSERT_FALSE(ui->messages().empty());
        EXPECT_EQ(ui->messages().back(), c.message);
        EXPECT_FALSE(fs::exists(dir.file("x.den")));
        sampler.loads = true;
    }
}

// The save dialog offers the property's extension, or "bnd" for a bounds file,
// with the property's own filter for susceptibility and density and the combined
// one for every other property, bounds files included.
TEST_F(ModelCommand, TheDialogOffersThePropertysNameAndFilter) {
    const std::string combined = "*.sus;*.den;*.res;*.con;*.chg;*.bnd";
    struct Case {
        int index, property;
        const char* name;
        const char* extension;
        std::string pattern;
    };
    const Case cases[] = {
        {1, 0, "*.bnd", "bnd", "*.sus"}, {0, 0, "*.sus", "sus", "*.sus"}, {0, 1, "*.den", "den", "*.den"},
        {0, 2, "*.res", "res", combined}, {0, 3, "*.con", "con", combined}, {1, 4, "*.bnd", "bnd", combined},
        {0, 4, "*.chg", "chg", combined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" property ") + std::to_string(c.property));
        ui->calls.clear();
        ui->plan_save_file({false, "", 1});
        EXPECT_NE(run(c.index, c.property), 0);
        ASSERT_EQ(ui->calls.size(), 1u);
        const auto& file = ui->calls.front().file;
        EXPECT_EQ(file.initial_name, c.name);
        EXPECT_EQ(file.default_extension, c.extension);
        ASSERT_FALSE(file.filter.empty());
        EXPECT_EQ(file.filter.front().second, c.pattern);
    }
}

TEST_F(ModelCommand, CancelledDialogWritesNothingAndSaysNothing) {
    ui->plan_save_file({false, "", 1});
    EXPECT_NE(run(0, 1), 0);
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_TRUE(fs::is_empty(dir.path()) || !fs::exists(dir.file("test.msh")));
}

// A mesh file that does not read ends the run with the reader's own message:
// no dialog, no file, no closing message. A mesh copy that cannot be written
// and a model file that cannot be written end it without the closing message.
TEST_F(ModelCommand, AFailingReadOrWriteEndsTheRunWithoutTheClosingMessage) {
    std::ofstream(current_node().mesh_file) << "not a mesh\n";
    EXPECT_NE(run(0, 1), 0);
    EXPECT_TRUE(ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile).empty());
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_NE(ui->messages()[0], "Model files have been created");

    SetUp();
    ui->calls.clear();
    ui->plan_save_file({true, dir.file("missing/x.den"), 1});
    EXPECT_NE(run(0, 1), 0);
    EXPECT_FALSE(fs::exists(dir.file("missing/x.den")));
    for (const std::string& m : ui->messages()) EXPECT_NE(m, "Model files have been created");

    ui->calls.clear();
    fs::create_directories(dir.file("taken.den"));  // the model's name is a folder's
    ui->plan_save_file({true, dir.file("taken.den"), 1});
    EXPECT_NE(run(0, 1), 0);
    EXPECT_TRUE(fs::exists(dir.file("taken.msh"))) << "the mesh copy comes first";
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back().rfind("An error occured while writing the model file: ", 0), 0u)
        << ui->messages().back();
}

// The layer stage shows the progress bar from 0 to nx, one step and one yield
// per x column, before the writer takes the bar over; a mesh wider than the
// columns taken at a time has every column stacked and reported, in order.
TEST_F(ModelCommand, TheLayerStageShowsItsProgressAndYieldsPerColumn) {
    for (const int nx : {12, 35}) {
        SCOPED_TRACE(nx);
        SetUp();
        ui->calls.clear();
        if (nx != 12)
            ASSERT_TRUE(Module_UBC_model_defs::write_ubc_mesh(current_node().mesh_file, small_mesh(0, nx, 25, 2, 25, 140, 16, 5)));
        struct Bar final : items::ProgressBar {
            std::vector<std::string> events;
            void set_value(std::int32_t v) override { events.push_back("value " + std::to_string(v)); }
            void set_maximum(std::int32_t m) override { events.push_back("maximum " + std::to_string(m)); }
            void set_visible(bool v) override { events.push_back(v ? "shown" : "hidden"); }
        } bar;
        std::vector<std::size_t> yields;  // the bar's events when each yield came
        ui->plan_save_file({true, dir.file("test.den"), 1});
        ModelFileCommand c;
        c.property_index = 1;
        ASSERT_EQ(create_model_file(c, sampler, &bar, [&] { yields.push_back(bar.events.size()); }), 0);
        std::vector<std::string> expected = {"value 0", "maximum " + std::to_string(nx), "shown"};
        for (int i = 1; i <= nx; ++i) expected.push_back("value " + std::to_string(i));
        ASSERT_GE(bar.events.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(bar.events.begin(), bar.events.begin() + static_cast<long>(expected.size())),
                  expected);
        ASSERT_EQ(yields.size(), static_cast<std::size_t>(nx));
        for (std::size_t i = 0; i < yields.size(); ++i) EXPECT_EQ(yields[i], 4 + i) << "after the value of column " << i + 1;
        // The bottom cell of every column is in the second layer (rock 2).
        const auto& cells = state().CellModel.model_cells;
        for (int i = 1; i <= nx; ++i)
            for (int j = 1; j <= 2; ++j) EXPECT_EQ(cells(i, j, 16), 2.0f) << i << " " << j;
    }
}

// A mesh one cell wide, long or deep is a mesh like any other: the run writes
// one value per cell.
TEST_F(ModelCommand, AMeshOfOneCellInADirectionIsWritten) {
    const std::array<int, 3> sizes[] = {{12, 9, 1}, {1, 9, 16}, {12, 1, 16}, {1, 1, 1}};
    for (const auto& [nx, ny, nz] : sizes) {
        SCOPED_TRACE(testing::Message() << nx << " x " << ny << " x " << nz);
        SetUp();
        ui->calls.clear();
        // Written by hand: the mesh definition of the node window asks for two cells at least.
        std::ostringstream mesh;
        mesh << nx << " " << ny << " " << nz << "\n0 0 140\n";
        for (const auto& [n, width] : {std::pair{nx, 25}, std::pair{ny, 25}, std::pair{nz, 5}}) {
            for (int c = 0; c < n; ++c) mesh << width << " ";
            mesh << "\n";
        }
        std::ofstream(current_node().mesh_file) << mesh.str();
        ui->plan_save_file({true, dir.file("thin.den"), 1});
        ASSERT_EQ(run(0, 1), 0);
        EXPECT_EQ(ui->messages().back(), "Model files have been created");
        std::istringstream in(testsupport::TempDir::read(dir.file("thin.den")));
        std::size_t values = 0;
        for (double v; in >> v;) ++values;
        EXPECT_EQ(values, static_cast<std::size_t>(nx * ny * nz));
    }
}

// Without layers, or with layers but an empty rock-type table, the layer stage
// is skipped: no cell is air and every cell holds the one value of cells
// without a rock type.
TEST_F(ModelCommand, WithoutLayersOrRockTypesNoCellIsAir) {
    for (const bool no_rocks : {false, true}) {
        SCOPED_TRACE(no_rocks ? "empty rock-type table" : "no layers");
        SetUp();
        if (no_rocks)
            Module_UBC_model_defs::state().rock_type_count = 0;
        else
            current_node().layer_count = 0;
        ui->calls.clear();
        ui->plan_save_file({true, dir.file("flat.den"), 1});
        ASSERT_EQ(run(0, 1), 0);
        std::istringstream in(testsupport::TempDir::read(dir.file("flat.den")));
        std::vector<double> values;
        for (double v; in >> v;) values.push_back(v);
        ASSERT_EQ(values.size(), 12u * 9u * 16u);
        EXPECT_EQ(std::count(values.begin(), values.end(), values[0]), static_cast<long>(values.size()));
        EXPECT_NE(values[0], -100.0) << "not the air value";
    }
}

} // namespace
