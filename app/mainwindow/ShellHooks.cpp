#include "app/mainwindow/ShellHooks.h"

#include "app/presentation/Form_VRML.h"
#include "app/view3d/ViewDialogHooks.h"

namespace mainwindow {

void install_shell_hooks() {
    view3d::dialog_hooks().world_scale_dialog = [](QWidget* parent) { Form_VRML_dialog::show_modal(parent); };
}

} // namespace mainwindow
