/*
 * Owns the single shared model state, built on first use.
 */
#include "numlib/mt/MT2D_STATE.h"

#include <memory>

namespace mt {

namespace {
std::unique_ptr<MT2D_STATE>& holder() {
    static std::unique_ptr<MT2D_STATE> state = std::make_unique<MT2D_STATE>();
    return state;
}
} // namespace

MT2D_STATE& mt2d_state() { return *holder(); }

// Frees the old state; references taken earlier must be fetched again.
void reset_mt2d_state() { holder() = std::make_unique<MT2D_STATE>(); }

} // namespace mt
