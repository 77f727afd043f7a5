#include "gridview/coordsys/dialogs/Form_utility_define_EPSG_codes.h"

#include "gridview/coordsys/Module_projections_coordsys.h"
#include "platform/UiServices.h"

namespace Form_utility_define_EPSG_codes {

void show_modal() {
    platform::ui().message_box("The EPSG Codes window is not available yet", platform::vbOKOnly, "");
    Module_projections::coordsys_state().epsg_dialog_result = -1;
}

} // namespace Form_utility_define_EPSG_codes
