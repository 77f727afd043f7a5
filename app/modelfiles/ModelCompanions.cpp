#include "app/modelfiles/ModelCompanions.h"

namespace modelfiles {

ModellingNodeFiles& modelling_node_files() {
    static ModellingNodeFiles files;
    return files;
}

void read_modelling_nodes(const std::string& model_path, ThreeD_Graphic_Item_List& items) {
    if (modelling_node_files().read) modelling_node_files().read(model_path, items);
}

void write_modelling_nodes(std::int32_t flag) {
    if (modelling_node_files().write) modelling_node_files().write(flag);
}

} // namespace modelfiles
