#include "app/mainwindow/ShellHooks.h"

#include "app/interpretation/Form_3D_interp.h"
#include "app/interpretation/Module_interpretation_reader.h"
#include "app/modelfiles/ModelCompanions.h"
#include "app/modelling/Module_inversion_modelling_files.h"
#include "app/presentation/Form_VRML.h"
#include "app/scene/Module_UBC_model_defs_state.h"
#include "app/view3d/ViewDialogHooks.h"

#include <algorithm>
#include <vector>

namespace mainwindow {

void install_shell_hooks() {
    view3d::dialog_hooks().world_scale_dialog = [](QWidget* parent) { Form_VRML_dialog::show_modal(parent); };
    // The interpretation reader's questions, on the Edit Data form.
    Module_interpretation::ReaderHooks& reader = Module_interpretation::reader_hooks();
    reader.polygon_colour_options = Module_interpretation::edit_polygon_colour_options;
    reader.simple_fault_options = Module_interpretation::edit_simple_fault_options;
    // The rock-type table as the feature editor's rock list copies it: the
    // entries in table order, each property's value and its four further numbers.
    Form_3D_interp::editor_hooks().rock_types = [] {
        const Module_UBC_model_defs::State& blocks = Module_UBC_model_defs::state();
        std::vector<Form_3D_interp::RockTypeProperties> rocks;
        const auto count = static_cast<std::size_t>(
            std::clamp<std::int32_t>(blocks.rock_type_count, 0, static_cast<std::int32_t>(blocks.rock_types.size()) - 1));
        rocks.reserve(count);
        for (std::size_t i = 1; i <= count; ++i) {
            const Module_UBC_model_defs::RockType& rock = blocks.rock_types[i];
            Form_3D_interp::RockTypeProperties& copy = rocks.emplace_back();
            copy.name = rock.name;
            for (int group = Module_UBC_model_defs::kSusceptibility; group <= Module_UBC_model_defs::kChargeability; ++group)
                copy.properties[static_cast<std::size_t>(group - 1)] = rock.property(group);
            copy.remanence = rock.remanence;
        }
        return rocks;
    };
    // The modelling nodes' folders beside a model: read after a model read, written after a save.
    modelfiles::modelling_node_files().read = [](const std::string& path, ThreeD_Graphic_Item_List& items) {
        Module_inversion_modelling::read_modelling_nodes(path, items);
    };
    modelfiles::modelling_node_files().write = [](std::int32_t flag) {
        Module_inversion_modelling::write_modelling_nodes(flag);
    };
}

} // namespace mainwindow
