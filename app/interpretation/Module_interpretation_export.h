#pragma once
// Module_interpretation, the export of items to facet files: each exported item
// is turned into a facet body (its triangles gathered by the item compiler with
// drawing off, in world coordinates) and written by the model-file subsystem's
// facet exporter, which picks the format by the file's extension.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/scene/InterpretationFeature.h"
#include "app/scene/ThreeD_Graphic_Item.h"

class VBTreeView;

namespace Module_interpretation {

// Export modes.
inline constexpr std::int32_t kExportCsv = 0;           // the interpretation CSV of every shown feature
inline constexpr std::int32_t kExportGraphicFiles = 1;  // the shown items at the top of the model
inline constexpr std::int32_t kExportNode = 2;          // the node and its shown direct children

// The facet body of one converted item: vertices x, y, z (world or display
// coordinates), triangles of 0-based vertex numbers.
struct FacetBody {
    std::vector<double> vertices;
    std::vector<std::int32_t> triangles;
    std::int32_t vertex_count = 0;
    std::int32_t triangle_count = 0;
    // Features only: the first physical property set ("susceptibility", -1, "sus"
    // when none is).
    std::string property_name;
    float property_value = -1.0f;
    std::string property_code;
};
FacetBody& facet_body();

// What the export tells the main window: the text of the status bar's panel 4.
struct ExportHooks {
    std::function<void(const std::string&)> status_text;
};
ExportHooks& export_hooks();

// The facet body of a feature in world coordinates (see Module_interpretation_convert.cpp
// for the solids); no body (counts 0) for a type without a solid or sizes a builder
// refuses. `status` is what the polygon triangulation left (polygon sets).
void convert_feature(const InterpretationFeature& feature, FacetBody& body, std::int32_t& status);
// Replaces each four-cornered face of the body (triangles 2k - 1 and 2k make face k)
// by a grid of cells no longer than `size` on a side, two triangles each, the
// diagonal alternating from cell to cell; faces that need no cut stay whole, and a
// body none of whose faces needs a cut is left as it is.
void subdivide_box_faces(FacetBody& body, float size);
// Widens the bounds (not reset) by every stored vertex offset of the feature.
void feature_vertex_extent(const InterpretationFeature& feature, double& x_minimum, double& x_maximum,
                           double& y_minimum, double& y_maximum, double& z_minimum, double& z_maximum);
// The feature item's body into facet_body(); an error is shown and gives no body.
void convert_feature_item(std::int32_t item, std::int16_t& world, std::int32_t& vertex_count,
                          std::int32_t& triangle_count, std::int32_t& status);

// The extent in world coordinates of the features of every live feature item of
// `items` (type 1200 or 1201): each one's reference point and the vertices of its
// facet body. False, the bounds untouched, when no item's feature could be read.
// The current feature is left as it was.
bool feature_items_extent(const ThreeD_Graphic_Item_List& items, std::array<double, 3>& minimum,
                          std::array<double, 3>& maximum);

// For a feature item shown with all its ancestors in the tree: status 0 and its body
// in facet_body() (the current feature holding its feature). Any other item: -1.
void convert_interpretation_node(const VBTreeView& tree, std::int32_t item, std::int32_t& status);

// One DXF file of the node's shown direct children (node 0: the top level): the
// model's extent, a LAYER per item in its colour, and each item's facets on its
// layer. Written whole or not at all; a failure is shown.
void export_merged_dxf(std::int32_t node, const std::string& path);
// A DXF layer name: characters DXF forbids in names (<>/\":;?*|=`) become "_".
std::string dxf_layer_name(const std::string& name);

// Converts one item into facet_body(). Items that are not interpretation features
// have their records gathered; `world` true asks for world coordinates and comes
// back false when nothing was produced (status 0). Interpretation features (types
// 1200 and 1201) become their parametric solids in world coordinates.
void convert_interpretation_item(std::int32_t item, std::int16_t& world, std::int32_t& vertex_count,
                                 std::int32_t& triangle_count, std::int32_t& status);

// Mode 0 writes the interpretation CSV of every shown feature item. Modes 1 and 2
// write the items of the whole model's top level (mode 1) or of the node (mode 2)
// to facet files chosen by the user: one file for a single item, else one file per
// item in sub-folders named after the item's path, or one combined DXF or DTM file
// when the user asks for it. Status 0 when the export ran to its end, -1 when there
// was nothing to export or the file dialog was cancelled. Shows "Interpretation
// output complete" or "Node export complete" at the end, or "An error occurred while
// writing the interpretation file : " and the reason. Every file is complete or
// absent: a file is replaced only once its replacement has been written.
void export_interpretation_items(std::int32_t mode, std::int32_t node, std::int32_t& status);

} // namespace Module_interpretation
