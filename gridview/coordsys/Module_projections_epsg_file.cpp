#include "gridview/coordsys/Module_projections_coordsys.h"

#include <fstream>
#include <stdexcept>

#include "platform/UiServices.h"

namespace Module_projections {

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
