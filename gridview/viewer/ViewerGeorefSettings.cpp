// The shared georeferencing settings of the grid viewers.
#include "gridview/viewer/ViewerGeorefSettings.h"

#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"

#include <cmath>
#include <limits>

namespace Tessaly {
namespace {
namespace api = Module_API_utilities;

std::string read(const char* key) {
    return api::get_setting(api::kDefaultTree, api::kApplication, kViewerSettingsSection, key, api::kNoValue);
}
} // namespace

void read_viewer_georef_settings(int32_t& epsg_code, std::string& datum, std::string& projection) {
    const std::string code = read("EPSG_Code");
    if (base::IsNumeric(code)) {
        const double value = base::Val(code);
        if (value > 0 && value < static_cast<double>(std::numeric_limits<int32_t>::max()))
            epsg_code = static_cast<int32_t>(std::nearbyint(value));
    }
    const std::string d = read("ERMapper_Datum");
    if (!d.empty() && d != api::kNoValue) datum = d;
    const std::string p = read("ERMapper_Projection");
    if (!p.empty() && p != api::kNoValue) projection = p;
}

void save_viewer_georef_settings(int32_t epsg_code, const std::string& datum, const std::string& projection) {
    int32_t status = 0;
    api::save_setting(api::kDefaultTree, api::kApplication, kViewerSettingsSection, "EPSG_Code",
                      base::Format_integer(epsg_code, "0"), status);
    api::save_setting(api::kDefaultTree, api::kApplication, kViewerSettingsSection, "ERMapper_Datum", datum, status);
    api::save_setting(api::kDefaultTree, api::kApplication, kViewerSettingsSection, "ERMapper_Projection", projection,
                      status);
}

} // namespace Tessaly
