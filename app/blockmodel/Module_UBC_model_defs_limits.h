#pragma once
// The value range of the current block model, and its reset.
namespace Module_UBC_model_defs {

struct ModelValueLimits {
    float minimum = 1e32f;   // empty: above the maximum
    float maximum = -1e32f;
};

ModelValueLimits& model_value_limits();

// Sets the range to empty; when the iso-surface constructor is ready it forgets
// its model and the view's iso value is set to "none".
void reset_model_value_limits();

} // namespace Module_UBC_model_defs
