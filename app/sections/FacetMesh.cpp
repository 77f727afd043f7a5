/*
 * Turns digitised points into an indexed triangle mesh for drawing. build_facet_mesh gathers
 * vertices, triangulates them or copies the stored facets, drops facets with over-long sides,
 * walls the open edge through close_at_edge when asked, and last converts to display coordinates
 * and colours by elevation. For point pairs the facet list is two equal halves, uppers then
 * lowers, with the twin of facet i at i + h; the length filter and close_at_edge depend on that
 * order. Walls are appended behind the halves, so the filter has to run first.
 */
#include "app/sections/FacetMesh.h"

#include "app/graphics/Module_triangulate.h"
#include "base/BasicNumbers.h"
#include "numlib/include/quantrel.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace sections {

namespace {

// z is held in single precision, so side lengths and the automatic elevation range work from the
// rounded elevation.
struct Vertex {
    double x, y;
    float z;
};

double side(const Vertex& a, const Vertex& b) {
    const double dz = static_cast<double>(a.z) - static_cast<double>(b.z);
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + dz * dz);
}

bool sides_within(const std::vector<Vertex>& v, const std::array<std::int32_t, 3>& f, double limit) {
    const auto& a = v[static_cast<std::size_t>(f[0])];
    const auto& b = v[static_cast<std::size_t>(f[1])];
    const auto& c = v[static_cast<std::size_t>(f[2])];
    return side(a, b) <= limit && side(b, c) <= limit && side(c, a) <= limit;
}

// Direction is part of the key: 1 -> 2 and 2 -> 1 differ. The cast through uint32_t keeps sign
// extension of `to` out of the upper half.
std::uint64_t edge_key(std::int32_t from, std::int32_t to) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32) | static_cast<std::uint32_t>(to);
}

// Blank, non-numeric or non-finite text gives no value, which build_facet_mesh treats as no limit
// typed.
std::optional<double> typed_number(const std::string& text) {
    const std::string t = base::Trim(text);
    if (t.empty() || !base::IsNumeric(t))
        return std::nullopt;
    const double v = base::CDbl(t);
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

} // namespace

void close_at_edge(std::vector<std::array<std::int32_t, 3>>& facets) {
    // Taken before any wall is appended, so the loops below cover the original upper facets only.
    const std::size_t h = facets.size() / 2;
    if (h == 0)
        return;
    // Directed edges of the upper facets, each list in facet order.
    struct Slot {
        std::uint32_t facet;
        std::uint8_t edge;
    };
    std::unordered_map<std::uint64_t, std::vector<Slot>> by_edge;
    by_edge.reserve(h * 3);
    for (std::size_t u = 0; u < h; ++u)
        for (std::uint8_t e = 0; e < 3; ++e)
            by_edge[edge_key(facets[u][e], facets[u][(e + 1) % 3])].push_back({static_cast<std::uint32_t>(u), e});
    std::vector<std::array<std::int32_t, 3>> neighbour(h, {-1, -1, -1});
    for (std::size_t u = 0; u < h; ++u) {
        for (std::uint8_t e = 0; e < 3; ++e) {
            if (neighbour[u][e] >= 0)
                continue;
            // The first other upper facet, in order, that runs this edge the other
            // way through a slot still free.
            const auto it = by_edge.find(edge_key(facets[u][(e + 1) % 3], facets[u][e]));
            if (it == by_edge.end())
                continue;
            for (const Slot& s : it->second) {
                // A slot serves one partner, and both sides are marked together. If two facets run
                // a -> b and one runs b -> a, one of the two stays unmatched and gets its own
                // wall.
                if (s.facet == u || neighbour[s.facet][s.edge] >= 0)
                    continue;
                neighbour[s.facet][s.edge] = static_cast<std::int32_t>(u);
                neighbour[u][e] = static_cast<std::int32_t>(s.facet);
                break;
            }
        }
    }
    for (std::size_t u = 0; u < h; ++u) {
        // Copies rather than references, because the push_back calls below may move the vector's
        // storage.
        const auto upper = facets[u];
        const auto twin = facets[u + h];
        for (std::size_t e = 0; e < 3; ++e) {
            if (neighbour[u][e] >= 0)
                continue;
            // With upper (0, 1, 2) and twin (5, 4, 3), edge 0 has p = 0, q = 1, ps = 3 and qs = 4,
            // giving walls (1, 0, 3) and (1, 3, 4). The wall runs q -> p against the upper facet's
            // p -> q, which keeps the winding consistent.
            const std::size_t ip = e, iq = (e + 1) % 3;  // positions 0..2; the twin's mirror is 2 - i
            const std::int32_t p = upper[ip], q = upper[iq];
            const std::int32_t ps = twin[2 - ip], qs = twin[2 - iq];
            facets.push_back({q, p, ps});
            facets.push_back({q, ps, qs});
        }
    }
}

FacetMeshResult build_facet_mesh(const DigitisedPointSet& set, const FacetMeshRequest& request,
                                 const DisplayOfPoint& display) {
    FacetMeshResult out;
    const std::int32_t n_points = set.point_count();
    const bool point_mode = request.mode == static_cast<float>(kDigitisePoint);
    // Pairs only where a lower surface is made: in Point mode. An odd count leaves
    // the last point out.
    const bool pairs = request.paired && point_mode;
    // Seven points in pairs give k = 3: points 1, 3 and 5 become vertices 0 to 2, and points 2, 4
    // and 6 become vertices 3 to 5.
    const std::int32_t k = pairs ? n_points / 2 : n_points;
    auto point_vertex = [&](std::int32_t p) {
        const auto& r = set.points[static_cast<std::size_t>(p)];
        return Vertex{r[0], r[1], static_cast<float>(r[2])};
    };
    std::vector<Vertex> vertices;
    vertices.reserve(static_cast<std::size_t>(pairs ? 2 * k : k));
    for (std::int32_t i = 1; i <= k; ++i)
        vertices.push_back(point_vertex(pairs ? 2 * i - 1 : i));

    std::vector<std::array<std::int32_t, 3>> facets;
    if (point_mode) {
        if (k >= 3) {
            std::vector<double> x(static_cast<std::size_t>(k)), y(static_cast<std::size_t>(k));
            for (std::int32_t i = 0; i < k; ++i) {
                x[static_cast<std::size_t>(i)] = vertices[static_cast<std::size_t>(i)].x;
                y[static_cast<std::size_t>(i)] = vertices[static_cast<std::size_t>(i)].y;
            }
            std::int32_t count = 0, status = 0;
            std::vector<std::int32_t> tri(static_cast<std::size_t>(9) * static_cast<std::size_t>(k + 4));
            // Only x and y go in, so elevation has no say in which points are joined. The triples
            // come back counted from 1, hence the - 1 below.
            Module_triangulate::triangulate_points(k, x, y, 0, count, tri, status);
            for (std::int32_t t = 0; t < count; ++t) {
                const auto at = static_cast<std::size_t>(3 * t);
                facets.push_back({tri[at] - 1, tri[at + 1] - 1, tri[at + 2] - 1});
            }
        }
        if (pairs) {
            const std::size_t m = facets.size();
            for (std::size_t i = 0; i < m; ++i) {
                const auto f = facets[i];
                // Adding k reaches the partner vertex, and the reversed order turns the lower
                // facet the other way: (0, 1, 2) with k = 3 gives (5, 4, 3).
                facets.push_back({f[2] + k, f[1] + k, f[0] + k});
            }
            for (std::int32_t i = 1; i <= k; ++i)
                vertices.push_back(point_vertex(2 * i));
        }
    } else {
        for (std::int32_t f = 1; f <= set.face_count(); ++f) {
            const auto& r = set.faces[static_cast<std::size_t>(f)];
            if (r[0] < 1 || r[0] > k || r[1] < 1 || r[1] > k || r[2] < 1 || r[2] > k)
                continue;  // a facet naming a point that is not a vertex
            facets.push_back({r[0] - 1, r[1] - 1, r[2] - 1});
        }
    }

    // Maximum side length: a pair is kept whole when either facet passes.
    if (const auto limit = typed_number(request.max_side_length); limit && *limit > 0.0) {
        std::vector<std::array<std::int32_t, 3>> kept;
        if (pairs) {
            const std::size_t h = facets.size() / 2;
            std::vector<bool> keep(h);
            for (std::size_t i = 0; i < h; ++i) {
                keep[i] = sides_within(vertices, facets[i], *limit) || sides_within(vertices, facets[i + h], *limit);
                if (keep[i])
                    kept.push_back(facets[i]);
            }
            // A second pass puts the kept lowers behind all kept uppers in the same order, so the
            // twin is again at i + h for the smaller h.
            for (std::size_t i = 0; i < h; ++i)
                if (keep[i])
                    kept.push_back(facets[i + h]);
        } else {
            for (const auto& f : facets)
                if (sides_within(vertices, f, *limit))
                    kept.push_back(f);
        }
        facets = std::move(kept);
    }

    // Edges opened by a dropped pair get walls too, and the walls themselves are not held to the
    // side limit.
    if (request.close_at_edge && pairs)
        close_at_edge(facets);

    // Elevation range: typed limits, else the vertices' own.
    auto lo = typed_number(request.min_elevation), hi = typed_number(request.max_elevation);
    // One missing limit discards both: a minimum of 10 with no maximum falls back to the vertices'
    // range, as does a maximum not above the minimum.
    bool automatic = !lo || !hi || !(*hi > *lo);
    double zmin = 1e32, zmax = -1e32;
    if (!automatic) {
        zmin = *lo;
        zmax = *hi;
    }
    // With no facets the result stays empty, vertices and range texts included.
    if (!facets.empty() && !vertices.empty()) {
        if (automatic) {
            // Starting both ends at the first vertex makes the else-if below sufficient, since a
            // value under the minimum cannot also exceed the maximum. Vertices of dropped facets
            // still count towards the range.
            zmin = zmax = vertices.front().z;
            for (const Vertex& v : vertices) {
                if (v.z < zmin)
                    zmin = v.z;
                else if (v.z > zmax)
                    zmax = v.z;
            }
            // A flat surface has no range to show: the texts stay unset and the colouring below is
            // skipped.
            if (zmin < zmax) {
                out.min_text = base::Format(zmin, "0.00");
                out.max_text = base::Format(zmax, "0.00");
            }
        }
        out.vertices.reserve(vertices.size());
        for (const Vertex& v : vertices) {
            const auto d = display(v.x, v.y, v.z);
            out.vertices.push_back({static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])});
        }
        if (request.colour_by_elevation && zmin < zmax) {
            // The limits pass through the display transform so they compare with display heights.
            // Taking them at x = y = 0 presumes that display height depends on elevation alone.
            const double dmin = display(0.0, 0.0, zmin)[2], dmax = display(0.0, 0.0, zmax)[2];
            const double span = dmax - dmin;
            const float shade = 0.0f, contrast = 1.0f;
            const std::int32_t code = 2, ntab = 0;
            out.colours.reserve(out.vertices.size());
            for (const auto& v : out.vertices) {
                // With dmin = 0 and dmax = 50, a height of 20 gives 0.4, and -5 gives -0.1,
                // clamped to 0. If the transform flips heights, both signs change and t still
                // rises from zmin to zmax.
                float t = span != 0.0 ? static_cast<float>((v[2] - dmin) / span) : 0.0f;
                t = std::clamp(t, 0.0f, 1.0f);
                float r = 0, g = 0, b = 0;
                CLCRGB(&t, &shade, &contrast, &code, &ntab, nullptr, &r, &g, &b);
                out.colours.push_back({r, g, b});
            }
            out.use_colours = true;
        }
        out.facets = std::move(facets);
    }
    return out;
}

} // namespace sections
