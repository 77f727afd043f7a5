// Model and bounds file creation: the column surface (a planar topography with a
// blank patch comes back exactly), the layer stack and its blending, the command's
// checks, and the written files read back cell by cell by an independent reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/modelling/Module_inversion_modelling.h"
#include "app/modelling/Module_inversion_modelling_mesh.h"
#include "app/modelling/Module_inversion_modelling_model.h"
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
        ierr = 0;
    }
    static double plane(double x, double y) { return 100.0 + 0.01 * x - 0.02 * y; }
    bool readable = true;
    bool loads = true;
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
    UBCMeshDefinition mesh = small_mesh(0, 4, 10, 3, 10, 250, 5, 10);
    ModellingNode node;
    node.grid_file[0] = "topo.grd";
    PlaneSampler sampler;
    sampler.loads = false;
    std::string message;
    EXPECT_FALSE(column_surface(node, mesh, true, sampler, message));
    EXPECT_EQ(message, "The topography grid cannot be read: topo.grd");
    sampler.loads = true;
    sampler.extent_low = 1e9f;  // covers no column
    EXPECT_FALSE(column_surface(node, mesh, true, sampler, message));
}

TEST(ColumnSurface, CollinearSamplesTakeTheMean) {
    // One column wide: every sample on one line, no triangulation.
    std::vector<double> cx = {0, 5}, cy = {0, 5, 15, 25, 35};
    std::vector<float> surface = {10, -1e32f, 30, 50};
    ASSERT_TRUE(fill_blank_columns(1, 4, cx.data(), cy.data(), surface.data()));
    EXPECT_FLOAT_EQ(surface[1], 30.0f);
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

TEST_F(ModelCommand, CancelledDialogWritesNothingAndSaysNothing) {
    ui->plan_save_file({false, "", 1});
    EXPECT_NE(run(0, 1), 0);
    EXPECT_TRUE(ui->messages().empty());
    EXPECT_TRUE(fs::is_empty(dir.path()) || !fs::exists(dir.file("test.msh")));
}

} // namespace
