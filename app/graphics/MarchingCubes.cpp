#include "app/graphics/MarchingCubes.h"

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <limits>
#include <utility>

namespace graphics {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

void* allocate_surface_storage(std::size_t bytes) {
    if (bytes < kHugePage) {
        void* p = std::malloc(bytes == 0 ? 1 : bytes);
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p == nullptr) throw std::bad_alloc();
    madvise(p, rounded, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
    return p;
}

void free_surface_storage(void* p) noexcept { std::free(p); }

namespace {

// ---- the triangle table ----------------------------------------------------------

// Corner c at (x, y, z) = kCorner[c].
constexpr int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Edge e joins corners kEdge[e][0] and kEdge[e][1]: 0-3 the lower face, 4-7 the
// upper face, 8-11 the uprights.
constexpr int kEdge[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// The six faces, each as its corners counter-clockwise seen from outside the cube.
constexpr int kFace[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};

int edge_of(int a, int b) {
    for (int e = 0; e < 12; ++e)
        if ((kEdge[e][0] == a && kEdge[e][1] == b) || (kEdge[e][0] == b && kEdge[e][1] == a)) return e;
    return -1;
}

// Twelve crossed edges at most; the table keeps edge triples, ended by -1.
constexpr int kRowLength = 40;
struct CaseTable {
    std::array<std::array<std::int8_t, kRowLength>, 256> triangles{};  // edge numbers, 3 per triangle, -1 ends
    std::array<std::uint8_t, 256> count{};
    bool complete = true;  // every polygon found a triangulation within the cube
};

bool on_face(const int (&face)[4], int edge) {
    int found = 0;
    for (int c : face) found += (c == kEdge[edge][0] || c == kEdge[edge][1]) ? 1 : 0;
    return found == 2;
}

// Whether two cube edges lie on one face of the cube.
bool share_a_face(int a, int b) {
    for (const auto& face : kFace)
        if (on_face(face, a) && on_face(face, b)) return true;
    return false;
}

// Triangulates a polygon of crossed edges without a diagonal between two edges
// of one cube face: such a diagonal would lie in the face, and the cube on its
// other side may draw the same one, giving an edge of four triangles. Returns
// false when no such triangulation exists. Diagonals from the first corner are
// preferred (a fan where it can be).
bool triangulate(const std::array<int, 12>& polygon, int size, std::vector<int>& out) {
    // can[i][j]: the part of the polygon from corner i to corner j (closed by the
    // chord i-j) can be triangulated; split[i][j] the apex chosen.
    std::array<std::array<bool, 12>, 12> can{};
    std::array<std::array<int, 12>, 12> split{};
    const auto chord_ok = [&](int i, int j) { return j == i + 1 || (i == 0 && j == size - 1) || !share_a_face(polygon[i], polygon[j]); };
    for (int length = 1; length < size; ++length)
        for (int i = 0; i + length < size; ++i) {
            const int j = i + length;
            if (length == 1) {
                can[i][j] = true;
                continue;
            }
            for (int k = j - 1; k > i; --k)
                if (can[i][k] && can[k][j] && chord_ok(i, k) && chord_ok(k, j)) {
                    can[i][j] = true;
                    split[i][j] = k;
                }
        }
    if (!can[0][size - 1]) return false;
    std::vector<std::pair<int, int>> pending{{0, size - 1}};
    while (!pending.empty()) {
        const auto [i, j] = pending.back();
        pending.pop_back();
        if (j - i < 2) continue;
        const int k = split[i][j];
        out.insert(out.end(), {polygon[i], polygon[k], polygon[j]});
        pending.push_back({i, k});
        pending.push_back({k, j});
    }
    return true;
}

// On a face walked counter-clockwise from outside, each crossing from an inside
// corner to an outside one starts a cut that ends at the crossing into the same
// run of inside corners: the run lies to the left of the cut. The cuts of the six
// faces chain into closed polygons (each crossed edge starts a cut on one of its
// faces and ends one on the other), which are triangulated.
CaseTable build_case_table() {
    CaseTable table;
    for (int configuration = 0; configuration < 256; ++configuration) {
        const auto inside = [&](int corner) { return (configuration >> corner & 1) != 0; };
        std::array<int, 12> next;
        next.fill(-1);
        for (const auto& face : kFace) {
            for (int k = 0; k < 4; ++k) {
                const int from = face[k], to = face[(k + 1) % 4];
                if (!inside(from) || inside(to)) continue;
                // Walk back over the run of inside corners that ends at `from`.
                int m = k;
                while (inside(face[(m + 3) % 4])) m = (m + 3) % 4;
                next[edge_of(from, to)] = edge_of(face[(m + 3) % 4], face[m]);
            }
        }
        std::array<bool, 12> used{};
        std::vector<int> edges;
        for (int start = 0; start < 12; ++start) {
            if (next[start] < 0 || used[start]) continue;
            std::array<int, 12> polygon{};
            int size = 0;
            for (int e = start; !used[e]; e = next[e]) {
                used[e] = true;
                polygon[size++] = e;
            }
            if (!triangulate(polygon, size, edges)) table.complete = false;
        }
        for (std::size_t i = 0; i < edges.size(); ++i) table.triangles[configuration][i] = static_cast<std::int8_t>(edges[i]);
        for (std::size_t i = edges.size(); i < kRowLength; ++i) table.triangles[configuration][i] = -1;
        table.count[configuration] = static_cast<std::uint8_t>(edges.size() / 3);
    }
    return table;
}

const CaseTable& case_table() {
    static const CaseTable table = build_case_table();
    return table;
}

// ---- extraction ------------------------------------------------------------------

// The inside flags of a lattice level are kept as bits, one 64-bit word for 64
// points of a row, so that crossings and the cubes the surface passes through are
// found a word at a time: the x edges crossed in a row are a ^ (a >> 1), the y
// edges between two rows a ^ b, the z edges between two levels a ^ a', and a cube
// holds surface when any of its eight corner bits differs from its first.
//
// Two passes over the window: the first counts vertices and triangles, so the
// second writes them straight into arrays of their final size.
class Extractor {
public:
    Extractor(std::span<const float> values, std::int32_t nx, std::int32_t ny, std::int32_t nz, float iso)
        : v_(values), nx_(nx), ny_(ny), nz_(nz), iso_(iso) {}

    void run(const CellWindow& w, IsoSurfaceMesh& mesh) {
        i0_ = w.west;
        i1_ = nx_ - 1 - w.east;
        j0_ = w.south;
        j1_ = ny_ - 1 - w.north;
        const std::int32_t k0 = w.top, k1 = nz_ - 1 - w.bottom;
        if (i1_ - i0_ < 1 || j1_ - j0_ < 1 || k1 - k0 < 1) {
            mesh.vertices.clear();
            mesh.normals.clear();
            mesh.triangles.clear();
            return;
        }
        width_ = i1_ - i0_ + 1;
        words_ = static_cast<std::size_t>(width_ + 63) / 64 + 1;  // one spare word for the shifts
        const std::size_t rows = static_cast<std::size_t>(ny_);
        for (auto& level : bits_) level.assign(words_ * rows, 0);
        const CaseTable& table = case_table();

        // Pass 1: counts.
        std::size_t vertices = 0, triangles = 0;
        classify(k0, 0);
        vertices += level_crossings(0);
        for (std::int32_t k = k0; k < k1; ++k) {
            const int lo = (k - k0) & 1, hi = lo ^ 1;
            classify(k + 1, hi);
            vertices += level_crossings(hi) + upright_crossings(lo, hi);
            for_each_cube(lo, hi, [&](std::int32_t, std::int32_t, std::uint8_t configuration) {
                triangles += table.count[configuration];
            });
        }

        // Pass 2: the surface.
        mesh.vertices.resize(3 * vertices);
        mesh.normals.resize(3 * vertices);
        mesh.triangles.resize(3 * triangles);
        mesh_ = &mesh;
        next_vertex_ = 0;
        const std::size_t plane = static_cast<std::size_t>(nx_) * ny_;
        for (auto& level : x_edges_) level.resize(plane);
        for (auto& level : y_edges_) level.resize(plane);
        z_edges_.resize(plane);
        std::int32_t* triangle = mesh.triangles.data();
        classify(k0, 0);
        level_vertices(k0, 0);
        for (std::int32_t k = k0; k < k1; ++k) {
            const int lo = (k - k0) & 1, hi = lo ^ 1;
            classify(k + 1, hi);
            level_vertices(k + 1, hi);
            upright_vertices(k, lo, hi);
            const std::int32_t* xl = x_edges_[lo].data();
            const std::int32_t* xh = x_edges_[hi].data();
            const std::int32_t* yl = y_edges_[lo].data();
            const std::int32_t* yh = y_edges_[hi].data();
            const std::int32_t* ze = z_edges_.data();
            for_each_cube(lo, hi, [&](std::int32_t i, std::int32_t j, std::uint8_t configuration) {
                const std::size_t p = at(i, j);
                const std::int32_t edge_vertex[12] = {xl[p], yl[p + 1], xl[p + nx_], yl[p],
                                                      xh[p], yh[p + 1], xh[p + nx_], yh[p],
                                                      ze[p], ze[p + 1], ze[p + 1 + nx_], ze[p + nx_]};
                for (const std::int8_t* e = table.triangles[configuration].data(); *e >= 0; ++e)
                    *triangle++ = edge_vertex[*e];
            });
        }
    }

private:
    std::size_t at(std::int32_t i, std::int32_t j) const {
        return static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_);
    }
    const float* row(std::int32_t j, std::int32_t k) const {
        return v_.data() + static_cast<std::size_t>(nx_) * (static_cast<std::size_t>(j) + static_cast<std::size_t>(ny_) * k);
    }
    float value(std::int32_t i, std::int32_t j, std::int32_t k) const { return row(j, k)[i]; }

    // The bits of row j of a level; bit b is lattice point i0 + b.
    std::uint64_t* bits(int level, std::int32_t j) { return bits_[level].data() + words_ * static_cast<std::size_t>(j); }
    const std::uint64_t* bits(int level, std::int32_t j) const {
        return bits_[level].data() + words_ * static_cast<std::size_t>(j);
    }
    // Word w of a row moved down by one bit (bit b holds point b + 1).
    static std::uint64_t next_bits(const std::uint64_t* r, std::size_t w) { return r[w] >> 1 | r[w + 1] << 63; }
    // The valid bits of word w for `count` points of a row.
    static std::uint64_t mask(std::size_t w, std::int32_t count) {
        const std::int64_t first = static_cast<std::int64_t>(w) * 64;
        if (first + 64 <= count) return ~std::uint64_t{0};
        if (first >= count) return 0;
        return (std::uint64_t{1} << (count - first)) - 1;
    }

    // The inside flags (value above the iso value) of level k.
    void classify(std::int32_t k, int level) {
        const std::size_t used = static_cast<std::size_t>(width_ + 63) / 64;
        for (std::int32_t j = j0_; j <= j1_; ++j) {
            const float* values = row(j, k) + i0_;
            std::uint64_t* r = bits(level, j);
            std::int32_t b = 0;
#if defined(__SSE2__)
            const __m128 iso = _mm_set1_ps(iso_);
            for (std::size_t w = 0; w < used; ++w) {
                std::uint64_t word = 0;
                const std::int32_t end = std::min<std::int32_t>(width_, static_cast<std::int32_t>(w * 64 + 64));
                for (; b + 4 <= end; b += 4) {
                    // Four comparisons at once; not-a-number compares false.
                    const auto m = static_cast<std::uint64_t>(_mm_movemask_ps(_mm_cmpgt_ps(_mm_loadu_ps(values + b), iso)));
                    word |= m << (b & 63);
                }
                for (; b < end; ++b) word |= static_cast<std::uint64_t>(values[b] > iso_) << (b & 63);
                r[w] = word;
            }
#else
            for (std::size_t w = 0; w < used; ++w) {
                std::uint64_t word = 0;
                const std::int32_t end = std::min<std::int32_t>(width_, static_cast<std::int32_t>(w * 64 + 64));
                for (; b < end; ++b) word |= static_cast<std::uint64_t>(values[b] > iso_) << (b & 63);
                r[w] = word;
            }
#endif
            r[used] = 0;
        }
    }

    // The x edges crossed on level `level` (points b and b + 1 of a row differ)
    // and its y edges crossed (rows j and j + 1 differ at point b).
    std::size_t level_crossings(int level) const {
        std::size_t count = 0;
        for (std::int32_t j = j0_; j <= j1_; ++j) {
            const std::uint64_t* a = bits(level, j);
            for (std::size_t w = 0; w * 64 < static_cast<std::size_t>(width_); ++w) {
                count += static_cast<std::size_t>(std::popcount((a[w] ^ next_bits(a, w)) & mask(w, width_ - 1)));
                if (j < j1_) count += static_cast<std::size_t>(std::popcount((a[w] ^ a[w + words_]) & mask(w, width_)));
            }
        }
        return count;
    }

    std::size_t upright_crossings(int lo, int hi) const {
        std::size_t count = 0;
        for (std::int32_t j = j0_; j <= j1_; ++j) {
            const std::uint64_t* a = bits(lo, j);
            const std::uint64_t* b = bits(hi, j);
            for (std::size_t w = 0; w * 64 < static_cast<std::size_t>(width_); ++w)
                count += static_cast<std::size_t>(std::popcount(a[w] ^ b[w]));
        }
        return count;
    }

    // Calls visit(i, j, configuration) for every cube of the layer between two
    // levels that the surface passes through, in scan order.
    template <class Visit>
    void for_each_cube(int lo, int hi, Visit&& visit) const {
        for (std::int32_t j = j0_; j < j1_; ++j) {
            const std::uint64_t* a = bits(lo, j);
            const std::uint64_t* b = bits(lo, j + 1);
            const std::uint64_t* c = bits(hi, j);
            const std::uint64_t* d = bits(hi, j + 1);
            for (std::size_t w = 0; w * 64 < static_cast<std::size_t>(width_ - 1); ++w) {
                const std::uint64_t a0 = a[w], a1 = next_bits(a, w), b0 = b[w], b1 = next_bits(b, w);
                const std::uint64_t c0 = c[w], c1 = next_bits(c, w), d0 = d[w], d1 = next_bits(d, w);
                std::uint64_t live = ((a0 ^ a1) | (a0 ^ b0) | (a0 ^ b1) | (a0 ^ c0) | (a0 ^ c1) | (a0 ^ d0) | (a0 ^ d1)) &
                                     mask(w, width_ - 1);
                while (live != 0) {
                    const int bit = std::countr_zero(live);
                    live &= live - 1;
                    const auto corner = [bit](std::uint64_t word) { return static_cast<std::uint8_t>(word >> bit & 1); };
                    const std::uint8_t configuration = static_cast<std::uint8_t>(
                        corner(a0) | corner(a1) << 1 | corner(b1) << 2 | corner(b0) << 3 | corner(c0) << 4 |
                        corner(c1) << 5 | corner(d1) << 6 | corner(d0) << 7);
                    visit(i0_ + static_cast<std::int32_t>(w * 64) + bit, j, configuration);
                }
            }
        }
    }

    // The vertices on the x and y edges of level k, in scan order (x before y at
    // each point). Only the entries of crossed edges are written: the table names
    // no other edge.
    void level_vertices(std::int32_t k, int level) {
        std::int32_t* xe = x_edges_[level].data();
        std::int32_t* ye = y_edges_[level].data();
        for (std::int32_t j = j0_; j <= j1_; ++j) {
            const std::uint64_t* a = bits(level, j);
            for (std::size_t w = 0; w * 64 < static_cast<std::size_t>(width_); ++w) {
                const std::uint64_t x = (a[w] ^ next_bits(a, w)) & mask(w, width_ - 1);
                const std::uint64_t y = j < j1_ ? (a[w] ^ a[w + words_]) & mask(w, width_) : 0;
                std::uint64_t any = x | y;
                while (any != 0) {
                    const int bit = std::countr_zero(any);
                    any &= any - 1;
                    const std::int32_t i = i0_ + static_cast<std::int32_t>(w * 64) + bit;
                    if (x >> bit & 1) xe[at(i, j)] = add_vertex(i, j, k, 0);
                    if (y >> bit & 1) ye[at(i, j)] = add_vertex(i, j, k, 1);
                }
            }
        }
    }

    // The vertices on the z edges from level k to k + 1.
    void upright_vertices(std::int32_t k, int lo, int hi) {
        for (std::int32_t j = j0_; j <= j1_; ++j) {
            const std::uint64_t* a = bits(lo, j);
            const std::uint64_t* b = bits(hi, j);
            for (std::size_t w = 0; w * 64 < static_cast<std::size_t>(width_); ++w) {
                std::uint64_t z = a[w] ^ b[w];
                while (z != 0) {
                    const int bit = std::countr_zero(z);
                    z &= z - 1;
                    const std::int32_t i = i0_ + static_cast<std::int32_t>(w * 64) + bit;
                    z_edges_[at(i, j)] = add_vertex(i, j, k, 2);
                }
            }
        }
    }

    // The gradient at a lattice point: central differences inside, one-sided at
    // the lattice's border.
    std::array<double, 3> gradient(std::int32_t i, std::int32_t j, std::int32_t k) const {
        const float* p = row(j, k) + i;
        const std::ptrdiff_t step[3] = {1, nx_, static_cast<std::ptrdiff_t>(nx_) * ny_};
        const std::int32_t index[3] = {i, j, k}, count[3] = {nx_, ny_, nz_};
        std::array<double, 3> g{};
        for (int axis = 0; axis < 3; ++axis) {
            const std::ptrdiff_t s = step[axis];
            if (index[axis] == 0)
                g[axis] = static_cast<double>(p[s]) - p[0];
            else if (index[axis] == count[axis] - 1)
                g[axis] = static_cast<double>(p[0]) - p[-s];
            else
                g[axis] = (static_cast<double>(p[s]) - p[-s]) / 2.0;
        }
        return g;
    }

    // The vertex on the edge from lattice point (i, j, k) one step along `axis`.
    std::int32_t add_vertex(std::int32_t i, std::int32_t j, std::int32_t k, int axis) {
        const std::int32_t i1 = i + (axis == 0), j1 = j + (axis == 1), k1 = k + (axis == 2);
        const double a = value(i, j, k), b = value(i1, j1, k1);
        double t = (static_cast<double>(iso_) - a) / (b - a);
        if (!(t >= 0.0)) t = t < 0.0 ? 0.0 : 0.5;  // a value that is not a number meets halfway
        if (t > 1.0) t = 1.0;
        const std::size_t at = 3 * static_cast<std::size_t>(next_vertex_);
        double* position = mesh_->vertices.data() + at;
        position[0] = i;
        position[1] = j;
        position[2] = k;
        position[axis] += t;

        const auto ga = gradient(i, j, k);
        const auto gb = gradient(i1, j1, k1);
        double n[3];
        for (int c = 0; c < 3; ++c) n[c] = ga[c] + t * (gb[c] - ga[c]);
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0.0 && std::isfinite(length)) {
            for (double& c : n) c /= length;
        } else {
            // A flat or undefined neighbourhood: the direction of the edge toward
            // its higher end.
            n[0] = n[1] = n[2] = 0.0;
            n[axis] = b > a ? 1.0 : -1.0;
        }
        float* normal = mesh_->normals.data() + at;
        for (int c = 0; c < 3; ++c) normal[c] = static_cast<float>(n[c]);
        return next_vertex_++;
    }

    std::span<const float> v_;
    std::int32_t nx_, ny_, nz_;
    float iso_;
    std::int32_t i0_ = 0, i1_ = 0, j0_ = 0, j1_ = 0, width_ = 0;
    std::size_t words_ = 0;
    // Inside bits of two levels, and the vertex numbers of the x and y edges
    // leaving each lattice point of the two levels and of the z edges between them.
    std::array<std::vector<std::uint64_t>, 2> bits_;
    std::array<std::vector<std::int32_t>, 2> x_edges_;
    std::array<std::vector<std::int32_t>, 2> y_edges_;
    std::vector<std::int32_t> z_edges_;
    IsoSurfaceMesh* mesh_ = nullptr;
    std::int32_t next_vertex_ = 0;
};

} // namespace

void marching_cubes(std::span<const float> values, std::int32_t nx, std::int32_t ny, std::int32_t nz,
                    const CellWindow& window, float iso, IsoSurfaceMesh& surface) {
    Extractor(values, nx, ny, nz, iso).run(window, surface);
}

IsoSurfaceMesh marching_cubes(std::span<const float> values, std::int32_t nx, std::int32_t ny, std::int32_t nz,
                              const CellWindow& window, float iso) {
    IsoSurfaceMesh surface;
    marching_cubes(values, nx, ny, nz, window, iso, surface);
    return surface;
}

std::int32_t marching_cubes_case_triangles(std::uint8_t configuration) {
    return case_table().count[configuration];
}

bool marching_cubes_table_complete() { return case_table().complete; }

} // namespace graphics
