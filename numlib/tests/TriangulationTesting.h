#pragma once
// Independent checks of adjacency-list triangulations for the tests: the
// structure's invariants, the Delaunay property in long double, the triangle
// set, and qhull's Delaunay triangulation of the same points.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

namespace triangulation_testing {

// A triangulation held in vectors, 1-based through the accessors.
struct Lists {
    std::vector<int32_t> list, lptr, lend;
    int32_t lnew = 0;

    explicit Lists(int32_t nodes, int32_t extra_nodes = 0)
        : list(static_cast<size_t>(std::max(6, 6 * (nodes + extra_nodes) - 12)), 0),
          lptr(list.size(), 0), lend(static_cast<size_t>(nodes + extra_nodes), 0) {}
    int32_t& L(int32_t i) { return list[static_cast<size_t>(i - 1)]; }
    int32_t& P(int32_t i) { return lptr[static_cast<size_t>(i - 1)]; }
    int32_t& E(int32_t k) { return lend[static_cast<size_t>(k - 1)]; }
};

// The lists of nodes 1..N given as each node's neighbours from first to last
// (the last negated for a boundary node), stored in consecutive entries.
inline Lists lists_from_neighbours(const std::vector<std::vector<int32_t>>& neighbours, int32_t extra_nodes = 0) {
    Lists t(static_cast<int32_t>(neighbours.size()), extra_nodes);
    int32_t entry = 1;
    for (size_t k = 0; k < neighbours.size(); ++k) {
        const int32_t first = entry;
        for (size_t i = 0; i < neighbours[k].size(); ++i) {
            t.L(entry) = neighbours[k][i];
            t.P(entry) = i + 1 < neighbours[k].size() ? entry + 1 : first;
            ++entry;
        }
        t.E(static_cast<int32_t>(k + 1)) = entry - 1;
    }
    t.lnew = entry;
    return t;
}

// Node K's neighbours from first to last as stored (signs kept); empty when
// LEND(K) is 0; stops after 10000 entries.
inline std::vector<int32_t> neighbours_of(const Lists& t, int32_t k) {
    std::vector<int32_t> out;
    const int32_t last = t.lend[static_cast<size_t>(k - 1)];
    if (last <= 0) return out;
    int32_t lp = last;
    do {
        lp = t.lptr[static_cast<size_t>(lp - 1)];
        out.push_back(t.list[static_cast<size_t>(lp - 1)]);
    } while (lp != last && out.size() < 10000);
    return out;
}

using Triangle = std::array<int32_t, 3>;

// A triangle with its smallest vertex first, orientation kept.
inline Triangle canonical(Triangle t) {
    while (t[0] > t[1] || t[0] > t[2]) t = {t[1], t[2], t[0]};
    return t;
}

// The triangles of nodes 1..N, each once, canonical and counterclockwise as the
// lists store them.
inline std::set<Triangle> triangles_of(const Lists& t, int32_t n) {
    std::set<Triangle> out;
    for (int32_t k = 1; k <= n; ++k) {
        const std::vector<int32_t> nb = neighbours_of(t, k);
        if (nb.empty()) continue;
        const bool boundary = nb.back() < 0;
        const size_t pairs = boundary ? nb.size() - 1 : nb.size();
        for (size_t i = 0; i < pairs; ++i)
            out.insert(canonical({k, std::abs(nb[i]), std::abs(nb[(i + 1) % nb.size()])}));
    }
    return out;
}

inline long double orient(long double ax, long double ay, long double bx, long double by, long double cx,
                          long double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Checks invariants of the lists of nodes 1..N: each node's list is circular
// with distinct neighbours, only the last entry of a boundary node negative,
// every entry below LNEW used exactly once, every arc stored in both lists, the
// counts NT = 2N - NB - 2 and LNEW = 2NA + 1 with NA = 3N - NB - 3, every
// triangle strictly counterclockwise, the boundary one convex cycle with every
// node on or left of each of its arcs. Returns the faults found (empty: valid).
template <typename T>
std::vector<std::string> check_structure(const Lists& t, int32_t n, const std::vector<T>& x,
                                         const std::vector<T>& y) {
    std::vector<std::string> faults;
    const auto fault = [&](const std::string& what) {
        if (faults.size() < 20) faults.push_back(what);
    };
    const int32_t entries = t.lnew - 1;
    if (entries < 6 || entries > static_cast<int32_t>(t.list.size())) {
        fault("LNEW out of range: " + std::to_string(t.lnew));
        return faults;
    }
    std::vector<int> owner(static_cast<size_t>(entries) + 1, 0);
    std::vector<std::vector<int32_t>> nbs(static_cast<size_t>(n) + 1);
    int32_t boundary_count = 0;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t last = t.lend[static_cast<size_t>(k - 1)];
        if (last < 1 || last > entries) {
            fault("LEND(" + std::to_string(k) + ") out of range");
            continue;
        }
        int32_t lp = last;
        std::set<int32_t> seen;
        do {
            lp = t.lptr[static_cast<size_t>(lp - 1)];
            if (lp < 1 || lp > entries) {
                fault("LPTR leaves the entries at node " + std::to_string(k));
                break;
            }
            if (owner[static_cast<size_t>(lp)] != 0) {
                fault("entry " + std::to_string(lp) + " in two lists or a list that does not close");
                break;
            }
            owner[static_cast<size_t>(lp)] = k;
            const int32_t v = t.list[static_cast<size_t>(lp - 1)];
            if (std::abs(v) < 1 || std::abs(v) > n || std::abs(v) == k || !seen.insert(std::abs(v)).second)
                fault("bad neighbour " + std::to_string(v) + " of node " + std::to_string(k));
            if (v < 0 && lp != last) fault("negative entry before the last at node " + std::to_string(k));
            nbs[static_cast<size_t>(k)].push_back(v);
        } while (lp != last);
        if (!nbs[static_cast<size_t>(k)].empty() && nbs[static_cast<size_t>(k)].back() < 0) ++boundary_count;
    }
    if (!faults.empty()) return faults;
    for (int32_t p = 1; p <= entries; ++p)
        if (owner[static_cast<size_t>(p)] == 0) fault("entry " + std::to_string(p) + " unused");
    const auto adjacent = [&](int32_t a, int32_t b) {
        for (const int32_t v : nbs[static_cast<size_t>(a)])
            if (std::abs(v) == b) return true;
        return false;
    };
    for (int32_t k = 1; k <= n; ++k)
        for (const int32_t v : nbs[static_cast<size_t>(k)])
            if (!adjacent(std::abs(v), k))
                fault("arc " + std::to_string(k) + "-" + std::to_string(std::abs(v)) + " stored once");
    const int32_t arcs = 3 * n - boundary_count - 3;
    if (t.lnew != 2 * arcs + 1)
        fault("LNEW " + std::to_string(t.lnew) + " is not 2NA+1 = " + std::to_string(2 * arcs + 1));
    const std::set<Triangle> triangles = triangles_of(t, n);
    if (static_cast<int32_t>(triangles.size()) != 2 * n - boundary_count - 2)
        fault("NT " + std::to_string(triangles.size()) + " is not 2N-NB-2 = " +
              std::to_string(2 * n - boundary_count - 2));
    for (const Triangle& tri : triangles) {
        const auto X = [&](int32_t i) { return static_cast<long double>(x[static_cast<size_t>(i - 1)]); };
        const auto Y = [&](int32_t i) { return static_cast<long double>(y[static_cast<size_t>(i - 1)]); };
        if (!(orient(X(tri[0]), Y(tri[0]), X(tri[1]), Y(tri[1]), X(tri[2]), Y(tri[2])) > 0))
            fault("triangle " + std::to_string(tri[0]) + "," + std::to_string(tri[1]) + "," +
                  std::to_string(tri[2]) + " not counterclockwise");
    }
    // The hull: one cycle through the first neighbours of the boundary nodes,
    // each arc's end having the arc's start as its last neighbour.
    int32_t start = 0;
    for (int32_t k = 1; k <= n && start == 0; ++k)
        if (nbs[static_cast<size_t>(k)].back() < 0) start = k;
    int32_t k = start;
    int32_t steps = 0;
    do {
        const int32_t next = nbs[static_cast<size_t>(k)].front();
        if (nbs[static_cast<size_t>(next)].back() != -k) {
            fault("hull arc " + std::to_string(k) + "->" + std::to_string(next) + " not matched");
            break;
        }
        const long double ax = x[static_cast<size_t>(k - 1)], ay = y[static_cast<size_t>(k - 1)];
        const long double bx = x[static_cast<size_t>(next - 1)], by = y[static_cast<size_t>(next - 1)];
        for (int32_t i = 1; i <= n; ++i)
            if (orient(ax, ay, bx, by, x[static_cast<size_t>(i - 1)], y[static_cast<size_t>(i - 1)]) < 0) {
                fault("node " + std::to_string(i) + " outside hull arc " + std::to_string(k) + "->" +
                      std::to_string(next));
                break;
            }
        k = next;
        ++steps;
    } while (k != start && steps <= n);
    if (steps != boundary_count) fault("hull cycle of " + std::to_string(steps) + " nodes, NB " +
                                       std::to_string(boundary_count));
    return faults;
}

// An arc as its two end nodes, the smaller first.
using Arc = std::pair<int32_t, int32_t>;
inline Arc arc(int32_t a, int32_t b) { return {std::min(a, b), std::max(a, b)}; }

// The largest violation of the empty-circumcircle property over the interior
// arcs, relative to the scale of the four points (0 or negative: Delaunay).
// The arcs in SKIP (constraint arcs) are not tested.
template <typename T>
long double worst_incircle(const Lists& t, int32_t n, const std::vector<T>& x, const std::vector<T>& y,
                           const std::set<Arc>& skip = {}) {
    long double worst = -1;
    const auto X = [&](int32_t i) { return static_cast<long double>(x[static_cast<size_t>(i - 1)]); };
    const auto Y = [&](int32_t i) { return static_cast<long double>(y[static_cast<size_t>(i - 1)]); };
    for (int32_t k = 1; k <= n; ++k) {
        const std::vector<int32_t> nb = neighbours_of(t, k);
        const bool boundary = !nb.empty() && nb.back() < 0;
        const size_t d = nb.size();
        for (size_t i = 0; i < d; ++i) {
            if (boundary && (i == 0 || i + 1 == d)) continue; // a hull arc
            const int32_t j = std::abs(nb[i]);
            if (skip.count(arc(k, j))) continue;
            const int32_t a = std::abs(nb[(i + 1) % d]); // triangle (K, J, A)
            const int32_t b = std::abs(nb[(i + d - 1) % d]); // the node across K-J
            long double m[3][3];
            const int32_t v[3] = {k, j, a};
            long double scale = 0;
            for (int r = 0; r < 3; ++r) {
                const long double dx = X(v[r]) - X(b);
                const long double dy = Y(v[r]) - Y(b);
                m[r][0] = dx;
                m[r][1] = dy;
                m[r][2] = dx * dx + dy * dy;
                scale = std::max(scale, m[r][2]);
            }
            const long double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                                    m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                                    m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
            if (scale > 0) worst = std::max(worst, det / (scale * scale));
        }
    }
    return worst;
}

// The start node TRMESH gives the location of each node K >= 4, by the rule of
// its nearest-node sets, worked out plainly: NEAR(I) starts as the nearest of
// nodes 1, 2, 3 (the first on a tie) and becomes K when K, once inserted, is a
// neighbour of NEAR(I) and strictly nearer to I. INSERT(K, start) adds node K and
// returns its status; the lists are read after each insertion.
template <typename T, typename Insert>
bool insert_from_nearest_nodes(int32_t n, const std::vector<T>& x, const std::vector<T>& y, const Lists& t,
                               Insert insert) {
    const auto d2 = [&](int32_t a, int32_t b) {
        const T dx = x[static_cast<size_t>(a - 1)] - x[static_cast<size_t>(b - 1)];
        const T dy = y[static_cast<size_t>(a - 1)] - y[static_cast<size_t>(b - 1)];
        return static_cast<T>(dx * dx + dy * dy);
    };
    std::vector<int32_t> near(static_cast<size_t>(n) + 1, 0);
    std::vector<T> dist(static_cast<size_t>(n) + 1, 0);
    for (int32_t i = 4; i <= n; ++i) {
        const T d1 = d2(i, 1), d2v = d2(i, 2), d3 = d2(i, 3);
        const int32_t j = (d1 <= d2v && d1 <= d3) ? 1 : (d2v <= d1 && d2v <= d3) ? 2 : 3;
        near[static_cast<size_t>(i)] = j;
        dist[static_cast<size_t>(i)] = j == 1 ? d1 : j == 2 ? d2v : d3;
    }
    for (int32_t k = 4; k <= n; ++k) {
        if (insert(k, near[static_cast<size_t>(k)]) != 0) return false;
        std::set<int32_t> neighbours;
        for (const int32_t v : neighbours_of(t, k)) neighbours.insert(std::abs(v));
        for (int32_t i = k + 1; i <= n; ++i) {
            if (!neighbours.count(near[static_cast<size_t>(i)])) continue;
            const T d = d2(i, k);
            if (d < dist[static_cast<size_t>(i)]) {
                near[static_cast<size_t>(i)] = k;
                dist[static_cast<size_t>(i)] = d;
            }
        }
    }
    return true;
}

// qhull's Delaunay triangles (qdelaunay Qt i) of the points, 1-based and
// canonical; nullopt when qdelaunay is absent or fails.
template <typename T>
std::optional<std::set<Triangle>> qhull_triangles(const std::vector<T>& x, const std::vector<T>& y) {
    constexpr const char* kQdelaunay = "/usr/bin/qdelaunay";
    if (!oracle::program_exists(kQdelaunay)) return std::nullopt;
    testsupport::TempDir dir;
    std::ostringstream input;
    input.precision(21);
    input << "2\n" << x.size() << "\n";
    for (size_t i = 0; i < x.size(); ++i)
        input << static_cast<long double>(x[i]) << ' ' << static_cast<long double>(y[i]) << '\n';
    const std::string path = dir.write("points.txt", input.str());
    const std::optional<std::string> out = oracle::run(std::string(kQdelaunay) + " Qt i < '" + path + "'");
    if (!out) return std::nullopt;
    std::istringstream in(*out);
    size_t count = 0;
    in >> count;
    std::set<Triangle> triangles;
    for (size_t i = 0; i < count; ++i) {
        Triangle tri{};
        in >> tri[0] >> tri[1] >> tri[2];
        for (int32_t& v : tri) ++v;
        // qhull does not promise an orientation: make it counterclockwise.
        const auto X = [&](int32_t v) { return static_cast<long double>(x[static_cast<size_t>(v - 1)]); };
        const auto Y = [&](int32_t v) { return static_cast<long double>(y[static_cast<size_t>(v - 1)]); };
        if (orient(X(tri[0]), Y(tri[0]), X(tri[1]), Y(tri[1]), X(tri[2]), Y(tri[2])) < 0) std::swap(tri[1], tri[2]);
        triangles.insert(canonical(tri));
    }
    if (!in) return std::nullopt;
    return triangles;
}

// N points uniform in [x0, x0 + width) x [y0, y0 + height), from a fixed seed.
template <typename T>
void random_points(size_t n, uint32_t seed, std::vector<T>& x, std::vector<T>& y, double x0 = 0, double y0 = 0,
                   double width = 1000, double height = 1000) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> ux(x0, x0 + width);
    std::uniform_real_distribution<double> uy(y0, y0 + height);
    x.resize(n);
    y.resize(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = static_cast<T>(ux(rng));
        y[i] = static_cast<T>(uy(rng));
    }
}

} // namespace triangulation_testing
