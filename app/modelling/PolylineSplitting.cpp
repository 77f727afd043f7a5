// Polyline splitting (see PolylineSplitting.h).
#include "app/modelling/PolylineSplitting.h"

#include <bit>
#include <numeric>
#include <stdexcept>

#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/MeshBuffer.h"

namespace modelling {

namespace {

// Sorts polylines into connected pieces and turns each piece into a tree item of its own.
// polyline_pieces checks the line table, welds the used points into numbered vertices through
// WeldTable, joins the ends of each segment by union-find and gives each polyline a piece number,
// with 0 for none. split_line_list runs it on the shared line collection and makes one item per
// piece. That collection must already hold the source's lines, because the source index supplies
// only the item's header fields here.
constexpr const char* kSubscriptOutOfRange = "Subscript out of range";
constexpr std::int16_t kLineItemCode = 1050;
constexpr float kNoTextureCoordinate = -1.0f;

// Returns the root of x. On the way up it points each visited entry at its grandparent, so later
// walks are shorter; that is why parent is not const.
std::int32_t find(std::vector<std::int32_t>& parent, std::int32_t x) {
    while (parent[static_cast<std::size_t>(x)] != x) {
        parent[static_cast<std::size_t>(x)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(x)])];
        x = parent[static_cast<std::size_t>(x)];
    }
    return x;
}

// The vertices of the exact weld (see polyline_pieces).
class WeldTable {
public:
    WeldTable(double x1, double y1, double z1, std::size_t points) : x1_(x1), y1_(y1), z1_(z1) {
        // The capacity stays a power of two so that mask_ can replace a remainder: 3000 points
        // need 6000 slots and get 8192. The spare slots also guarantee that a probe ends at an
        // empty one.
        std::size_t capacity = 1024;
        while (capacity < 2 * points) capacity *= 2;
        slots_.assign(capacity, -1);
        mask_ = capacity - 1;
        keys_xy_.reserve(points);
        keys_z_.reserve(points);
    }
    // The vertex of a point, a new one (its coordinates appended) when no earlier
    // point has its key.
    std::int32_t vertex_of(double x, double y, double z, std::vector<double>& vertices) {
        // Offsets, not coordinates, are rounded. Offsets of 1000.00001 and 1000.00002 both become
        // 1000.0 and share a vertex, while large map coordinates do not use up the float's digits.
        const std::uint64_t xy = (static_cast<std::uint64_t>(bits(x, x1_)) << 32) | bits(y, y1_);
        const std::uint32_t zz = bits(z, z1_);
        // The mixing spreads all the key bits into the low ones that mask_ keeps. A clash costs
        // only extra probes, since the full keys are compared below.
        std::uint64_t h = xy ^ (static_cast<std::uint64_t>(zz) * 0x9E3779B97F4A7C15ull);
        h ^= h >> 30;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 27;
        h *= 0x94D049BB133111EBull;
        h ^= h >> 31;
        for (std::size_t slot = static_cast<std::size_t>(h) & mask_;; slot = (slot + 1) & mask_) {
            const std::int32_t v = slots_[slot];
            // Nothing is ever removed from the table, so the first empty slot proves that the key
            // is new.
            if (v < 0) {
                // The new number counts the keys so far. It matches the position in vertices only
                // if the caller starts with that array empty and passes the same one each time.
                const std::int32_t made = static_cast<std::int32_t>(keys_xy_.size());
                slots_[slot] = made;
                keys_xy_.push_back(xy);
                keys_z_.push_back(zz);
                vertices.insert(vertices.end(), {x, y, z});
                return made;
            }
            if (keys_xy_[static_cast<std::size_t>(v)] == xy && keys_z_[static_cast<std::size_t>(v)] == zz) return v;
        }
    }

private:
    static std::uint32_t bits(double value, double origin) {
        return std::bit_cast<std::uint32_t>(static_cast<float>(value - origin));
    }
    double x1_, y1_, z1_;
    // Vertex number held by each slot, or -1 when empty.
    std::vector<std::int32_t> slots_;
    std::size_t mask_ = 0;
    std::vector<std::uint64_t> keys_xy_;
    std::vector<std::uint32_t> keys_z_;
};

} // namespace

PolylinePieces polyline_pieces(std::span<const double> points, std::int32_t point_count,
                               std::span<const std::int32_t> lines, std::int32_t line_count) {
    if (point_count < 0 || line_count < 0 || points.size() < 3 * static_cast<std::size_t>(point_count) ||
        lines.size() < 2 * static_cast<std::size_t>(line_count))
        throw std::out_of_range(kSubscriptOutOfRange);
    PolylinePieces result;
    result.line_start.assign(static_cast<std::size_t>(line_count) + 1, 0);
    result.line_piece.assign(static_cast<std::size_t>(line_count), 0);
    std::size_t total = 0;
    for (std::int32_t l = 0; l < line_count; ++l) {
        const std::int32_t first = lines[2 * static_cast<std::size_t>(l)];
        const std::int32_t count = lines[2 * static_cast<std::size_t>(l) + 1];
        // The first point is numbered from 1: first 4 with count 3 reads points 4 to 6. The sum is
        // taken in 64 bits so that a huge first or count cannot wrap past the check. An empty
        // polyline may have any first.
        if (count < 0 || (count > 0 && (first < 1 || static_cast<std::int64_t>(first) + count - 1 > point_count)))
            throw std::out_of_range(kSubscriptOutOfRange);
        total += static_cast<std::size_t>(count);
        // Running totals: counts 3, 0, 2 give starts 0, 3, 3, 5, so polyline l owns entries
        // line_start[l] up to, but not including, line_start[l + 1].
        result.line_start[static_cast<std::size_t>(l) + 1] = static_cast<std::int32_t>(total);
    }
    if (point_count < 1 || total == 0) return result;

    // The exact weld: points whose offsets from the first point are equal as
    // single-precision values are one vertex (the keys of weld_duplicate_vertices),
    // numbered here in order of first appearance and keeping that point's
    // coordinates. An open-addressing table of the keys, kept at most half full.
    WeldTable weld(points[0], points[1], points[2], total);
    result.line_points.resize(total);
    // Room for every point as a vertex of its own: growing the arrays as the
    // vertices come copied them over and over.
    result.vertices.reserve(3 * total);
    for (std::int32_t l = 0; l < line_count; ++l) {
        const std::size_t first = static_cast<std::size_t>(lines[2 * static_cast<std::size_t>(l)]) - 1;
        const std::size_t lo = static_cast<std::size_t>(result.line_start[static_cast<std::size_t>(l)]);
        const std::size_t hi = static_cast<std::size_t>(result.line_start[static_cast<std::size_t>(l) + 1]);
        for (std::size_t k = lo; k < hi; ++k) {
            const std::size_t p = 3 * (first + (k - lo));
            result.line_points[k] = weld.vertex_of(points[p], points[p + 1], points[p + 2], result.vertices);
        }
    }
    result.vertex_count = static_cast<std::int32_t>(result.vertices.size() / 3);

    // Union-find over the welded vertices, joined along every segment.
    std::vector<std::int32_t> parent(static_cast<std::size_t>(result.vertex_count));
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<char> touched(static_cast<std::size_t>(result.vertex_count), 0);
    for (std::int32_t l = 0; l < line_count; ++l) {
        const std::size_t lo = static_cast<std::size_t>(result.line_start[static_cast<std::size_t>(l)]);
        const std::size_t hi = static_cast<std::size_t>(result.line_start[static_cast<std::size_t>(l) + 1]);
        // Starts at the second point, so empty and single-point polylines join nothing and leave
        // touched unset.
        for (std::size_t k = lo + 1; k < hi; ++k) {
            const std::int32_t a = result.line_points[k - 1], b = result.line_points[k];
            touched[static_cast<std::size_t>(a)] = touched[static_cast<std::size_t>(b)] = 1;
            const std::int32_t ra = find(parent, a), rb = find(parent, b);
            if (ra != rb) parent[static_cast<std::size_t>(rb)] = ra;
        }
    }
    // Pieces numbered in the order of their first segments, which run in
    // polyline order; then single points join the piece of their vertex.
    std::vector<std::int32_t> piece_of_root(static_cast<std::size_t>(result.vertex_count), 0);
    for (std::int32_t l = 0; l < line_count; ++l) {
        const std::size_t lo = static_cast<std::size_t>(result.line_start[static_cast<std::size_t>(l)]);
        const std::size_t hi = static_cast<std::size_t>(result.line_start[static_cast<std::size_t>(l) + 1]);
        if (hi - lo < 2) continue;
        // Any point of the polyline would do, as its segments have already put them all under one
        // root.
        const std::size_t root = static_cast<std::size_t>(find(parent, result.line_points[lo]));
        if (piece_of_root[root] == 0) piece_of_root[root] = ++result.piece_count;
        result.line_piece[static_cast<std::size_t>(l)] = piece_of_root[root];
    }
    // Needs its own pass: a single point may come before the segment that gives its vertex a piece
    // number. One that touches no segment keeps 0 and goes into no item.
    for (std::int32_t l = 0; l < line_count; ++l) {
        const std::size_t lo = static_cast<std::size_t>(result.line_start[static_cast<std::size_t>(l)]);
        const std::size_t hi = static_cast<std::size_t>(result.line_start[static_cast<std::size_t>(l) + 1]);
        if (hi - lo != 1 || !touched[static_cast<std::size_t>(result.line_points[lo])]) continue;
        result.line_piece[static_cast<std::size_t>(l)] =
            piece_of_root[static_cast<std::size_t>(find(parent, result.line_points[lo]))];
    }
    return result;
}

std::int32_t split_line_list(VBTreeView& tree, std::int32_t source, std::int32_t parent, std::int32_t& made) {
    const LineCollection& collection = line_collection();
    const PolylinePieces pieces =
        polyline_pieces(collection.points, collection.point_count, collection.lines, collection.line_count);
    auto& items = OpenGL_display_list::item_list();
    std::vector<float> points;
    std::int32_t done = 0;
    for (std::int32_t piece = 1; piece <= pieces.piece_count; ++piece) {
        std::int32_t status = 0;
        // Copied by value, so the fields used below do not depend on the list staying in place
        // while update_tree_item runs.
        const ThreeD_Graphic_Item source_item = items.at(static_cast<std::size_t>(source));
        OpenGL_treeview_list::update_tree_item(tree, items, source_item.Type, parent, "Poly " + std::to_string(piece),
                                               made, status);
        // Stops at the first failure; items already made stay, and the return value counts only
        // those completed.
        if (status < 0 || made < 1) break;
        ThreeD_Graphic_Item& item = items.at(static_cast<std::size_t>(made));
        OpenGL_display_list::init_item_graphics(item);
        OpenGL_display_list::copy_item_header(source, made);
        // Set after the header copy, so these three fields end up with the source's values
        // whatever the copy wrote.
        item.Type = source_item.Type;
        item.Show = source_item.Show;
        item.Expanded = source_item.Expanded;
        // The records of one item are built between this call and finish_item_records, one per
        // polyline of the piece.
        OpenGL_display_list::start_item_records(kLineItemCode);
        for (std::size_t l = 0; l < pieces.line_piece.size(); ++l) {
            if (pieces.line_piece[l] != piece) continue;
            const std::size_t lo = static_cast<std::size_t>(pieces.line_start[l]);
            const std::size_t hi = static_cast<std::size_t>(pieces.line_start[l + 1]);
            points.clear();
            for (std::size_t k = lo; k < hi; ++k) {
                const std::size_t v = 3 * static_cast<std::size_t>(pieces.line_points[k]);
                // These are welded coordinates: a point merged with an earlier one is written at
                // that earlier point's position, so touching ends meet exactly.
                for (std::size_t axis = 0; axis < 3; ++axis) points.push_back(static_cast<float>(pieces.vertices[v + axis]));
            }
            OpenGL_display_list::build_surface_item(0, kNoTextureCoordinate, 0, 0, static_cast<std::int32_t>(hi - lo),
                                                    points, "");
        }
        OpenGL_display_list::finish_item_records(made, 2);
        ++done;
    }
    return done;
}

} // namespace modelling
