// The start-up values of the main window and the settings that override them
// (read at start-up, written back at shutdown), and the recent-files entries of
// the File menu filled from the settings.
#include "app/mainwindow/frmOpenGL.h"
#include "app/view3d/ScaleBar.h"

#include <QAction>
#include <QComboBox>

#include <exception>
#include <optional>

#include "app/fonts/FONT.h"
#include "app/foundation/Module_debug.h"
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/items/OpenGL_display_list.h"
#include "app/mainwindow/Kestrin_Init.h"
#include "app/scene/SectionState.h"
#include "app/mainwindow/OpenGLMaterials.h"
#include "app/mainwindow/OpenGL_recent_files.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/MainWindowState.h"
#include "app/scene/ViewLighting.h"
#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/ViewInteraction.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "platform/UiServices.h"

namespace {

void trace(const std::string& line) {
    if (Module_debug::state().debug_level > 0) Module_debug::write_debug_trace(Module_debug::kAppendLine, line);
}

// Gives the trimmed text, or kNoValue when the key is not stored. missing() compares with kNoValue
// exactly, so that marker must have no blanks at its ends, or the trim would make an absent key
// look like a stored one.
std::string setting(const std::string& key) {
    using namespace Module_API_utilities;
    return base::Trim(get_setting(state().settings_tree, kApplication, frmOpenGL::kSettingsSection, key, kNoValue));
}

bool missing(const std::string& value) { return value == Module_API_utilities::kNoValue; }

// An empty result covers both an absent key and text that is not a number, so callers keep the
// built-in value: "12" gives 12, "abc" gives nothing.
std::optional<double> number(const std::string& value) {
    if (missing(value) || !base::IsNumeric(value)) return std::nullopt;
    return base::CDbl(value);
}

// Number rules of the stored values.
void read_positive(const std::string& key, float& target) {
    // Zero and negative values are ignored: "2.5" replaces the target, "0" leaves it. v is tested
    // first because an empty optional must not be dereferenced.
    if (const auto v = number(setting(key)); v && *v > 0) target = static_cast<float>(*v);
}

void read_colour(const std::string& key, std::int32_t& target) {
    // Unlike the sizes, 0 is accepted here, being a valid colour; only negative numbers are
    // ignored.
    if (const auto v = number(setting(key)); v && *v >= 0) target = base::CLng(*v);
}

} // namespace

// Works in layers: tables, built-in values, then stored settings. The order matters, since the
// settings readers leave a target untouched when a value is absent or unusable, so it must already
// hold its default. An exception ends the remaining steps and shows one message.
void frmOpenGL::init_Orvelle() {
    try {
        mainwindow::ShellState& shell = mainwindow::shell_state();
        FONT::init_font_tables();
        mainwindow::init_openGL_materials();
        Combo_material->clear();
        // Slot 0 of the material table is left out, so combo row 0 is material slot 1. The table
        // has to be filled before this loop reads the names.
        for (std::size_t slot = 1; slot <= mainwindow::kMaterialCount; ++slot)
            Combo_material->addItem(QString::fromStdString(mainwindow::material_table()[slot].Name));

        // Built-in values.
        mainwindow::reset_shell_state();
        Module_output_VRML_defs::set_display_option_start_values();
        // Follows reset_shell_state, so that the reset cannot overwrite it.
        shell.logical_pixels_per_inch = Kestrin::state().logical_pixels_per_inch;
        view3d::world_display().VerticalExaggeration = 1.0f;
        view3d::ViewRecord& view = view3d::current_view();
        view.Distance = mainwindow::kDefaultViewDistance;
        view.PanX = mainwindow::kDefaultPan[0];
        view.PanY = mainwindow::kDefaultPan[1];
        view.PanZ = mainwindow::kDefaultPan[2];
        view.Rotation = mainwindow::kDefaultRotation;
        view3d::view_lighting().LightFollowsViewer = -1;
        // Takes the view distance set just above as the default focal distance; a stored
        // FocalLength replaces it further down.
        view3d::stereo_settings().focal_distance = view.Distance;
        view3d::stereo_settings().eye_separation = mainwindow::kDefaultEyeSeparation;

        mainwindow::load_orvelle_lighting_defaults();
        trace("Get Program defaults");
        Module_output_VRML_defs::load_display_options();

        // Settings that override the built-in values.
        if (const std::string v = setting("EyeSeparation"); !missing(v))
            view3d::stereo_settings().eye_separation = base::IsNumeric(v) ? static_cast<float>(base::CDbl(v)) : 20.0f;
        // An absent key keeps the view distance, while stored text that is not numeric gives 0.
        trace("Get the FocalLength");
        if (const std::string v = setting("FocalLength"); !missing(v))
            view3d::stereo_settings().focal_distance = base::IsNumeric(v) ? static_cast<float>(base::CDbl(v)) : 0.0f;
        // The seven digitising options belong to the digitising state.
        sections::DigitisingState& dig = sections::digitising_state();
        read_positive("DigitiseDataPointSize", dig.point_size);
        read_colour("DigitiseDataPointColour", dig.colour);
        read_positive("DigitiseDataSnapDistance", dig.snap_distance);
        read_positive("OrvellePointSize", dig.view_point_size);
        read_colour("OrvellePointColour", dig.view_point_colour);
        // Limited to 1 from above and ignored at 0 or below: "0.3" gives 0.3, "1.7" gives 1, and
        // "0" keeps the default.
        if (const auto v = number(setting("OrvelleTransparency")); v && *v > 0)
            dig.view_transparency = static_cast<float>(std::min(*v, 1.0));
        read_positive("DigitiseStepDistance", dig.step_distance);
        // Only "NO", in any letter case, changes the option; an absent key or other text keeps the
        // reset value.
        if (base::text_equal_nocase(setting("SnapshotArea"), "NO")) shell.snapshot_model_only = 0;
        if (const auto v = number(setting("SnapshotFormat"))) shell.snapshot_format = base::CLng(*v);
        // The scale bar's settings belong to the view, which draws it.
        if (std::string line = setting("ScalebarFormat"); !missing(line))
            view3d::read_scalebar_format(line, view3d::scale_bar_settings());
        // The marks are set after the settings are read, so they show the final values. Entries 0
        // and 1 form one opposed pair, 3 and 4 another; any format other than 0 marks entry 4.
        menu_snapshot_def[0]->setChecked(shell.snapshot_model_only != 0);
        menu_snapshot_def[1]->setChecked(shell.snapshot_model_only == 0);
        menu_snapshot_def[3]->setChecked(shell.snapshot_format == 0);
        menu_snapshot_def[4]->setChecked(shell.snapshot_format != 0);

        // The model tables at their first sizes.
        OpenGL_display_list::reset_state();
        platform::ui().process_events();

        // Recent files: the stored entries whose files still exist.
        trace("Get the MRU list");
        std::vector<std::string>& recent = OpenGL::recent_files();
        recent.clear();
        for (std::size_t n = 1; n <= OpenGL::kRecentFileCount; ++n) {
            const std::string value = setting(OpenGL::kRecentFileKeyPrefix + std::to_string(n));
            // The first gap ends the list: with entries 1, 2 and 4 stored, 4 is not read.
            if (missing(value) || value.empty()) break;
            trace("MRU " + std::to_string(n) + ": " + value);
            // A file that no longer exists is skipped without ending the loop, so later ones move
            // up: if the second of three is gone, the list holds the first and third.
            if (!Module_QORVBUtils::file_exists(value).empty()) recent.push_back(value);
        }
        trace("Load the MRU list " + std::to_string(recent.size()));
        show_recent_files();
    } catch (const std::exception& e) {
        platform::ui().message_box("An error occurred while initialiseing the viewer: " + std::string(e.what()),
                                   platform::vbOKOnly, "");
    }
}
