#pragma once
// The iso-surface constructor: the component the iso-surface of the block model
// drives (set the model size, hand over the cell values, compute with a clip
// window and an iso value, fetch vertices, normals and triangles). It is created
// once through platform::ComponentRegistry under kIsosurfaceConstructorName.
//
// Cell values are nx x ny x nz single-precision values, x fastest, then y, then z
// from the top. Results are in cell-index units along each axis: 0 is the centre
// of the first cell, z counted from the top (see graphics::marching_cubes).
// Triangles are 0-based vertex numbers. Member results below 0 mean failure.
#include <cstdint>
#include <memory>
#include <span>

#include "platform/ComponentRegistry.h"

namespace graphics {

inline constexpr const char* kIsosurfaceConstructorName = "QORMarchingCubes.IsosurfaceConstructor";

class IsosurfaceConstructor : public platform::Component {
public:
    // Forgets the model size, the values and the last surface.
    virtual void Clear() = 0;
    // Prepares for a model of that size (at least 2 cells each way); the values
    // must be handed over again. -1 for a size that cannot be held.
    virtual std::int32_t SetDimensions(std::int32_t nx, std::int32_t ny, std::int32_t nz) = 0;
    // The size last set; -1 (and zeros) when none is.
    virtual std::int32_t GetDimensions(std::int32_t& nx, std::int32_t& ny, std::int32_t& nz) = 0;
    // Leaves that many cell layers out on each side; -1 for negative counts, no
    // size set, or a window of fewer than 2 cells along an axis.
    virtual std::int32_t SetClipCells(std::int32_t west, std::int32_t east, std::int32_t south, std::int32_t north,
                                      std::int32_t top, std::int32_t bottom) = 0;
    // Keeps the values for later computations; values of another count than the
    // size set are not kept (the next computation fails).
    virtual void LoadValues(std::span<const float> values) = 0;
    // Extracts the surface at `iso_value`. `option`, `switch_on` and `extra` are
    // handed over by the callers and not used. -1 when no size, no values or no
    // valid clip window is set.
    virtual std::int32_t Compute(std::int32_t option, bool switch_on, float iso_value, std::int32_t& extra) = 0;
    virtual std::int32_t VertexCount() = 0;
    virtual std::int32_t TriangleCount() = 0;
    // Copy the last surface into the caller's arrays (3 values per vertex or
    // triangle), as much as fits; each returns the number of vertices or
    // triangles delivered. `which` is the callers' constant 1.
    virtual std::int32_t GetVertices(std::int32_t which, std::span<double> vertices) = 0;
    virtual std::int32_t GetNormals(std::int32_t which, std::span<float> normals) = 0;
    virtual std::int32_t GetTriangles(std::int32_t which, std::span<std::int32_t> triangles) = 0;
};

// A new marching-cubes constructor (what the registered factory makes).
std::unique_ptr<IsosurfaceConstructor> make_marching_cubes_constructor();

// Registers the marching-cubes constructor's factory under its name. The program
// calls it at start-up; the iso-surface's set-up calls it when nothing has.
void register_isosurface_constructor();
// Whether register_isosurface_constructor has run.
bool isosurface_constructor_registered();

} // namespace graphics
