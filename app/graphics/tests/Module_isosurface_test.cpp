// The iso-surface of the block model: the constructor driven through its members,
// cell-index space turned into model and display coordinates, normals and
// triangle turns, the set-up rules, failures and their messages, draping and the
// trapezoidal mapping.
#include "app/graphics/Module_isosurface.h"

#include <GL/gl.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/blockmodel/Module_UBC_model_defs_limits.h"
#include "app/graphics/IsosurfaceConstructor.h"
#include "app/graphics/tests/PrimitiveTestSupport.h"
#include "app/scene/ViewIsosurface.h"
#include "app/scene/WorldDisplay.h"
#include "platform/ComponentRegistry.h"
#include "platform/ScriptedUiServices.h"

namespace {

using Module_UBC_model_defs::UBCMeshDefinition;

// The constructor with a count of the value hand-overs.
class CountingConstructor final : public graphics::IsosurfaceConstructor {
public:
    // Static, because the registry's factory makes the instance and the test never holds it. The
    // count therefore outlives a single test and has to be set to zero before use.
    static inline int loads = 0;
    void Clear() override { inner_->Clear(); }
    std::int32_t SetDimensions(std::int32_t nx, std::int32_t ny, std::int32_t nz) override {
        return inner_->SetDimensions(nx, ny, nz);
    }
    std::int32_t GetDimensions(std::int32_t& nx, std::int32_t& ny, std::int32_t& nz) override {
        return inner_->GetDimensions(nx, ny, nz);
    }
    std::int32_t SetClipCells(std::int32_t w, std::int32_t e, std::int32_t s, std::int32_t n, std::int32_t t,
                              std::int32_t b) override {
        return inner_->SetClipCells(w, e, s, n, t, b);
    }
    void LoadValues(std::span<const float> values) override {
        ++loads;
        inner_->LoadValues(values);
    }
    std::int32_t Compute(std::int32_t o, bool s, float iso, std::int32_t& extra) override {
        return inner_->Compute(o, s, iso, extra);
    }
    std::int32_t VertexCount() override { return inner_->VertexCount(); }
    std::int32_t TriangleCount() override { return inner_->TriangleCount(); }
    std::int32_t GetVertices(std::int32_t w, std::span<double> v) override { return inner_->GetVertices(w, v); }
    std::int32_t GetNormals(std::int32_t w, std::span<float> n) override { return inner_->GetNormals(w, n); }
    std::int32_t GetTriangles(std::int32_t w, std::span<std::int32_t> t) override {
        return inner_->GetTriangles(w, t);
    }

private:
    // The real marching-cubes constructor does the work, so statuses, counts and geometry that
    // pass through here are the ones the module would get without the counter.
    std::unique_ptr<graphics::IsosurfaceConstructor> inner_ = graphics::make_marching_cubes_constructor();
};

// A constructor that hands out chosen vertices in cell-index space (one triangle),
// as another component might: positions outside the lattice of cell centres too.
class IndexSpaceConstructor final : public graphics::IsosurfaceConstructor {
public:
    // Holds x, y, z triples shared by all instances, so a test can fill it before the registry has
    // made the constructor. VertexCount derives from its length: nine numbers are three vertices.
    static inline std::vector<double> positions;
    void Clear() override {}
    std::int32_t SetDimensions(std::int32_t nx, std::int32_t ny, std::int32_t nz) override {
        // Remembered so that GetDimensions answers with the size last set, as a constructor
        // holding a model would.
        size_ = {nx, ny, nz};
        return 0;
    }
    std::int32_t GetDimensions(std::int32_t& nx, std::int32_t& ny, std::int32_t& nz) override {
        nx = size_[0];
        ny = size_[1];
        nz = size_[2];
        return 0;
    }
    std::int32_t SetClipCells(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t) override {
        return 0;
    }
    void LoadValues(std::span<const float>) override {}
    std::int32_t Compute(std::int32_t, bool, float, std::int32_t&) override { return 0; }
    std::int32_t VertexCount() override { return static_cast<std::int32_t>(positions.size() / 3); }
    std::int32_t TriangleCount() override { return 1; }
    std::int32_t GetVertices(std::int32_t, std::span<double> v) override {
        // Copies the whole list without looking at the size of v, so the caller must have sized
        // its buffer from VertexCount.
        std::copy(positions.begin(), positions.end(), v.begin());
        return VertexCount();
    }
    std::int32_t GetNormals(std::int32_t, std::span<float> n) override {
        // Zero normals are enough here, since the test that uses this class compares positions
        // only.
        std::fill(n.begin(), n.end(), 0.0f);
        return VertexCount();
    }
    std::int32_t GetTriangles(std::int32_t, std::span<std::int32_t> t) override {
        // The triangle names vertices 0, 1 and 2, so positions must hold at least three vertices
        // before a computation.
        t[0] = 0;
        t[1] = 1;
        t[2] = 2;
        return 1;
    }

private:
    std::array<std::int32_t, 3> size_{};
};

// A block mesh of nx x ny x nz cells from (1000, 2000) with a top at 500, cell
// widths growing outward, and values `ball_radius` - distance to `centre`.
constexpr int kNx = 14, kNy = 12, kNz = 10;
// The ball spans x 1042 to 1098, y 2030 to 2086 and z 422 to 478. The cell centres reach from
// 1010.5 to 1199.5, 2009.5 to 2158.5 and 491.5 down to 378.5, so the surface closes inside the
// lattice and no part of it is cut off at a mesh face.
constexpr double kCentre[3] = {1070.0, 2058.0, 450.0};
constexpr double kRadius = 28.0;

// Replaces the whole block-model state first, so clip cells, draping or trapezoidal nodes set by
// an earlier test cannot leak into this model. The arrays are then built from the counts, which
// must agree with them.
void make_block_model() {
    auto& m = Module_UBC_model_defs::state();
    m = Module_UBC_model_defs::State{};
    UBCMeshDefinition& mesh = m.UBCMesh;
    mesh.nx = kNx;
    mesh.ny = kNy;
    mesh.nz = kNz;
    // Fills one axis with arrays counted from 1: n widths, n + 1 nodes and n centres. Widths stay
    // positive and the sign carries the direction, so the z nodes descend from 500 to 370 while x
    // and y ascend.
    const auto axis = [](int n, double origin, double sign, BasicArray<double>& widths, BasicArray<double>& nodes,
                         BasicArray<double>& centres) {
        widths.redim({{1, n}});
        nodes.redim({{1, n + 1}});
        centres.redim({{1, n}});
        nodes(1) = origin;
        for (int i = 1; i <= n; ++i) {
            // For the 14 cells along x the middle of the count is 7.5, so cell 1 is 8 + 2 * 6.5 =
            // 21 wide and cell 7 is 9 wide. Uneven widths make a mistake between nodes, centres
            // and indices show up as a wrong position.
            widths(i) = 8.0 + 2.0 * std::abs(i - (n + 1) / 2.0);
            nodes(i + 1) = nodes(i) + sign * widths(i);
            // The midpoint of the two nodes: the first x cell runs from 1000 to 1021 and has its
            // centre at 1010.5.
            centres(i) = (nodes(i) + nodes(i + 1)) / 2.0;
        }
    };
    axis(kNx, 1000.0, 1.0, mesh.widths_x, mesh.nodes_x, mesh.centres_x);
    axis(kNy, 2000.0, 1.0, mesh.widths_y, mesh.nodes_y, mesh.centres_y);
    axis(kNz, 500.0, -1.0, mesh.widths_z, mesh.nodes_z, mesh.centres_z);
    // Unlike the mesh arrays, the values are counted from 0: 14 * 12 * 10 cells give indices 0 to
    // 1679.
    m.UBCModel.cell_values.redim({{0, kNx * kNy * kNz - 1}});
    for (int k = 1; k <= kNz; ++k)
        for (int j = 1; j <= kNy; ++j)
            for (int i = 1; i <= kNx; ++i) {
                const double d = std::sqrt(std::pow(mesh.centres_x(i) - kCentre[0], 2) +
                                           std::pow(mesh.centres_y(j) - kCentre[1], 2) +
                                           std::pow(mesh.centres_z(k) - kCentre[2], 2));
                // x runs fastest, then y, then z from the top down, and the 1-based cell numbers
                // are lowered by one to fit. Values are positive inside the ball, negative outside
                // and zero at distance 28, so level 0 describes its surface.
                m.UBCModel.cell_values((i - 1) + kNx * ((j - 1) + kNy * (k - 1))) = static_cast<float>(kRadius - d);
            }
}

// The module, the view and the block model keep their data in global state, and the constructor
// lives in a global registry. The fixture puts all of these back on both sides of a test so that
// the order of tests does not matter.
class IsosurfaceTest : public testing::Test {
protected:
    void SetUp() override {
        // Some tests put their own factory under the same name, so the usual one is registered
        // again before anything is computed.
        graphics::register_isosurface_constructor();
        platform::ComponentRegistry::instance().release_all();
        Module_isosurface::state() = Module_isosurface::State{};
        view3d::reset_view_state();
        view3d::view_isosurface() = view3d::ViewIsosurface{};
        // A non-zero value marks the surface as shown. With 0 the vertices, normals and triangles
        // would be dropped after the computation and the tests would have nothing to measure.
        view3d::view_isosurface().isosurface_shown = -1;
        make_block_model();
    }
    void TearDown() override {
        // Undoes a factory a test may have swapped in, including the one that returns null, before
        // other tests use the registry.
        graphics::register_isosurface_constructor();
        platform::ComponentRegistry::instance().release_all();
        Module_UBC_model_defs::state() = Module_UBC_model_defs::State{};
        view3d::reset_view_state();
        view3d::view_isosurface() = view3d::ViewIsosurface{};
        Module_isosurface::state() = Module_isosurface::State{};
    }

    // create_isosurface into the view's state at level 0.
    std::int32_t create(float level = 0.0f) {
        auto& v = view3d::view_isosurface();
        std::int32_t status = 0;
        // The view's own members are the output arguments, so a second call works on top of the
        // last result. That lets the tests see whether a failure keeps the earlier surface or
        // empties it.
        Module_isosurface::create_isosurface(-1, level, v.isosurface_vertex_count, v.isosurface_vertices,
                                            v.isosurface_normals, v.isosurface_triangle_count, v.isosurface_triangles,
                                            v.isosurface_extra, status);
        return status;
    }
    // Collects the messages the module raises, so a test can compare their texts and order or
    // check that there were none.
    platform::ScopedScriptedUi ui_;
};

TEST_F(IsosurfaceTest, TheBallsSurfaceLandsOnTheBallInDisplayCoordinates) {
    auto& world = view3d::world_display();
    world.WorldOrigin = {1000.0, 2000.0, 400.0};
    world.WorldScale = 0.5f;
    world.DisplayOffset = {10.0f, -5.0f, 2.0f};
    world.VerticalExaggeration = 2.0f;
    ASSERT_EQ(create(), 0);
    const auto& v = view3d::view_isosurface();
    // Without vertices the loop below would not run, worst would stay 0 and the distance check
    // would pass on an empty surface.
    ASSERT_GT(v.isosurface_vertex_count, 50);
    ASSERT_GT(v.isosurface_triangle_count, 50);
    EXPECT_EQ(v.isosurface_vertices.size(), 3u * v.isosurface_vertex_count);
    double worst = 0.0;
    for (int i = 0; i < v.isosurface_vertex_count; ++i) {
        // Back from display to model coordinates.
        const double x = (v.isosurface_vertices[3 * i] + 10.0) / 0.5 + 1000.0;
        // The display offset is subtracted after scaling, so going back adds it: y has offset -5
        // and the line takes 5 away. The ball's centre at y 2058 is shown at 58 * 0.5 + 5 = 34.
        const double y = (v.isosurface_vertices[3 * i + 1] - 5.0) / 0.5 + 2000.0;
        // Vertical exaggeration comes last on the way out and so is undone first. The centre at z
        // 450 is shown at (50 * 0.5 - 2) * 2 = 46, and 46 / 2 + 2 = 25, 25 / 0.5 + 400 = 450 leads
        // back.
        const double z = (v.isosurface_vertices[3 * i + 2] / 2.0 + 2.0) / 0.5 + 400.0;
        const double r = std::sqrt(std::pow(x - kCentre[0], 2) + std::pow(y - kCentre[1], 2) + std::pow(z - kCentre[2], 2));
        worst = std::max(worst, std::fabs(r - kRadius));
    }
    // Vertices are interpolated between cell centres, while the distance to the ball's centre does
    // not change linearly along such an edge. They therefore lie near the radius and not exactly
    // on it.
    EXPECT_LT(worst, 1.5) << "within a small share of the 8 to 20 wide cells";
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(IsosurfaceTest, NormalsPointAwayFromHigherValuesAndTrianglesTurnWithThem) {
    ASSERT_EQ(create(), 0);
    const auto& v = view3d::view_isosurface();
    // Adding 0.0 turns the stored floats into doubles, which the array's braces need to avoid a
    // narrowing conversion.
    const auto position = [&](int i) {
        return std::array<double, 3>{v.isosurface_vertices[3 * i] + 0.0, v.isosurface_vertices[3 * i + 1] + 0.0,
                                     v.isosurface_vertices[3 * i + 2] + 0.0};
    };
    // Display coordinates with the identity world transform are model coordinates.
    int outward_normals = 0, outward_turns = 0;
    for (int i = 0; i < v.isosurface_vertex_count; ++i) {
        const auto p = position(i);
        // The dot product of the normal with the line from the ball's centre to the vertex. It is
        // positive when the normal points outward, which is the way the values fall in this model.
        const double d = (p[0] - kCentre[0]) * v.isosurface_normals[3 * i] +
                         (p[1] - kCentre[1]) * v.isosurface_normals[3 * i + 1] +
                         (p[2] - kCentre[2]) * v.isosurface_normals[3 * i + 2];
        outward_normals += d > 0 ? 1 : 0;
    }
    for (int t = 0; t < v.isosurface_triangle_count; ++t) {
        const auto a = position(v.isosurface_triangles[3 * t]);
        const auto b = position(v.isosurface_triangles[3 * t + 1]);
        const auto c = position(v.isosurface_triangles[3 * t + 2]);
        // Two edges from the first corner. Their cross product points to the side from which the
        // corners run counter-clockwise.
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        // The whole sum is compared with 0 before the choice of 1 or 0. A triangle without area
        // gives 0 and is not counted, so the equality below also rules out such triangles.
        outward_turns += n[0] * (a[0] - kCentre[0]) + n[1] * (a[1] - kCentre[1]) + n[2] * (a[2] - kCentre[2]) > 0 ? 1 : 0;
    }
    EXPECT_EQ(outward_normals, v.isosurface_vertex_count);
    EXPECT_EQ(outward_turns, v.isosurface_triangle_count);
}

TEST_F(IsosurfaceTest, IndexSpaceLandsOnCellCentresAndTheLastCentreStaysPut) {
    // Values rising with depth only: the surface is a level plane, its vertices on
    // the z edges of every column, the first and last columns included.
    auto& m = Module_UBC_model_defs::state();
    // The values are replaced before the first create. Later the mesh size would be unchanged and
    // the new values would not be handed to the constructor.
    for (int k = 0; k < kNz; ++k)
        for (int j = 0; j < kNy; ++j)
            for (int i = 0; i < kNx; ++i) m.UBCModel.cell_values(i + kNx * (j + kNy * k)) = static_cast<float>(k);
    // Level 3.5 lies midway between the values 3 and 4 of layers 4 and 5, whose centres are at
    // 449.5 and 439.5. The plane belongs at 444.5, which differs from the node at 444 between
    // these two layers.
    ASSERT_EQ(create(3.5f), 0);
    const auto& v = view3d::view_isosurface();
    // The limits start far outside the mesh, so a surface without vertices would fail the
    // comparisons after the loop.
    double x_low = 1e300, x_high = -1e300, y_high = -1e300;
    for (int i = 0; i < v.isosurface_vertex_count; ++i) {
        x_low = std::min<double>(x_low, v.isosurface_vertices[3 * i]);
        x_high = std::max<double>(x_high, v.isosurface_vertices[3 * i]);
        y_high = std::max<double>(y_high, v.isosurface_vertices[3 * i + 1]);
        // Halfway between the centres of layers 4 and 5 (counted from 1 at the top).
        EXPECT_NEAR(v.isosurface_vertices[3 * i + 2], (m.UBCMesh.centres_z(4) + m.UBCMesh.centres_z(5)) / 2.0, 1e-3);
    }
    EXPECT_NEAR(x_low, m.UBCMesh.centres_x(1), 1e-3) << "index 0: the first cell's centre";
    // The last centre is at 1199.5 and the far node at 1210, so the tolerance tells the two apart
    // clearly.
    EXPECT_NEAR(x_high, m.UBCMesh.centres_x(kNx), 1e-3) << "index nx - 1: the last centre, not the far node";
    EXPECT_NEAR(y_high, m.UBCMesh.centres_y(kNy), 1e-3);
}

TEST_F(IsosurfaceTest, IndicesOffTheLatticeLandOnTheMeshFaces) {
    // Per axis: beyond the last centre the last interval carries on up to the far
    // node, and no further; from -1 down everything lands on the first node, while
    // an index between -1 and 0 extends the first interval backwards.
    platform::ComponentRegistry::instance().register_factory(graphics::kIsosurfaceConstructorName,
                                                             [] { return std::make_unique<IndexSpaceConstructor>(); });
    const auto& mesh = Module_UBC_model_defs::state().UBCMesh;
    // The arrays are held by reference into the block-model state, so that state must not be
    // replaced while the table is in use.
    struct Axis {
        int count;
        const BasicArray<double>& nodes;
        const BasicArray<double>& centres;
        const BasicArray<double>& widths;
        double sign;
    };
    const Axis axes[3] = {{kNx, mesh.nodes_x, mesh.centres_x, mesh.widths_x, 1.0},
                          {kNy, mesh.nodes_y, mesh.centres_y, mesh.widths_y, 1.0},
                          {kNz, mesh.nodes_z, mesh.centres_z, mesh.widths_z, -1.0}};
    // The expected position is a plain function of the axis. One row can then be checked against
    // x, y and z, each with its own widths and direction.
    struct Row {
        const char* name;
        double index;   // as an offset from 0 (below) or from count - 1 (above)
        bool from_end;
        double (*expected)(const Axis&);
    };
    // Half a step is half the distance between neighbouring centres. On x the first two cells are
    // 21 and 19 wide, so the centres are 20 apart and index -0.5 lands at 1010.5 - 10 = 1000.5,
    // just short of the first node at 1000. At the other end, half a step further gives 1199.5 +
    // 10 = 1209.5, before the far node at 1210.
    const Row rows[] = {
        {"first centre", 0.0, false, [](const Axis& a) { return a.centres(1); }},
        {"half a step back", -0.5, false,
         [](const Axis& a) { return a.centres(1) - a.sign * 0.5 * (a.widths(1) + a.widths(2)) / 2.0; }},
        {"index -1: the first node", -1.0, false, [](const Axis& a) { return a.nodes(1); }},
        {"far below: the first node", -7.25, false, [](const Axis& a) { return a.nodes(1); }},
        {"last centre", 0.0, true, [](const Axis& a) { return a.centres(a.count); }},
        {"half a step past the last centre", 0.5, true,
         [](const Axis& a) {
             return a.centres(a.count) + a.sign * 0.5 * (a.widths(a.count - 1) + a.widths(a.count)) / 2.0;
         }},
        {"index count: the far node", 1.0, true, [](const Axis& a) { return a.nodes(a.count + 1); }},
        {"far beyond: the far node", 6.5, true, [](const Axis& a) { return a.nodes(a.count + 1); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IndexSpaceConstructor::positions.clear();
        // Writes the same vertex three times, because the constructor's one triangle needs three.
        // For rows measured from the end, offset 0 becomes index 13 on x, 11 on y and 9 on z.
        for (int v = 0; v < 3; ++v)
            for (const Axis& a : axes)
                IndexSpaceConstructor::positions.push_back(row.from_end ? a.count - 1 + row.index : row.index);
        std::int32_t vertex_count = 0, triangle_count = 0, extra = 0, status = 0;
        std::vector<double> vertices;
        std::vector<float> normals;
        std::vector<std::int32_t> triangles;
        // The values have no influence on the result: this constructor ignores them, and its
        // Compute reports success for any level.
        const auto& values = Module_UBC_model_defs::state().UBCModel.cell_values;
        // Called directly instead of through create, so the positions arrive as doubles and can be
        // held to 1e-6 against the mesh arrays.
        Module_isosurface::compute_isosurface(false, 0.0f, 0, false, kNx, kNy, kNz,
                                              std::span<const float>(values.data(), values.size()), 0, 0, 0, 0, 0, 0,
                                              vertex_count, vertices, normals, triangle_count, triangles, extra,
                                              status);
        ASSERT_EQ(status, 0);
        ASSERT_EQ(vertex_count, 3);
        // The first vertex is enough, as the three are identical; its components are x, y and z in
        // the order of the axes table.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(vertices[static_cast<std::size_t>(c)], row.expected(axes[c]), 1e-6) << c;
    }
    EXPECT_TRUE(ui_->messages().empty());
}

TEST_F(IsosurfaceTest, ValuesAreHandedOverOnlyWhenTheMeshSizeChanges) {
    CountingConstructor::loads = 0;
    platform::ComponentRegistry::instance().register_factory(graphics::kIsosurfaceConstructorName,
                                                             [] { return std::make_unique<CountingConstructor>(); });
    ASSERT_EQ(create(), 0);
    ASSERT_EQ(create(1.0f), 0);
    // A new level alone needs no second hand-over: the constructor still holds the values from the
    // first call.
    EXPECT_EQ(CountingConstructor::loads, 1);
    // Another size.
    auto& m = Module_UBC_model_defs::state();
    // The value array must shrink together with the mesh: 14 * 12 * 9 cells are 1512 values. The
    // status of the following create is left unchecked because only the second hand-over is of
    // interest.
    m.UBCMesh.nz = kNz - 1;
    m.UBCModel.cell_values.redim({{0, kNx * kNy * (kNz - 1) - 1}});
    create();
    EXPECT_EQ(CountingConstructor::loads, 2);
}

TEST_F(IsosurfaceTest, AHiddenSurfaceIsNotKept) {
    view3d::view_isosurface().isosurface_shown = 0;
    ASSERT_EQ(create(), 0);
    const auto& v = view3d::view_isosurface();
    EXPECT_EQ(v.isosurface_vertex_count, 0);
    EXPECT_TRUE(v.isosurface_vertices.empty());
    EXPECT_TRUE(v.isosurface_normals.empty());
    EXPECT_TRUE(v.isosurface_triangles.empty());
    // After a hidden computation this count does not tell how many triangles are stored, so it
    // must not be used to index the emptied array.
    EXPECT_GT(v.isosurface_triangle_count, 0) << "the triangle count keeps its value";
}

TEST_F(IsosurfaceTest, FailuresAndTheirMessages) {
    // No surface at this level: status -1 and no message.
    EXPECT_EQ(create(1000.0f), -1);
    // The values stay below 28, so no cell edge crosses level 1000. An absent surface is an
    // ordinary result, told by the status alone.
    EXPECT_TRUE(ui_->messages().empty());
    EXPECT_EQ(view3d::view_isosurface().isosurface_vertex_count, 0);

    // A clip window the model cannot hold: its message, and the last surface stays.
    ASSERT_EQ(create(), 0);
    // Taken after a successful run, so the checks below can tell a kept surface from one that was
    // emptied.
    const auto kept = view3d::view_isosurface().isosurface_vertex_count;
    // Clipping seven cells at either end takes up all 14 cells along x and leaves nothing to
    // compute in.
    Module_UBC_model_defs::state().UBCMesh.clip_cells = {7, 7, 0, 0, 0, 0};
    EXPECT_LT(create(), 0);
    // Comparing the whole list also shows that the two calls before this one added no message.
    EXPECT_EQ(ui_->messages(),
              std::vector<std::string>{"The isosurface could not be calculated using the specified model clip values"});
    EXPECT_EQ(view3d::view_isosurface().isosurface_vertex_count, kept);

    // A model size the constructor refuses.
    Module_UBC_model_defs::state().UBCMesh.clip_cells = {};
    // One cell along x has a single centre and so no interval to interpolate across. The clip
    // cells are cleared first, so that the refusal comes from the size.
    Module_UBC_model_defs::state().UBCMesh.nx = 1;
    EXPECT_LT(create(), 0);
    // The clip message is still in the list, so the newest entry is the one to look at.
    EXPECT_EQ(ui_->messages().back(), "The model could not be loaded into the isosurface constructor");
    EXPECT_EQ(view3d::view_isosurface().isosurface_vertex_count, kept);

    // A computation asked for while one runs.
    Module_UBC_model_defs::state().UBCMesh.nx = kNx;
    // Sets the flag by hand to stand for a running computation. The refused call does not belong
    // to that computation, so the test has to clear the flag itself.
    Module_isosurface::state().constructor_busy = true;
    EXPECT_EQ(create(), -1);
    Module_isosurface::state().constructor_busy = false;
    // Success here shows that the refused size, the bad clip window and the busy refusal leave
    // nothing behind that blocks a later computation.
    EXPECT_EQ(create(), 0);
}

TEST_F(IsosurfaceTest, AConstructorThatCannotBeMadeIsReported) {
    platform::ComponentRegistry::instance().register_factory(
        graphics::kIsosurfaceConstructorName, []() -> std::unique_ptr<platform::Component> { return nullptr; });
    EXPECT_EQ(create(), -1);
    EXPECT_EQ(ui_->messages(), std::vector<std::string>{"The isosurface constructor could not be initialised"});
    // The flag stays false, so the module does not take the missing constructor for a usable one.
    EXPECT_FALSE(Module_isosurface::state().constructor_ready);
}

TEST_F(IsosurfaceTest, TheBlockModelResetClearsTheConstructor) {
    ASSERT_EQ(create(), 0);
    EXPECT_TRUE(Module_isosurface::state().constructor_ready);
    view3d::view_isosurface().isosurface_value = 5.0f;
    // The call goes to the block-model module, yet it reaches the view's surface level and the
    // constructor as well. The three checks that follow cover both sides of that connection.
    Module_UBC_model_defs::reset_model_value_limits();
    EXPECT_EQ(view3d::view_isosurface().isosurface_value, -1e32f);
    EXPECT_EQ(Module_UBC_model_defs::model_value_limits().minimum, 1e32f);
    auto* component = platform::ComponentRegistry::instance().get_as<graphics::IsosurfaceConstructor>(
        graphics::kIsosurfaceConstructorName);
    std::int32_t nx = 0, ny = 0, nz = 0;
    // A negative status means that no model is loaded, so the next surface has to set the size and
    // load the values again.
    EXPECT_LT(component->GetDimensions(nx, ny, nz), 0) << "the constructor forgot its model";
}

TEST_F(IsosurfaceTest, TheSurfaceIsDrapedBelowTheTopography) {
    ASSERT_EQ(create(), 0);
    // A copy, because the second create writes into the same vector.
    const std::vector<float> flat = view3d::view_isosurface().isosurface_vertices;
    auto& mesh = Module_UBC_model_defs::state().UBCMesh;
    mesh.topo_drape = 1;
    // Heights are measured from this reference: topography at 510 against 500 moves the surface up
    // by 10. As the topography is level, the shift is the same wherever a vertex lies between the
    // nodes.
    mesh.drape_reference = 500.0f;
    // One height per mesh node in plan, hence one more than the number of cells in each direction.
    mesh.topography.redim({{1, kNx + 1}, {1, kNy + 1}});
    for (int j = 1; j <= kNy + 1; ++j)
        for (int i = 1; i <= kNx + 1; ++i) mesh.topography(i, j) = 510.0f;
    ASSERT_EQ(create(), 0);
    const auto& draped = view3d::view_isosurface().isosurface_vertices;
    // The loop indexes both vectors together, so their sizes must agree first.
    ASSERT_EQ(draped.size(), flat.size());
    for (std::size_t i = 0; i < flat.size(); i += 3) EXPECT_NEAR(draped[i + 2] - flat[i + 2], 10.0f, 1e-3);
}

TEST_F(IsosurfaceTest, TrapezoidalMeshesMoveThePlanPositions) {
    auto& mesh = Module_UBC_model_defs::state().UBCMesh;
    // One plan position per node: the last index is 1 for x and 2 for y. There is no entry for z.
    mesh.trapezoidal_nodes.redim({{1, kNx + 1}, {1, kNy + 1}, {1, 2}});
    for (int j = 1; j <= kNy + 1; ++j)
        for (int i = 1; i <= kNx + 1; ++i) {
            mesh.trapezoidal_nodes(i, j, 1) = mesh.nodes_x(i);
            mesh.trapezoidal_nodes(i, j, 2) = mesh.nodes_y(j);
        }
    // The second point has x 999, outside the first node at 1000, so the unmoved check covers a
    // position off the mesh too.
    std::vector<double> points{1003.5, 2017.25, 450.0, 999.0, 2000.0, 400.0, 1100.0, 2090.0, 420.0};
    const std::vector<double> original = points;
    // The points go in the double span and the float span stays empty; the last argument says
    // which of the two is used.
    Module_isosurface::map_to_trapezoidal_mesh(3, {}, points, true);
    for (std::size_t i = 0; i < points.size(); ++i) EXPECT_NEAR(points[i], original[i], 1e-9) << "same nodes: no move";
    // Nodes sheared: x moves by a tenth of y's distance from the origin.
    for (int j = 1; j <= kNy + 1; ++j)
        for (int i = 1; i <= kNx + 1; ++i) mesh.trapezoidal_nodes(i, j, 1) = mesh.nodes_x(i) + 0.1 * (mesh.nodes_y(j) - 2000.0);
    // The float form of the same call. At y 2017.25 the shear is 0.1 * 17.25 = 1.725, so x 1003.5
    // becomes 1005.225 while y and z keep their values.
    std::vector<float> single{1003.5f, 2017.25f, 450.0f};
    Module_isosurface::map_to_trapezoidal_mesh(1, single, {}, false);
    EXPECT_NEAR(single[0], 1003.5 + 1.725, 1e-3);
    EXPECT_NEAR(single[1], 2017.25, 1e-3);
    EXPECT_EQ(single[2], 450.0f);
}

// Adds the block model and the view state to the drawing fixture. The base is set up first and
// torn down last, so its drawing surface exists for as long as this fixture's own state.
class IsosurfaceDrawTest : public primitive_test::PrimitiveGlTest {
protected:
    void SetUp() override {
        PrimitiveGlTest::SetUp();
        graphics::register_isosurface_constructor();
        view3d::reset_view_state();
        view3d::view_isosurface() = view3d::ViewIsosurface{};
        make_block_model();
    }
    void TearDown() override {
        Module_UBC_model_defs::state() = Module_UBC_model_defs::State{};
        view3d::reset_view_state();
        view3d::view_isosurface() = view3d::ViewIsosurface{};
        PrimitiveGlTest::TearDown();
    }
};

TEST_F(IsosurfaceDrawTest, TheShownSurfaceIsDrawnInTheOverlayPass) {
    auto& world = view3d::world_display();
    // Puts the ball's centre at the display origin, and the scale of 0.1 turns the radius of 28
    // into 2.8 units around the middle of the image.
    world.WorldOrigin = {kCentre[0], kCentre[1], kCentre[2]};
    world.WorldScale = 0.1f;
    auto& v = view3d::view_isosurface();
    v.isosurface_shown = -1;
    std::int32_t status = 0;
    Module_isosurface::create_isosurface(-1, 0.0f, v.isosurface_vertex_count, v.isosurface_vertices,
                                        v.isosurface_normals, v.isosurface_triangle_count, v.isosurface_triangles,
                                        v.isosurface_extra, status);
    ASSERT_EQ(status, 0);
    primitive_test::ortho_view(4.0);  // the ball of radius 2.8 display units fills most of the view
    glColor3f(0.2f, 0.9f, 0.3f);
    view3d::draw_isosurface();
    // The middle pixel lies on the ball. The green of 0.9 comes to about 230 of 255, so the limit
    // of 200 leaves room for rounding.
    EXPECT_GT(gl().pixel(128, 128)[1], 200);
    // One display unit is 32 pixels wide, so this pixel is 3 units from the centre, just beyond
    // the radius of 2.8.
    EXPECT_EQ(gl().pixel(128 + 32 * 3, 128)[1], 0) << "outside the ball";
    // Starts as true, so the check passes only if the query really writes false.
    GLboolean vertex_array = GL_TRUE;
    glGetBooleanv(GL_VERTEX_ARRAY, &vertex_array);
    EXPECT_EQ(vertex_array, GL_FALSE) << "no client array left enabled";
    // A triangle naming a vertex the arrays do not hold draws nothing.
    gl().clear();
    // Indices count from 0, so the vertex count itself is the first one out of range. Entry 4
    // belongs to the second triangle, yet the whole surface must stay undrawn and the cleared
    // middle pixel black.
    v.isosurface_triangles[4] = v.isosurface_vertex_count;
    view3d::draw_isosurface();
    EXPECT_EQ(gl().pixel(128, 128)[1], 0);
}

} // namespace
