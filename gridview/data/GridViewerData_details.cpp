// The Image Details panel's decisions: opening it (EPSG definitions, the
// ERMapper names offered, the editable boxes and the sun snapshot), the spin
// arrows, Done with its checks, and the two coordinate-system buttons.
#include "gridview/data/GridViewerData.h"

#include <cmath>

#include "base/BasicNumbers.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "gridview/coordsys/dialogs/Form_define_MapInfo_transform.h"
#include "gridview/coordsys/dialogs/Form_utility_define_EPSG_codes.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/data/GridViewerSupport.h"
#include "gridview/data/ViewerLibraryState.h"
#include "quantrel.h"

namespace Tessaly {

namespace {

using Panel = ViewerDataHost::Panel;

// The whole number nearest to x, a half to the even one.
double nearest(double x) { return std::nearbyint(x); }

// An angle's whole degrees modulo `modulus`, the remainder taking the sign of
// the dividend.
double whole_modulo(double value, double modulus) { return std::fmod(nearest(value), modulus); }

} // namespace

// Works as a toggle: a second click closes the panel without storing the boxes, since only
// Command_done_details_Click does that. The boxes are filled before the panel appears so that it
// opens with current values.
void GridViewerData::menu_display_image_details_Click() {
    if (host.panel_visible(Panel::details)) {
        host.set_panel_visible(Panel::details, false);
        return;
    }
    prepare_image_details();
    host.set_panel_visible(Panel::details, true);
    host.set_panel_visible(Panel::colour_table, false);
    host.close_profile_display();
}

void GridViewerData::prepare_image_details() {
    Module_projections::CoordsysState& coordsys = Module_projections::coordsys_state();
    // The definitions are read on first need and kept. A failed read puts the count back to 0,
    // which makes the next opening of the panel try again; a missing file is passed over silently.
    if (coordsys.registry.epsg_definitions.projected_crs_count <= 0) {
        const std::string path = Module_projections::epsg_definitions_file();
        if (!Module_QORVBUtils::file_exists(path).empty()) {
            int32_t status = 0;
            Module_projections::read_epsg_definitions(path, status);
            if (status < 0) coordsys.registry.epsg_definitions.projected_crs_count = 0;
        }
    }
    ViewerLibraryState& library = viewer_library_state();
    // The defaults fill only empty names, so a datum or projection accepted earlier through Done
    // comes back at the next opening.
    if (library.ermapper_datum.empty()) library.ermapper_datum = "WGS84";
    if (library.ermapper_projection.empty()) library.ermapper_projection = "SUTM54";
    details.Text_datum = library.ermapper_datum;
    details.Text_projection = library.ermapper_projection;
    details.Text_EPSG_code = base::Format(coordsys.viewer_epsg_code, "0");
    details.Text_sun_azimuth = base::Format(colour.sun_azimuth, "0");
    details.Text_sun_inclin = base::Format(colour.sun_inclination, "0");
    details.Text_sun_contrast = base::CStr(colour.sun_contrast);
    // Remembers the sun settings as the panel opens. The spin arrows write straight into colour,
    // so Done needs this copy to tell whether anything has changed since.
    sun_snapshot_ = {colour.sun_azimuth, colour.sun_inclination, colour.sun_contrast};
    host.details_boxes_changed();
}

void GridViewerData::Spin_sun_azimuth_Click(bool up) {
    // Wraps in both directions: 359 stepped up gives 360 and so 0, while 0 stepped down gives -1,
    // which fmod leaves negative and the next line turns into 359. The image is not redrawn until
    // Done.
    double azimuth = whole_modulo(static_cast<double>(colour.sun_azimuth) + (up ? 1.0 : -1.0), 360.0);
    if (azimuth < 0) azimuth += 360.0;
    colour.sun_azimuth = static_cast<float>(azimuth);
    details.Text_sun_azimuth = base::Format(colour.sun_azimuth, "0");
    host.details_boxes_changed();
}

void GridViewerData::Spin_sun_illumination_Click(bool up) {
    if (!(colour.sun_inclination > 0)) return;
    double inclination = nearest(static_cast<double>(colour.sun_inclination) + (up ? 1.0 : -1.0));
    // Stepping up stops at the top instead of wrapping: 90 becomes 91 and is put back to 90.
    if (inclination > 90) inclination = 90;
    if (inclination < 0) inclination += 90;
    colour.sun_inclination = static_cast<float>(inclination);
    details.Text_sun_inclin = base::Format(colour.sun_inclination, "0");
    host.details_boxes_changed();
}

// Returns true when the panel has been closed and false when a sun box was refused. All sun checks
// come before the first assignment, so a refused click changes none of the stored settings.
bool GridViewerData::Command_done_details_Click() {
    ImageDetailsBoxes& d = details;
    // Reports the problem, puts a usable value back in the offending box and leaves the panel
    // open. The angles go back to the values in force, the contrast to 1. Only the first bad box
    // is handled per click.
    const auto refuse = [&](const char* message, std::string& box, const std::string& replacement) {
        tell(message);
        box = replacement;
        host.details_boxes_changed();
        return false;
    };
    if (!base::IsNumeric(d.Text_sun_inclin))
        return refuse("Sun inclination must be a numeric value", d.Text_sun_inclin, base::CStr(colour.sun_inclination));
    if (!base::IsNumeric(d.Text_sun_azimuth))
        return refuse("Sun azimuth must be a numeric value", d.Text_sun_azimuth, base::CStr(colour.sun_azimuth));
    if (!base::IsNumeric(d.Text_sun_contrast))
        return refuse("Sun contrast must be a numeric value", d.Text_sun_contrast, "1");
    const double contrast = base::CDbl(d.Text_sun_contrast);
    // Written as a negated comparison so that a value which is not a number is refused along with
    // zero and negatives.
    if (!(contrast > 0)) return refuse("Sun contrast must be positive", d.Text_sun_contrast, "1");

    // Any whole turn is accepted and reduced: 725 becomes 5, and -90 becomes 270 after the
    // correction below.
    double azimuth = whole_modulo(base::CDbl(d.Text_sun_azimuth), 360.0);
    if (azimuth < 0) azimuth += 360.0;
    // A modulus of 91 lets 90 itself through, where 90 would turn it into 0. A typed 95 becomes 4,
    // and -10 becomes 80 after the correction below.
    double inclination = whole_modulo(base::CDbl(d.Text_sun_inclin), 91.0);
    if (inclination > 90) inclination = 90;
    if (inclination < 0) inclination += 90;
    colour.sun_azimuth = static_cast<float>(azimuth);
    colour.sun_inclination = static_cast<float>(inclination);
    colour.sun_contrast = static_cast<float>(contrast);

    // The georeferencing boxes the exports use.
    ViewerLibraryState& library = viewer_library_state();
    library.ermapper_datum = base::Trim(d.Text_datum);
    library.ermapper_projection = base::Trim(d.Text_projection);
    Module_projections::CoordsysState& coordsys = Module_projections::coordsys_state();
    const auto code = base::try_CDbl(d.Text_EPSG_code);
    // Only a whole number that fits an int32_t is taken, which also keeps the cast defined.
    // Anything else, such as 4326.5, is ignored without a message, and the box is rewritten with
    // the code still in force.
    if (code && *code >= 0 && *code <= 2147483647.0 && *code == std::floor(*code))
        coordsys.viewer_epsg_code = static_cast<int32_t>(*code);
    d.Text_EPSG_code = base::Format(coordsys.viewer_epsg_code, "0");

    bool reloaded = false;
    const std::string& increment_text = d.Text_grid_read_increment;
    // A bad increment does not refuse the click as a bad sun value does; the box goes back to the
    // current increment and Done carries on.
    if (!base::IsNumeric(increment_text)) {
        d.Text_grid_read_increment = base::Format(grid.read_increment, "0");
    } else {
        const double v = base::CDbl(increment_text);
        if (v != grid.read_increment) {
            const double increment = grid.read_increment;
            // Multiplying the present counts by the present increment estimates the undecimated
            // size, and dividing by 32 keeps roughly 32 nodes or more each way. With 1000 columns
            // at increment 2 the limit is 62.5, so 62 passes and 63 does not, provided the rows
            // allow it too.
            if (v >= 1 && v <= grid.I(8) * increment / 32 && v <= grid.I(9) * increment / 32) {
                // Loads the header again from the source file before the new increment is applied,
                // replacing the counts that belonged to the old one.
                read_source_header(grid.gridfile);
                grid.image_shown = false;
                grid.read_increment = static_cast<int32_t>(nearest(v));
                LoadGrid(true);
                reloaded = true;
                const double u = nearest(std::sqrt((static_cast<double>(grid.I(9)) + 1) * (grid.I(8) + 1.0)));
                // MaxCells is the cap compute_read_increment uses, so the size just accepted
                // carries over to the next grid. Counts of 599 by 599 give 600; results of 256 or
                // less leave the cap alone.
                if (u > 256) {
                    grid.MaxCells = static_cast<int32_t>(u);
                    host.PropertyChanged("MaxCells");
                }
            } else {
                d.Text_grid_read_increment = base::Format(grid.read_increment, "0");
            }
        }
    }
    // Redraws for the sun only if the increment change has not already reloaded, the lighting is
    // on, the data is not a plain image and a setting differs from the snapshot. The exact float
    // comparison works because both sides come from the same fields.
    if (!reloaded && colour.SunIlluminated && !grid.image_is_raster &&
        (colour.sun_azimuth != sun_snapshot_[0] || colour.sun_inclination != sun_snapshot_[1] ||
         colour.sun_contrast != sun_snapshot_[2]))
        LoadGrid(false);
    host.details_boxes_changed();
    host.set_panel_visible(Panel::details, false);
    return true;
}

void GridViewerData::Command_define_mapinfo_Click() {
    Module_projections::CoordsysState& coordsys = Module_projections::coordsys_state();
    // The coordinate systems are set up on first use. If there are still no groups after that, the
    // dialog is not opened.
    if (coordsys.mapinfo_group_count <= 0) Module_projections::init_coordinate_systems();
    if (coordsys.mapinfo_group_count <= 0) return;
    coordsys.mapinfo_dialog_result = 0;
    Form_define_MapInfo_transform::show_modal();
}

void GridViewerData::Command_select_EPSG_code_Click() {
    Module_projections::CoordsysState& coordsys = Module_projections::coordsys_state();
    // Cleared beforehand so that the result of an earlier dialog cannot be taken for this one.
    // Zero counts as acceptance, and any other value leaves the box as it was.
    coordsys.epsg_dialog_result = 0;
    Form_utility_define_EPSG_codes::show_modal();
    if (coordsys.epsg_dialog_result != 0) return;
    details.Text_EPSG_code = base::Format(coordsys.viewer_epsg_code, "0");
    host.details_boxes_changed();
}

} // namespace Tessaly
