/*
 * Keeps the run's one process-wide record and turns numbers into the listing's fixed-width text,
 * which rp_line appends with a line end.
 */
#include "numlib/mt/RHOPLUS_STATE.h"

#include <memory>

#include "base/FortranFormat.h"

namespace mt {

namespace {
std::unique_ptr<RHOPLUS_STATE>& holder() {
    static std::unique_ptr<RHOPLUS_STATE> state = std::make_unique<RHOPLUS_STATE>();
    return state;
}
} // namespace

RHOPLUS_STATE& rhoplus_state() { return *holder(); }
// The old record is destroyed here, so a reference obtained earlier from rhoplus_state() dangles
// and must be fetched again.
void reset_rhoplus_state() { holder() = std::make_unique<RHOPLUS_STATE>(); }

std::string rp_int(int64_t v, int w) { return base::format_I(v, w); }
std::string rp_fix(double v, int w, int d) { return base::format_F(v, w, d); }
std::string rp_gen(double v, int w, int d) { return base::format_G(v, w, d); }
std::string rp_gen1(double v, int w, int d) { return base::format_G(v, w, d, 0, 1); }

void rp_line(RHOPLUS_STATE& s, const std::string& text) {
    s.listing += text;
    s.listing += '\n';
}
void rp_blank(RHOPLUS_STATE& s) { rp_line(s, " "); }

} // namespace mt
