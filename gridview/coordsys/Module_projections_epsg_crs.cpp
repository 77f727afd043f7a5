// One projected CRS of the EPSG registry as a coordinate-system record.
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/UiServices.h"

namespace Module_projections {

namespace {

constexpr double kNoParallel = -999.0;
constexpr double kAbsentParallel = -99999.0;
constexpr double kAbsentReal = -1e32;
constexpr int32_t kMetres = 7;
constexpr int32_t kSouthOrientated = 9808;  // Transverse Mercator (South Orientated)
constexpr int32_t kGreenwich = 8901;
constexpr int32_t kEpsgMetre = 9001;

// A record whose every field is 0, false or empty.
CoordinateSystemRecord zero_record() {
    CoordinateSystemRecord c;
    c.status = 0;
    c.ellipsoid = c.hemisphere = c.units = 0;
    c.scale_factor = c.false_easting = c.false_northing = c.range = {};
    c.zone_width = 0.0;
    return c;
}

} // namespace

CoordinateSystemRecord epsg_crs_to_coordinate_system(const EPSGProjectedCRS& crs, int32_t& status) {
    status = -1;
    CoordinateSystemRecord c = zero_record();
    c.name = crs.crs_name;
    c.epsg_code = crs.crs_code;
    c.azimuth.value = crs.azimuth;
    c.ellipsoid = load_coordinate_file::epsg_datum_ellipsoid(crs.datum_index);
    if (c.ellipsoid < 1 || c.ellipsoid > 23) return c;
    c.projection = load_coordinate_file::epsg_method_to_projection_type(crs.method_code);
    if (c.projection < 0 || c.projection > 6) return c;
    const EPSGDefinitions& d = coordsys_state().registry.epsg_definitions;
    // Not supported either: a cone without both standard parallels (its
    // constants would come from -99999 degrees), a south-orientated
    // Transverse Mercator (its axes would come out mirrored), and longitudes
    // counted from another prime meridian than Greenwich.
    const bool conic = c.projection >= 3 && c.projection <= 5;
    if (conic && (crs.standard_parallel_1 <= kNoParallel || crs.standard_parallel_2 <= kNoParallel)) return c;
    if (crs.method_code == kSouthOrientated) return c;
    // Nor a false origin the import could not bring to metres (its unit is
    // missing from the registry): its numbers are in no unit this record has.
    if (crs.length_unit_code != 0 && crs.length_unit_code != kEpsgMetre) return c;
    if (crs.datum_index > 0 && crs.datum_index < static_cast<int32_t>(d.datums.size())) {
        const int32_t meridian = d.datums[crs.datum_index].prime_meridian_code;
        if (meridian > 0 && meridian != kGreenwich) return c;
    }
    if (crs.extent_index > 0 && crs.extent_index < static_cast<int32_t>(d.extents.size())) {
        const double north = d.extents[crs.extent_index].north_bound_lat;
        c.hemisphere = (north <= kAbsentReal || north > 0) ? 1 : 2;
    }
    c.false_easting.value = crs.false_easting;
    c.false_northing.value = crs.false_northing;
    c.scale_factor.value = crs.scale_factor;
    c.longitude_origin.value = crs.longitude_of_origin;
    c.latitude_origin.value = crs.latitude_of_origin;
    c.standard_parallel_1.value = crs.standard_parallel_1 <= kNoParallel ? kAbsentParallel : crs.standard_parallel_1;
    c.standard_parallel_2.value = crs.standard_parallel_2 <= kNoParallel ? kAbsentParallel : crs.standard_parallel_2;
    c.units = kMetres;
    if (c.projection >= 3 && c.projection <= 5) {
        const double sp1 = c.standard_parallel_1.value, sp2 = c.standard_parallel_2.value;
        auto outside = [](double v, double limit) { return v < -limit || v > limit; };
        const char* message = nullptr;
        if (outside(c.longitude_origin.value, 360.0))
            message = "The Central meridian is invalid";
        else if (outside(c.latitude_origin.value, 89.0))
            message = "The Central latitude is invalid";
        else if (sp1 > kNoParallel && outside(sp1, 89.0))
            message = "Standard latitude 1 is invalid";
        else if (sp2 > kNoParallel && outside(sp2, 89.0))
            message = "Standard latitude 2 is invalid";
        else if (sp2 > kNoParallel && sp2 == sp1)
            message = "Standard latitudes 1 and 2 must be distinct";
        if (message) {
            platform::ui().message_box(message, platform::vbOKOnly, "");
            return c;
        }
    }
    if (c.projection < 1) {
        c.projection_record[1] = 0.0;
    } else {
        fill_projection_record(c.ellipsoid, c.projection, c.hemisphere, c.longitude_origin.value,
                               c.latitude_origin.value, c.standard_parallel_1.value, c.standard_parallel_2.value,
                               c.false_easting.value, c.false_northing.value, c.scale_factor.value, c.zone_width,
                               c.projection_record);
    }
    status = 0;
    if (c.projection_record[1] > 0.0) c.status = -1;
    return c;
}

} // namespace Module_projections
