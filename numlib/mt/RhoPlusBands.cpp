// Rho+ bands and band gains: a band table checked and the data outside the
// bands dropped from the fits; for each band after the first, the log10 gain
// (a static shift of its apparent resistivities) that minimises the refitted
// chi-squared, found by bracketing and Brent's method (Brent 1973, "Algorithms
// for minimization without derivatives", ch. 5). No Rho+ run reaches them.
#include <algorithm>
#include <cmath>
#include <utility>

#include "numlib/mt/RhoPlusPeriphery.h"

namespace mt {

namespace {

// This ratio and the gain tolerance are single-precision values widened to double; retyping them
// as doubles would slightly move the search's iterates.
constexpr double kGolden = static_cast<double>(1.618034f);
constexpr double kGrowLimit = 100.0;
constexpr double kTiny = 1e-20;
constexpr double kShrink = 0.3819659948;
constexpr int32_t kBrentIterations = 100;
constexpr double kGainTolerance = static_cast<double>(0.001f);

} // namespace

// Fills perm with the 1-based numbers of the values in ascending order and leaves values
// untouched: {30, 10, 20} gives {2, 3, 1}. Equal values may come out in either order.
void INDEX_SORT(const int32_t* values, int32_t n, int32_t* perm) {
    for (int32_t i = 0; i < n; ++i) perm[i] = i + 1;
    const auto key = [&](int32_t k) { return values[perm[k] - 1]; };
    // Heap sort on the permutation: sift down into a max-heap, then pop.
    const auto sift = [&](int32_t root, int32_t end) {
        for (;;) {
            int32_t child = 2 * root + 1;
            if (child >= end) return;
            // Picks the larger child, so that after the swap the parent is not smaller than either
            // child.
            if (child + 1 < end && key(child) < key(child + 1)) ++child;
            if (!(key(root) < key(child))) return;
            std::swap(perm[root], perm[child]);
            root = child;
        }
    };
    for (int32_t start = n / 2 - 1; start >= 0; --start) sift(start, n);
    for (int32_t end = n - 1; end > 0; --end) {
        std::swap(perm[0], perm[end]);
        sift(0, end);
    }
}

// Walks downhill from a and b until f stops falling, and returns with f(bx) no higher than f(ax)
// and f(cx), the triple BRENT_MINIMISE starts from. bx lies between the other two, but cx may be
// the smaller end. f must stop falling somewhere for the loop to end.
void BRACKET_MINIMUM(double a, double b, double& ax, double& bx, double& cx, double& fa, double& fb, double& fc,
                     const std::function<double(double)>& f) {
    ax = a;
    bx = b;
    fa = f(ax);
    fb = f(bx);
    if (fb > fa) {  // go downhill from a to b
        std::swap(ax, bx);
        std::swap(fa, fb);
    }
    // From 0 and -0.1 with f lower at -0.1, c is about -0.2618; with f higher there the two ends
    // swap and c is about 0.1618.
    cx = bx + kGolden * (bx - ax);
    fc = f(cx);
    while (fb > fc) {
        // Parabola through the three points; its vertex u, limited in reach.
        const double r = (bx - ax) * (fb - fc);
        const double q = (bx - cx) * (fb - fa);
        const double den = q - r;
        // Points nearly on a line make the denominator vanish; its size is held at 1e-20 or more
        // to avoid dividing by zero.
        const double safe = std::fabs(den) > kTiny ? den : (den < 0 ? -kTiny : kTiny);
        double u = bx - ((bx - cx) * q - (bx - ax) * r) / (2.0 * safe);
        const double reach = bx + kGrowLimit * (cx - bx);
        double fu = 0.0;
        if ((bx - u) * (u - cx) > 0.0) {  // between b and c
            fu = f(u);
            // f falls from b to u and rises again to c, so b, u, c is the bracket.
            if (fu < fc) {
                ax = bx; fa = fb;
                bx = u; fb = fu;
                return;
            }
            // f already rises from b to u, so a, b, u is the bracket.
            if (fu > fb) {
                cx = u; fc = fu;
                return;
            }
            u = cx + kGolden * (cx - bx);
            fu = f(u);
        } else if ((cx - u) * (u - reach) > 0.0) {  // beyond c, within reach
            fu = f(u);
            if (fu < fc) {
                bx = cx; fb = fc;
                cx = u; fc = fu;
                // f is still falling at u, so the points move up once here and a further golden
                // step is tried; the shift at the loop's end then leaves old c, old u and new u.
                u = cx + kGolden * (cx - bx);
                fu = f(u);
            }
        } else if ((u - reach) * (reach - cx) >= 0.0) {  // beyond reach: clip
            u = reach;
            fu = f(u);
        } else {  // the parabola is of no use: golden step
            u = cx + kGolden * (cx - bx);
            fu = f(u);
        }
        ax = bx; fa = fb;
        bx = cx; fb = fc;
        cx = u; fc = fu;
    }
}

// Shrinks the interval around the best point x, with w and v as runners-up, by parabola steps
// where they behave and golden-section steps elsewhere. Each pass costs one call of f, which for
// RHOPLUS_GAINS is a complete refit.
double BRENT_MINIMISE(double ax, double bx, double cx, const std::function<double(double)>& f, double tol,
                      double& xmin, std::string* listing) {
    // BRACKET_MINIMUM may return its ends in either order.
    double a = std::min(ax, cx), b = std::max(ax, cx);
    double x = bx, w = bx, v = bx;
    double fx = f(x), fw = fx, fv = fx;
    double d = 0.0, e = 0.0;
    for (int32_t iter = 1; iter <= kBrentIterations; ++iter) {
        const double xm = 0.5 * (a + b);
        // The tolerance scales with x, and the 1e-10 keeps it above zero for a minimum at x = 0.
        // At x = 0.2 and tol = 0.001, tol1 is about 0.0002.
        const double tol1 = tol * std::fabs(x) + 1e-10, tol2 = 2.0 * tol1;
        // The farther end lies |x - xm| + (b - a) / 2 from x, so this holds once both ends are
        // within tol2 of x.
        if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
            xmin = x;
            return fx;
        }
        bool golden = true;
        // e starts at 0, so the first pass takes a golden step.
        if (std::fabs(e) > tol1) {
            // Trial parabola through x, w, v.
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) p = -p;
            q = std::fabs(q);
            const double e_old = e;
            // The step p / q is accepted only if it is under half of the earlier step e, which
            // makes the steps shrink, and lands inside the interval. Comparing products also
            // rejects q = 0 without dividing.
            if (std::fabs(p) < std::fabs(0.5 * q * e_old) && p > q * (a - x) && p < q * (b - x)) {
                e = d;
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2) d = xm >= x ? tol1 : -tol1;
                golden = false;
            }
        }
        if (golden) {
            // The golden step goes 0.382 of the way into the longer of the two parts beside x.
            e = x >= xm ? a - x : b - x;
            d = kShrink * e;
        }
        const double u = std::fabs(d) >= tol1 ? x + d : x + (d >= 0 ? tol1 : -tol1);
        const double fu = f(u);
        if (fu <= fx) {
            if (u >= x) a = x; else b = x;
            v = w; fv = fw;
            w = x; fw = fx;
            x = u; fx = fu;
        } else {
            if (u < x) a = u; else b = u;
            // x, w and v coincide at the start; the equality tests let new points take the places
            // of w and v even when they are higher.
            if (fu <= fw || w == x) {
                v = w; fv = fw;
                w = u; fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u; fv = fu;
            }
        }
    }
    if (listing) *listing += "Warning Brent minimum-finder exceeded " + rp_int(kBrentIterations, 4) + " iterations\n";
    xmin = x;
    return fx;
}

// Validates the band table, zeroes the errors of data outside the bands, then tests that enough
// data remain. A failed table check returns before any datum is changed.
void RHOPLUS_BANDS(RHOPLUS_STATE& s, int32_t mode, int32_t& status) {
    status = 0;
    const int32_t nb = std::clamp(s.nband, 0, kRhoMaxBands);
    for (int32_t k = 1; k <= nb; ++k)
        if (s.band_last[k] < s.band_first[k]) {
            status = kRhoBandOrder;
            return;
        }
    int32_t by_first[kRhoMaxBands], by_last[kRhoMaxBands];
    INDEX_SORT(s.band_first.data() + 1, nb, by_first);
    INDEX_SORT(s.band_last.data() + 1, nb, by_last);
    // The checks in their order, each over the bands sorted by first index.
    for (int32_t i = 0; i < nb; ++i)
        if (s.band_first[by_first[i]] <= 0) { status = kRhoBandFirst; return; }
    for (int32_t i = 0; i < nb; ++i)
        if (s.band_last[by_last[i]] > s.ndata) { status = kRhoBandLast; return; }
    // Bands may adjoin but not share a datum: 1-5 and 6-9 pass, 1-5 and 5-9 give kRhoBandOverlap.
    for (int32_t i = 1; i < nb; ++i)
        if (s.band_first[by_first[i]] <= s.band_last[by_first[i - 1]]) { status = kRhoBandOverlap; return; }
    for (int32_t i = 0; i < nb; ++i)
        if (by_first[i] != by_last[i]) { status = kRhoBandSequence; return; }
    int32_t p_option = 0;
    RHOPLUS_KEYWORD_FIND(s, "band", "p", p_option);
    // Phases outside the bands are kept only when gains are wanted and no "p" option was found; a
    // gain scales rho alone, so those phases remain usable.
    const bool prune_phase = !(s.band_gains && p_option <= 0);
    bool removed = false;
    for (int32_t i = 1; i <= s.ndata; ++i) {
        bool inside = false;
        for (int32_t k = 1; k <= nb; ++k) inside = inside || (i >= s.band_first[k] && i <= s.band_last[k]);
        if (inside || nb == 0) continue;
        removed = true;
        // A zero error marks a datum as left out; RHOPLUS_BOUND_LIST reads the same mark as a
        // request for bounds.
        s.drh[i] = s.wrho[i] = 0.0;
        if (prune_phase) s.dph[i] = s.wphi[i] = 0.0;
    }
    if (removed) {
        rp_blank(s);
        rp_line(s, "Rho data excluded outside bands");
        rp_line(s, prune_phase ? "Phase data excluded outside bands" : "Phase data not pruned outside bands");
    }
    double phase_sum = 0.0, rho_sum = 0.0;
    for (int32_t i = 1; i <= s.ndata; ++i) {
        phase_sum += s.dph[i];
        rho_sum += s.drh[i];
    }
    if ((mode == -5 || mode == -2) && phase_sum == 0.0) {
        status = kRhoNoPhaseLeft;
        return;
    }
    if (s.band_gains) {
        // Each band's gain is fitted to its own resistivities, so each needs some; without gains
        // the total over all data is enough.
        for (int32_t k = 1; k <= nb; ++k) {
            double band_sum = 0.0;
            for (int32_t i = s.band_first[k]; i <= s.band_last[k]; ++i) band_sum += s.drh[i];
            if (band_sum == 0.0) {
                status = kRhoBandNoRho;
                return;
            }
        }
    } else if (rho_sum == 0.0) {
        status = kRhoNoRhoLeft;
    }
}

double RHOPLUS_GAIN_MISFIT(RHOPLUS_STATE& s, double gain, int32_t& status) {
    if (s.band_in_work == 1) {
        status = kRhoReferenceBand;
        return 0.0;
    }
    status = 0;
    const int32_t k = s.band_in_work;
    const int32_t first = s.band_first[k], last = s.band_last[k];
    std::vector<std::pair<double, double>> kept;
    const double factor = std::pow(10.0, gain);
    for (int32_t i = first; i <= last; ++i) {
        kept.emplace_back(s.rho[i], s.drh[i]);
        s.rho[i] *= factor;
        s.drh[i] *= factor;
    }
    s.chisq = RHOPLUS_FIT(s, 1, status);
    if (status < 0) return 0.0;
    double result = s.chisq;
    // The saved phase errors are used because RHOPLUS_GAINS sets the working ones to zero when
    // phase takes no part in the search.
    if (s.phase_only_misfit) {
        RHOPLUS_RESPONSE(s, s.ndata, s.freq.data() + 1, s.resp.data() + 1);
        result = 0.0;
        for (int32_t i = 1; i <= s.ndata; ++i)
            if (s.savdph[i] > 0.0) result += std::pow((s.resp[i][1] - s.savphi[i]) / s.savdph[i], 2);
    }
    // Putting copies back restores the exact values; dividing by the factor would add rounding at
    // each trial.
    for (int32_t i = first; i <= last; ++i) {
        s.rho[i] = kept[static_cast<std::size_t>(i - first)].first;
        s.drh[i] = kept[static_cast<std::size_t>(i - first)].second;
    }
    return result;
}

// Finds the gains band by band, with band 1 as the reference at gain 0. The sav arrays carry the
// data with the gains found so far, so band 3 is searched with band 2 already adjusted.
void RHOPLUS_GAINS(RHOPLUS_STATE& s) {
    const bool phase_in_search = s.use_phase;
    rp_line(s, phase_in_search ? "Rho and phase used in band gain calculation" : "Only rho used in band gain calculation");
    rp_line(s, s.phase_only_misfit ? "Gains judged using fit to phase only" : "Gains judged using fit to rho & phase");
    if (s.nband > 2) rp_line(s, s.fixed_gains ? "Using rho in fixed, plus band being worked on" : "Using adjusted rho from earlier fit bands");
    if (!phase_in_search) rp_line(s, "Phase used in fits after gain adjustment");
    if (s.verbosity >= 3) rp_line(s, "tolerance for brent= " + rp_gen(kGainTolerance, 12, 4));
    for (int32_t i = 1; i <= s.ndata; ++i) {
        s.savrho[i] = s.rho[i];
        s.savdrh[i] = s.drh[i];
        s.savphi[i] = s.phi[i];
        s.savdph[i] = s.dph[i];
    }
    s.band_gain[1] = 0.0;
    for (int32_t k = 2; k <= std::min(s.nband, kRhoMaxBands); ++k) {
        if (s.band_frozen[k]) continue;
        for (int32_t i = 1; i <= s.ndata; ++i) {
            s.rho[i] = s.savrho[i];
            s.drh[i] = s.savdrh[i];
            s.phi[i] = s.savphi[i];
            s.dph[i] = phase_in_search ? s.savdph[i] : 0.0;
        }
        s.gains_done = true;
        s.band_in_work = k;
        int32_t status = 0;
        const std::function<double(double)> misfit = [&](double g) { return RHOPLUS_GAIN_MISFIT(s, g, status); };
        double ax = 0, bx = 0, cx = 0, fa = 0, fb = 0, fc = 0, gain = 0;
        BRACKET_MINIMUM(0.0, -0.1, ax, bx, cx, fa, fb, fc, misfit);
        BRENT_MINIMISE(ax, bx, cx, misfit, kGainTolerance, gain, &s.listing);
        s.band_gain[k] = gain;
        const double factor = std::pow(10.0, gain);
        for (int32_t i = s.band_first[k]; i <= s.band_last[k]; ++i) {
            // Scaling the saved copy passes the gain on to later bands, which reload from it;
            // scaling the working copy leaves the last band adjusted too.
            s.savrho[i] *= factor;
            s.savdrh[i] *= factor;
            s.rho[i] *= factor;
            s.drh[i] *= factor;
        }
    }
    rp_line(s, s.log_gains ? "Calculated optimum log10 gains added to log10(rho) data:"
                           : "Calculated optimum gains multiplied times rho data:");
    for (int32_t k = 1; k <= std::min(s.nband, kRhoMaxBands); ++k) {
        // Gains are kept as log10, so 0.3 is listed either as 0.3 or as a factor of about 1.995.
        const double shown = s.log_gains ? s.band_gain[k] : std::pow(10.0, s.band_gain[k]);
        rp_line(s, " Band " + rp_int(s.band_first[k], 4) + " :" + rp_int(s.band_last[k], 4) + rp_gen(shown, 12, 4) +
                       (k == 1 ? " Fixed" : ""));
    }
}

} // namespace mt
