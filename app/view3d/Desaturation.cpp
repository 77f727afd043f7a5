/*
 * Both functions store the new percentage and mode before compiling the items again, because
 * compilation reads them. When the setting would not change they return false and spare that work.
 */
#include "app/view3d/Desaturation.h"

#include "app/items/OpenGL_display_list_compiler.h"

namespace view3d {

bool turn_desaturation_on(std::int32_t mode, const VBTreeView* tree) {
    Desaturation& d = desaturation();
    if (d.DesaturationMode == mode && d.DesaturationPercent == 1.0f) return false;
    d.DesaturationPercent = 1.0f;
    d.DesaturationMode = mode;
    OpenGL_display_list::compile_all_items(nullptr, tree);
    return true;
}

bool turn_desaturation_off(const VBTreeView* tree) {
    Desaturation& d = desaturation();
    if (d.DesaturationPercent == 0.0f) return false;
    d.DesaturationPercent = 0.0f;
    d.DesaturationMode = 0;
    OpenGL_display_list::compile_all_items(nullptr, tree);
    return true;
}

} // namespace view3d
