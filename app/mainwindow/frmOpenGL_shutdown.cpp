// The main window's Unload handler: every other window is closed through its own
// close path (so it saves its settings and removes its temporary files), OpenGL is
// released, and the display options and the user's settings are written back.
#include "app/mainwindow/frmOpenGL.h"
#include "app/view3d/ScaleBar.h"

#include <QApplication>
#include <QCloseEvent>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/foundation/Module_GDI_decalres.h"
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/presentation/AnnotationEditor.h"
#include "app/scene/MainWindowState.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/ViewInteraction.h"
#include "app/sections/Form_locator.h"
#include "app/scene/SectionState.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "platform/UiServices.h"


void frmOpenGL::Form_Unload(bool& cancel) {
    cancel = false;
    // Closing the window while the annotation editor is shown only leaves it.
    if (Frame_annotate != nullptr && Frame_annotate->isVisible()) {
        menu_annotate_file_exit_Click();
        cancel = true;
        return;
    }
    // The locator first, its extent zeroed for the next start; then the other
    // windows, each through its own close path.
    sections::close_locator_window();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible()) window->close();
    platform::ui().process_events();

    if (OpenGL_view) OpenGL_view->stop_animation();
    unload_opengl();
    platform::ui().process_events();

    Module_output_VRML_defs::save_display_options();
    const mainwindow::ShellState& shell = mainwindow::shell_state();
    // The user's settings, gathered and written back in one rewrite of the file.
    std::vector<std::pair<std::string, std::string>> values;
    const auto store = [&values](const std::string& key, const std::string& value) { values.emplace_back(key, value); };
    std::error_code error;
    store("WorkingDirectory", std::filesystem::current_path(error).string());
    store("EyeSeparation", base::Format(view3d::stereo_settings().eye_separation, "0.0"));
    store("FocalLength", base::Format(view3d::stereo_settings().focal_distance, "0.0"));
    const sections::DigitisingState& dig = sections::digitising_state();
    store("DigitiseDataPointSize", base::Format(dig.point_size, "0.0000"));
    store("DigitiseDataPointColour", base::Format(dig.colour, "0"));
    store("DigitiseDataSnapDistance", base::Format(dig.snap_distance, "0.00"));
    store("OrvellePointSize", base::Format(dig.view_point_size, "0.0000"));
    store("OrvellePointColour", base::Format(dig.view_point_colour, "0"));
    store("OrvelleTransparency", base::Format(dig.view_transparency, "0.000"));
    store("DigitiseStepDistance", base::Format(dig.step_distance, "0.00"));
    const double twips_x = Module_GDI_decalres::twips_per_pixel_x() > 0 ? Module_GDI_decalres::twips_per_pixel_x() : 15.0;
    const double twips_y = Module_GDI_decalres::twips_per_pixel_y() > 0 ? Module_GDI_decalres::twips_per_pixel_y() : 15.0;
    store("FormSize", base::Format(width() * twips_x, "0") + ";" + base::Format(height() * twips_y, "0"));
    store("SnapshotArea", shell.snapshot_model_only != 0 ? "Yes" : "No");
    store("SnapshotFormat", base::Format(shell.snapshot_format, "0"));
    store("ScalebarFormat", view3d::scalebar_format_text(view3d::scale_bar_settings()));
    std::int32_t status = 0;
    Module_API_utilities::save_settings(Module_API_utilities::state().settings_tree, Module_API_utilities::kApplication,
                                        kSettingsSection, values, status);
}

void frmOpenGL::closeEvent(QCloseEvent* event) {
    bool cancel = false;
    Form_Unload(cancel);
    if (cancel)
        event->ignore();
    else
        event->accept();
}
