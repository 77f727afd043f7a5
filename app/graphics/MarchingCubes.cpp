#include "app/graphics/MarchingCubes.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace graphics {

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

constexpr std::int32_t kNone = -1;

class Extractor {
public:
    Extractor(std::span<const float> values, std::int32_t nx, std::int32_t ny, std::int32_t nz, float iso)
        : v_(values), nx_(nx), ny_(ny), nz_(nz), iso_(iso) {}

    IsoSurfaceMesh run(const CellWindow& w) {
        IsoSurfaceMesh mesh;
        const std::int32_t i0 = w.west, i1 = nx_ - 1 - w.east;
        const std::int32_t j0 = w.south, j1 = ny_ - 1 - w.north;
        const std::int32_t k0 = w.top, k1 = nz_ - 1 - w.bottom;
        if (i1 - i0 < 1 || j1 - j0 < 1 || k1 - k0 < 1) return mesh;
        mesh_ = &mesh;
        const std::size_t plane = static_cast<std::size_t>(nx_) * ny_;
        // Vertex numbers of the edges leaving each lattice point of two levels
        // (x and y edges) and between them (z edges).
        std::array<std::vector<std::int32_t>, 2> x_edges{std::vector<std::int32_t>(plane), std::vector<std::int32_t>(plane)};
        std::array<std::vector<std::int32_t>, 2> y_edges{std::vector<std::int32_t>(plane), std::vector<std::int32_t>(plane)};
        std::vector<std::int32_t> z_edges(plane);
        std::array<std::vector<std::uint8_t>, 2> inside{std::vector<std::uint8_t>(plane), std::vector<std::uint8_t>(plane)};

        level_edges(k0, i0, i1, j0, j1, x_edges[0], y_edges[0], inside[0]);
        const CaseTable& table = case_table();
        for (std::int32_t k = k0; k < k1; ++k) {
            const int lo = (k - k0) & 1, hi = lo ^ 1;
            level_edges(k + 1, i0, i1, j0, j1, x_edges[hi], y_edges[hi], inside[hi]);
            upright_edges(k, i0, i1, j0, j1, inside[lo], inside[hi], z_edges);
            for (std::int32_t j = j0; j < j1; ++j) {
                for (std::int32_t i = i0; i < i1; ++i) {
                    const std::size_t p = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nx_;
                    const std::uint8_t configuration = static_cast<std::uint8_t>(
                        inside[lo][p] | inside[lo][p + 1] << 1 | inside[lo][p + 1 + nx_] << 2 |
                        inside[lo][p + nx_] << 3 | inside[hi][p] << 4 | inside[hi][p + 1] << 5 |
                        inside[hi][p + 1 + nx_] << 6 | inside[hi][p + nx_] << 7);
                    if (configuration == 0 || configuration == 255) continue;
                    const std::int32_t edge_vertex[12] = {
                        x_edges[lo][p],       y_edges[lo][p + 1], x_edges[lo][p + nx_], y_edges[lo][p],
                        x_edges[hi][p],       y_edges[hi][p + 1], x_edges[hi][p + nx_], y_edges[hi][p],
                        z_edges[p],           z_edges[p + 1],     z_edges[p + 1 + nx_], z_edges[p + nx_]};
                    const auto& row = table.triangles[configuration];
                    for (int t = 0; row[t] >= 0; ++t) mesh.triangles.push_back(edge_vertex[row[t]]);
                }
            }
        }
        return mesh;
    }

private:
    float value(std::int32_t i, std::int32_t j, std::int32_t k) const {
        return v_[static_cast<std::size_t>(i) + static_cast<std::size_t>(nx_) * (static_cast<std::size_t>(j) +
                                                                              static_cast<std::size_t>(ny_) * k)];
    }

    // Inside flags of level k and the vertices on its x and y edges.
    void level_edges(std::int32_t k, std::int32_t i0, std::int32_t i1, std::int32_t j0, std::int32_t j1,
                     std::vector<std::int32_t>& x_edges, std::vector<std::int32_t>& y_edges,
                     std::vector<std::uint8_t>& inside) {
        for (std::int32_t j = j0; j <= j1; ++j)
            for (std::int32_t i = i0; i <= i1; ++i)
                inside[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nx_] = value(i, j, k) > iso_;
        for (std::int32_t j = j0; j <= j1; ++j) {
            for (std::int32_t i = i0; i <= i1; ++i) {
                const std::size_t p = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nx_;
                x_edges[p] = i < i1 && inside[p] != inside[p + 1] ? add_vertex(i, j, k, 0) : kNone;
                y_edges[p] = j < j1 && inside[p] != inside[p + nx_] ? add_vertex(i, j, k, 1) : kNone;
            }
        }
    }

    void upright_edges(std::int32_t k, std::int32_t i0, std::int32_t i1, std::int32_t j0, std::int32_t j1,
                       const std::vector<std::uint8_t>& lower, const std::vector<std::uint8_t>& upper,
                       std::vector<std::int32_t>& z_edges) {
        for (std::int32_t j = j0; j <= j1; ++j)
            for (std::int32_t i = i0; i <= i1; ++i) {
                const std::size_t p = static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * nx_;
                z_edges[p] = lower[p] != upper[p] ? add_vertex(i, j, k, 2) : kNone;
            }
    }

    // The gradient at a lattice point: central differences inside, one-sided at
    // the lattice's border.
    std::array<double, 3> gradient(std::int32_t i, std::int32_t j, std::int32_t k) const {
        const auto along = [&](std::int32_t at, std::int32_t count, auto sample) {
            if (count < 2) return 0.0;
            if (at == 0) return static_cast<double>(sample(1)) - sample(0);
            if (at == count - 1) return static_cast<double>(sample(at)) - sample(at - 1);
            return (static_cast<double>(sample(at + 1)) - sample(at - 1)) / 2.0;
        };
        return {along(i, nx_, [&](std::int32_t a) { return value(a, j, k); }),
                along(j, ny_, [&](std::int32_t a) { return value(i, a, k); }),
                along(k, nz_, [&](std::int32_t a) { return value(i, j, a); })};
    }

    // The vertex on the edge from lattice point (i, j, k) one step along `axis`.
    std::int32_t add_vertex(std::int32_t i, std::int32_t j, std::int32_t k, int axis) {
        const std::int32_t i1 = i + (axis == 0), j1 = j + (axis == 1), k1 = k + (axis == 2);
        const double a = value(i, j, k), b = value(i1, j1, k1);
        double t = (static_cast<double>(iso_) - a) / (b - a);
        if (!(t >= 0.0)) t = t < 0.0 ? 0.0 : 0.5;  // a value that is not a number meets halfway
        if (t > 1.0) t = 1.0;
        double position[3] = {static_cast<double>(i), static_cast<double>(j), static_cast<double>(k)};
        position[axis] += t;
        mesh_->vertices.insert(mesh_->vertices.end(), position, position + 3);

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
        mesh_->normals.push_back(static_cast<float>(n[0]));
        mesh_->normals.push_back(static_cast<float>(n[1]));
        mesh_->normals.push_back(static_cast<float>(n[2]));
        return static_cast<std::int32_t>(mesh_->vertices.size() / 3 - 1);
    }

    std::span<const float> v_;
    std::int32_t nx_, ny_, nz_;
    float iso_;
    IsoSurfaceMesh* mesh_ = nullptr;
};

} // namespace

IsoSurfaceMesh marching_cubes(std::span<const float> values, std::int32_t nx, std::int32_t ny, std::int32_t nz,
                              const CellWindow& window, float iso) {
    return Extractor(values, nx, ny, nz, iso).run(window);
}

std::int32_t marching_cubes_case_triangles(std::uint8_t configuration) {
    return case_table().count[configuration];
}

bool marching_cubes_table_complete() { return case_table().complete; }

} // namespace graphics
