// The facet-body processor (see FacetBodyProcessor.h).
//
// Outline of a load:
//  1. every face's corner pairs become half-edges, bucketed under their lower
//     vertex (a counting sort over the vertex numbers, so the edge map costs
//     O(faces) and no comparison sort of all edges);
//  2. within a bucket the half-edges are grouped by their upper vertex: each group
//     is one edge, its faces in face order;
//  3. the faces of every edge are joined in a union-find forest; the trees are
//     the bodies, numbered by their first face;
//  4. per body: its faces, distinct vertices, area and signed volume (fan
//     triangles about a reference point inside the vertices' box, so coordinates
//     in the millions keep their precision), and whether every edge is shared
//     by an even number of faces (closed).
// The edge list is made on request, with each body's open edges chained into
// their loops through a map from first vertex to open edge.
#include "app/modelling/FacetBodyProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace modelling {

namespace {

// Splits one loaded facet mesh into edge-connected bodies and answers queries about their
// measures, geometry and edges. A load checks and copies its input, then runs build_edges,
// build_bodies and measure_bodies in that order: the sorted half-edges of the first feed the
// second, and the face-to-body numbers of the second feed the third. The queries work from these
// stored results once loaded_ is set; a new load, even one that fails, discards the previous body
// first. The flag below lets the accessor at the end register the factory on first use.
bool registered = false;

// An edge used by three or more faces still names just its first two; face_count counts them all,
// and misoriented compares the first two alone.
struct Edge {
    std::int32_t a = 0, b = 0;      // vertices, in the direction of the first face
    std::int32_t first_face = 0;
    std::int32_t second_face = -1;  // -1 when only one face uses the edge
    std::int32_t face_count = 0;
    std::int32_t misoriented = 0;   // the first two faces run along it the same way
};

// Union-find over faces with path halving and union by size.
class Forest {
public:
    // Every face starts as the root of its own tree of size 1, so a face that is joined to nothing
    // ends up as a body by itself.
    explicit Forest(std::size_t n) : parent_(n), size_(n, 1) { std::iota(parent_.begin(), parent_.end(), 0); }
    std::int32_t find(std::int32_t x) {
        while (parent_[x] != x) {
            // Path halving: each visited node is hung from its grandparent, which shortens the
            // path for later searches without a second pass. This is why a lookup changes the
            // forest.
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    void join(std::int32_t x, std::int32_t y) {
        x = find(x);
        y = find(y);
        if (x == y) return;
        // The smaller tree goes under the root of the larger, which keeps the paths short. size_
        // is kept up to date at roots alone, so it may be read only after both find calls.
        if (size_[x] < size_[y]) std::swap(x, y);
        parent_[y] = x;
        size_[x] += size_[y];
    }

private:
    std::vector<std::int32_t> parent_;
    std::vector<std::int32_t> size_;
};

using Vec3 = std::array<double, 3>;

Vec3 cross(const Vec3& u, const Vec3& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
double dot(const Vec3& u, const Vec3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

// Holds one mesh at a time. Faces all have corners_ corners, stored one after another in faces_,
// and vertex numbers are 0-based; the derived arrays are indexed by edge, face or body number and
// belong to the last successful load.
class Processor final : public FacetBodyProcessor {
public:
    std::int32_t LoadBody(std::int32_t /*which*/, std::int32_t corners, std::int32_t vertex_count,
                          std::span<const double> vertices, std::int32_t face_count,
                          std::span<const std::int32_t> faces) override {
        // Clearing before the checks means that a refused load leaves nothing loaded, rather than
        // the earlier body.
        forget();
        if (corners < 3 || vertex_count < 1 || face_count < 1) return -1;
        const std::size_t n = static_cast<std::size_t>(vertex_count);
        const std::size_t m = static_cast<std::size_t>(face_count);
        const std::size_t c = static_cast<std::size_t>(corners);
        // Dividing the size by the corner count gives the same answer as comparing it with m * c,
        // but without a product that could overflow. Spans longer than needed are accepted and
        // their tail is ignored.
        if (vertices.size() < 3 * n || faces.size() / c < m) return -1;
        // One NaN or infinite coordinate would spread through the reference point into every
        // volume, so the whole load is refused.
        for (std::size_t i = 0; i < 3 * n; ++i)
            if (!std::isfinite(vertices[i])) return -1;
        // The later steps index the vertex arrays with these numbers without checking again, so
        // the range 0 to vertex_count - 1 has to be established here.
        for (std::size_t i = 0; i < m * c; ++i)
            if (faces[i] < 0 || faces[i] >= vertex_count) return -1;

        corners_ = corners;
        vertices_.assign(vertices.begin(), vertices.begin() + static_cast<std::ptrdiff_t>(3 * n));
        faces_.assign(faces.begin(), faces.begin() + static_cast<std::ptrdiff_t>(m * c));
        vertex_count_ = vertex_count;
        face_count_ = face_count;
        build_edges();
        build_bodies();
        measure_bodies();
        // Set last, so the queries answer only when all three build steps have finished.
        loaded_ = true;
        return 0;
    }

    std::int32_t EdgeCount() override { return loaded_ ? static_cast<std::int32_t>(edges_.size()) : -1; }

    std::int32_t BodyCount() override { return loaded_ ? body_count_ : 0; }

    // Fills as many bodies as each span has room for, each span on its own, and still returns the
    // full body count, so the caller has to size the spans from BodyCount. Area and volume
    // alternate: body 2 has its area at element 4 and its volume at element 5.
    std::int32_t BodyStatistics(std::int32_t /*which*/, std::span<std::int32_t> closed,
                                std::span<std::int32_t> vertex_counts, std::span<std::int32_t> face_counts,
                                std::span<double> area_volume) override {
        if (!loaded_) return -1;
        for (std::int32_t b = 0; b < body_count_; ++b) {
            const std::size_t k = static_cast<std::size_t>(b);
            if (k < closed.size()) closed[k] = body_closed_[k] ? 1 : 0;
            if (k < vertex_counts.size()) vertex_counts[k] = body_vertices_[k];
            if (k < face_counts.size()) face_counts[k] = body_faces_[k];
            if (2 * k + 1 < area_volume.size()) {
                area_volume[2 * k] = body_area_[k];
                area_volume[2 * k + 1] = body_volume_[k];
            }
        }
        return body_count_;
    }

    // On entry the two counts are the caller's capacities; on success they become the body's real
    // counts. Returns the face count, which is at least 1, or 0 for a body number out of range or
    // a buffer too small, or -1 with nothing loaded. The counts and buffers are untouched on the
    // failing returns.
    std::int32_t GetBody(std::int32_t /*which*/, std::int32_t body, std::int32_t& vertex_count,
                         std::span<double> vertices, std::span<float> normals, std::int32_t& face_count,
                         std::span<std::int32_t> faces) override {
        if (!loaded_) return -1;
        if (body < 0 || body >= body_count_) return 0;
        const std::size_t k = static_cast<std::size_t>(body);
        const std::int32_t v = body_vertices_[k];
        const std::int32_t f = body_faces_[k];
        const std::size_t c = static_cast<std::size_t>(corners_);
        if (vertex_count < v || face_count < f || vertices.size() < 3 * static_cast<std::size_t>(v) ||
            normals.size() < 3 * static_cast<std::size_t>(v) || faces.size() < c * static_cast<std::size_t>(f))
            return 0;
        // measure_bodies has already made the grouping during the load, so this returns at once;
        // every body has at least one face, so the element addressed next exists.
        group_faces_by_body();

        // The body's vertices in ascending order of their loaded numbers.
        const std::int32_t* first = &faces_by_body_[static_cast<std::size_t>(body_start_[k])];
        const std::int32_t* last = first + f;
        // The scratch arrays cover all loaded vertices and are made on the first call after a
        // load, since forget() empties them.
        if (stamp_.size() != static_cast<std::size_t>(vertex_count_)) {
            stamp_.assign(static_cast<std::size_t>(vertex_count_), -1);
            local_.assign(static_cast<std::size_t>(vertex_count_), 0);
        }
        // A fresh mark for each call makes the stamps of earlier calls stale, so the array need
        // not be reset for every body. Marks start at 1 and cannot match the initial -1.
        const std::int32_t mark = ++generation_;
        std::vector<std::int32_t> own;
        own.reserve(static_cast<std::size_t>(v));
        for (const std::int32_t* face = first; face != last; ++face)
            for (std::size_t i = 0; i < c; ++i) {
                const std::int32_t w = faces_[static_cast<std::size_t>(*face) * c + i];
                if (stamp_[static_cast<std::size_t>(w)] != mark) {
                    stamp_[static_cast<std::size_t>(w)] = mark;
                    own.push_back(w);
                }
            }
        // Sorting fixes the new numbering: if the body uses vertices 9, 4 and 7, they become 2, 0
        // and 1, and a face (9, 4, 7) is written as (2, 0, 1). Corner order, and with it the
        // winding, is kept.
        std::sort(own.begin(), own.end());
        for (std::size_t i = 0; i < own.size(); ++i) {
            local_[static_cast<std::size_t>(own[i])] = static_cast<std::int32_t>(i);
            for (int axis = 0; axis < 3; ++axis)
                vertices[3 * i + static_cast<std::size_t>(axis)] = vertices_[3 * static_cast<std::size_t>(own[i]) + static_cast<std::size_t>(axis)];
        }

        // Normals are summed in double and become float after scaling to unit length. Larger faces
        // weigh more, because the vector added for a face grows with its area.
        std::vector<double> sums(3 * own.size(), 0.0);
        std::size_t out = 0;
        for (const std::int32_t* face = first; face != last; ++face, ++out) {
            const std::size_t base = static_cast<std::size_t>(*face) * c;
            for (std::size_t i = 0; i < c; ++i) faces[out * c + i] = local_[static_cast<std::size_t>(faces_[base + i])];
            const Vec3 normal = face_vector_area(base);
            // Each distinct corner takes the face's area-weighted normal once.
            for (std::size_t i = 0; i < c; ++i) {
                const std::int32_t w = faces_[base + i];
                bool repeated = false;
                for (std::size_t j = 0; j < i; ++j) repeated = repeated || faces_[base + j] == w;
                if (repeated) continue;
                const std::size_t l = static_cast<std::size_t>(local_[static_cast<std::size_t>(w)]);
                for (int axis = 0; axis < 3; ++axis) sums[3 * l + static_cast<std::size_t>(axis)] += normal[static_cast<std::size_t>(axis)];
            }
        }
        for (std::size_t i = 0; i < own.size(); ++i) {
            const double length = std::sqrt(sums[3 * i] * sums[3 * i] + sums[3 * i + 1] * sums[3 * i + 1] +
                                            sums[3 * i + 2] * sums[3 * i + 2]);
            // Corners whose faces have no area, or whose normals cancel out, give a zero sum that
            // cannot be scaled; they get the unit vector along z instead of a division by zero.
            if (length > 0.0) {
                for (std::size_t axis = 0; axis < 3; ++axis) normals[3 * i + axis] = static_cast<float>(sums[3 * i + axis] / length);
            } else {
                normals[3 * i] = 0.0f;
                normals[3 * i + 1] = 0.0f;
                normals[3 * i + 2] = 1.0f;
            }
        }
        vertex_count = v;
        face_count = f;
        return f;
    }

    // Needs a table with at least EdgeCount() rows and returns the number written; a smaller one
    // gets -1 and is not touched. Rows beyond the edges keep what they held. The body column comes
    // from the first face, which serves for all of them, as faces sharing an edge are in one body.
    std::int32_t GetEdgeList(EdgeTable& table) override {
        if (!loaded_) return -1;
        const std::int32_t e = static_cast<std::int32_t>(edges_.size());
        if (table.rows() < e) return -1;
        const std::vector<std::int32_t> order = edge_list_order();
        for (std::int32_t row = 0; row < e; ++row) {
            const Edge& edge = edges_[static_cast<std::size_t>(order[static_cast<std::size_t>(row)])];
            table(row, kEdgeFirstVertex) = edge.a;
            table(row, kEdgeSecondVertex) = edge.b;
            table(row, kEdgeSecondFace) = edge.second_face;
            table(row, kEdgeFirstFace) = edge.first_face;
            table(row, kEdgeFaceCount) = edge.face_count;
            table(row, kEdgeMisoriented) = edge.misoriented;
            table(row, kEdgeBody) = face_body_[static_cast<std::size_t>(edge.first_face)];
        }
        return e;
    }

private:
    // Leaves corners_ alone, which a successful load overwrites before use. Emptying
    // faces_by_body_ matters most: group_faces_by_body takes a non-empty list as already made and
    // would otherwise keep the old grouping.
    void forget() {
        loaded_ = false;
        vertices_.clear();
        faces_.clear();
        edges_.clear();
        face_body_.clear();
        faces_by_body_.clear();
        body_start_.clear();
        body_closed_.clear();
        body_vertices_.clear();
        body_faces_.clear();
        body_area_.clear();
        body_volume_.clear();
        stamp_.clear();
        local_.clear();
        generation_ = 0;
        body_count_ = 0;
        vertex_count_ = 0;
        face_count_ = 0;
    }

    // Steps 1 and 2: the distinct edges, in order of (lower vertex, upper vertex).
    void build_edges() {
        const std::size_t n = static_cast<std::size_t>(vertex_count_);
        const std::size_t m = static_cast<std::size_t>(face_count_);
        const std::size_t c = static_cast<std::size_t>(corners_);
        // Counts go one element further along, so that the running sum turns them into bucket
        // starts, with the total in start[n]. Faces (0, 1, 2) and (2, 1, 3) put 2, 3 and 1
        // half-edges under vertices 0, 1 and 2, giving starts 0, 2, 5, 6, 6.
        std::vector<std::int32_t> start(n + 1, 0);
        for (std::size_t f = 0; f < m; ++f)
            for (std::size_t i = 0; i < c; ++i) {
                const std::int32_t a = faces_[f * c + i], b = faces_[f * c + (i + 1) % c];
                // Two equal neighbouring corners, as in a triangle stored with a repeated corner,
                // make no edge. The filling pass below has to skip exactly the same pairs, or the
                // buckets would not match their counts.
                if (a != b) ++start[static_cast<std::size_t>(std::min(a, b)) + 1];
            }
        for (std::size_t v = 0; v < n; ++v) start[v + 1] += start[v];
        const std::size_t halves = static_cast<std::size_t>(start[n]);
        // Per half-edge: its upper vertex and its face, the face's sign bit set
        // (~face) when the face runs from the upper vertex to the lower.
        std::vector<std::int32_t> upper(halves), face_of(halves);
        // The write positions advance as the buckets fill, so they are a copy; start itself is
        // still needed to find the bucket limits.
        std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t f = 0; f < m; ++f)
            for (std::size_t i = 0; i < c; ++i) {
                const std::int32_t a = faces_[f * c + i], b = faces_[f * c + (i + 1) % c];
                if (a == b) continue;
                const std::size_t slot = static_cast<std::size_t>(fill[static_cast<std::size_t>(std::min(a, b))]++);
                upper[slot] = std::max(a, b);
                // The complement is used rather than a minus sign because face 0 needs a reversed
                // form too: ~0 is -1, while -0 would be 0 again.
                face_of[slot] = a < b ? static_cast<std::int32_t>(f) : ~static_cast<std::int32_t>(f);
            }

        // In a closed surface with two faces to an edge, the edges number half the half-edges;
        // with open edges there are more and the vector simply grows.
        edges_.reserve(halves / 2 + 1);
        for (std::size_t v = 0; v < n; ++v) {
            const std::size_t lo = static_cast<std::size_t>(start[v]), hi = static_cast<std::size_t>(start[v + 1]);
            // Buckets are small (a vertex's valence): a stable insertion sort by
            // upper vertex keeps each edge's faces in face order.
            for (std::size_t i = lo + 1; i < hi; ++i) {
                const std::int32_t u = upper[i], g = face_of[i];
                std::size_t j = i;
                while (j > lo && upper[j - 1] > u) {
                    upper[j] = upper[j - 1];
                    face_of[j] = face_of[j - 1];
                    --j;
                }
                upper[j] = u;
                face_of[j] = g;
            }
            // Each pass takes one run of equal upper vertices as one edge. For faces (0, 1, 2) and
            // (2, 1, 3), bucket 1 has upper vertex 2 twice, with entries 0 and ~1: edge 1 to 2,
            // first face 0, second face 1, two faces, and not misoriented because the signs
            // differ.
            for (std::size_t i = lo; i < hi;) {
                std::size_t j = i + 1;
                while (j < hi && upper[j] == upper[i]) ++j;
                Edge edge;
                const bool forward = face_of[i] >= 0;
                edge.first_face = forward ? face_of[i] : ~face_of[i];
                edge.a = forward ? static_cast<std::int32_t>(v) : upper[i];
                edge.b = forward ? upper[i] : static_cast<std::int32_t>(v);
                edge.face_count = static_cast<std::int32_t>(j - i);
                if (j - i > 1) {
                    edge.second_face = face_of[i + 1] >= 0 ? face_of[i + 1] : ~face_of[i + 1];
                    edge.misoriented = (face_of[i + 1] >= 0) == forward ? 1 : 0;
                }
                edges_.push_back(edge);
                i = j;
            }
        }
        // The sorted half-edges are kept for build_bodies, which needs every face of an edge,
        // where an Edge names two at most.
        halves_start_.swap(start);
        halves_face_.swap(face_of);
        halves_upper_.swap(upper);
    }

    // Step 3: bodies as the trees of the faces joined through their edges.
    void build_bodies() {
        const std::size_t m = static_cast<std::size_t>(face_count_);
        Forest forest(m);
        const std::size_t n = static_cast<std::size_t>(vertex_count_);
        for (std::size_t v = 0; v < n; ++v) {
            const std::size_t lo = static_cast<std::size_t>(halves_start_[v]), hi = static_cast<std::size_t>(halves_start_[v + 1]);
            // Comparing neighbours is enough because equal upper vertices lie side by side: an
            // edge with faces 2, 5 and 9 joins 5 to 2 and then 9 to 5. Faces that meet at a vertex
            // alone are not joined and stay in separate bodies.
            for (std::size_t i = lo + 1; i < hi; ++i)
                if (halves_upper_[i] == halves_upper_[i - 1]) {
                    const std::int32_t f = halves_face_[i] >= 0 ? halves_face_[i] : ~halves_face_[i];
                    const std::int32_t g = halves_face_[i - 1] >= 0 ? halves_face_[i - 1] : ~halves_face_[i - 1];
                    forest.join(f, g);
                }
        }
        // The half-edges have no further use, so their memory is released here rather than held
        // until the next load.
        halves_start_.clear();
        halves_start_.shrink_to_fit();
        halves_face_.clear();
        halves_face_.shrink_to_fit();
        halves_upper_.clear();
        halves_upper_.shrink_to_fit();

        // Bodies numbered by their first face.
        face_body_.assign(m, -1);
        // A root need not be the lowest face of its tree, hence the map. With four faces where 1
        // and 3 share an edge, the root of that pair is 3, yet the faces get bodies 0, 1, 2, 1,
        // since face 1 is met first.
        std::vector<std::int32_t> body_of_root(m, -1);
        body_count_ = 0;
        for (std::size_t f = 0; f < m; ++f) {
            const std::size_t root = static_cast<std::size_t>(forest.find(static_cast<std::int32_t>(f)));
            if (body_of_root[root] < 0) body_of_root[root] = body_count_++;
            face_body_[f] = body_of_root[root];
        }
    }

    // The vector area of a face (twice its area along its normal), summed over
    // the fan triangles from its first corner.
    Vec3 face_vector_area(std::size_t base) const {
        const std::size_t c = static_cast<std::size_t>(corners_);
        const Vec3 p0 = point(faces_[base]);
        Vec3 sum{0, 0, 0};
        for (std::size_t i = 1; i + 1 < c; ++i) {
            const Vec3 p1 = point(faces_[base + i]), p2 = point(faces_[base + i + 1]);
            const Vec3 t = cross({p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]}, {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]});
            for (std::size_t axis = 0; axis < 3; ++axis) sum[axis] += t[axis];
        }
        return sum;
    }

    Vec3 point(std::int32_t w) const {
        const std::size_t i = 3 * static_cast<std::size_t>(w);
        return {vertices_[i], vertices_[i + 1], vertices_[i + 2]};
    }

    // Step 4.
    void measure_bodies() {
        const std::size_t nb = static_cast<std::size_t>(body_count_);
        const std::size_t c = static_cast<std::size_t>(corners_);
        body_faces_.assign(nb, 0);
        body_vertices_.assign(nb, 0);
        body_area_.assign(nb, 0.0);
        body_volume_.assign(nb, 0.0);
        // Bodies count as closed until an edge with an odd face count, or too few edges, proves
        // otherwise.
        body_closed_.assign(nb, 1);
        std::vector<std::int32_t> body_edges(nb, 0);

        // The reference point of the volumes: the centre of the vertices' box.
        Vec3 low{vertices_[0], vertices_[1], vertices_[2]}, high = low;
        for (std::size_t i = 0; i < static_cast<std::size_t>(vertex_count_); ++i)
            for (std::size_t axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], vertices_[3 * i + axis]);
                high[axis] = std::max(high[axis], vertices_[3 * i + axis]);
            }
        const Vec3 centre{(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};

        // The mark is the body number, so a vertex where two bodies touch is counted once in each
        // of them.
        std::vector<std::int32_t> stamp(static_cast<std::size_t>(vertex_count_), -1);
        group_faces_by_body();
        for (std::size_t b = 0; b < nb; ++b) {
            const std::size_t first = static_cast<std::size_t>(body_start_[b]), last = static_cast<std::size_t>(body_start_[b + 1]);
            body_faces_[b] = static_cast<std::int32_t>(last - first);
            double area = 0.0, volume = 0.0;
            std::int32_t distinct = 0;
            for (std::size_t k = first; k < last; ++k) {
                const std::size_t base = static_cast<std::size_t>(faces_by_body_[k]) * c;
                for (std::size_t i = 0; i < c; ++i) {
                    const std::size_t w = static_cast<std::size_t>(faces_[base + i]);
                    if (stamp[w] != static_cast<std::int32_t>(b)) {
                        stamp[w] = static_cast<std::int32_t>(b);
                        ++distinct;
                    }
                }
                const Vec3 p0 = point(faces_[base]);
                const Vec3 q0{p0[0] - centre[0], p0[1] - centre[1], p0[2] - centre[2]};
                for (std::size_t i = 1; i + 1 < c; ++i) {
                    const Vec3 p1 = point(faces_[base + i]), p2 = point(faces_[base + i + 1]);
                    const Vec3 q1{p1[0] - centre[0], p1[1] - centre[1], p1[2] - centre[2]};
                    const Vec3 q2{p2[0] - centre[0], p2[1] - centre[1], p2[2] - centre[2]};
                    // The area adds the size of each fan triangle, while the volume adds the
                    // signed tetrahedron it forms with the reference point. For a cube of side 2
                    // centred there, the triangle (1, -1, -1), (1, 1, -1), (1, 1, 1) adds 2 to the
                    // area and 4 / 6 to the volume; all twelve give 24 and 8. Reversed winding
                    // makes the volume negative.
                    const Vec3 t = cross({q1[0] - q0[0], q1[1] - q0[1], q1[2] - q0[2]}, {q2[0] - q0[0], q2[1] - q0[1], q2[2] - q0[2]});
                    area += std::sqrt(dot(t, t)) / 2.0;
                    volume += dot(q0, cross(q1, q2)) / 6.0;
                }
            }
            body_vertices_[b] = distinct;
            body_area_[b] = area;
            body_volume_[b] = volume;
        }
        for (const Edge& edge : edges_) {
            const std::size_t b = static_cast<std::size_t>(face_body_[static_cast<std::size_t>(edge.first_face)]);
            ++body_edges[b];
            if (edge.face_count % 2 != 0) body_closed_[b] = 0;
        }
        // A face such as (0, 0, 1) runs along its one edge twice, which gives an even count
        // although it encloses nothing; too few edges rule it out, as they do a body with no edges
        // at all.
        for (std::size_t b = 0; b < nb; ++b)
            if (body_edges[b] < 3) body_closed_[b] = 0;
    }

    // The faces listed body by body (each body's in face order), made once.
    void group_faces_by_body() {
        if (!faces_by_body_.empty()) return;
        const std::size_t nb = static_cast<std::size_t>(body_count_);
        body_start_.assign(nb + 1, 0);
        for (std::int32_t body : face_body_) ++body_start_[static_cast<std::size_t>(body) + 1];
        for (std::size_t b = 0; b < nb; ++b) body_start_[b + 1] += body_start_[b];
        faces_by_body_.resize(face_body_.size());
        std::vector<std::int32_t> fill(body_start_.begin(), body_start_.end() - 1);
        for (std::size_t f = 0; f < face_body_.size(); ++f)
            faces_by_body_[static_cast<std::size_t>(fill[static_cast<std::size_t>(face_body_[f])]++)] = static_cast<std::int32_t>(f);
    }

    // The rows of the edge list: body by body, the open edges first, chained into
    // their loops, then the shared edges in edge order.
    std::vector<std::int32_t> edge_list_order() const {
        const std::size_t nb = static_cast<std::size_t>(body_count_);
        const std::size_t e = edges_.size();
        auto body_of = [&](std::size_t i) {
            return static_cast<std::size_t>(face_body_[static_cast<std::size_t>(edges_[i].first_face)]);
        };
        // Open edges under their first vertex (a counting sort, so each vertex's
        // open edges stay in edge order).
        const std::size_t n = static_cast<std::size_t>(vertex_count_);
        std::vector<std::int32_t> open_start(n + 1, 0);
        for (const Edge& edge : edges_)
            if (edge.face_count == 1) ++open_start[static_cast<std::size_t>(edge.a) + 1];
        for (std::size_t v = 0; v < n; ++v) open_start[v + 1] += open_start[v];
        std::vector<std::int32_t> open_at(static_cast<std::size_t>(open_start[n]));
        {
            std::vector<std::int32_t> fill(open_start.begin(), open_start.end() - 1);
            for (std::size_t i = 0; i < e; ++i)
                if (edges_[i].face_count == 1)
                    open_at[static_cast<std::size_t>(fill[static_cast<std::size_t>(edges_[i].a)]++)] = static_cast<std::int32_t>(i);
        }
        std::vector<char> taken(e, 0);
        // The next untaken open edge of the body that starts at vertex v, or -1.
        auto next_from = [&](std::int32_t v, std::size_t body) -> std::int32_t {
            const std::size_t vi = static_cast<std::size_t>(v);
            for (std::int32_t k = open_start[vi]; k < open_start[vi + 1]; ++k) {
                const std::int32_t i = open_at[static_cast<std::size_t>(k)];
                // The body is compared as well because bodies touching at a vertex both have open
                // edges leaving it, and a loop must not cross from one to the other.
                if (!taken[static_cast<std::size_t>(i)] && body_of(static_cast<std::size_t>(i)) == body) return i;
            }
            return -1;
        };

        std::vector<std::vector<std::int32_t>> open_rows(nb), shared_rows(nb);
        for (std::size_t i = 0; i < e; ++i) {
            // An edge with three or more faces goes with the shared rows, even when its odd count
            // keeps the body from being closed.
            if (edges_[i].face_count != 1) {
                shared_rows[body_of(i)].push_back(static_cast<std::int32_t>(i));
                continue;
            }
            if (taken[i]) continue;
            const std::size_t body = body_of(i);
            // Follow the loop from this edge until it returns to its start or runs
            // out (an orientation fault leaves chains that do not close).
            std::int32_t current = static_cast<std::int32_t>(i);
            const std::int32_t start = edges_[i].a;
            while (current >= 0) {
                // Marking each edge as it is listed keeps it from being listed twice and makes the
                // walk end, since every step uses up one open edge.
                taken[static_cast<std::size_t>(current)] = 1;
                open_rows[body].push_back(current);
                const std::int32_t head = edges_[static_cast<std::size_t>(current)].b;
                if (head == start) break;
                current = next_from(head, body);
            }
        }
        std::vector<std::int32_t> order;
        order.reserve(e);
        for (std::size_t b = 0; b < nb; ++b) {
            order.insert(order.end(), open_rows[b].begin(), open_rows[b].end());
            order.insert(order.end(), shared_rows[b].begin(), shared_rows[b].end());
        }
        return order;
    }

    bool loaded_ = false;
    std::int32_t corners_ = 3;
    std::int32_t vertex_count_ = 0;
    std::int32_t face_count_ = 0;
    std::vector<double> vertices_;
    std::vector<std::int32_t> faces_;
    std::vector<Edge> edges_;
    // Filled by build_edges and emptied by build_bodies, so they hold nothing between loads.
    std::vector<std::int32_t> halves_start_, halves_face_, halves_upper_;
    std::int32_t body_count_ = 0;
    std::vector<std::int32_t> face_body_;
    std::vector<std::int32_t> faces_by_body_, body_start_;
    std::vector<std::int32_t> body_closed_, body_vertices_, body_faces_;
    std::vector<double> body_area_, body_volume_;
    // An entry of local_, the vertex's number within the body being fetched, is valid only where
    // stamp_ holds the current generation_.
    std::vector<std::int32_t> stamp_, local_;
    std::int32_t generation_ = 0;
};

} // namespace

std::unique_ptr<FacetBodyProcessor> make_facet_body_processor() { return std::make_unique<Processor>(); }

// Sets the flag as well, so calling this directly at start-up keeps the accessor below from
// registering the factory again.
void register_facet_body_processor() {
    platform::ComponentRegistry::instance().register_factory(kFacetBodyProcessorName,
                                                             [] { return make_facet_body_processor(); });
    registered = true;
}

// Registers the factory if that has not happened yet, then looks the component up under the same
// name; the caller gets a plain pointer and does not take ownership through it.
FacetBodyProcessor* facet_body_processor() {
    if (!registered) register_facet_body_processor();
    return platform::ComponentRegistry::instance().get_as<FacetBodyProcessor>(kFacetBodyProcessorName);
}

} // namespace modelling
