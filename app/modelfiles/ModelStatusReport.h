#pragma once
// The text of the Model Stats report: the model file's name and version, the node
// count of the model tree, then per node its item's name, type, data length and the
// vertex and face counts of its last compile (lines ended by CR LF).
#include <string>

#include "app/scene/ThreeD_Graphic_Item.h"

class VBTreeView;

namespace modelfiles {

std::string model_status_report(const std::string& model_path, const std::string& version, const VBTreeView& tree,
                                const ThreeD_Graphic_Item_List& items);

} // namespace modelfiles
