/*
 * Holds one shared ViewState, created on first use and resettable to defaults.
 */
#include "app/view3d/WorldDisplay.h"

namespace view3d {

ViewState& view_state() {
    static ViewState state;
    return state;
}

void reset_view_state() { view_state() = ViewState{}; }

} // namespace view3d
