// The Vertical page of the "Define MapInfo Projection" dialog: two scale points
// tie a vertical section's coordinates (station, depth) to map coordinates,
// with a depth stretch. The points are kept as doubles and stored only when the
// two grid points and the two map points each lie at least 1 apart, the same
// test that decides whether stored points are shown; they are saved to and
// loaded from coordinate transformation files (.crd) through the two-point
// transform's own reader and writer.
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

#include "base/BasicNumbers.h"
#include "common/foundation/Module_point_transform.h"
#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/coordsys/dialogs/Form_define_MapInfo_transform.h"
#include "gridview/coordsys/dialogs/TwipsControls.h"
#include "gridview/coordsys/load_coordinate_file.h"
#include "platform/UiServices.h"

namespace {

using namespace TwipsControls;
using Module_projections::coordsys_state;
using Module_projections::ScalePointTransform;

// Twips, measured inside the dialog. The page is 6100 high, and the buttons at 4400 are the lowest
// controls build_vertical_page puts on it.
constexpr int kPageTop = 420, kPageWidth = 6980, kPageHeight = 6100;
// Points of a pair closer than this define no transform.
constexpr double kLeastPointDistance = 1.0;

// Returns nothing, so a check can write "return tell(...)" to show its message and leave at once,
// with the status it set beforehand still standing.
void tell(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }

// The identity along the top edge of the grid the last Save Grid prepared.
ScalePointTransform default_scale_points() {
    // Both points take y_max, so each pair lies exactly x_max - x_min apart. An extent of x 1000
    // to 5000 with y_max 200 gives (1000, 200) and (5000, 200) for the grid and the same two for
    // the map, which moves nothing.
    const Module_projections::ExportGridExtent& extent = coordsys_state().export_grid_extent;
    ScalePointTransform t;
    t.grid_east_1 = t.map_east_1 = extent.x_min;
    t.grid_north_1 = t.map_north_1 = extent.y_max;
    t.grid_east_2 = t.map_east_2 = extent.x_max;
    t.grid_north_2 = t.map_north_2 = extent.y_max;
    t.depth_stretch = 1.0;
    return t;
}

// The limit itself passes. Points (0, 0) and (3, 4) are 5 apart and are accepted, (0, 0) and (0.6,
// 0.6) are about 0.85 apart and are not. A coordinate that is not a number makes the comparison
// false, so it counts as too close.
bool far_enough(double x1, double y1, double x2, double y2) {
    return std::hypot(x2 - x1, y2 - y1) >= kLeastPointDistance;
}

// The one test used for both showing and storing. A zero stretch fails it, a negative one passes.
// Grid and map pairs are measured separately, so one collapsed pair is enough to refuse the whole
// transform.
bool valid(const ScalePointTransform& t) {
    return t.depth_stretch != 0.0 && far_enough(t.grid_east_1, t.grid_north_1, t.grid_east_2, t.grid_north_2) &&
           far_enough(t.map_east_1, t.map_north_1, t.map_east_2, t.map_north_2);
}

} // namespace

// Builds the controls without values; load_coordinate_transform_onto_form fills them later and
// needs these pointers set.
void Form_define_MapInfo_transform::build_vertical_page() {
    Frame_coord_transform = frame(this, "Frame_coord_transform", 0, kPageTop, kPageWidth, kPageHeight);
    QFrame* v = Frame_coord_transform;
    label(v, "Depth Stretch", 240, 330, 1500);
    Text_depth_scale = box(v, "Text_depth_scale", 1800, 300, 1500, 300);
    const char* const captions[] = {"First Scale Point", "Second Scale Point"};
    for (int i = 0; i < 2; ++i) {
        // The groups start at 900 and 900 + 1700 = 2600. Being 1400 high, they leave a gap of 300
        // between them and end at 4000, above the buttons at 4400. Array index 0 is the first
        // scale point throughout this page.
        QGroupBox* g = group(v, "Frame_scale_point", captions[i], 120, 900 + i * 1700, 6740, 1400, i);
        Frame_scale_point[i] = g;
        label(g, "Grid East", 240, 420, 1300);
        Text_grid_east[i] = box(g, "Text_grid_east", 1560, 390, 1650, 300, true, i);
        label(g, "Grid North", 3480, 420, 1400);
        Text_grid_north[i] = box(g, "Text_grid_north", 4900, 390, 1650, 300, true, i);
        label(g, "Map East", 240, 900, 1300);
        Text_map_east[i] = box(g, "Text_map_east", 1560, 870, 1650, 300, true, i);
        label(g, "Map North", 3480, 900, 1400);
        Text_map_north[i] = box(g, "Text_map_north", 4900, 870, 1650, 300, true, i);
    }
    Command_use_oblique_baseline =
        button(v, "Command_use_oblique_baseline", "Use Oblique baseline", 120, 4400, 2150);
    Command_load_coordinate_file =
        button(v, "Command_load_coordinate_file", "Load From CRD File", 2410, 4400, 2150);
    Command_save_coordinate_file = button(v, "Command_save_coordinate_file", "Save To CRD File", 4700, 4400, 2150);
    // The page starts hidden, and its child controls stay out of sight with it until the frame is
    // shown.
    Frame_coord_transform->hide();
}

// Replaces the stored points at once, not just the text in the boxes.
void Form_define_MapInfo_transform::reset_coordinate_transform() {
    coordsys_state().scale_point_transform = default_scale_points();
    load_coordinate_transform_onto_form();
}

void Form_define_MapInfo_transform::load_coordinate_transform_onto_form() {
    ScalePointTransform& t = coordsys_state().scale_point_transform;
    // The reference makes this repair the stored transform too, so whoever reads the state
    // afterwards gets the same points the boxes show.
    if (!valid(t)) t = default_scale_points();
    // One decimal is displayed: 1234.56 appears as 1234.6.
    auto show = [](QLineEdit* b, double v) { b->setText(QString::fromStdString(base::Format(v, "0.0"))); };
    show(Text_depth_scale, t.depth_stretch);
    show(Text_grid_east[0], t.grid_east_1);
    show(Text_grid_north[0], t.grid_north_1);
    show(Text_map_east[0], t.map_east_1);
    show(Text_map_north[0], t.map_north_1);
    show(Text_grid_east[1], t.grid_east_2);
    show(Text_grid_north[1], t.grid_north_2);
    show(Text_map_east[1], t.map_east_2);
    show(Text_map_north[1], t.map_north_2);
}

void Form_define_MapInfo_transform::unload_coordinate_transform_from_form(int32_t& status) {
    // Refusal is assumed from the start, so each early return below reports -1 without setting it
    // again. Success is written on the last line.
    status = -1;
    // The text is tested before it is converted: value is called on a box after number has
    // accepted that box.
    auto number = [](const QLineEdit* b) { return load_coordinate_file::is_decimal_number(b->text().toStdString()); };
    auto value = [](const QLineEdit* b) { return load_coordinate_file::number_value(b->text().toStdString()); };
    if (!number(Text_depth_scale)) return tell("The depth scale is not valid");
    const double depth = value(Text_depth_scale);
    // Refused here with a message. The silent refusal further down is therefore left for points
    // that lie too close together.
    if (depth == 0.0) return tell("The depth scale cannot be zero");
    const char* const which[] = {"first", "second"};
    for (int i = 0; i < 2; ++i) {
        // The order of this list decides which message comes first when several boxes are wrong,
        // since the first bad one ends the check. A bad Map East in the second group reads "The
        // second map easting coordinate is not valid".
        const std::pair<const QLineEdit*, const char*> boxes[] = {
            {Text_grid_east[i], " grid east coordinate is not valid"},
            {Text_grid_north[i], " grid northing coordinate is not valid"},
            {Text_map_east[i], " map easting coordinate is not valid"},
            {Text_map_north[i], " map northing coordinate is not valid"},
        };
        for (const auto& [b, message] : boxes)
            if (!number(b)) return tell(std::string("The ") + which[i] + message);
    }
    // Collected in a local transform, so a refusal leaves the stored points as they were.
    ScalePointTransform t;
    t.depth_stretch = depth;
    t.grid_east_1 = value(Text_grid_east[0]);
    t.grid_north_1 = value(Text_grid_north[0]);
    t.map_east_1 = value(Text_map_east[0]);
    t.map_north_1 = value(Text_map_north[0]);
    t.grid_east_2 = value(Text_grid_east[1]);
    t.grid_north_2 = value(Text_grid_north[1]);
    t.map_east_2 = value(Text_map_east[1]);
    t.map_north_2 = value(Text_map_north[1]);
    // Points too close together define no transform: nothing is stored, and
    // the caller does not go on as if it had been.
    if (!valid(t)) return;
    coordsys_state().scale_point_transform = t;
    status = 0;
}

// Maps this page's terms to those of the two-point transform: grid coordinates are its original
// system and map coordinates its new one, the first point being the origin of each. The
// coordinates are only read here; status is the one argument passed on to be set.
void Form_define_MapInfo_transform::save_coordinate_file(double& grid_east_1, double& grid_north_1,
                                                         double& map_east_1, double& map_north_1,
                                                         double& grid_east_2, double& grid_north_2,
                                                         double& map_east_2, double& map_north_2,
                                                         double& elevation_shift, double& elevation_scale,
                                                         int32_t& status) {
    PointTransform t;
    t.original_x_origin = grid_east_1;
    t.original_y_origin = grid_north_1;
    t.new_x_origin = map_east_1;
    t.new_y_origin = map_north_1;
    t.original_x2 = grid_east_2;
    t.original_y2 = grid_north_2;
    t.new_x2 = map_east_2;
    t.new_y2 = map_north_2;
    t.elevation_shift = elevation_shift;
    t.elevation_scale = elevation_scale;
    std::string file_name;
    Module_point_transform::choose_and_write_transform_file(t, file_name, status);
}

void Form_define_MapInfo_transform::Command_use_oblique_baseline_Click() {
    // No vertical section of this library defines an oblique baseline.
}

// A cancelled or failed read leaves both the stored points and the boxes untouched, because the
// result goes into a local transform first.
void Form_define_MapInfo_transform::Command_load_coordinate_file_Click() {
    PointTransform read;
    std::string file_name;
    int32_t status = -1;
    Module_point_transform::choose_and_read_transform_file(read, file_name, status);
    if (status != 0) return;
    // The points are stored unchecked. The call at the end applies the usual test, so a file whose
    // points lie closer than 1 ends with the defaults stored and shown.
    ScalePointTransform& t = coordsys_state().scale_point_transform;
    t.grid_east_1 = read.original_x_origin;
    t.grid_north_1 = read.original_y_origin;
    t.map_east_1 = read.new_x_origin;
    t.map_north_1 = read.new_y_origin;
    t.grid_east_2 = read.original_x2;
    t.grid_north_2 = read.original_y2;
    t.map_east_2 = read.new_x2;
    t.map_north_2 = read.new_y2;
    // Only the eight coordinates are taken from the file, so a stretch typed earlier does not
    // carry over to the loaded points.
    t.depth_stretch = 1.0;
    load_coordinate_transform_onto_form();
}

void Form_define_MapInfo_transform::Command_save_coordinate_file_Click() {
    int32_t status = -1;
    // Saving goes through the boxes, so the file gets what the user sees, and the stored points
    // are updated as well. A refused page opens no file dialog.
    unload_coordinate_transform_from_form(status);
    if (status != 0) return;
    // A copy, because save_coordinate_file takes its coordinates by non-const reference and the
    // stored transform should not be exposed to it.
    ScalePointTransform t = coordsys_state().scale_point_transform;
    double shift = 0.0, scale = 0.0;
    save_coordinate_file(t.grid_east_1, t.grid_north_1, t.map_east_1, t.map_north_1, t.grid_east_2, t.grid_north_2,
                         t.map_east_2, t.map_north_2, shift, scale, status);
}
