#pragma once
// Polyline splitting: the line work of one item split into its connected pieces.
// Polylines that share a point (after an exact weld with the keys of
// weld_duplicate_vertices, so points equal as single-precision offsets from the
// first point count as one) go into the same piece; polylines that merely cross stay apart. Pieces are
// numbered in the order of their first segments; a polyline lands in the piece of
// its first segment. Pieces are found with a union-find over the welded vertices,
// in time about linear in the segments.
//
// A polyline of a single point has no segment: it joins the piece that holds its
// welded point, and is left out when no segment touches that point.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class VBTreeView;
struct ThreeD_Graphic_Item;

namespace modelling {

struct PolylinePieces {
    std::vector<double> vertices;           // x, y, z per welded vertex, in order of first appearance
    std::int32_t vertex_count = 0;
    std::vector<std::int32_t> line_points;  // per polyline, its points as 0-based welded vertex numbers, in order
    std::vector<std::int32_t> line_start;   // where each polyline's points start in line_points (line_count + 1 entries)
    std::vector<std::int32_t> line_piece;   // per polyline its piece, 1-based; 0 when it is in none
    std::int32_t piece_count = 0;
};

// `points`: x, y, z per point (numbered 1.. in record order); `lines`: per polyline
// its first point number (1-based) and point count. Throws std::out_of_range for
// a polyline outside the points.
PolylinePieces polyline_pieces(std::span<const double> points, std::int32_t point_count,
                               std::span<const std::int32_t> lines, std::int32_t line_count);

// The polyline branch of "Split Node into separate objects": the polylines of the
// shared line collection (as the collection pass of item `source` left them)
// become one new child item of `parent` per piece, named "Poly 1", "Poly 2" ...
// (an existing child of that name is replaced), each holding its polylines as
// point-array line records, with the source item's display attributes, Type, Show
// and Expanded. `made` receives each new item in turn. The new items are not
// compiled. Returns the number of pieces made; an item that cannot be made stops
// the split (the pieces made so far stay).
std::int32_t split_line_list(VBTreeView& tree, std::int32_t source, std::int32_t parent, std::int32_t& made);

} // namespace modelling
