// Rho+ misfit tables: the model's apparent resistivity and phase at every data
// frequency, the "Table of misfits between data and model predictions" on the
// listing, one line of relative misfits per datum in the misfit table file,
// and the predictions back in columns 8 and 9 of the caller's table (-1e32 for
// a datum that is not fitted).
#include <cmath>

#include "numlib/mt/RHOPLUS_STATE.h"

namespace mt {

namespace {

constexpr float kNotFitted = -1.0e32f;
constexpr double kLogPercent = static_cast<double>(230.29f);
constexpr double kPhaseScale = static_cast<double>(3.4907f);

void overwrite(std::string& text, std::size_t first_column, const std::string& field) {
    text.replace(first_column - 1, field.size(), field);
}

} // namespace

// `table` rows 1..ndata_table receive the predictions of data slots
// (s.ndata - ndata_table + 1)..s.ndata: a bound search's added datum in slot 1
// has no row of its own.
void RHOPLUS_MISFIT_TABLES(RHOPLUS_STATE& s, int32_t ndata_table, float* table) {
    const int32_t offset = std::max(0, s.ndata - ndata_table);
    if (s.verbosity >= 1) {
        rp_blank(s);
        rp_line(s, " ln A: " + rp_gen1(s.x[1], 12, 5));
    }
    RHOPLUS_RESPONSE(s, s.ndata, s.freq.data() + 1, s.resp.data() + 1);
    rp_line(s, "            Table of misfits between data and model predictions");
    rp_blank(s);
    if (s.log_gains) {
        rp_line(s, "                   - Log10 Apparent Resistivity -   ---------- Phase ----------");
        rp_line(s, "    freq           data    predicted  %dR/R  norm   data  predicted   dP   norm");
    } else {
        rp_line(s, "                ----- Apparent Resistivity ------   ---------- Phase ----------");
        rp_line(s, "    freq        data    predicted     %dR/R  norm   data  predicted   dP   norm");
    }
    rp_line(s, "                                                                   (scaled)");
    for (int32_t k = 1; k <= s.ndata; ++k) {
        const double rho = s.rho[k], phi = s.phi[k];
        const double r1 = s.resp[k][0], r2 = s.resp[k][1];
        float* row = (table && k > offset && k - offset <= ndata_table)
                         ? table + 9 * static_cast<std::size_t>(k - offset - 1)
                         : nullptr;
        std::string rho_part = "     --        --           -     -     ";
        overwrite(rho_part, 12, s.log_gains ? rp_fix(std::log10(r1), 11, 4) : rp_gen1(r1, 11, 4));
        if (s.drh[k] > 0.0) {
            if (s.log_gains)
                rho_part = rp_fix(std::log10(rho), 11, 4) + rp_fix(std::log10(r1), 11, 4) +
                           rp_fix(kLogPercent * (std::log10(r1) - std::log10(rho)), 8, 1);
            else
                rho_part = rp_gen1(rho, 11, 4) + rp_gen1(r1, 11, 4) + rp_fix(100.0 * (r1 - rho) / rho, 8, 1);
            rho_part += rp_fix(std::fabs(std::log(r1) - std::log(rho)) * rho / s.drh[k], 6, 1);
            if (row) row[7] = static_cast<float>(r1);
        } else if (row) {
            row[7] = kNotFitted;
        }
        std::string phase_part = "    --      --       -      -";
        phase_part.resize(40, ' ');
        overwrite(phase_part, 9, rp_fix(r2, 8, 2));
        if (s.dph[k] > 0.0) {
            phase_part = rp_fix(phi, 8, 2) + rp_fix(r2, 8, 2) + rp_fix(kPhaseScale * (r2 - phi), 8, 1) +
                         rp_fix(std::fabs(r2 - phi) / s.dph[k], 6, 1);
            if (row) row[8] = static_cast<float>(r2);
        } else if (row) {
            row[8] = kNotFitted;
        }
        rp_line(s, rp_int(k, 3) + rp_gen1(s.freq[k], 10, 3) + rho_part.substr(0, 36) + phase_part.substr(0, 30));
        // The relative misfit of a phase of exactly 0 is written as 0.
        s.misfit_file += rp_gen1(s.freq[k], 16, 7) + rp_gen1(s.drh[k] > 0.0 ? rho : 0.0, 16, 7) +
                         rp_gen1(rho != 0.0 ? std::fabs(r1 - rho) / rho : 0.0, 16, 7) +
                         rp_gen1(s.dph[k] > 0.0 ? phi : 0.0, 16, 7) +
                         rp_gen1(phi != 0.0 ? std::fabs(r2 - phi) / phi : 0.0, 16, 7) + "\n";
    }
    rp_blank(s);
    rp_line(s, " - norm: missfit divided by data error (as modified by downweights)");
    if (s.log_gains)
        rp_line(s, " - %dR/R: (log10(rho) misfit) * 230.29 = (resistivity missfit)/resistivity in %");
    else
        rp_line(s, " - %dR/R: (rho missfit)/rho in %");
    rp_line(s, " - dP(scaled): (phase missfit) * 3.491 to give it same scale as %dR/R");
    rp_blank(s);
}

} // namespace mt
