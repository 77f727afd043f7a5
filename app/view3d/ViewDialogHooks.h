#pragma once
// The dialogs of higher folders that the view opens. The main window installs
// them at start-up (mainwindow::install_shell_hooks); a test that builds no main
// window installs its own. A dialog with no hook installed throws
// std::logic_error, which its callers take as a Cancel.
#include <functional>

class QWidget;

namespace view3d {

struct DialogHooks {
    // Shows the world-scale dialog (Form_VRML) modally over `parent`, on the page
    // and values Form_VRML::state() holds; the dialog leaves its result there.
    std::function<void(QWidget* parent)> world_scale_dialog;
};

DialogHooks& dialog_hooks();

// Calls the installed world-scale dialog.
void show_world_scale_dialog(QWidget* parent);

} // namespace view3d
