#include "app/scene/Module_UBC_model_defs_state.h"

namespace Module_UBC_model_defs {

State& state() {
    static State s;
    return s;
}

LookupTable& current_lookup_table() {
    static LookupTable table;
    return table;
}

} // namespace Module_UBC_model_defs
