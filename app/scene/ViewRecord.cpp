/*
 * Hands out the view and its pixel size, each one shared object.
 */
#include "app/scene/ViewRecord.h"

namespace view3d {

ViewRecord& current_view() {
    static ViewRecord view;
    return view;
}

ViewSize& view_size() {
    static ViewSize size;
    return size;
}

} // namespace view3d
