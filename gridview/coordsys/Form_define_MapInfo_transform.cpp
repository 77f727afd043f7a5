/*
 * Shows a notice, then stores -1 in the shared coordsys state, where the caller finds the outcome
 * once show_modal returns.
 */
#include "gridview/coordsys/Form_define_MapInfo_transform.h"

#include "gridview/coordsys/Module_projections_coordsys.h"
#include "platform/UiServices.h"

namespace Form_define_MapInfo_transform {

void show_modal() {
    platform::ui().message_box("The Define MapInfo Projection window is not available yet", platform::vbOKOnly, "");
    Module_projections::coordsys_state().mapinfo_dialog_result = -1;
}

} // namespace Form_define_MapInfo_transform
