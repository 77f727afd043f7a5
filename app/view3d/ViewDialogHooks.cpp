/*
 * Keeps the process's single hook set, created on first use, and checks that a hook is present
 * before calling it.
 */
#include "app/view3d/ViewDialogHooks.h"

#include <stdexcept>

namespace view3d {

DialogHooks& dialog_hooks() {
    static DialogHooks hooks;
    return hooks;
}

void show_world_scale_dialog(QWidget* parent) {
    const DialogHooks& hooks = dialog_hooks();
    if (!hooks.world_scale_dialog) throw std::logic_error("no world-scale dialog is installed");
    hooks.world_scale_dialog(parent);
}

} // namespace view3d
