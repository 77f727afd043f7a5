/*
 * Builds the triangle mesh of an ellipsoid, solid or hollow, with float or double vertices, then
 * optionally transforms and draws it. southern_half lays out the rings of a unit sphere from the
 * south pole to the equator and southern_facets joins them into bands. build_sphere stretches
 * those points to the wanted sizes and gets the northern half by mirroring vertices and indices.
 * That mirroring relies on the vertex order, so ring order, vertex placing and facet indices have
 * to change together. Normals are generated from the finished mesh, before the transform and the
 * drawing.
 */
#include "app/graphics/Module_OpenGL_graphics_spheres.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "app/graphics/Module_OpenGL_graphics_meshes.h"
#include "app/graphics/VRML_util.h"
#include "platform/UiServices.h"

namespace Module_OpenGL_graphics {

namespace {

constexpr const char* kErrorPrefix = "An error occurred while creating the sphere: ";
constexpr double kRadiansPerDegree = 0.017453292;
// With radius 0.5 the unit sphere is 1 across, so multiplying by a size gives the full width along
// that axis.
constexpr double kUnitRadius = 0.5;
// Both minimums are even, which keeps every result of resolution() even. They count the vertices
// of the ring next to the pole and the bands from pole to equator, not those of the whole sphere.
constexpr std::int32_t kFewestSectors = 8;
constexpr std::int32_t kFewestSegments = 4;
// A ring doubles its vertex count while its radius grows by more than this ratio.
constexpr float kDoublingRatio = 1.25f;

// n / 2 rounded half to even, raised by one when positive and odd, at least `least`.
std::int32_t resolution(std::int32_t n, std::int32_t least) {
    // For example 18 gives 9 and then 10, while 21 gives 10.5, which rounds to 10. Zero and
    // negative counts end up at the minimum.
    auto half = static_cast<std::int32_t>(std::nearbyint(n / 2.0));
    if (half > 0 && half % 2 != 0) ++half;
    return half < least ? least : half;
}

// The southern half of the unit sphere: the pole, then the rings up to the equator.
struct Hemisphere {
    // Single precision also serves the double variant, which widens the values only when it
    // stretches them.
    std::vector<float> points;             // x, y, z per vertex, the pole first
    std::vector<std::int32_t> ring_first;  // 0-based first vertex of ring k (index k - 1)
    std::vector<std::int32_t> ring_size;
    // False for the first ring, which follows the pole and has no ring before it.
    std::vector<bool> doubled;             // ring k has twice the vertices of ring k - 1

    std::int32_t vertex_count() const { return static_cast<std::int32_t>(points.size() / 3); }
    void add(float x, float y, float z) {
        // Tested before the insertion, so the limit itself can be reached but not passed. The
        // exception ends the build in build_sphere's handler.
        if (vertex_count() >= kMostSouthernSphereVertices)
            throw std::out_of_range("Subscript out of range (more than " +
                                    std::to_string(kMostSouthernSphereVertices) +
                                    " vertices in the southern half of the sphere)");
        points.insert(points.end(), {x, y, z});
    }
};

// Step 3: the rings of the southern half, counting the facets of its bands in
// `tally` as it goes.
Hemisphere southern_half(std::int32_t sectors, std::int32_t segments, std::int32_t& tally) {
    // With 8 sectors and 4 segments the rings lie at -67.5, -45, -22.5 and 0 degrees and hold 8,
    // 16, 32 and 32 vertices. With the pole that makes 89 vertices, and the bands have 8 + 24 + 48
    // + 64 = 144 facets.
    Hemisphere h;
    const double d_lat = 90.0 / segments;
    tally = 0;
    h.add(0.0f, 0.0f, static_cast<float>(-kUnitRadius));
    double lat = -90.0 + d_lat;
    float r = static_cast<float>(kUnitRadius * std::cos(lat * kRadiansPerDegree));
    float z = static_cast<float>(kUnitRadius * std::sin(lat * kRadiansPerDegree));
    std::int32_t n = sectors;
    bool doubling = false;
    for (std::int32_t j = 1; j <= segments; ++j) {
        const double d_lon = 360.0 / n;
        h.ring_first.push_back(h.vertex_count());
        h.ring_size.push_back(n);
        h.doubled.push_back(doubling);
        // No vertex is repeated at 360 degrees; the facets close each ring by wrapping to its
        // first vertex. Points start at -x and run towards +y, the direction that the corner order
        // in southern_facets depends on.
        for (std::int32_t i = 0; i < n; ++i) {
            const double lon = i * d_lon * kRadiansPerDegree;
            h.add(static_cast<float>(-r * std::cos(lon)), static_cast<float>(r * std::sin(lon)), z);
        }
        // A plain band has two facets per vertex of its ring. A doubled band has three per vertex
        // of the smaller ring, and n is already the larger count: 16 gives 24.
        tally += j == 1 ? n : (doubling ? 3 * n / 2 : 2 * n);
        if (j == segments) break;
        lat += d_lat;
        const float r2 = static_cast<float>(kUnitRadius * std::cos(lat * kRadiansPerDegree));
        const float z2 = static_cast<float>(kUnitRadius * std::sin(lat * kRadiansPerDegree));
        // Decides for the next ring, whose flag is stored on the next pass. In the example the
        // radius grows by about 1.85, 1.31 and 1.08, so the first two steps double and the last
        // does not. The first ring lies off the pole, so r is not zero.
        doubling = r2 / r > kDoublingRatio;
        if (doubling) n *= 2;
        r = r2;
        z = z2;
    }
    return h;
}

// Step 7: the facets of the southern half, pole fan first, then band by band.
// `first_facet_of_band[k]` receives where band k (k = 1 the fan) begins.
void southern_facets(const Hemisphere& h, std::vector<std::int32_t>& facets, std::vector<std::size_t>& band_start) {
    // Each facet lists its corners so that its normal points out of the sphere. The lower ring
    // supplies l0 and l1 and the upper ring the u corners, with the last step round a ring
    // wrapping to its first vertex.
    const std::size_t rings = h.ring_size.size();
    band_start.clear();
    band_start.push_back(facets.size());
    const std::int32_t n1 = h.ring_size[0];
    // The pole is vertex 0 and the first ring starts at vertex 1, so i is used directly as a
    // vertex index.
    for (std::int32_t i = 1; i <= n1; ++i) facets.insert(facets.end(), {0, i, i == n1 ? 1 : i + 1});
    bool first_kind = true;   // carried across the quad bands
    for (std::size_t k = 1; k < rings; ++k) {
        band_start.push_back(facets.size());
        const std::int32_t a = h.ring_first[k - 1];
        const std::int32_t b = h.ring_first[k];
        const std::int32_t n = h.ring_size[k - 1];
        for (std::int32_t i = 1; i <= n; ++i) {
            const std::int32_t l0 = a + i - 1;
            const std::int32_t l1 = i == n ? a : a + i;
            // Each lower edge faces two upper edges that meet at um, and three facets fill the
            // gap. This matches the count that southern_half tallies for a doubled band.
            if (h.doubled[k]) {
                const std::int32_t u0 = b + 2 * i - 2;
                const std::int32_t um = b + 2 * i - 1;
                const std::int32_t u1 = i == n ? b : b + 2 * i;
                facets.insert(facets.end(), {l0, u0, um, l0, um, l1, l1, um, u1});
            } else {
                const std::int32_t u0 = b + i - 1;
                const std::int32_t u1 = i == n ? b : b + i;
                // The two kinds cut the quad along opposite diagonals, alternating round the band.
                // Ring sizes are even, so each plain band starts with the first kind again.
                if (first_kind) facets.insert(facets.end(), {l0, u0, u1, l0, u1, l1});
                else facets.insert(facets.end(), {l0, u0, l1, l1, u0, u1});
                first_kind = !first_kind;
            }
        }
    }
    // A closing entry, so that band k always ends where entry k + 1 begins, the last band
    // included.
    band_start.push_back(facets.size());
}

// Shared body of both public functions, with V the type of the vertices and the centre. Rejected
// sizes leave every output as it was. The new vertices and facets are built in local arrays and
// moved to the caller once complete.
template <class V>
void build_sphere(std::int32_t no_draw, std::int16_t apply_transform, const std::array<V, 3>& centre, float size_x,
                  float size_y, float size_z, float shell_thickness, float dip, float strike, float plunge,
                  std::int32_t num_sectors, std::int32_t num_segments, std::int32_t& vertex_count,
                  std::int32_t& facet_count, std::vector<V>& vertices, std::vector<std::int32_t>& facets,
                  std::vector<float>& normals, std::span<const float> colours) {
    // 1. Input test: no output at all.
    if (size_x == 0.0f || size_y == 0.0f || size_z == 0.0f) return;
    // A zero or negative thickness gives a solid body with one surface.
    const bool shell = shell_thickness > 0.0f;
    // The wall must be thinner than half of every size, or the inner surface would shrink to
    // nothing or turn inside out. Size 10 accepts a thickness of 4 but not 5.
    if (shell && !(size_x / 2 > shell_thickness && size_y / 2 > shell_thickness && size_z / 2 > shell_thickness))
        return;

    // Standard exceptions from any later step, drawing included, are shown in a message box and do
    // not reach the caller.
    try {
        // 2-3. Resolution and the southern half of the unit sphere.
        const std::int32_t sectors = resolution(num_sectors, kFewestSectors);
        const std::int32_t segments = resolution(num_segments, kFewestSegments);
        // facet_count serves as the tally here and holds the facets of the southern half until the
        // final count replaces it.
        const Hemisphere h = southern_half(sectors, segments, facet_count);

        // 4. Sizes of one surface: T = E + 2B.
        const std::int32_t e = h.ring_size.back();
        // The vertices below the equator, pole included. These exist twice in a full surface,
        // while the equator ring is shared by both halves. The example has e = 32, b = 57 and t =
        // 146.
        const std::int32_t b = h.vertex_count() - e;
        const std::int32_t t = e + 2 * b;
        const std::int32_t surfaces = shell ? 2 : 1;
        const std::int32_t tally = facet_count;
        std::vector<V> new_vertices(static_cast<std::size_t>(t) * surfaces * 3);
        std::vector<std::int32_t> new_facets;
        // Exactly the final number of indices: twice 144 facets with three corners each, doubled
        // again for a shell.
        new_facets.reserve(static_cast<std::size_t>(2 * tally) * surfaces * 3);

        // 5-6. Southern vertices stretched to the sizes, then the northern copies.
        auto place = [&](std::int32_t offset, float sx, float sy, float sz) {
            V* out = new_vertices.data() + static_cast<std::size_t>(offset) * 3;
            auto put = [&](std::int32_t to, std::int32_t from, float z_sign) {
                const float* p = h.points.data() + static_cast<std::size_t>(from) * 3;
                V* q = out + static_cast<std::size_t>(to) * 3;
                // The double variant widens each point before multiplying, so the product is not
                // rounded to float.
                if constexpr (std::is_same_v<V, float>) {
                    q[0] = p[0] * sx;
                    q[1] = p[1] * sy;
                    q[2] = z_sign * (p[2] * sz);
                } else {
                    q[0] = static_cast<double>(p[0]) * sx;
                    q[1] = static_cast<double>(p[1]) * sy;
                    q[2] = z_sign * (static_cast<double>(p[2]) * sz);
                }
            };
            std::int32_t next = 0;
            for (std::int32_t k = 0; k < b + e; ++k) put(next++, k, 1.0f);
            // The decrement in the condition makes the loop start one ring below the equator,
            // which is already in place. Rings then run back towards the pole, so vertex p and
            // vertex t - 1 - p lie in matching rings of opposite halves.
            for (std::size_t ring = h.ring_size.size() - 1; ring-- > 0;) {
                for (std::int32_t i = 0; i < h.ring_size[ring]; ++i) put(next++, h.ring_first[ring] + i, -1.0f);
            }
            put(next, 0, -1.0f);   // the north pole
        };
        place(0, size_x, size_y, size_z);
        if (shell) {
            // Sizes are full widths, so the wall is taken off at both ends: size 10 with thickness
            // 2 leaves an inner size of 6.
            const float wall = 2.0f * shell_thickness;
            place(t, size_x - wall, size_y - wall, size_z - wall);
        }

        // 7. Southern facets; 8. the northern ones, bands from the equator back to the
        // fan, each corner p mirrored to T - 1 - p.
        std::vector<std::size_t> band_start;
        southern_facets(h, new_facets, band_start);
        // Mirroring flips z and also reverses the direction round each ring. The two reversals
        // cancel, so the corner order is kept and the normals still point outward. With t = 146
        // the pole 0 becomes 145, and equator vertices 57 to 88 map onto 88 to 57.
        for (std::size_t band = band_start.size() - 1; band-- > 0;) {
            for (std::size_t at = band_start[band]; at < band_start[band + 1]; ++at)
                new_facets.push_back(t - 1 - new_facets[at]);
        }
        // 9. The inner surface, wound to face the cavity.
        if (shell) {
            const std::size_t outer = new_facets.size();
            for (std::size_t at = 0; at < outer; at += 3)
                new_facets.insert(new_facets.end(), {new_facets[at] + t, new_facets[at + 2] + t, new_facets[at + 1] + t});
        }

        vertex_count = t * surfaces;
        facet_count = 2 * tally * surfaces;
        vertices = std::move(new_vertices);
        facets = std::move(new_facets);
        // Sized for three components per vertex before the normals are generated into it.
        normals.assign(static_cast<std::size_t>(vertex_count) * 3, 0.0f);

        // 10. Normals, transform, drawing.
        if constexpr (std::is_same_v<V, float>) {
            VRML_util::generate_facet_normals(vertex_count, facet_count, facets, vertices, normals);
            if (apply_transform != 0) {
                // The angles are passed as plunge, strike, dip, the reverse of this function's
                // parameter order. The normals go along with the vertices, so they have to exist
                // by now.
                VRML_util::transform_vertices_single(vertex_count, {1.0f, 1.0f, 1.0f}, {plunge, strike, dip}, centre,
                                                     -1, 0, vertices, normals);
            }
            // Suppresses the drawing only; the caller still receives the finished, and if
            // requested transformed, mesh.
            if (no_draw == 0)
                vertex3D(0, 3, vertex_count, facet_count, facets, vertices, normals, colours, 0, 0.0f);
        } else {
            VRML_util::generate_facet_normals_double(vertex_count, facet_count, facets, vertices, normals);
            if (apply_transform != 0) {
                VRML_util::transform_vertices_double(
                    vertex_count, {1.0, 1.0, 1.0},
                    {static_cast<double>(plunge), static_cast<double>(strike), static_cast<double>(dip)}, centre, -1,
                    0, vertices, normals);
            }
            if (no_draw == 0)
                vertex3D_double(0, 3, vertex_count, facet_count, facets, vertices, normals, colours, 0, 0.0f);
        }
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string(kErrorPrefix) + e.what(), platform::vbOKOnly, "");
    }
}

} // namespace

// The type of centre and vertices selects the float version of build_sphere, which draws through
// vertex3D.
void create_sphere(std::int32_t no_draw, std::int16_t apply_transform, const std::array<float, 3>& centre,
                   float size_x, float size_y, float size_z, float shell_thickness, float dip, float strike,
                   float plunge, std::int32_t num_sectors, std::int32_t num_segments, std::int32_t& vertex_count,
                   std::int32_t& facet_count, std::vector<float>& vertices, std::vector<std::int32_t>& facets,
                   std::vector<float>& normals, std::span<const float> colours) {
    build_sphere(no_draw, apply_transform, centre, size_x, size_y, size_z, shell_thickness, dip, strike, plunge,
                 num_sectors, num_segments, vertex_count, facet_count, vertices, facets, normals, colours);
}

// Vertices and centre are doubles here, while sizes, angles and normals stay float; drawing goes
// through vertex3D_double.
void create_sphere_double(std::int32_t no_draw, std::int16_t apply_transform, const std::array<double, 3>& centre,
                          float size_x, float size_y, float size_z, float shell_thickness, float dip, float strike,
                          float plunge, std::int32_t num_sectors, std::int32_t num_segments,
                          std::int32_t& vertex_count, std::int32_t& facet_count, std::vector<double>& vertices,
                          std::vector<std::int32_t>& facets, std::vector<float>& normals,
                          std::span<const float> colours) {
    build_sphere(no_draw, apply_transform, centre, size_x, size_y, size_z, shell_thickness, dip, strike, plunge,
                 num_sectors, num_segments, vertex_count, facet_count, vertices, facets, normals, colours);
}

} // namespace Module_OpenGL_graphics
