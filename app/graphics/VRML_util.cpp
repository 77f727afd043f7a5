/*
 * Works on vertices held flat as x, y, z triples: scales, turns and shifts them, builds vertex
 * normals from facets, merges vertices that coincide, and lowers a surface under the mesh
 * topography. The public functions are thin: they pick single or double precision and hand over to
 * templates, which check array sizes before the first write. The normals share one table of counts
 * through state(), and draping reads the current mesh from Module_UBC_model_defs. Faults in
 * normals and draping end in a message box, while transforms and welding let theirs out to the
 * caller.
 */
#include "app/graphics/VRML_util.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/scene/Module_UBC_model_defs_state.h"
#include "platform/UiServices.h"
#include "numlib/include/quantrel.h"

namespace VRML_util {

State& state() {
    // Built at the first call and kept for the whole run, so the count table in it can reuse its
    // storage; facet_normals resets the contents at each use.
    static State s;
    return s;
}

namespace {

constexpr const char* kSubscriptOutOfRange = "Subscript out of range";
// Degrees to radians as the primitives convert them (slightly below pi/180).
constexpr double kRadiansPerDegree = 0.017453292;
// Angles at or below these limits are "not set" and are not applied.
constexpr double kLowestTiltAngle = -180.0;   // angles about y and about x
constexpr double kLowestTurnAngle = -360.0;   // the angle about z
// Twice a facet's area, and a normal's length, must exceed this to count.
constexpr float kShortestNormal = 1e-6f;
// Topography nodes at or below this hold no number.
constexpr float kNoTopography = -1e30f;
// The mesh format code for which drape() scales depths between the topography and the base instead
// of shifting them.
constexpr std::int32_t kStretchedDrapeFormat = 5;

constexpr const char* kNormalsError = "An error occurred while generating the facet normals: ";
constexpr const char* kDrapeError = "An error occurred while draping the surface below the topo: ";

// The product is formed in 64 bits because 3 * count can pass the 32-bit limit (a count of
// 1,000,000,000 needs 3,000,000,000 elements). A negative count gives a negative product and would
// pass, so callers rule it out first.
bool holds(std::size_t size, std::int64_t per_item, std::int64_t count) {
    return static_cast<std::int64_t>(size) >= per_item * count;
}

// Reports to the user and returns nothing; telling the caller about the failure is left to the
// catch block that calls it.
void show_error(const char* prefix, const std::exception& e) {
    platform::ui().message_box(std::string(prefix) + e.what(), platform::vbOKOnly, "");
}

// Sine and cosine of an angle in degrees, each rounded to single precision.
struct SineCosine {
    float c;
    float s;
};
SineCosine sine_cosine(double degrees) {
    const double radians = degrees * kRadiansPerDegree;
    return {static_cast<float>(std::cos(radians)), static_cast<float>(std::sin(radians))};
}

// Turns the pair (a, b) to (c a + s b, c b - s a), reading both as singles first.
template <class T>
void turn_pair(T& a, T& b, SineCosine t) {
    // Both values are read before either is written, since each result needs both old ones. With c
    // = 0 and s = 1 the pair (1, 0) becomes (0, -1). Double vertices pass through single precision
    // here too, so a turned component keeps about seven significant digits.
    const float ta = static_cast<float>(a);
    const float tb = static_cast<float>(b);
    const float na = t.c * ta + t.s * tb;
    const float nb = t.c * tb - t.s * ta;
    a = static_cast<T>(na);
    b = static_cast<T>(nb);
}

// Turns component pair (i, j) of every vertex, and of every normal when asked.
template <class V>
void turn_all(std::int32_t count, int i, int j, SineCosine t, bool rotate_normals, std::span<V> vertices,
              std::span<float> normals) {
    for (std::int32_t k = 0; k < count; ++k) {
        const std::size_t at = static_cast<std::size_t>(k) * 3;
        turn_pair(vertices[at + i], vertices[at + j], t);
        // Normals get the same turn as their vertices but no scale and no translation, as they are
        // directions.
        if (rotate_normals) turn_pair(normals[at + i], normals[at + j], t);
    }
}

// Applies scale, the turn about y, the turn about x, the turn about z, then translation. The
// angles are therefore used in the order 0, 2, 1; turns about different axes do not commute, so
// another order gives another position.
template <class V, class P>
void transform_vertices(std::int32_t count, const std::array<P, 3>& scale, const std::array<P, 3>& angles,
                        const std::array<P, 3>& translation, std::int16_t rotate_normals_flag,
                        std::int16_t shear_flag, std::span<V> vertices, std::span<float> normals) {
    // An empty body is no fault: the call returns before the size check.
    if (count < 1) return;
    const bool rotate_normals = rotate_normals_flag != 0;
    // Checked ahead of the first write, so a throw leaves vertices and normals as they were. The
    // size of `normals` matters only when they are to be turned.
    if (!holds(vertices.size(), 3, count) || (rotate_normals && !holds(normals.size(), 3, count)))
        throw std::out_of_range(kSubscriptOutOfRange);

    for (std::int32_t k = 0; k < count; ++k) {
        const std::size_t at = static_cast<std::size_t>(k) * 3;
        // Scaling comes before the turns so that the three factors act along the body's own axes.
        for (int c = 0; c < 3; ++c) vertices[at + c] = static_cast<V>(vertices[at + c] * scale[c]);
    }

    // First angle, about y: x' = c x - s z, z' = s x + c z (the pair (z, x) turned).
    const double first = angles[0];
    // Zero is skipped, which also spares the vertices the rounding to single. The limit is
    // one-sided: -180 and below count as not set, while 180 is applied.
    if (first != 0.0 && first > kLowestTiltAngle) {
        const SineCosine t = sine_cosine(first);
        if (shear_flag == 0) {
            // The index pair is (2, 0), not (0, 2): the order sets the sign of the turn.
            turn_all(count, 2, 0, t, rotate_normals, vertices, normals);
        } else {
            // A plate or dyke: its far face (the second half of the vertices) slides
            // along x instead of the body turning.
            const float d = static_cast<float>(-static_cast<double>(t.c) * static_cast<double>(scale[2]) /
                                               static_cast<double>(t.s));
            // The first vertex of the far half, counted from 1: 8 vertices give 5, so 5 to 8
            // slide. The slide d is -scale[2] * cos / sin: at 90 degrees it is practically 0, at
            // 45 degrees with scale[2] = 10 it is about -10. Normals are not touched in this
            // branch.
            const auto from = static_cast<std::int32_t>(std::nearbyint(count / 2.0 + 1.0));
            for (std::int32_t k = from; k <= count; ++k) {
                V& x = vertices[static_cast<std::size_t>(k - 1) * 3];
                x = static_cast<V>(x + d);
            }
        }
    }
    // Third angle, about x: y' = c y + s z, z' = c z - s y.
    const double third = angles[2];
    // The turn about x acts on vertices already tilted about y, and must stay ahead of the turn
    // about z.
    if (third != 0.0 && third > kLowestTiltAngle)
        turn_all(count, 1, 2, sine_cosine(third), rotate_normals, vertices, normals);
    // Second angle, about z: x' = c x + s y, y' = c y - s x.
    const double second = angles[1];
    if (second != 0.0 && second > kLowestTurnAngle)
        turn_all(count, 0, 1, sine_cosine(second), rotate_normals, vertices, normals);

    // Translation comes last, so the turns above are about the origin of the untranslated body.
    for (std::int32_t k = 0; k < count; ++k) {
        const std::size_t at = static_cast<std::size_t>(k) * 3;
        for (int c = 0; c < 3; ++c) vertices[at + c] = static_cast<V>(vertices[at + c] + translation[c]);
    }
}

// Adds the unscaled cross product of each facet to its first three corners, then brings each
// vertex sum to unit length. Larger facets have longer products and so weigh more in a shared
// vertex. The sums start from what `normals` holds on entry, so zeros must be passed in for the
// facets alone to decide the direction.
template <class T>
void facet_normals(std::int32_t vertex_count, std::int32_t facet_count, std::span<const std::int32_t> facets,
                   std::span<const T> vertices, std::span<float> normals, std::int32_t corners_per_facet) {
    try {
        // Negative counts are refused here because holds() would let them through, and three
        // corners are needed to span a plane.
        if (vertex_count < 0 || facet_count < 0 || corners_per_facet < 3)
            throw std::out_of_range(kSubscriptOutOfRange);
        if (!holds(facets.size(), corners_per_facet, facet_count) || !holds(vertices.size(), 3, vertex_count) ||
            !holds(normals.size(), 3, vertex_count)) {
            throw std::out_of_range(kSubscriptOutOfRange);
        }
        // A full pass over the corners before any sum is made, so a bad vertex number leaves
        // `normals` unchanged. The message counts facets from 1 but quotes the vertex number as
        // stored, from 0. Corners beyond the third are neither checked nor used.
        for (std::int32_t f = 0; f < facet_count; ++f) {
            const std::int32_t* corner = facets.data() + static_cast<std::size_t>(f) * corners_per_facet;
            for (int j = 0; j < 3; ++j) {
                if (corner[j] < 0 || corner[j] >= vertex_count) {
                    throw std::out_of_range(std::string(kSubscriptOutOfRange) + " (facet " + std::to_string(f + 1) +
                                            " names vertex number " + std::to_string(corner[j]) + " of " +
                                            std::to_string(vertex_count) + " vertices)");
                }
            }
        }

        auto& counts = state().vertex_facet_counts;
        // Clears the counts of the previous call and fits the table to this vertex count.
        counts.assign(static_cast<std::size_t>(vertex_count), 0);
        for (std::int32_t f = 0; f < facet_count; ++f) {
            const std::int32_t* corner = facets.data() + static_cast<std::size_t>(f) * corners_per_facet;
            const std::size_t a = static_cast<std::size_t>(corner[0]) * 3;
            const std::size_t b = static_cast<std::size_t>(corner[1]) * 3;
            const std::size_t c = static_cast<std::size_t>(corner[2]) * 3;
            // The two edges leaving the first corner, subtracted in the precision of the vertices.
            const T ux = vertices[b] - vertices[a], uy = vertices[b + 1] - vertices[a + 1],
                    uz = vertices[b + 2] - vertices[a + 2];
            const T vx = vertices[c] - vertices[a], vy = vertices[c + 1] - vertices[a + 1],
                    vz = vertices[c + 2] - vertices[a + 2];
            double x = 0, y = 0, z = 0;
            Module_OpenGL_utils::cross_product_components(ux, uy, uz, vx, vy, vz, x, y, z);
            const float nx = static_cast<float>(x), ny = static_cast<float>(y), nz = static_cast<float>(z);
            const float length = static_cast<float>(std::sqrt(static_cast<double>(nx) * nx +
                                                              static_cast<double>(ny) * ny +
                                                              static_cast<double>(nz) * nz));
            // Written as a negation so that a length that is not a number is skipped along with
            // degenerate facets.
            if (!(length > kShortestNormal)) continue;
            // a, b and c are element offsets, already multiplied by 3, hence the division to reach
            // the vertex's count.
            for (const std::size_t v : {a, b, c}) {
                ++counts[v / 3];
                normals[v] += nx;
                normals[v + 1] += ny;
                normals[v + 2] += nz;
            }
        }
        for (std::int32_t k = 0; k < vertex_count; ++k) {
            const std::size_t at = static_cast<std::size_t>(k) * 3;
            float* n = normals.data() + at;
            // The count is only tested for being at least 1; the division below uses the length of
            // the sum, not the number of facets.
            if (counts[static_cast<std::size_t>(k)] >= 1) {
                const float length = static_cast<float>(std::sqrt(static_cast<double>(n[0]) * n[0] +
                                                                  static_cast<double>(n[1]) * n[1] +
                                                                  static_cast<double>(n[2]) * n[2]));
                // Facets facing opposite ways can cancel to almost nothing, and dividing by that
                // would give a meaningless direction; such a vertex falls through to the default.
                if (length > kShortestNormal) {
                    n[0] /= length;
                    n[1] /= length;
                    n[2] /= length;
                    continue;
                }
            }
            // The default normal, along +z, for a vertex without a usable facet or with a
            // cancelled sum.
            n[0] = 0.0f;
            n[1] = 0.0f;
            n[2] = 1.0f;
        }
    } catch (const std::exception& e) {
        // The fault stops here and no status goes back, so the caller carries on with `normals` as
        // they stand.
        show_error(kNormalsError, e);
    }
}

// The welding key of a vertex: the bit patterns of its single-precision offsets
// from vertex 1, compared as unsigned numbers, x first.
struct WeldKey {
    // The bits of x fill the upper half and those of y the lower, so one comparison orders by x
    // and then y. Compared as unsigned numbers, negative offsets come after positive ones: 1.0 is
    // 0x3F800000 and -1.0 is 0xBF800000.
    std::uint64_t xy;
    std::uint32_t z;
    std::int32_t vertex;   // 0-based input vertex
};

// A well-mixed hash of a welding key (the finaliser of splitmix64).
std::size_t weld_hash(const WeldKey& key) {
    // `vertex` stays out of the hash, so coinciding vertices land on the same slot. The
    // multiplications wrap, which is well defined for unsigned numbers.
    std::uint64_t h = key.xy ^ (static_cast<std::uint64_t>(key.z) * 0x9E3779B97F4A7C15ull);
    h ^= h >> 30;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 27;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 31;
    return static_cast<std::size_t>(h);
}

// Subtracting in double before rounding keeps fine detail at large coordinates. 500000.001 and
// 500000.002 are the same single, but as offsets from 500000 they stay apart. The rounding also
// sets how close two vertices must be to merge, and it grows coarser away from vertex 1.
std::uint32_t bits_of_offset(double value, double origin) {
    return std::bit_cast<std::uint32_t>(static_cast<float>(value - origin));
}

// Finds the mesh cell that holds each vertex in plan, interpolates the topography between the
// cell's four corners, and replaces the vertex's z; x and y stay. Throws on unusable sizes and
// leaves the trapping to its caller.
template <class T>
void drape(std::int32_t vertex_count, std::span<T> vertices, float reference_elevation) {
    if (vertex_count < 1) return;
    if (!holds(vertices.size(), 3, vertex_count)) throw std::out_of_range(kSubscriptOutOfRange);
    const auto& mesh = Module_UBC_model_defs::state().UBCMesh;
    const std::int32_t x_nodes = mesh.nx + 1;
    const std::int32_t y_nodes = mesh.ny + 1;
    // The interval search reads the node tables from their first element on.
    if (mesh.nx < 1 || mesh.ny < 1 || mesh.nodes_x.lbound() != 1 || mesh.nodes_x.ubound() < x_nodes ||
        mesh.nodes_y.lbound() != 1 || mesh.nodes_y.ubound() < y_nodes) {
        throw std::out_of_range(kSubscriptOutOfRange);
    }
    // The first z node is the level that the stretched form places on the topography.
    const double top = mesh.nodes_z(1);
    const double base = mesh.drape_base;
    const double span = mesh.drape_span;
    const bool stretched = mesh.format_code == kStretchedDrapeFormat;

    for (std::int32_t k = 0; k < vertex_count; ++k) {
        const std::size_t at = static_cast<std::size_t>(k) * 3;
        const double x = vertices[at];
        const double y = vertices[at + 1];
        std::int32_t left = 1, mflag = 0;
        INTERV(mesh.nodes_x.data(), &x_nodes, &x, &left, &mflag);
        // With flag 1 the index steps back by one, so that ix and ix + 1 still name the two nodes
        // of the last cell: of 11 nodes, 11 becomes 10.
        const std::int32_t ix = mflag == 1 ? left - 1 : left;
        INTERV(mesh.nodes_y.data(), &y_nodes, &y, &left, &mflag);
        const std::int32_t iy = mflag == 1 ? left - 1 : left;

        const float t00 = mesh.topography(ix, iy), t10 = mesh.topography(ix + 1, iy);
        const float t01 = mesh.topography(ix, iy + 1), t11 = mesh.topography(ix + 1, iy + 1);
        // One corner without a number is enough to skip the vertex, since blending in so large a
        // negative value would swamp the result.
        if (t00 <= kNoTopography || t10 <= kNoTopography || t01 <= kNoTopography || t11 <= kNoTopography)
            continue;   // no topography to follow: the vertex keeps its height

        const double x0 = mesh.nodes_x(ix), y0 = mesh.nodes_y(iy);
        // The fractions are not clamped: a vertex beyond the edge node gets a value below 0 or
        // above 1, and the blend below then extends the slope of the cell.
        const double tx = (x - x0) / (mesh.nodes_x(ix + 1) - x0);
        const double ty = (y - y0) / (mesh.nodes_y(iy + 1) - y0);
        // Blends along x on both sides of the cell, then along y. With corners t00 = 100, t10 =
        // 110, t01 = 120, t11 = 130, tx = 0.5 and ty = 0.25, the sides are 105 and 125 and zt is
        // 110.
        const double lower = (1.0 - tx) * t00 + tx * t10;
        const double upper = (1.0 - tx) * t01 + tx * t11;
        const double zt = (1.0 - ty) * lower + ty * upper;

        const double z = vertices[at + 2];
        double draped = 0.0;
        if (stretched) {
            // The ratio of the local column to the full one. With top 210, base 10, span 200 and
            // zt 110, s is 0.5: z = 210 goes to 110, z = 190 to 100, and z = 10 stays at 10. A
            // span of 0 or less gives a plain shift with s = 1, avoiding the division.
            const float s = span > 0.0 ? static_cast<float>((zt - base) / span) : 1.0f;
            draped = zt + s * (z - top);
        } else {
            // Keeps the depth below the reference elevation: with a reference of 200 and zt = 110,
            // z = 190 becomes 100, still 10 below.
            draped = z + zt - reference_elevation;
        }
        vertices[at + 2] = static_cast<T>(draped);
    }
}

} // namespace

// ---- vertex transforms -----------------------------------------------------------

void transform_vertices_single(std::int32_t count, const std::array<float, 3>& scale,
                               const std::array<float, 3>& angles, const std::array<float, 3>& translation,
                               std::int16_t rotate_normals, std::int16_t shear, std::span<float> vertices,
                               std::span<float> normals) {
    transform_vertices(count, scale, angles, translation, rotate_normals, shear, vertices, normals);
}

void transform_vertices_double(std::int32_t count, const std::array<double, 3>& scale,
                               const std::array<double, 3>& angles, const std::array<double, 3>& translation,
                               std::int16_t rotate_normals, std::int16_t shear, std::span<double> vertices,
                               std::span<float> normals) {
    transform_vertices(count, scale, angles, translation, rotate_normals, shear, vertices, normals);
}

// The single parameters are widened when they meet the double vertices, so scaling and translation
// run in double, but with the values as single precision holds them.
void transform_vertices_double_single_params(std::int32_t count, const std::array<float, 3>& scale,
                                             const std::array<float, 3>& angles,
                                             const std::array<float, 3>& translation, std::int16_t rotate_normals,
                                             std::int16_t shear, std::span<double> vertices,
                                             std::span<float> normals) {
    transform_vertices(count, scale, angles, translation, rotate_normals, shear, vertices, normals);
}

// ---- facet normals ---------------------------------------------------------------

void generate_facet_normals(std::int32_t vertex_count, std::int32_t facet_count, std::span<const std::int32_t> facets,
                            std::span<const float> vertices, std::span<float> normals,
                            std::int32_t corners_per_facet) {
    facet_normals(vertex_count, facet_count, facets, vertices, normals, corners_per_facet);
}

// Edges are subtracted in double before the product is narrowed to single, so small facets far
// from the origin keep their shape.
void generate_facet_normals_double(std::int32_t vertex_count, std::int32_t facet_count,
                                   std::span<const std::int32_t> facets, std::span<const double> vertices,
                                   std::span<float> normals, std::int32_t corners_per_facet) {
    facet_normals(vertex_count, facet_count, facets, vertices, normals, corners_per_facet);
}

// ---- vertex welding --------------------------------------------------------------

namespace {

// The weld of both forms: false when nothing merges (nothing changed); else the
// corners renumbered, `vertex_count` the distinct count and `welded` the distinct
// vertices.
bool weld_into(std::int32_t corners_per_element, std::int32_t& vertex_count, std::int32_t element_count,
               std::vector<std::int32_t>& elements, std::span<const double> vertices, std::vector<double>& welded) {
    const std::int32_t n = vertex_count;
    // Unlike the transforms and draping, an empty vertex list is a fault here, as vertex 1 is
    // needed as the origin of the keys.
    if (n < 1 || corners_per_element < 1 || element_count < 0 || !holds(vertices.size(), 3, n) ||
        !holds(elements.size(), corners_per_element, element_count)) {
        throw std::out_of_range(kSubscriptOutOfRange);
    }
    const std::size_t corner_count = static_cast<std::size_t>(corners_per_element) * element_count;
    // The renumbering below uses these values as unchecked indices, so all are tested before
    // anything changes.
    for (std::size_t k = 0; k < corner_count; ++k) {
        if (elements[k] < 0 || elements[k] >= n) throw std::out_of_range(kSubscriptOutOfRange);
    }

    // Group the vertices by key through an open-addressing hash table: a group is
    // represented by its first vertex in input order. Then rank the groups in
    // ascending key order, which numbers the distinct vertices.
    std::vector<WeldKey> groups;   // key and representative of each group, in order of appearance
    groups.reserve(static_cast<std::size_t>(n));
    std::vector<std::int32_t> group_of(static_cast<std::size_t>(n));
    // The table grows with the number of groups (kept at most half full), so that
    // for meshes with many shared corners it stays small enough to be cached.
    // Entries are group number + 1, 0 for an empty slot.
    std::size_t capacity = 1024;
    // The capacity must stay a power of two, because slots are found by masking with capacity - 1.
    std::vector<std::int32_t> table(capacity, 0);
    // Returns the slot of an equal key or the empty slot where it belongs, stepping on by one at
    // each clash. The search ends because at least half the slots stay empty. It captures the
    // table and capacity by reference, so it still works after they grow.
    auto slot_of = [&](const WeldKey& key) {
        std::size_t slot = weld_hash(key) & (capacity - 1);
        for (;;) {
            const std::int32_t g = table[slot] - 1;
            if (g < 0) return slot;
            const WeldKey& other = groups[static_cast<std::size_t>(g)];
            if (other.xy == key.xy && other.z == key.z) return slot;
            slot = (slot + 1) & (capacity - 1);
        }
    };
    const double x1 = vertices[0], y1 = vertices[1], z1 = vertices[2];
    for (std::int32_t k = 0; k < n; ++k) {
        const std::size_t at = static_cast<std::size_t>(k) * 3;
        const WeldKey key{(static_cast<std::uint64_t>(bits_of_offset(vertices[at], x1)) << 32) |
                              bits_of_offset(vertices[at + 1], y1),
                          bits_of_offset(vertices[at + 2], z1), k};
        std::size_t slot = slot_of(key);
        if (table[slot] == 0) {
            // With 1024 slots, 512 groups fit and the 513th doubles the table. Slot numbers depend
            // on the capacity, so the groups are entered again and the slot for this key is looked
            // up afresh.
            if (2 * (groups.size() + 1) > capacity) {
                capacity *= 2;
                table.assign(capacity, 0);
                for (std::size_t g = 0; g < groups.size(); ++g)
                    table[slot_of(groups[g])] = static_cast<std::int32_t>(g) + 1;
                slot = slot_of(key);
            }
            table[slot] = static_cast<std::int32_t>(groups.size()) + 1;
            // Pushed after the slot has taken size + 1, so the entry names this new group; vertex
            // k becomes its representative.
            groups.push_back(key);
        }
        group_of[static_cast<std::size_t>(k)] = table[slot] - 1;
    }
    if (groups.size() == static_cast<std::size_t>(n)) return false;   // nothing merged: everything stays, in input order

    std::vector<std::int32_t> by_key(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) by_key[g] = static_cast<std::int32_t>(g);
    // Keys differ between groups, so there are no ties and the order depends on the keys alone.
    std::sort(by_key.begin(), by_key.end(), [&](std::int32_t a, std::int32_t b) {
        const WeldKey& ka = groups[static_cast<std::size_t>(a)];
        const WeldKey& kb = groups[static_cast<std::size_t>(b)];
        return ka.xy != kb.xy ? ka.xy < kb.xy : ka.z < kb.z;
    });
    std::vector<std::int32_t> rank(groups.size());
    std::vector<std::int32_t> representative(groups.size());
    for (std::size_t r = 0; r < by_key.size(); ++r) {
        // rank is the inverse of by_key: a by_key of 2, 0, 1 gives group 2 rank 0, group 0 rank 1
        // and group 1 rank 2.
        rank[static_cast<std::size_t>(by_key[r])] = static_cast<std::int32_t>(r);
        representative[r] = groups[static_cast<std::size_t>(by_key[r])].vertex;
    }
    const auto distinct = static_cast<std::int32_t>(representative.size());

    // Corners renumbered in place: input vertex c becomes distinct vertex rank(group(c)).
    for (std::size_t k = 0; k < group_of.size(); ++k) group_of[k] = rank[static_cast<std::size_t>(group_of[k])];
    // For four vertices with x offsets 0, -1, 2, -1 and equal y and z, the groups rank 0, 2, 1
    // (negative last), so corners 0, 1, 2, 3 become 0, 2, 1, 2. Elements that collapse this way
    // are kept.
    for (std::size_t k = 0; k < corner_count; ++k) elements[k] = group_of[static_cast<std::size_t>(elements[k])];
    // Drops entries beyond the corners in use; this happens only when something merged.
    elements.resize(corner_count);

    welded.resize(static_cast<std::size_t>(distinct) * 3);
    for (std::size_t d = 0; d < representative.size(); ++d) {
        const std::size_t from = static_cast<std::size_t>(representative[d]) * 3;
        // Takes the full double coordinates of the first vertex in the group; the rounded key
        // decides merging but is not stored, and nothing is averaged.
        std::copy_n(vertices.begin() + static_cast<std::ptrdiff_t>(from), 3, welded.begin() + static_cast<std::ptrdiff_t>(d * 3));
    }
    vertex_count = distinct;
    return true;
}

} // namespace

// The result is built in a separate vector because weld_into reads `vertices` while it fills
// `welded`. When nothing merges, `vertices` keeps its contents and size.
void weld_duplicate_vertices(std::int32_t /*mode*/, std::int32_t corners_per_element, std::int32_t& vertex_count,
                             std::int32_t element_count, std::vector<std::int32_t>& elements,
                             std::vector<double>& vertices) {
    std::vector<double> welded;
    if (weld_into(corners_per_element, vertex_count, element_count, elements, vertices, welded))
        vertices = std::move(welded);
}

void weld_duplicate_vertices(std::int32_t /*mode*/, std::int32_t corners_per_element, std::int32_t& vertex_count,
                             std::int32_t element_count, std::vector<std::int32_t>& elements,
                             std::span<const double> vertices, std::vector<double>& welded) {
    // Cleared before `vertices` is read, so `vertices` must not view the storage of `welded`.
    // After a throw `welded` is left empty.
    welded.clear();
    // With nothing merged the input is copied, so `welded` holds the vertices in both cases;
    // vertex_count is then still the input count.
    if (!weld_into(corners_per_element, vertex_count, element_count, elements, vertices, welded))
        welded.assign(vertices.begin(), vertices.begin() + 3 * static_cast<std::ptrdiff_t>(vertex_count));
}

// ---- draping below topography ----------------------------------------------------

void drape_surface_below_topography(std::int32_t vertex_count, std::span<float> vertices_single,
                                    std::span<double> vertices_double, std::int16_t use_double,
                                    float reference_elevation, std::int32_t& status) {
    try {
        // The flag chooses which array is read and changed; the other is ignored and may be empty.
        if (use_double != 0) {
            drape(vertex_count, vertices_double, reference_elevation);
        } else {
            drape(vertex_count, vertices_single, reference_elevation);
        }
        // Also reached when there are no vertices, or when vertices were left at their height for
        // want of topography.
        status = 0;
    } catch (const std::exception& e) {
        show_error(kDrapeError, e);
        status = -1;
    }
}

} // namespace VRML_util
