/*
 * Holds the one shared desaturation state, built on the first call.
 */
#include "app/scene/Desaturation.h"

namespace view3d {

Desaturation& desaturation() {
    static Desaturation state;
    return state;
}

} // namespace view3d
