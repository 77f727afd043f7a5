#pragma once
// Module_interpretation, the export of items to facet files: each exported item
// is turned into a facet body (its triangles gathered by the item compiler with
// drawing off, in world coordinates) and written by the model-file subsystem's
// facet exporter, which picks the format by the file's extension.
#include <cstdint>
#include <vector>

namespace Module_interpretation {

// Export modes.
inline constexpr std::int32_t kExportGraphicFiles = 1;  // the shown items at the top of the model
inline constexpr std::int32_t kExportNode = 2;          // the node and its shown direct children

// The facet body of one converted item: vertices x, y, z (world or display
// coordinates), triangles of 0-based vertex numbers.
struct FacetBody {
    std::vector<double> vertices;
    std::vector<std::int32_t> triangles;
    std::int32_t vertex_count = 0;
    std::int32_t triangle_count = 0;
};
FacetBody& facet_body();

// Converts one item into facet_body(). Items that are not interpretation features
// have their records gathered; `world` true asks for world coordinates and comes
// back false when nothing was produced (status 0). Interpretation features (types
// 1200 and 1201) are not converted here: status -1.
void convert_interpretation_item(std::int32_t item, std::int16_t& world, std::int32_t& vertex_count,
                                 std::int32_t& triangle_count, std::int32_t& status);

// Writes the items of the node (mode 2) or of the whole model (mode 1) to facet
// files chosen by the user: one file for a single item, else one file per item in
// sub-folders named after the item's path, or one combined DXF or DTM file when the
// user asks for it. Status 0 when the export ran to its end, -1 when there was
// nothing to export or the file dialog was cancelled. Shows "Node export complete"
// at the end, or "An error occurred while writing the interpretation file : " and
// the reason.
void export_interpretation_items(std::int32_t mode, std::int32_t node, std::int32_t& status);

} // namespace Module_interpretation
