/*
 * Keeps one value range for the whole program, created on first use; resetting it also clears the
 * iso-surface constructor.
 */
#include "app/blockmodel/Module_UBC_model_defs_limits.h"

#include "app/graphics/Module_isosurface.h"

namespace Module_UBC_model_defs {

ModelValueLimits& model_value_limits() {
    static ModelValueLimits limits;
    return limits;
}

void reset_model_value_limits() {
    model_value_limits() = ModelValueLimits{};
    Module_isosurface::clear_isosurface_constructor();
}

} // namespace Module_UBC_model_defs
