#include "app/blockmodel/Module_UBC_model_defs.h"

namespace Module_UBC_model_defs {

State& state() {
    static State s;
    return s;
}

} // namespace Module_UBC_model_defs
