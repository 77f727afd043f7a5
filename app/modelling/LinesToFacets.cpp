// Lines to facets (see LinesToFacets.h).
//
// Outline:
//  1. the polylines' points become the vertex table and their consecutive points
//     the segments, which are welded (exact single-precision offsets);
//  2. every segment gives two directed edges ("rows"); the rows are ordered by
//     their first vertex, then their second, and a direction given by more than
//     one segment is kept once; a segment whose ends welded together gives none;
//  3. passes over the active vertices in ascending order run a breadth-first
//     search of directed paths from each; the first closed paths at the lowest
//     level become faces when their rows are still free, their inner vertices are
//     distinct and no earlier face of that size has the same vertex set; a face
//     takes its rows (the reverse directions stay free) and makes its vertices
//     active;
//  4. seeds, then limits: a new untried seed when the active vertices find
//     nothing more, the limit raised by 2 (up to maxedges) when none is left;
//  5. the faces are cut into fan triangles from their first vertex.
#include "app/modelling/LinesToFacets.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <stdexcept>

#include "app/graphics/VRML_util.h"
#include "app/scene/MeshBuffer.h"

namespace modelling {

namespace {

constexpr const char* kSubscriptOutOfRange = "Subscript out of range";
constexpr std::int32_t kFirstLimit = 4;

class FacetSearch {
public:
    FacetSearch(std::int32_t vertex_count, const std::vector<std::int32_t>& segments, std::int32_t maxedges)
        : vertex_count_(vertex_count), maxedges_(maxedges) {
        build_rows(segments);
    }

    // Steps 3 and 4; the faces as runs of 1-based vertex numbers.
    void run() {
        limit_ = std::min(kFirstLimit, maxedges_);
        const std::int32_t first = next_seed(true);
        if (first == 0) return;
        seed(first);
        bool accepted = pass();
        for (;;) {
            if (active_free_sum() > 0 && accepted) {
                accepted = pass();
                continue;
            }
            // The active vertices found nothing more: an untried seed, or else a
            // higher limit from the first vertex with a free direction.
            std::int32_t s = next_seed(false);
            if (s == 0) {
                if (limit_ >= maxedges_) break;
                limit_ = std::min(limit_ + 2, maxedges_);
                for (std::int32_t v : tried_members_) tried_[static_cast<std::size_t>(v)] = 0;
                tried_members_.clear();
                seed_cursor_ = 1;
                s = next_seed(true);
                if (s == 0) break;
            }
            seed(s);
            accepted = pass();
        }
    }

    const std::vector<std::int32_t>& face_sizes() const { return face_size_; }
    const std::vector<std::int32_t>& face_vertices() const { return face_vertex_; }

private:
    void build_rows(const std::vector<std::int32_t>& segments) {
        const std::size_t n = static_cast<std::size_t>(vertex_count_);
        const std::size_t s = segments.size() / 2;
        // Counting sort of the directed edges by first vertex (into to_, after
        // row 0), then each vertex's rows by second vertex with duplicates
        // dropped, the kept rows moved down in place.
        std::vector<std::int32_t> start(n + 2, 0);
        for (std::size_t k = 0; k < s; ++k) {
            const std::int32_t a = segments[2 * k] + 1, b = segments[2 * k + 1] + 1;
            if (a == b) continue;
            ++start[static_cast<std::size_t>(a) + 1];
            ++start[static_cast<std::size_t>(b) + 1];
        }
        for (std::size_t v = 1; v <= n; ++v) start[v + 1] += start[v];
        to_.assign(static_cast<std::size_t>(start[n + 1]) + 1, 0);
        {
            std::vector<std::int32_t> fill(start.begin(), start.end());
            for (std::size_t k = 0; k < s; ++k) {
                const std::int32_t a = segments[2 * k] + 1, b = segments[2 * k + 1] + 1;
                if (a == b) continue;
                to_[1 + static_cast<std::size_t>(fill[static_cast<std::size_t>(a)]++)] = b;
                to_[1 + static_cast<std::size_t>(fill[static_cast<std::size_t>(b)]++)] = a;
            }
        }
        // Row 0 is a row of zeros; rows 1..E follow, vertex v's from first_row_[v]
        // to before first_row_[v + 1].
        first_row_.assign(n + 2, 0);
        free_count_.assign(n + 1, 0);
        std::int32_t kept = 1;
        for (std::size_t v = 1; v <= n; ++v) {
            const auto lo = to_.begin() + 1 + start[v], hi = to_.begin() + 1 + start[v + 1];
            std::sort(lo, hi);
            const auto end = std::unique(lo, hi);
            first_row_[v] = kept;
            for (auto it = lo; it != end; ++it) to_[static_cast<std::size_t>(kept++)] = *it;
            free_count_[v] = kept - first_row_[v];
        }
        first_row_[n + 1] = kept;
        to_.resize(static_cast<std::size_t>(kept));
        from_.assign(static_cast<std::size_t>(kept), 0);
        for (std::size_t v = 1; v <= n; ++v)
            std::fill(from_.begin() + first_row_[v], from_.begin() + first_row_[v + 1], static_cast<std::int32_t>(v));
        free_row_.assign(static_cast<std::size_t>(kept), 1);
        free_row_[0] = 0;
        const std::size_t e = static_cast<std::size_t>(kept) - 1;
        path_capacity_ = 8 * e + 1;
        active_.assign(n + 1, 0);
        tried_.assign(n + 1, 0);
        visited_.assign(n + 1, 0);
        face_at_lowest_.assign(n + 1, -1);
        // Each row serves at most one face and a face takes three rows or more.
        face_vertex_.reserve(e);
        face_size_.reserve(e / 3 + 1);
        face_start_.reserve(e / 3 + 1);
        next_at_lowest_.reserve(e / 3 + 1);
    }

    // The first vertex from the cursor with a free direction (and untried unless
    // `any`); 0 when there is none.
    std::int32_t next_seed(bool any) {
        for (; seed_cursor_ <= vertex_count_; ++seed_cursor_) {
            const std::size_t v = static_cast<std::size_t>(seed_cursor_);
            if (free_count_[v] > 0 && (any || !tried_[v])) return seed_cursor_;
        }
        return 0;
    }

    void seed(std::int32_t v) {
        for (std::int32_t a : active_members_) active_[static_cast<std::size_t>(a)] = 0;
        active_members_.clear();
        frontier_.clear();
        activate(v);
    }

    void activate(std::int32_t v) {
        const std::size_t i = static_cast<std::size_t>(v);
        if (!active_[i]) {
            active_[i] = 1;
            active_members_.push_back(v);
            frontier_.push_back(v);
        }
        if (!tried_[i]) {
            tried_[i] = 1;
            tried_members_.push_back(v);
        }
    }

    // Free directions left at the active vertices. Vertices whose directions are
    // all taken leave the frontier for good (a free count never grows).
    std::int64_t active_free_sum() {
        std::int64_t sum = 0;
        std::size_t kept = 0;
        for (std::int32_t v : frontier_) {
            const std::int32_t f = free_count_[static_cast<std::size_t>(v)];
            if (f > 0) {
                sum += f;
                frontier_[kept++] = v;
            }
        }
        frontier_.resize(kept);
        return sum;
    }

    // One pass: the active vertices in ascending order, a vertex made active
    // during the pass joining it when its number is above the current one.
    bool pass() {
        active_free_sum();
        ++pass_mark_;
        std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> queue(frontier_.begin(),
                                                                                           frontier_.end());
        bool accepted = false;
        while (!queue.empty()) {
            const std::int32_t c = queue.top();
            queue.pop();
            const std::size_t ci = static_cast<std::size_t>(c);
            if (visited_[ci] == pass_mark_) continue;
            visited_[ci] = pass_mark_;
            if (!active_[ci] || free_count_[ci] <= 0) continue;
            newly_active_.clear();
            if (search(c)) accepted = true;
            for (std::int32_t v : newly_active_)
                if (v > c && visited_[static_cast<std::size_t>(v)] != pass_mark_) queue.push(v);
        }
        return accepted;
    }

    // Breadth-first search of directed paths from c; true when a face was accepted.
    bool search(std::int32_t c) {
        parent_.clear();
        via_.clear();
        parent_.push_back(-1);
        via_.push_back(0);
        std::size_t level_first = 0, level_end = 1;
        bool accepted = false;
        for (std::int32_t level = 0;;) {
            for (std::size_t node = level_first; node < level_end; ++node) {
                const std::int32_t r = via_[node];
                const std::int32_t x = node == 0 ? c : to_[static_cast<std::size_t>(r)];
                const std::int32_t back = node == 0 ? 0 : from_[static_cast<std::size_t>(r)];
                const std::size_t xi = static_cast<std::size_t>(x);
                for (std::int32_t q = first_row_[xi]; q < first_row_[xi + 1]; ++q) {
                    const std::size_t qi = static_cast<std::size_t>(q);
                    if (!free_row_[qi] || (node != 0 && to_[qi] == back)) continue;
                    if (parent_.size() >= path_capacity_) throw std::out_of_range(kSubscriptOutOfRange);
                    parent_.push_back(static_cast<std::int32_t>(node));
                    via_.push_back(q);
                }
            }
            if (parent_.size() == level_end) break;
            level_first = level_end;
            level_end = parent_.size();
            ++level;
            bool closed = false;
            for (std::size_t node = level_first; node < level_end; ++node) {
                if (to_[static_cast<std::size_t>(via_[node])] != c) continue;
                closed = true;
                if (try_face(node, level)) accepted = true;
            }
            if (closed || level >= limit_) break;
        }
        return accepted;
    }

    // Whether an accepted face has the same size and vertex set as `key` (its
    // size, then its vertices sorted). Faces are listed under their lowest
    // vertex, so a look-up compares the few faces round one vertex; a face's
    // vertices are distinct, so one of the same size whose every vertex is in
    // `key` has the same set.
    bool seen_before(const std::vector<std::int32_t>& key) const {
        const std::size_t lowest = static_cast<std::size_t>(key[1]);
        for (std::int32_t k = face_at_lowest_[lowest]; k >= 0; k = next_at_lowest_[static_cast<std::size_t>(k)]) {
            const std::size_t f = static_cast<std::size_t>(k);
            if (face_size_[f] != key[0]) continue;
            const std::int32_t* w = face_vertex_.data() + face_start_[f];
            if (std::all_of(w, w + face_size_[f],
                            [&](std::int32_t v) { return std::binary_search(key.begin() + 1, key.end(), v); }))
                return true;
        }
        return false;
    }

    // A candidate face: the path ending at `node`, of `edges` rows.
    bool try_face(std::size_t node, std::int32_t edges) {
        rows_.assign(static_cast<std::size_t>(edges), 0);
        std::size_t k = static_cast<std::size_t>(edges);
        for (std::size_t at = node; at != 0; at = static_cast<std::size_t>(parent_[at])) rows_[--k] = via_[at];
        for (std::size_t i = rows_.size(); i-- > 0;)
            if (!free_row_[static_cast<std::size_t>(rows_[i])]) return false;
        key_.assign(1, edges);
        for (std::int32_t r : rows_) key_.push_back(from_[static_cast<std::size_t>(r)]);
        // Inner vertices (positions 2..l) distinct; they are never c itself.
        sorted_.assign(key_.begin() + 2, key_.end());
        std::sort(sorted_.begin(), sorted_.end());
        if (std::adjacent_find(sorted_.begin(), sorted_.end()) != sorted_.end()) return false;
        std::sort(key_.begin() + 1, key_.end());
        if (seen_before(key_)) return false;

        const std::size_t lowest = static_cast<std::size_t>(key_[1]);
        const std::int32_t face = static_cast<std::int32_t>(face_size_.size());
        face_start_.push_back(static_cast<std::int32_t>(face_vertex_.size()));
        face_size_.push_back(edges);
        next_at_lowest_.push_back(face_at_lowest_[lowest]);
        face_at_lowest_[lowest] = face;
        for (std::int32_t r : rows_) {
            const std::size_t ri = static_cast<std::size_t>(r);
            const std::int32_t v = from_[ri];
            face_vertex_.push_back(v);
            free_row_[ri] = 0;
            --free_count_[static_cast<std::size_t>(v)];
            if (!active_[static_cast<std::size_t>(v)]) newly_active_.push_back(v);
            activate(v);
        }
        return true;
    }

    std::int32_t vertex_count_;
    std::int32_t maxedges_;
    std::int32_t limit_ = kFirstLimit;
    std::vector<std::int32_t> from_, to_;
    std::vector<char> free_row_;
    std::vector<std::int32_t> first_row_, free_count_;
    std::vector<char> active_, tried_;
    std::vector<std::int32_t> active_members_, tried_members_, frontier_, newly_active_;
    std::vector<std::int32_t> visited_;
    std::int32_t pass_mark_ = 0;
    std::int32_t seed_cursor_ = 1;
    std::size_t path_capacity_ = 1;
    std::vector<std::int32_t> parent_, via_;
    std::vector<std::int32_t> rows_, key_, sorted_;
    std::vector<std::int32_t> face_at_lowest_, next_at_lowest_;
    std::vector<std::int32_t> face_size_, face_start_, face_vertex_;
};

} // namespace

FacetsFromLines facets_from_lines(std::span<const double> points, std::int32_t point_count,
                                  std::span<const std::int32_t> lines, std::int32_t line_count,
                                  std::int32_t maxedges) {
    if (maxedges < 3 || point_count < 0 || line_count < 0 ||
        points.size() < 3 * static_cast<std::size_t>(point_count) ||
        lines.size() < 2 * static_cast<std::size_t>(line_count))
        throw std::out_of_range(kSubscriptOutOfRange);
    FacetsFromLines result;
    result.vertex_count = point_count;

    std::size_t segment_rows = 0;
    for (std::int32_t l = 0; l < line_count; ++l) {
        const std::int32_t first = lines[2 * static_cast<std::size_t>(l)];
        const std::int32_t count = lines[2 * static_cast<std::size_t>(l) + 1];
        if (count < 0 || first < 1 || static_cast<std::int64_t>(first) + count - 1 > point_count)
            throw std::out_of_range(kSubscriptOutOfRange);
        if (count > 1) segment_rows += 2 * static_cast<std::size_t>(count - 1);
    }
    std::vector<std::int32_t> segments;
    segments.reserve(segment_rows);
    for (std::int32_t l = 0; l < line_count; ++l) {
        const std::int32_t first = lines[2 * static_cast<std::size_t>(l)];
        const std::int32_t count = lines[2 * static_cast<std::size_t>(l) + 1];
        for (std::int32_t j = 1; j < count; ++j) {
            segments.push_back(first + j - 2);
            segments.push_back(first + j - 1);
        }
    }
    const std::span<const double> input = points.first(3 * static_cast<std::size_t>(point_count));
    if (segments.empty() || point_count < 1) {
        result.vertices.assign(input.begin(), input.end());
        return result;
    }
    const std::int32_t segment_count = static_cast<std::int32_t>(segments.size() / 2);
    VRML_util::weld_duplicate_vertices(0, 2, result.vertex_count, segment_count, segments, input, result.vertices);

    FacetSearch search(result.vertex_count, segments, maxedges);
    search.run();

    std::int64_t triangles = 0;
    for (std::int32_t size : search.face_sizes()) triangles += size - 2;
    result.faces.reserve(3 * static_cast<std::size_t>(triangles));
    std::size_t at = 0;
    for (std::int32_t size : search.face_sizes()) {
        const std::int32_t* w = search.face_vertices().data() + at;
        for (std::int32_t j = 1; j + 1 < size; ++j) {
            result.faces.push_back(w[0] - 1);
            result.faces.push_back(w[j] - 1);
            result.faces.push_back(w[j + 1] - 1);
        }
        at += static_cast<std::size_t>(size);
    }
    result.face_count = static_cast<std::int32_t>(triangles);
    return result;
}

void define_facets_from_lines(std::int32_t maxedges) {
    const LineCollection& lines = line_collection();
    FacetsFromLines result = facets_from_lines(lines.points, lines.point_count, lines.lines, lines.line_count, maxedges);
    MeshBuffer& mesh = mesh_buffer();
    reserve_columns(mesh.vertices_double, 3, static_cast<std::size_t>(result.vertex_count));
    std::copy(result.vertices.begin(), result.vertices.end(), mesh.vertices_double.begin());
    mesh.vertex_count = result.vertex_count;
    mesh.vertex_capacity = std::max(mesh.vertex_capacity, static_cast<std::int32_t>(mesh.vertices_double.size() / 3));
    mesh.face_rows = 3;
    reserve_columns(mesh.faces, 3, static_cast<std::size_t>(result.face_count));
    std::copy(result.faces.begin(), result.faces.end(), mesh.faces.begin());
    mesh.face_count = result.face_count;
    mesh.face_capacity = std::max(mesh.face_capacity, static_cast<std::int32_t>(mesh.faces.size() / 3));
}

} // namespace modelling
