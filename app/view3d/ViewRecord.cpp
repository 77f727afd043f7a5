/*
 * Holds the one view record that the view's code shares.
 */
#include "app/view3d/ViewRecord.h"

namespace view3d {

ViewRecord& current_view() {
    static ViewRecord view;
    return view;
}

} // namespace view3d
