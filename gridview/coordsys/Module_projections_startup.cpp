// Catalogue start-up: the built-in tables, then the MapInfo projection list
// from the file read last time, mapinfow.prj or mapinfow.csv among the support
// files, a file the user picks, or the built-in default list.
#include <stdexcept>

#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "gridview/viewer/Module_QORVBUtils_support.h"
#include "platform/UiServices.h"

namespace Module_projections {

void init_coordinate_systems() {
    CoordsysState& s = coordsys_state();
    try {
        build_reference_tables();
        s.mapinfo_group_index = 0;
        s.mapinfo_system_index = 0;
        const std::string install = Module_API_utilities::startup_folders().install_folder;
        std::string candidate = s.mapinfo_projection_file;
        if (Module_QORVBUtils::file_exists(candidate).empty()) {
            candidate = Module_QORVBUtils::find_support_file(install + "/mapinfow.prj");
            if (candidate.empty()) candidate = Module_QORVBUtils::find_support_file(install + "/mapinfow.csv");
        }
        if (Module_QORVBUtils::file_exists(candidate).empty()) {
            Module_QORVBUtils::CurrentFolderGuard folder;
            std::string name = s.mapinfo_projection_file.empty() ? install + "/mapinfow.prj" : s.mapinfo_projection_file;
            int32_t flag = 1;
            Module_API_utilities::open_file_dialog(name, "Projection Files (*.prj)|*.prj|All files (*.*)|*.*",
                                                   "Select a MapInfo Projection file (Press Cancel to skip)", false,
                                                   flag);
            candidate = flag == 0 ? name : std::string();
        }
        // A file that gives no usable list, in either pass (the filling pass
        // may reject every system line the counting pass found), is told once
        // and the built-in default list is read instead.
        auto fall_back = [&candidate]() {
            platform::ui().message_box("No defintions were read from the file. Default projections will be used.",
                                       platform::vbOKOnly, "");
            candidate.clear();
        };
        int32_t status = -1;
        load_coordinate_file::read_mapinfo_projection_file(candidate, 0, status);
        if (status < 0 || s.mapinfo_group_count <= 0 || s.mapinfo_group_max <= 0) {
            fall_back();
            load_coordinate_file::read_mapinfo_projection_file(candidate, 0, status);
        }
        load_coordinate_file::read_mapinfo_projection_file(candidate, 1, status);
        if (!candidate.empty() && (status < 0 || s.mapinfo_group_count <= 0)) {
            fall_back();
            load_coordinate_file::read_mapinfo_projection_file(candidate, 0, status);
            load_coordinate_file::read_mapinfo_projection_file(candidate, 1, status);
        }
        if (!candidate.empty()) s.mapinfo_projection_file = candidate;
        s.mapinfo_group_index = -1;
        s.mapinfo_system_index = -1;
    } catch (const std::exception& e) {
        platform::ui().message_box(
            std::string("An error occurred while initialising the coordinate system information: ") + e.what(),
            platform::vbOKOnly, "");
    }
}

} // namespace Module_projections
