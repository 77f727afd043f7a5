/*
 * Builds the report as one string: a heading, then a block for each tree node whose item is found
 * in the list.
 */
#include "app/modelfiles/ModelStatusReport.h"

#include "app/items/OpenGL_treeview_list.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "controls/treeview/VBTreeView.h"

namespace modelfiles {

std::string model_status_report(const std::string& model_path, const std::string& version, const VBTreeView& tree,
                                const ThreeD_Graphic_Item_List& items) {
    const std::string crlf = "\r\n";
    const std::int32_t nodes = tree.NodeCount();
    std::string report = "Model file: " + Module_QORVBUtils::file_name_of_path(model_path) + crlf + "Version: " + version +
                         crlf + "Nodes: " + std::to_string(nodes) + crlf + crlf;
    // Tree nodes are numbered from 1, so the blocks follow node order, not slot order.
    for (std::int32_t n = 1; n <= nodes; ++n) {
        const std::int32_t slot = OpenGL_treeview_list::item_of_node(tree, n);
        // Nodes without a matching slot get no block, so the heading's node count can exceed the
        // number of blocks.
        if (slot < 0 || static_cast<std::size_t>(slot) >= items.size()) continue;
        const ThreeD_Graphic_Item& item = items[static_cast<std::size_t>(slot)];
        // The "Nodes:" line inside a block carries the item's vertex count, unlike the one in the
        // heading.
        report += "Node: " + base::Trim(item.Name) + crlf + "Type: " + std::to_string(item.Type) + crlf +
                  "Length: " + std::to_string(item.BinaryDataLength) + crlf + "Nodes: " +
                  std::to_string(item.VertexCount) + crlf + "Faces: " + std::to_string(item.FaceCount) + crlf + crlf;
    }
    return report;
}

} // namespace modelfiles
