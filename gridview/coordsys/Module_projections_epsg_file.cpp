// The EPSG definitions file: read whole into new tables that replace the
// registry only when every stage succeeded, and written complete or not at all.
#include <stdexcept>

#include "base/FileBytes.h"
#include "gridview/coordsys/EPSGDefinitionsFile.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/UiServices.h"

namespace Module_projections {

// The file is read and decoded into a local registry, and the shared one changes through a single
// move once decoding has returned. The status starts at -1 and becomes 0 only after that move, so
// an exception on the way leaves both the old tables and the failure status.
void read_epsg_definitions(const std::string& path, int32_t& status) {
    status = -1;
    // Stays 1 while the file itself is being read, so a path that cannot be read is reported as
    // stage 1.
    int stage = 1;
    try {
        const std::vector<uint8_t> bytes = base::read_file_bytes(path);
        EPSGRegistry fresh;
        EPSGDefinitionsFile::decode(bytes, fresh, stage);
        coordsys_state().registry = std::move(fresh);
        status = 0;
    } catch (const std::exception& e) {
        platform::ui().message_box("An error occurred while reading the EPSG definitions at stage " +
                                       std::to_string(stage) + " : " + e.what(),
                                   platform::vbOKOnly, "");
    }
}

} // namespace Module_projections

namespace load_coordinate_file {

// A registry without a datum group or without a projected CRS returns here with status -1 and no
// message, and the path is not touched.
void save_epsg_definitions(const std::string& path, int32_t& status) {
    status = -1;
    const EPSGRegistry& registry = Module_projections::coordsys_state().registry;
    if (registry.datum_group_count <= 0 || registry.epsg_definitions.projected_crs_count <= 0) return;
    try {
        // The whole image is encoded in memory first, so an exception in the encoder comes before
        // anything is written.
        const std::vector<uint8_t> bytes = EPSGDefinitionsFile::encode(registry);
        base::write_file_atomic(path, std::span<const uint8_t>(bytes.data(), bytes.size()));
        status = 0;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while saving the EPSG definitions : ") + e.what(),
                                   platform::vbOKOnly, "");
    }
}

} // namespace load_coordinate_file
