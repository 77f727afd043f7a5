#pragma once
// A fresh Rho+ run state holding twelve data of a 100 ohm-m half-space
// (frequencies 10^(2 - 0.4 i), 5 % resistivity errors, 45 degrees +- 1.5),
// with each datum's resistivity and its error scaled by SCALE(i) where given:
// a static shift of some bands.
#include <cmath>
#include <functional>

#include "numlib/mt/RHOPLUS_STATE.h"

namespace rhoplus_testing {

inline mt::RHOPLUS_STATE& half_space_data(const std::function<double(int)>& scale = {}) {
    mt::reset_rhoplus_state();
    mt::RHOPLUS_STATE& s = mt::rhoplus_state();
    s.ndata = 12;
    for (int i = 1; i <= 12; ++i) {
        const double factor = scale ? scale(i) : 1.0;
        s.freq[i] = std::pow(10.0, 2.0 - 0.4 * i);
        s.rho[i] = 100.0 * factor;
        s.drh[i] = 5.0 * factor;
        s.phi[i] = 45.0;
        s.dph[i] = 1.5;
    }
    return s;
}

} // namespace rhoplus_testing
