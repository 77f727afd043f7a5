#pragma once
// Marching cubes over a block model's cell values sampled at the cell centres.
//
// The lattice: value (i, j, k) of cell i along x (0..nx-1), j along y and k along z
// counted from the top, stored at index i + nx (j + ny k) (x fastest). The
// surface is extracted from the cubes between neighbouring cell centres, so its
// vertices are in cell-index units: (0, 0, 0) is the centre of the first cell.
//
// Method (Lorensen and Cline 1987, "Marching cubes: a high resolution 3D surface
// construction algorithm"), with the triangle table derived from the cube faces
// so that the surface is consistent across cubes:
//  - a lattice point is inside when its value is above the iso value;
//  - on each cube face the iso-line cuts off the runs of inside corners, so a face
//    with two diagonal inside corners is cut into two separate corners (the
//    inside corners are never joined across a face); both cubes sharing a face
//    make the same cut, and every surface made over a region the clip window
//    encloses is closed;
//  - the face cuts of a cube chain into closed polygons, triangulated without a
//    chord lying in a cube face (the neighbour cube could draw the same chord),
//    so every edge of the surface belongs to exactly two triangles;
//  - a vertex lies on a lattice edge where the linear interpolation of the two
//    values meets the iso value; one vertex per edge, shared by every triangle
//    that uses the edge;
//  - normals are the gradient of the values (central differences inside the
//    lattice, one-sided at its border) interpolated along the edge and
//    normalised: they point toward higher values;
//  - triangles turn counter-clockwise seen from the higher values (their
//    (b - a) x (c - a) points along the normal).
// Vertices, then triangles, are numbered in scan order (x fastest, then y, then
// z), so a result is the same on every run.
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace graphics {

// The cells left after removing that many layers on each side.
struct CellWindow {
    std::int32_t west = 0, east = 0, south = 0, north = 0, top = 0, bottom = 0;
};

// Storage for the large result arrays: blocks of 2 MiB and more are aligned to
// 2 MiB and offered to the kernel as huge pages (a surface of millions of
// triangles then needs hundreds of page faults, not hundreds of thousands), and
// elements are left uninitialised on resize, since every one is written.
template <class T>
class SurfaceAllocator {
public:
    using value_type = T;
    SurfaceAllocator() = default;
    template <class U>
    SurfaceAllocator(const SurfaceAllocator<U>&) noexcept {}
    T* allocate(std::size_t n);
    void deallocate(T* p, std::size_t) noexcept;
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(const SurfaceAllocator&, const SurfaceAllocator&) { return true; }
};

template <class T>
using SurfaceArray = std::vector<T, SurfaceAllocator<T>>;

// Raw storage of at least `bytes`, and its release (by the same size).
void* allocate_surface_storage(std::size_t bytes);
void free_surface_storage(void* p) noexcept;

template <class T>
T* SurfaceAllocator<T>::allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(allocate_surface_storage(n * sizeof(T)));
}

template <class T>
void SurfaceAllocator<T>::deallocate(T* p, std::size_t) noexcept {
    free_surface_storage(p);
}

struct IsoSurfaceMesh {
    SurfaceArray<double> vertices;         // x, y, z per vertex, cell-index units
    SurfaceArray<float> normals;           // unit, per vertex, toward higher values
    SurfaceArray<std::int32_t> triangles;  // 3 per triangle, 0-based vertex numbers
    std::size_t vertex_count() const { return vertices.size() / 3; }
    std::size_t triangle_count() const { return triangles.size() / 3; }
};

// Extracts the surface at `iso` from `values` (nx x ny x nz, at least 2 cells
// each way) over the cells of `window`. The caller checks the sizes; a window
// that leaves fewer than 2 cells along an axis gives an empty surface.
IsoSurfaceMesh marching_cubes(std::span<const float> values, std::int32_t nx, std::int32_t ny, std::int32_t nz,
                              const CellWindow& window, float iso);
// The same into `surface`, whose arrays keep their storage from call to call.
void marching_cubes(std::span<const float> values, std::int32_t nx, std::int32_t ny, std::int32_t nz,
                    const CellWindow& window, float iso, IsoSurfaceMesh& surface);

// The number of triangles the table gives each of the 256 corner configurations
// (bit c set when corner c is inside; corners 0..3 the lower face (0,0,0),
// (1,0,0), (1,1,0), (0,1,0), corners 4..7 the same one step up).
std::int32_t marching_cubes_case_triangles(std::uint8_t configuration);
// Whether every polygon of every configuration was triangulated without a chord
// in a cube face (the condition for edges of exactly two triangles).
bool marching_cubes_table_complete();

} // namespace graphics
