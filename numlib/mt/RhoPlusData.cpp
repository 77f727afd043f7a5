// Rho+ data input: the caller's table of 9 4-byte reals per datum (frequency,
// rho, rho error, phase, phase error, rho downweight, phase downweight, and two
// columns for the predictions) into the run state, the fitted errors (error
// times downweight; 0 drops a datum from the fits), the data listing and the
// check of the frequency order.
#include <cmath>

#include "numlib/mt/RHOPLUS_STATE.h"
#include "numlib/mt/RhoPlusLeaves.h"

namespace mt {

void RHOPLUS_READ_DATA(RHOPLUS_STATE& s, int32_t ndata, const float* table, int32_t& status) {
    status = 0;
    s.log_gains = false;
    s.ndata = ndata;
    for (int32_t i = 1; i <= ndata; ++i) {
        const float* row = table + 9 * static_cast<std::size_t>(i - 1);
        s.freq[i] = row[0];
        s.rho[i] = row[1];
        s.drh[i] = row[2];
        s.phi[i] = row[3];
        s.dph[i] = row[4];
        s.wrho[i] = row[5];
        s.wphi[i] = row[6];
        if (s.dph[i] <= 0.0) s.wphi[i] = 0.0;
        if (s.rho[i] <= 0.0) {
            s.rho[i] = -s.rho[i];
            s.rhosgn[i] = -1.0;
            s.wrho[i] = 0.0;
        } else {
            s.rhosgn[i] = 1.0;
        }
        if (s.drh[i] <= 0.0) s.wrho[i] = 0.0;
    }
    for (int32_t i = 1; i <= ndata; ++i) {
        s.drhin[i] = (std::fabs(s.drh[i]) + 1e-20) * s.rhosgn[i];
        s.drh[i] = std::fabs(s.drh[i]) * s.wrho[i];
        s.dphin[i] = std::fabs(s.dph[i]);
        s.dph[i] = std::fabs(s.dph[i]) * s.wphi[i];
    }
    rp_blank(s);
    rp_line(s, "Data to be inverted ");
    rp_line(s, "    Freq (Hz) rho(ohm-m)  rhoerr    lg10rho lg10err phi(deg)  err   downweight");
    const double log10_factor = static_cast<double>(0.43429f);
    for (int32_t i = 1; i <= ndata; ++i) {
        std::string line = rp_int(i, 3) + rp_gen1(s.freq[i], 10, 3) + rp_gen1(s.rhosgn[i] < 0 ? -s.rho[i] : s.rho[i], 12, 4);
        const bool has_error = std::fabs(s.drhin[i]) > 1e-20;
        line += has_error ? rp_gen1(std::fabs(s.drhin[i]), 11, 3) : "  0.000    ";
        if (s.rhosgn[i] > 0) {
            line += rp_fix(std::log10(s.rho[i]), 7, 3);
            line += has_error ? " " + rp_fix(log10_factor * s.drhin[i] / s.rho[i], 6, 3) : "  0.000";
        } else {
            line += "  ------------";
        }
        line += rp_fix(s.phi[i], 8, 2) + rp_fix(s.dphin[i], 8, 2) + rp_fix(s.wrho[i], 6, 2) + rp_fix(s.wphi[i], 6, 2);
        rp_line(s, line);
    }
    if (const int32_t at = FIRST_NON_MONOTONIC(s.freq.data() + 1, ndata); at != 0) {
        rp_blank(s);
        rp_line(s, "Frequencies in input not monotonic at n= " + rp_int(at, 4));
        status = kRhoNotMonotonic;
        return;
    }
    bool any = false;
    for (int32_t i = 1; i <= ndata; ++i) any = any || s.rhosgn[i] > 0;
    if (!any) status = kRhoNoPositiveRho;
}

void RHOPLUS_RESET_BANDS(RHOPLUS_STATE& s, int32_t& status) {
    status = 0;
    s.nband = 0;
    s.band_gains = false;
    s.use_phase = true;
}

} // namespace mt
