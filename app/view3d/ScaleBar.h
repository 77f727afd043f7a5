#pragma once
// The scale bar of the 3-D view: a horizontal and a vertical bar drawn as thin
// cylinders from a common corner point in one corner of the view, each labelled
// with the model length it stands for, and "0" at the corner. Drawn after the
// scene of every paint when a location is set.
//
// Lengths and offsets are display units (the dialog calls them centimetres).
#include <cstdint>
#include <string>

class QWidget;

namespace view3d {

enum ScaleBarLocation : std::int32_t {
    kScaleBarNone = 0,
    kScaleBarLowerLeft = 1,
    kScaleBarLowerRight = 2,
    kScaleBarUpperLeft = 3,
    kScaleBarUpperRight = 4,
};

enum ScaleBarUnits : std::int32_t {
    kScaleBarNoUnits = 0,   // metres, no unit label
    kScaleBarMetres = 1,
    kScaleBarKilometres = 2,
};

struct ScaleBarSettings {
    std::int32_t location = kScaleBarNone;
    float bar_length = 5.0f;   // horizontal bar; 0 or less draws none
    float bar_height = 2.0f;   // vertical bar; 0 or less draws none
    std::int32_t units = kScaleBarNoUnits;
    float label_size = 2.0f;
    float x_offset = 0.0f;     // shift of the corner along the screen's horizontal
    float z_offset = 0.0f;     // shift of the corner along the screen's vertical
    std::int32_t colour = 0;   // packed RGB (red in the low byte); 0: white on black, black on white
};

ScaleBarSettings& scale_bar_settings();

// The setting "ScalebarFormat": eight fields separated by single blanks.
inline constexpr const char* kScalebarFormatKey = "ScalebarFormat";
std::string scalebar_format_text(const ScaleBarSettings& s);
// Takes the fields of a stored text in order as long as each is numeric; the
// rest keep their values.
void read_scalebar_format(const std::string& text, ScaleBarSettings& s);

// The label of a bar of `model_length` metres: with kilometres the length / 1000
// to two decimals without trailing ".00" or a single trailing "0"; else whole metres.
std::string scale_bar_value_text(double model_length, std::int32_t units);

// The value labels of the two bars: the horizontal bar's model length is
// bar_length / display scale, the vertical bar's bar_height / vertical
// exaggeration / display scale.
struct ScaleBarLabels {
    std::string horizontal, vertical;
};
ScaleBarLabels scale_bar_labels(const ScaleBarSettings& s, double display_scale, double vertical_exaggeration);

// Draws the bar into the current context with the current projection and
// viewport. A normal paint passes 1, 1, 1, 0, 0; a panelled image the factor by
// which the image is larger than the view, the panels across and down and the
// 1-based column and row of the panel drawn. Errors end the drawing silently.
void plot_to_display_cm(std::int32_t scale_factor, std::int32_t panels_across, std::int32_t panels_down,
                        std::int32_t panel_column, std::int32_t panel_row);

// The unit cylinder the bars are drawn from: axis along +x from 0 to 1, radius 1,
// closed ends. Made with the current context; released with the view's context.
std::uint32_t make_scale_bar_cylinder();
void release_scale_bar_cylinder();

// The "Scale Bar" menu item. When `checked`, hides the bar and returns false (the
// caller repaints); otherwise asks for the settings in the Edit Data dialog and
// returns whether the item is now checked (location 1 or more after Done; the
// check state as it was after Cancel).
bool menu_edit_scalebar_Click(bool checked, QWidget* parent);

} // namespace view3d
