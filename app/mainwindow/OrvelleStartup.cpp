#include "app/mainwindow/OrvelleStartup.h"

#include <QApplication>
#include <QGuiApplication>

#include "common/foundation/Module_GDI_decalres.h"
#include "app/foundation/Module_debug.h"
#include "app/graphics/IsosurfaceConstructor.h"
#include "app/mainwindow/frmOpenGL.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "platform/OpenGLDefaults.h"
#include "platform/QtUiServices.h"

namespace mainwindow {

void prepare_process() { platform::prepare_opengl_defaults(); }

std::string command_line_of(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!line.empty()) line += ' ';
        line += argv[i];
    }
    return line;
}

std::unique_ptr<frmOpenGL> start_program(const std::string& command_line, UiChoice ui) {
    if (ui == UiChoice::InstallQtDialogs) platform::install_ui_services(std::make_shared<platform::QtUiServices>());
    // The application's display name follows its name: message boxes that name no
    // title of their own, the shared modules' included, carry it. It is not set on
    // its own, which would add it to every window's title.
    QCoreApplication::setApplicationName(kApplicationName);
    Module_GDI_decalres::init_screen_metrics();
    try {
        Module_API_utilities::init_system_folders();
    } catch (...) {
        // A folder that cannot be made is reported by the code that needs it.
    }
    Module_API_utilities::state().settings_tree = Module_API_utilities::choose_settings_tree();
    // The trace starts off; a "DEBUG" command line switches it on in the Load handler.
    Module_debug::state().debug_level = 0;
    // The outside components the program creates by name.
    graphics::register_isosurface_constructor();

    auto window = std::make_unique<frmOpenGL>();
    window->Form_Load(command_line);
    return window;
}

} // namespace mainwindow
