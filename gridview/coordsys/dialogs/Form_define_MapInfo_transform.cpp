#include "gridview/coordsys/dialogs/Form_define_MapInfo_transform.h"

#include "gridview/coordsys/Module_projections_coordsys.h"
#include "platform/UiServices.h"

namespace Form_define_MapInfo_transform {

void show_modal() {
    // Closed as by its close box: the caller's result stays as it set it, and
    // the clause stays as it was.
    platform::ui().message_box("The Define MapInfo Projection window is not available yet", platform::vbOKOnly, "");
}

} // namespace Form_define_MapInfo_transform
