#include "gridview/coordsys/Module_projections_coordsys.h"

#include <fstream>
#include <stdexcept>

#include "common/foundation/Module_API_utilities_folders.h"
#include "platform/UiServices.h"

namespace Module_projections {

CoordsysState& coordsys_state() {
    static CoordsysState state;
    return state;
}

std::string epsg_definitions_file() {
    return Module_API_utilities::startup_folders().install_folder + "/QOR_EPSG_definitions.dat";
}

void init_coordinate_systems() {}

void read_epsg_definitions(const std::string& path, int32_t& status) {
    status = -1;
    const int stage = 1;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("File not found");
        char count[4];
        if (!in.read(count, sizeof count)) throw std::runtime_error("Input past end of file");
        status = 0;
    } catch (const std::exception& e) {
        platform::ui().message_box("An error occurred while reading the EPSG definitions at stage " +
                                       std::to_string(stage) + " : " + e.what(),
                                   platform::vbOKOnly, "");
    }
}

} // namespace Module_projections
