/*
 * Holds the one editor state; a reset assigns a fresh State in place.
 */
#include "app/scene/Form_3D_interp_state.h"

namespace Form_3D_interp {

State& state() {
    static State s;
    return s;
}

void reset_state() { state() = State{}; }

} // namespace Form_3D_interp
