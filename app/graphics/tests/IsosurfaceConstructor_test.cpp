// The iso-surface constructor as the component registry makes it: size, clip
// window and values set through its members, the surface fetched through them.
#include "app/graphics/IsosurfaceConstructor.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ComponentRegistry.h"

namespace {

using graphics::IsosurfaceConstructor;

// Drives the iso-surface constructor through its public members on one small model whose surface
// is known in advance. A successful run sets the size, loads the values, may set a clip window,
// computes, and then reads the counts, which size the arrays for the fetch calls. A negative
// result means refusal, and the tests check both the refusals and the state they leave behind.
// Since the registry hands out one shared component, the fixture clears it before a test and
// releases it afterwards.
class IsosurfaceConstructorTest : public testing::Test {
protected:
    void SetUp() override {
        // The lookup goes by name, so the component has to be registered first. This runs before
        // every test and must therefore tolerate being repeated in one process.
        graphics::register_isosurface_constructor();
        constructor_ =
            platform::ComponentRegistry::instance().get_as<IsosurfaceConstructor>(graphics::kIsosurfaceConstructorName);
        // A fatal failure here makes GoogleTest skip the test body, so the tests use constructor_
        // without checking it again.
        ASSERT_NE(constructor_, nullptr);
        constructor_->Clear();
    }
    void TearDown() override { platform::ComponentRegistry::instance().release_all(); }

    // A ball of high values in a 10 x 8 x 6 model.
    static std::vector<float> ball() {
        // One value per cell, x fastest, then y, then z: cell (1, 2, 3) is at 1 + 10 * (2 + 8 * 3)
        // = 261. Each value is 3 minus the distance from the model's centre (4.5, 3.5, 2.5).
        std::vector<float> v(10 * 8 * 6);
        for (int k = 0; k < 6; ++k)
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 10; ++i)
                    v[i + 10 * (j + 8 * k)] = static_cast<float>(3.0 - std::sqrt((i - 4.5) * (i - 4.5) + (j - 3.5) * (j - 3.5) +
                                                                                  (k - 2.5) * (k - 2.5)));
        return v;
    }

    // Borrowed from the registry, which releases it in TearDown; never delete it here.
    IsosurfaceConstructor* constructor_ = nullptr;
};

TEST_F(IsosurfaceConstructorTest, TheRegistryMakesOneComponent) {
    EXPECT_EQ(platform::ComponentRegistry::instance().get_as<IsosurfaceConstructor>(graphics::kIsosurfaceConstructorName),
              constructor_);
    EXPECT_TRUE(graphics::isosurface_constructor_registered());
}

TEST_F(IsosurfaceConstructorTest, SizesAndClipWindows) {
    // The starting 9s are deliberately not zero, so the check on nx shows that a failed
    // GetDimensions still writes its output.
    std::int32_t nx = 9, ny = 9, nz = 9;
    EXPECT_LT(constructor_->GetDimensions(nx, ny, nz), 0) << "no size set yet";
    EXPECT_EQ(nx, 0);
    EXPECT_LT(constructor_->SetClipCells(0, 0, 0, 0, 0, 0), 0) << "no size to clip";
    const struct {
        std::int32_t nx, ny, nz, result;
    } sizes[] = {{10, 8, 6, 0}, {2, 2, 2, 0}, {1, 8, 6, -1}, {10, 0, 6, -1}, {-3, 8, 6, -1}, {2000, 2000, 2000, -1}};
    // Only the sign of the result counts, so any negative code passes as -1. An axis needs at
    // least two cells, and 2000 cubed is 8,000,000,000 cells, more than a 32-bit integer can
    // count.
    for (const auto& s : sizes) EXPECT_EQ(constructor_->SetDimensions(s.nx, s.ny, s.nz) < 0 ? -1 : 0, s.result)
        << s.nx << " x " << s.ny << " x " << s.nz;
    ASSERT_EQ(constructor_->SetDimensions(10, 8, 6), 0);
    EXPECT_EQ(constructor_->GetDimensions(nx, ny, nz), 0);
    // Packs the three sizes into one number, 10 * 100 + 8 * 10 + 6 = 1086, so swapped axes would
    // show.
    EXPECT_EQ(nx * 100 + ny * 10 + nz, 1086);
    // The numbers are cells cut from each end of an axis, and at least two must remain. Cutting 4
    // and 4 from 10 leaves 2 and passes; cutting 5 and 4 leaves 1 and is refused, as is any
    // negative cut.
    const struct {
        std::int32_t w, e, s, n, t, b;
        bool ok;
    } windows[] = {{0, 0, 0, 0, 0, 0, true}, {4, 4, 3, 3, 2, 2, true}, {5, 4, 0, 0, 0, 0, false},
                   {0, 0, 0, 0, 0, 5, false}, {-1, 0, 0, 0, 0, 0, false}, {0, 0, 6, 1, 0, 0, false}};
    for (const auto& w : windows)
        EXPECT_EQ(constructor_->SetClipCells(w.w, w.e, w.s, w.n, w.t, w.b) >= 0, w.ok)
            << w.w << " " << w.e << " " << w.s << " " << w.n << " " << w.t << " " << w.b;
}

TEST_F(IsosurfaceConstructorTest, ComputeAndFetchTheSurface) {
    ASSERT_EQ(constructor_->SetDimensions(10, 8, 6), 0);
    const std::vector<float> values = ball();
    constructor_->LoadValues(values);
    ASSERT_EQ(constructor_->SetClipCells(0, 0, 0, 0, 0, 0), 0);
    std::int32_t extra = 0;
    ASSERT_EQ(constructor_->Compute(0, false, 1.0f, extra), 0);
    const std::int32_t n = constructor_->VertexCount(), m = constructor_->TriangleCount();
    // Keeps the loops below from passing on an empty or nearly empty mesh.
    ASSERT_GT(n, 20);
    ASSERT_GT(m, 20);
    std::vector<double> vertices(3 * n);
    std::vector<float> normals(3 * n);
    std::vector<std::int32_t> triangles(3 * m);
    EXPECT_EQ(constructor_->GetVertices(1, vertices), n);
    EXPECT_EQ(constructor_->GetNormals(1, normals), n);
    EXPECT_EQ(constructor_->GetTriangles(1, triangles), m);
    for (int i = 0; i < n; ++i) {
        // The level 1.0 meets 3 - r at r = 2. Distance does not change linearly along a lattice
        // edge, so interpolated vertices lie only near the sphere, hence the tolerance.
        const double r = std::sqrt(std::pow(vertices[3 * i] - 4.5, 2) + std::pow(vertices[3 * i + 1] - 3.5, 2) +
                                   std::pow(vertices[3 * i + 2] - 2.5, 2));
        EXPECT_NEAR(r, 2.0, 0.1) << "vertex " << i << " lies on the sphere of radius 2 in cell-index units";
    }
    for (std::int32_t t : triangles) {
        EXPECT_GE(t, 0);
        EXPECT_LT(t, n);
    }
    // Arrays too small take whole triples only.
    std::vector<double> short_array(7);
    // Seven doubles hold two whole vertices, and the return value counts vertices copied, not
    // numbers.
    EXPECT_EQ(constructor_->GetVertices(1, short_array), 2);

    // The clip window narrows the surface.
    ASSERT_EQ(constructor_->SetClipCells(5, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(constructor_->Compute(0, false, 1.0f, extra), 0);
    EXPECT_LT(constructor_->TriangleCount(), m);
}

TEST_F(IsosurfaceConstructorTest, NoSurfaceWithoutValuesOfTheRightCount) {
    std::int32_t extra = 0;
    EXPECT_LT(constructor_->Compute(0, false, 1.0f, extra), 0) << "nothing set";
    ASSERT_EQ(constructor_->SetDimensions(10, 8, 6), 0);
    EXPECT_LT(constructor_->Compute(0, false, 1.0f, extra), 0) << "no values";
    // 400 values against the 480 cells of the size set above.
    constructor_->LoadValues(std::vector<float>(10 * 8 * 5, 1.0f));
    EXPECT_LT(constructor_->Compute(0, false, 1.0f, extra), 0) << "values of another size";
    constructor_->LoadValues(ball());
    // Succeeds without any SetClipCells call, so a window is optional; it also leaves a surface
    // behind for the refusal below to remove.
    EXPECT_EQ(constructor_->Compute(0, false, 1.0f, extra), 0);
    EXPECT_LT(constructor_->SetClipCells(9, 0, 0, 0, 0, 0), 0);
    EXPECT_LT(constructor_->Compute(0, false, 1.0f, extra), 0) << "a refused clip window";
    // The earlier Compute had produced vertices, so a zero here means that the old surface is not
    // kept after a failure.
    EXPECT_EQ(constructor_->VertexCount(), 0);
    // A new size drops the values; Clear drops everything.
    ASSERT_EQ(constructor_->SetDimensions(10, 8, 6), 0);
    // Setting the same 10 x 8 x 6 again counts as a new size: the ball loaded earlier no longer
    // serves.
    EXPECT_LT(constructor_->Compute(0, false, 1.0f, extra), 0);
    constructor_->LoadValues(ball());
    constructor_->Clear();
    std::int32_t nx = 0, ny = 0, nz = 0;
    EXPECT_LT(constructor_->GetDimensions(nx, ny, nz), 0);
    EXPECT_LT(constructor_->Compute(0, false, 1.0f, extra), 0);
}

} // namespace
