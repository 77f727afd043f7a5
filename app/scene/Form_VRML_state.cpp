/*
 * Holds the one dialog state; a reset also zeroes the mesh buffers.
 */
#include "app/scene/Form_VRML_state.h"

namespace Form_VRML {

State& state() {
    static State s;
    return s;
}

void reset_state() { state() = State{}; }

} // namespace Form_VRML
