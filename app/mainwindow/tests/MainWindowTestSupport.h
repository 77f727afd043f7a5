#pragma once
// The ground of the main-window tests: a temporary settings home and working
// folder, scripted dialogs, the program file named "orvelle", and the program
// started in-process through the same start-up main() runs; the window is closed
// through its own close path at the end.
#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/foundation/Module_debug.h"
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/DrawingState.h"
#include "base/BasicNumbers.h"
#include "app/mainwindow/Kestrin_Init.h"
#include "app/scene/SectionState.h"
#include "app/mainwindow/OpenGL_recent_files.h"
#include "app/mainwindow/OrvelleStartup.h"
#include "app/mainwindow/frmOpenGL.h"
#include "app/scene/MainWindowState.h"
#include "app/scene/ModelState.h"
#include "app/scene/ViewLighting.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/ViewInteraction.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/ProgramState.h"
#include "platform/ProgramFile.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/TempDir.h"

namespace mainwindow_test {

inline std::string stored(const std::string& key) {
    return Module_API_utilities::get_setting(0, "Varnholm", "Orvelle", key, Module_API_utilities::kNoValue);
}

inline void store(const std::string& key, const std::string& value) {
    std::int32_t status = 0;
    Module_API_utilities::save_setting(0, "Varnholm", "Orvelle", key, value, status);
}

class StartedProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::set_program_file_override("/opt/orvelle/bin/orvelle");
        fresh_process_state();
        std::filesystem::current_path(work.path());
    }
    void TearDown() override {
        close();
        fresh_process_state();
        platform::set_program_file_override(std::nullopt);
    }
    static void fresh_process_state() {
        Kestrin::reset_state();
        mainwindow::reset_shell_state();
        sections::reset_section_state();
        Module_debug::state() = Module_debug::State{};
        OpenGL_display_list::reset_state();
        OpenGL::recent_files().clear();
        modelfiles::reset_model_state();
        view3d::reset_view_state();
        view3d::view_lighting() = view3d::ViewLighting{};
        // The pointer's state a test left behind (a measured line, a marker) would
        // reach the next start's commands.
        view3d::view_interaction() = view3d::ViewInteraction{};
        view3d::stereo_settings() = view3d::StereoSettings{};
        program::reset_state();
        Module_output_VRML_defs::set_display_option_start_values();
    }
    frmOpenGL& start(const std::string& command_line) {
        window = mainwindow::start_program(command_line, mainwindow::UiChoice::KeepInstalled);
        return *window;
    }
    // Closes the window through its close path, as the user would.
    void close() {
        if (window) {
            window->close();
            QApplication::processEvents();
            window.reset();
        }
    }
    std::string caption() const { return window->windowTitle().toStdString(); }
    // The picture the view shows now.
    QImage view_picture() {
        auto* view = dynamic_cast<view3d::OpenGLView*>(window->view_widget);
        if (!view) return {};
        QApplication::processEvents();
        return view->grabFramebuffer();
    }

    testsupport::TempConfigHome settings;
    testsupport::TempDir work;
    testsupport::ScopedCurrentFolder keep_folder;
    platform::ScopedScriptedUi ui;
    std::unique_ptr<frmOpenGL> window;
};

// Pixels of `image` that differ from `background` by more than a little, and how
// many distinct colours they have (coarsely binned).
struct PictureContent {
    int drawn = 0;
    int colours = 0;
};
PictureContent picture_content(const QImage& image, QRgb background);

} // namespace mainwindow_test
