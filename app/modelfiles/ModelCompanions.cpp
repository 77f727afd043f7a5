/*
 * Makes model paths absolute and passes node-file reads and writes to routines installed at run
 * time, doing nothing while a routine is unset.
 */
#include "app/modelfiles/ModelCompanions.h"

#include <filesystem>
#include <system_error>

#include "common/foundation/Module_QORVBUtils.h"

namespace modelfiles {

ModellingNodeFiles& modelling_node_files() {
    static ModellingNodeFiles files;
    return files;
}

std::string absolute_model_path(const std::string& path) {
    const std::string native = Module_QORVBUtils::native_path(path);
    // A path that is empty or all spaces is returned as given; making it absolute would yield the
    // current folder.
    if (native.find_first_not_of(' ') == std::string::npos) return path;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(native, ec);
    // The error-code form does not throw here; the native path is still usable as a relative one.
    if (ec) return native;
    return absolute.lexically_normal().string();
}

void read_modelling_nodes(const std::string& model_path, ThreeD_Graphic_Item_List& items) {
    if (modelling_node_files().read) modelling_node_files().read(model_path, items);
}

void write_modelling_nodes(std::int32_t flag) {
    if (modelling_node_files().write) modelling_node_files().write(flag);
}

} // namespace modelfiles
