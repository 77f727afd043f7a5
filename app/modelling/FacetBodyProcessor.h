#pragma once
// The facet-body processor: analyses one facet body at a time. It separates the
// body into its connected parts ("bodies": faces joined through shared edges),
// reports for each whether it is closed, its vertex and face counts, its area and
// signed volume, hands out each body's own vertices, normals and faces, and lists
// the body's edges. It is created once through platform::ComponentRegistry under
// kFacetBodyProcessorName and keeps the last body loaded, with its partition,
// between calls.
//
// Calling order: LoadBody, then EdgeCount, BodyCount and BodyStatistics; then
// GetBody once per body wanted, or EdgeCount again and GetEdgeList for the edge
// list of the body still loaded.
//
// Conventions:
//  - vertices are x, y, z per vertex (model coordinates, double); face corners are
//    0-based vertex numbers, `corners` per face (a corner repeated inside a face,
//    as a triangle stored in a quadrilateral table repeats its third corner, makes
//    no edge);
//  - bodies are numbered by their first face: body 0 holds face 0, body 1 the
//    first face not in body 0, and so on;
//  - an edge is shared by the faces that use its two vertices as neighbouring
//    corners; a body is closed when every edge of it has an even number (two or
//    more) of faces;
//  - the area sums the faces' fan triangles from their first corner; the volume is
//    the signed volume of those triangles (divergence theorem), positive when the
//    faces run anticlockwise seen from outside, negative when they face inwards.
//
// The edge list (EdgeTable) has one row per distinct edge, grouped by body in body
// order; within a body the open edges come first, chained head to tail into their
// loops (field 1 of one row is field 0 of the next inside a loop), each open edge
// pointing the way its one face runs along it, then the shared edges. Fields:
//   0 first vertex, 1 second vertex (the direction of the edge in its first face)
//   2 the second face (0-based), -1 when the edge has only one face (open)
//   3 the first face
//   4 the number of faces using the edge
//   5 1 when the edge's first two faces run along it the same way (their
//     orientations disagree), else 0
//   6 the body (0-based)
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/ComponentRegistry.h"

namespace modelling {

inline constexpr const char* kFacetBodyProcessorName = "QORFacetBody.FacetBodyProcessor";

// Fields of an edge-list row.
inline constexpr int kEdgeFields = 7;
enum EdgeField : int {
    kEdgeFirstVertex = 0,
    kEdgeSecondVertex = 1,
    kEdgeSecondFace = 2,
    kEdgeFirstFace = 3,
    kEdgeFaceCount = 4,
    kEdgeMisoriented = 5,
    kEdgeBody = 6,
};

// The edge list as the callers hold it: rows 0..rows-1 (the edge count plus a
// spare row), fields 0..6, the row index varying fastest.
class EdgeTable {
public:
    EdgeTable() = default;
    explicit EdgeTable(std::int32_t rows) : rows_(rows < 0 ? 0 : rows), cells_(static_cast<std::size_t>(rows_) * kEdgeFields) {}
    std::int32_t rows() const { return rows_; }
    std::int32_t& operator()(std::int32_t row, int field) { return cells_.at(index(row, field)); }
    std::int32_t operator()(std::int32_t row, int field) const { return cells_.at(index(row, field)); }
    std::span<std::int32_t> cells() { return cells_; }

private:
    std::size_t index(std::int32_t row, int field) const {
        return static_cast<std::size_t>(field) * static_cast<std::size_t>(rows_) + static_cast<std::size_t>(row);
    }
    std::int32_t rows_ = 0;
    std::vector<std::int32_t> cells_;
};

class FacetBodyProcessor : public platform::Component {
public:
    // Dispatch position 2. Loads a body of `vertex_count` vertices (3 per vertex in
    // `vertices`) and `face_count` faces of `corners` corners each. `which` is the
    // callers' constant 1. Negative when the body cannot be used (no vertices or
    // faces, fewer than 3 corners, arrays shorter than the counts, a corner outside
    // the vertices, a coordinate that is not finite); the previous body is then
    // forgotten.
    virtual std::int32_t LoadBody(std::int32_t which, std::int32_t corners, std::int32_t vertex_count,
                                  std::span<const double> vertices, std::int32_t face_count,
                                  std::span<const std::int32_t> faces) = 0;
    // Dispatch position 0: the number of rows of the loaded body's edge list; -1
    // when no body is loaded.
    virtual std::int32_t EdgeCount() = 0;
    // Dispatch position 1: the number of bodies of the loaded body; 0 when none is
    // loaded.
    virtual std::int32_t BodyCount() = 0;
    // Dispatch position 3: per body b (0..BodyCount-1) its closed flag (1 closed,
    // 0 open), vertex and face counts, and area and signed volume at
    // area_volume[2b] and [2b+1]. Entries beyond the spans' room are left out.
    // `which` is the callers' constant 0. The number of bodies reported, -1 when
    // none is loaded.
    virtual std::int32_t BodyStatistics(std::int32_t which, std::span<std::int32_t> closed,
                                        std::span<std::int32_t> vertex_counts, std::span<std::int32_t> face_counts,
                                        std::span<double> area_volume) = 0;
    // Dispatch position 4: body `body` in its own numbering (its vertices in the
    // order of their numbers in the loaded body, its faces in the loaded order),
    // with one unit normal per vertex (the normalised area-weighted sum of its
    // faces' normals). `vertex_count` and `face_count` come in as the room of the
    // arrays and go out as the body's counts. `which` is the callers' constant 1.
    // The number of faces delivered (above 0); 0 when the body does not exist or
    // the arrays are too small, -1 when no body is loaded.
    virtual std::int32_t GetBody(std::int32_t which, std::int32_t body, std::int32_t& vertex_count,
                                 std::span<double> vertices, std::span<float> normals, std::int32_t& face_count,
                                 std::span<std::int32_t> faces) = 0;
    // Dispatch position 5: fills rows 0..EdgeCount-1 of `edges` (at least
    // EdgeCount rows); the number of rows filled, -1 when no body is loaded or the
    // table is too small.
    virtual std::int32_t GetEdgeList(EdgeTable& edges) = 0;
};

// A new facet-body processor (what the registered factory makes).
std::unique_ptr<FacetBodyProcessor> make_facet_body_processor();

// The program's one facet-body processor, registered with the component registry
// and made on first use; nullptr when it cannot be made.
FacetBodyProcessor* facet_body_processor();

// Registers the processor's factory under its name (done by facet_body_processor
// when nothing has).
void register_facet_body_processor();

} // namespace modelling
