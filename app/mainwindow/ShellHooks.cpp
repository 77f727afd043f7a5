#include "app/mainwindow/ShellHooks.h"

#include "app/modelfiles/ModelCompanions.h"
#include "app/modelling/Module_inversion_modelling_files.h"
#include "app/presentation/Form_VRML.h"
#include "app/view3d/ViewDialogHooks.h"

namespace mainwindow {

void install_shell_hooks() {
    view3d::dialog_hooks().world_scale_dialog = [](QWidget* parent) { Form_VRML_dialog::show_modal(parent); };
    // The modelling nodes' folders beside a model: read after a model read, written after a save.
    modelfiles::modelling_node_files().read = [](const std::string& path, ThreeD_Graphic_Item_List& items) {
        Module_inversion_modelling::read_modelling_nodes(path, items);
    };
    modelfiles::modelling_node_files().write = [](std::int32_t flag) {
        Module_inversion_modelling::write_modelling_nodes(flag);
    };
}

} // namespace mainwindow
