#include "app/graphics/IsosurfaceConstructor.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "app/graphics/MarchingCubes.h"

namespace graphics {

namespace {

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFailed = -1;
// The largest model: cell numbers and vertex numbers stay within 32 bits.
constexpr std::int64_t kMaximumCells = std::numeric_limits<std::int32_t>::max() / 4;

bool registered = false;

class MarchingCubesConstructor final : public IsosurfaceConstructor {
public:
    void Clear() override {
        nx_ = ny_ = nz_ = 0;
        values_.clear();
        values_loaded_ = false;
        window_valid_ = false;
        surface_ = IsoSurfaceMesh{};
    }

    std::int32_t SetDimensions(std::int32_t nx, std::int32_t ny, std::int32_t nz) override {
        if (nx < 2 || ny < 2 || nz < 2 ||
            static_cast<std::int64_t>(nx) * ny * nz > kMaximumCells) {
            Clear();
            return kFailed;
        }
        Clear();
        nx_ = nx;
        ny_ = ny;
        nz_ = nz;
        window_ = CellWindow{};
        window_valid_ = true;
        return kOk;
    }

    std::int32_t GetDimensions(std::int32_t& nx, std::int32_t& ny, std::int32_t& nz) override {
        nx = nx_;
        ny = ny_;
        nz = nz_;
        return nx_ > 0 ? kOk : kFailed;
    }

    std::int32_t SetClipCells(std::int32_t west, std::int32_t east, std::int32_t south, std::int32_t north,
                              std::int32_t top, std::int32_t bottom) override {
        const CellWindow window{west, east, south, north, top, bottom};
        const bool valid = nx_ > 0 && west >= 0 && east >= 0 && south >= 0 && north >= 0 && top >= 0 &&
                           bottom >= 0 && static_cast<std::int64_t>(west) + east <= nx_ - 2 &&
                           static_cast<std::int64_t>(south) + north <= ny_ - 2 &&
                           static_cast<std::int64_t>(top) + bottom <= nz_ - 2;
        window_valid_ = valid;
        if (valid) window_ = window;
        return valid ? kOk : kFailed;
    }

    void LoadValues(std::span<const float> values) override {
        values_loaded_ = nx_ > 0 && values.size() == static_cast<std::size_t>(nx_) * ny_ * nz_;
        if (values_loaded_)
            values_.assign(values.begin(), values.end());
        else
            values_.clear();
    }

    std::int32_t Compute(std::int32_t /*option*/, bool /*switch_on*/, float iso_value,
                         std::int32_t& /*extra*/) override {
        if (!values_loaded_ || !window_valid_) {
            surface_ = IsoSurfaceMesh{};
            return kFailed;
        }
        // The surface's arrays keep their storage from one computation to the next.
        marching_cubes(values_, nx_, ny_, nz_, window_, iso_value, surface_);
        return kOk;
    }

    std::int32_t VertexCount() override { return static_cast<std::int32_t>(surface_.vertex_count()); }
    std::int32_t TriangleCount() override { return static_cast<std::int32_t>(surface_.triangle_count()); }

    std::int32_t GetVertices(std::int32_t, std::span<double> vertices) override {
        return copy_out(surface_.vertices, vertices);
    }
    std::int32_t GetNormals(std::int32_t, std::span<float> normals) override {
        return copy_out(surface_.normals, normals);
    }
    std::int32_t GetTriangles(std::int32_t, std::span<std::int32_t> triangles) override {
        return copy_out(surface_.triangles, triangles);
    }

private:
    // Copies whole triples that fit; returns how many.
    template <class T>
    static std::int32_t copy_out(const SurfaceArray<T>& from, std::span<T> to) {
        const std::size_t triples = std::min(from.size(), to.size()) / 3;
        std::copy_n(from.begin(), triples * 3, to.begin());
        return static_cast<std::int32_t>(triples);
    }

    std::int32_t nx_ = 0, ny_ = 0, nz_ = 0;
    std::vector<float> values_;
    bool values_loaded_ = false;
    CellWindow window_;
    bool window_valid_ = false;
    IsoSurfaceMesh surface_;
};

} // namespace

std::unique_ptr<IsosurfaceConstructor> make_marching_cubes_constructor() {
    return std::make_unique<MarchingCubesConstructor>();
}

void register_isosurface_constructor() {
    platform::ComponentRegistry::instance().register_factory(kIsosurfaceConstructorName,
                                                             [] { return make_marching_cubes_constructor(); });
    registered = true;
}

bool isosurface_constructor_registered() { return registered; }

} // namespace graphics
