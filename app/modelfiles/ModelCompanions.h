#pragma once
// The files that lie beside a model file and belong to the modelling nodes: each
// modelling-node item keeps a folder named after it beside the model, read after
// the model has been read and written after it has been saved. The modelling-node
// subsystem installs the two routines; until it does, a model read or saved here has
// no node files to handle and the calls do nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "app/scene/ThreeD_Graphic_Item.h"

namespace modelfiles {

struct ModellingNodeFiles {
    // (model path, the list just read): reads the node files of its modelling-node items.
    std::function<void(const std::string&, ThreeD_Graphic_Item_List&)> read;
    // (flag; 0 from Save Model): writes the node files beside the current model path.
    std::function<void(std::int32_t)> write;
};

ModellingNodeFiles& modelling_node_files();

// The path a model is opened by, made absolute against the current folder (and
// its "." and ".." steps resolved, a symbolic link kept as named), so that the
// files beside the model (node folders, mesh companion, snapping and lookup
// files) are found beside it whatever folder is current later. An empty path
// stays empty.
std::string absolute_model_path(const std::string& path);

void read_modelling_nodes(const std::string& model_path, ThreeD_Graphic_Item_List& items);
void write_modelling_nodes(std::int32_t flag);

} // namespace modelfiles
