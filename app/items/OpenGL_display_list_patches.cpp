// Surface patches of single-precision points appended to the shared MeshBuffer as
// a fan or as the constrained Delaunay triangulation of the numeric library.
#include "app/items/OpenGL_display_list_patches.h"

#include "app/items/OpenGL_binary_models_points.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MeshBuffer.h"
#include "quantrel.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace OpenGL_display_list {

namespace {

// Appends points behind the used part of the mesh buffer, converting them in place first when
// asked. A fan is written straight away; a triangulation first splits the points into one array
// per axis. TRMESH, ADDCST and TRLIST must then run in that order, because each works on the lists
// the one before it filled. The 1-based triples that result are filtered by height and shifted to
// the buffer's 0-based columns. The buffer's counts are raised last, so an early return leaves
// anything written beyond them unused.
constexpr float kMissingHeightLimit = -1e30f;
// TRLIST fills this many values per triangle; only the first three, the corners, are read here.
constexpr std::int32_t kListRows = 6;

// The plane's two axes and the companion axis (0 x, 1 y, 2 z).
struct Plane {
    // A permutation of 0, 1 and 2, so writing back through it restores each coordinate to its own
    // place.
    std::array<std::size_t, 3> axes;  // first, second, companion
    bool triangulates;
};

Plane plane_of(std::int32_t plane, double direction) {
    // The limit itself falls to the second case: 0.7 or -0.7 gives x-z, 0.5 gives y-z.
    if (plane == kVerticalPlane) return std::fabs(direction) > 0.5 ? Plane{{0, 2, 1}, true} : Plane{{1, 2, 0}, true};
    if (plane == kNoPlane) return Plane{{0, 1, 2}, false};
    return Plane{{0, 1, 2}, true};
}

// Needs n of at least 3, because n - 2 is unsigned and would wrap; the caller returns earlier for
// less.
void fan(MeshBuffer& mesh, std::size_t n, std::span<const float> points) {
    const std::size_t v0 = static_cast<std::size_t>(mesh.vertex_count);
    const std::size_t f0 = static_cast<std::size_t>(mesh.face_count);
    reserve_columns(mesh.vertices, 3, v0 + n);
    reserve_columns(mesh.faces, 3, f0 + n - 2);
    mesh.face_rows = 3;
    for (std::size_t i = 0; i < 3 * n; ++i) mesh.vertices[3 * v0 + i] = points[i];
    // With v0 = 10 and n = 4 this writes (10, 11, 12) and (10, 12, 13).
    for (std::size_t k = 3; k <= n; ++k) {
        const std::size_t at = 3 * (f0 + k - 3);
        mesh.faces[at] = static_cast<std::int32_t>(v0);
        mesh.faces[at + 1] = static_cast<std::int32_t>(v0 + k - 2);
        mesh.faces[at + 2] = static_cast<std::int32_t>(v0 + k - 1);
    }
    mesh.vertex_count += static_cast<std::int32_t>(n);
    mesh.face_count += static_cast<std::int32_t>(n - 2);
    mesh.vertex_capacity = std::max(mesh.vertex_capacity, static_cast<std::int32_t>(mesh.vertices.size() / 3));
    mesh.face_capacity = std::max(mesh.face_capacity, static_cast<std::int32_t>(mesh.faces.size() / 3));
}

} // namespace

void build_triangulated_surface_item(std::int16_t convert, std::int16_t triangulate, std::int32_t plane,
                                     double direction, std::int32_t leading, std::int32_t& count,
                                     std::span<float> points) {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    std::int32_t n = count;
    // Checked before the conversion, which already works on all n points.
    if (n > 0 && points.size() < 3 * static_cast<std::size_t>(n)) throw std::out_of_range("Subscript out of range");
    if (convert != 0) OpenGL_binary_models::to_display_coordinates(n, points);
    if (n <= 2) return;
    MeshBuffer& mesh = mesh_buffer();
    if (triangulate == 0) {
        fan(mesh, static_cast<std::size_t>(n), points);
        return;
    }
    const Plane p = plane_of(plane, direction);
    const std::size_t size = static_cast<std::size_t>(n);
    std::array<std::vector<float>, 3> nodes;  // first axis, second axis, companion
    for (std::size_t a = 0; a < 3; ++a) {
        nodes[a].assign(size + 9, 0.0f);
        for (std::size_t i = 0; i < size; ++i) nodes[a][i] = points[3 * i + p.axes[a]];
    }
    std::vector<std::int32_t> triangles;
    // A single triangle needs no library, so it also works for a plane that does not triangulate,
    // and it keeps the caller's winding.
    if (n == 3) {
        triangles = {1, 2, 3};
    } else {
        if (!p.triangulates) return;
        const std::size_t entries = 6 * (size + 8);
        std::vector<std::int32_t> list(entries), lptr(entries), lend(size + 8);
        // A triangulation of n points has at most 2n - 5 triangles, so 3n + 1 columns are ample.
        std::vector<std::int32_t> ltri(static_cast<std::size_t>(kListRows) * (3 * size + 1));
        std::int32_t lnew = 0, ier = 0, nt = 0, lct = 0;
        const std::int32_t ncc = 1, nrow = kListRows;
        TRMESH(&n, nodes[0].data(), nodes[1].data(), nodes[2].data(), list.data(), lptr.data(), lend.data(), &lnew,
               &ier);
        if (ier != 0) return;
        count = n;  // near-duplicate nodes may have gone
        // The constraint starts at a 1-based node: leading 0 gives 1, the whole outline; leading 2
        // gives 3.
        const std::int32_t lcc = leading + 1;
        ADDCST(&ncc, &lcc, &n, nodes[0].data(), nodes[1].data(), list.data(), lptr.data(), lend.data(), &ier);
        if (ier != 0) return;
        TRLIST(&ncc, &lcc, &n, list.data(), lptr.data(), lend.data(), &nrow, &nt, ltri.data(), &lct, &ier);
        if (ier != 0) return;
        nt = lct - 1;  // the triangles outside the constraint region come first
        // Each triangle takes six consecutive values, so triangle j = 2 starts at index 12.
        for (std::int32_t j = 0; j < nt; ++j)
            for (std::size_t r = 0; r < 3; ++r)
                triangles.push_back(ltri[static_cast<std::size_t>(kListRows) * static_cast<std::size_t>(j) + r]);
    }
    if (triangles.empty()) return;
    const std::size_t used = static_cast<std::size_t>(n);
    const std::size_t v0 = static_cast<std::size_t>(mesh.vertex_count);
    const std::size_t f0 = static_cast<std::size_t>(mesh.face_count);
    reserve_columns(mesh.vertices, 3, v0 + used);
    // The vertices come from the node arrays, not from `points`, because the triangles number the
    // nodes as TRMESH left them.
    for (std::size_t i = 0; i < used; ++i)
        for (std::size_t a = 0; a < 3; ++a) mesh.vertices[3 * (v0 + i) + p.axes[a]] = nodes[a][i];
    const auto height = [&](std::int32_t node) { return mesh.vertices[3 * (v0 + static_cast<std::size_t>(node - 1)) + 2]; };
    std::size_t kept = 0;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        // Written as a negated "greater than", so a height that is not a number drops the triangle
        // too.
        if (!(height(triangles[t]) > kMissingHeightLimit && height(triangles[t + 1]) > kMissingHeightLimit &&
              height(triangles[t + 2]) > kMissingHeightLimit))
            continue;
        reserve_columns(mesh.faces, 3, f0 + kept + 1);
        for (std::size_t r = 0; r < 3; ++r)
            mesh.faces[3 * (f0 + kept) + r] = triangles[t + r] + static_cast<std::int32_t>(v0) - 1;
        ++kept;
    }
    // The vertices written above stay beyond vertex_count, where the next patch overwrites them.
    if (kept == 0) return;
    mesh.face_rows = 3;
    mesh.vertex_count += static_cast<std::int32_t>(used);
    mesh.face_count += static_cast<std::int32_t>(kept);
    mesh.vertex_capacity = std::max(mesh.vertex_capacity, static_cast<std::int32_t>(mesh.vertices.size() / 3));
    mesh.face_capacity = std::max(mesh.face_capacity, static_cast<std::int32_t>(mesh.faces.size() / 3));
}

} // namespace OpenGL_display_list
