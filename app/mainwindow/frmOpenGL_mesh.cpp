/*
 * Runs the mesh dialog and, unless it reports a cancel, frees both mesh items and defines the grid
 * again, all under the busy flag.
 */
#include "app/mainwindow/frmOpenGL_mesh.h"

#include <exception>

#include "app/items/Module_output_Orvelle_VRML_graphics.h"
#include "app/items/OpenGL_display_list.h"
#include "app/presentation/Form_VRML.h"
#include "app/scene/DrawingState.h"
#include "app/scene/Form_VRML_state.h"
#include "common/foundation/ProgramState.h"

namespace frmOpenGL_mesh {

void menu_edit_mesh_Click(QWidget* window, const std::function<void()>& paint) {
    if (program::state().busy_flag != program::kFalse) return;
    {
        // From here a fault in one step is passed over and the next step runs.
        program::BusyScope busy;
        Form_VRML::State& dialog = Form_VRML::state();
        // Zero means accepted and is preset, so a dialog that throws before setting a result still
        // leads to the rebuild.
        dialog.VRMLDialogResult = 0;
        dialog.VRMLDialogMode = Form_VRML::kMeshDefinitionPage;
        try {
            Form_VRML_dialog::show_modal(window);
        } catch (const std::exception&) {
        }
        if (dialog.VRMLDialogResult == 0) {
            using namespace OpenGL_display_list;
            free_item(item_list(), state().textures, kMajorMeshItem);
            free_item(item_list(), state().textures, kMinorMeshItem);
            // The building mode lasts to the end of this block, even when the definition throws.
            graphics::ScopedDisplayListMode building(1);
            try {
                Module_output_Orvelle_VRML_graphics::define_mesh_grid();
            } catch (const std::exception&) {
            }
        }
    }
    // Runs after a cancel too, once the busy scope has closed.
    if (paint) paint();
}

} // namespace frmOpenGL_mesh
