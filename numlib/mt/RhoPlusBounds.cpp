// Rho+ bounds (Parker and Booker 1996, section 5): one datum is added at the
// frequency of interest with a very small error and moved away from the best
// model's prediction; each trial value is refitted by BVLS (row 1 rebuilt, warm
// start) until the refitted chi-squared reaches the level a confidence
// criterion sets. Trial values grow in widening steps until the target is
// overshot; find0 (secant, then Aitken's iterated inverse interpolation on
// ln(chi-squared / T)) closes in on the crossing.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "numlib/mt/RHOPLUS_STATE.h"
#include "numlib/mt/RhoPlusLeaves.h"

namespace mt {

namespace {

constexpr double kCriterion = static_cast<double>(0.95f);
constexpr double kErrorFraction = static_cast<double>(0.01f);
// A search ends when chi-squared is within 0.1 percent of the target.
constexpr double kConverged = static_cast<double>(0.001f);
constexpr double kStepFactor = 0.005;
// Marks that no first step is known; next_value ignores a step this low and widens from the start
// value instead.
constexpr double kNoWarmStep = -1e12;
constexpr int32_t kMaxEvaluations = 41;

// Rule 11b: the next search value v(j+1) from the table v(1..j), c(1..j).
struct SearchState {
    // Lower and upper ends of the interval that holds the root, kept by find0 from call to call.
    Find0State bracket;
    int32_t n = 0;       // points of the find0 window in use (0: none yet)
    int32_t base = 0;    // table index of the window's first point
    double max_c = 0.0;  // the running maximum M
    std::vector<double> y = std::vector<double>(kMaxEvaluations + 2);
};

// Picks the next trial in one of three ways: a first step borrowed from the previous search, a
// widening step while no trial has reached the target, then find0 on ln(c / target). v and c are
// 1-based, with v(1) the model's own prediction.
double next_value(SearchState& st, RHOPLUS_STATE& s, int32_t j, std::vector<double>& v, const std::vector<double>& c,
                  double target, double first_step, int32_t& status) {
    status = 0;
    // The borrowed step is capped at half the start value: from 100 a step of 80 becomes 50 and
    // gives 150.
    const double f0 = v[1];
    if (j == 1 && f0 + std::min(first_step, 0.5 * f0) > 0.0 && first_step > kNoWarmStep)
        return f0 + std::min(first_step, 0.5 * f0);
    // The factors are 1.01, 1.02, 1.04, 1.08 and then 1.16 from j = 5 on, so 100 goes to 101,
    // 103.02 and about 107.14. Because max_c is a running maximum, the search does not return to
    // widening once the target has been reached.
    if (target > st.max_c) {
        const float factor = 1.0f + 0.005f * static_cast<float>(1 << std::min(j, 5));
        return static_cast<double>(factor) * v[static_cast<std::size_t>(j)];
    }
    if (st.n == 0) {
        // The last two trials straddle the target, so their logarithms differ in sign as find0
        // requires: with target 120, values of 110 and 130 give -0.087 and 0.080.
        st.base = j - 1;
        st.y[1] = std::log(c[static_cast<std::size_t>(j - 1)] / target);
        st.y[2] = std::log(c[static_cast<std::size_t>(j)] / target);
        find0(st.bracket, s, 2, st.y.data() + 1, v.data() + st.base, status);
        st.n = 3;
    } else {
        // The window grows by one point per call from the same base, so find0 always writes its
        // estimate into table entry j + 1.
        st.y[static_cast<std::size_t>(st.n)] = std::log(c[static_cast<std::size_t>(j)] / target);
        find0(st.bracket, s, st.n, st.y.data() + 1, v.data() + st.base, status);
        ++st.n;
    }
    return v[static_cast<std::size_t>(j + 1)];
}

} // namespace

// With two points it checks the bracket and takes a secant step; with more it narrows the bracket
// by the newest point and interpolates v as a function of y at y = 0. Calls for one root must come
// with m = 2, 3, 4 and so on, with the same st and tables.
void find0(Find0State& st, RHOPLUS_STATE& s, int32_t m, const double* y1, double* v1, int32_t& status) {
    status = 0;
    const auto y = [&](int32_t i) { return y1[i - 1]; };
    const auto v = [&](int32_t i) -> double& { return v1[i - 1]; };
    if (m <= 2) {
        if (y(1) * y(2) > 0.0) {
            rp_blank(s);
            rp_line(s, ">>> Initial interval must bracket root in find0");
            rp_line(s, "m<=2 & y(1)*y(2)>0 " + rp_int(m, 5) + rp_gen(y(1), 12, 4) + rp_gen(y(2), 12, 4));
            status = kRhoFindNoBracket;
            return;
        }
        // With v of 100 and 104 and y of -0.087 and 0.080, the estimate is about 102.08.
        v(3) = (v(1) * y(2) - v(2) * y(1)) / (y(2) - y(1));
        st.lo = std::min(v(1), v(2));
        st.hi = std::max(v(1), v(2));
        return;
    }
    // Tells on which side of the root the newest point lies, whichever way y slopes, and moves
    // that end of the bracket.
    if ((v(2) - v(1)) * y(1) * y(m) >= 0.0)
        st.lo = v(m);
    else
        st.hi = v(m);
    double p = (v(1) * y(m) - v(m) * y(1)) / (y(m) - y(1));
    for (int32_t k = 2; k <= m - 1; ++k) {
        // Equal ordinates would divide by zero, so the bracket is halved instead.
        if (y(m) == y(k)) {
            p = (st.lo + st.hi) / 2.0;
            v(m + 1) = p;
            return;
        }
        // v(k + 1) is the estimate made earlier from the first k points, so the table of trials
        // doubles as the stored column of the interpolation scheme. Each pass brings one more
        // point into p.
        p = (v(k + 1) * y(m) - p * y(k)) / (y(m) - y(k));
    }
    // An estimate outside the bracket is replaced by its midpoint.
    if (p > st.hi || p < st.lo) p = (st.lo + st.hi) / 2.0;
    v(m + 1) = p;
}

// Lists the data whose error is zero or negative, with the kind held in the sign: a frequency of
// 10 with neither datum gives 10 for rho and -10 for phase. nbound only switches the listing on.
// Two entries per datum at most keep 101 data within the 202 places.
void RHOPLUS_BOUND_LIST(RHOPLUS_STATE& s, int32_t nbound, bool& found, int32_t& status) {
    status = 0;
    s.nbfreq = 0;
    found = false;
    if (nbound > 0)
        for (int32_t k = 1; k <= s.ndata; ++k) {
            if (s.drh[k] <= 0.0) s.bfreq[++s.nbfreq] = s.freq[k];
            if (s.dph[k] <= 0.0) s.bfreq[++s.nbfreq] = -s.freq[k];
        }
    if (s.nbfreq > 0) {
        found = true;
        // Ascending order puts the phases first, from the highest frequency down, then rho from
        // the lowest up; the result tables and the reuse of steps in RHOPLUS_BOUNDS rely on this
        // grouping.
        SORT_ASCENDING(s.nbfreq, s.bfreq.data() + 1);
    }
    if (s.verbosity >= 2 && found) {
        rp_blank(s);
        rp_blank(s);
        rp_line(s, "Frequencies at which bounds are required ");
        rp_blank(s);
        rp_line(s, "(Positive values for rho-a, negative for phi)");
        rp_blank(s);
        for (int32_t t = 1; t <= s.nbfreq; ++t) rp_line(s, rp_gen1(s.bfreq[t], 12, 4));
    }
}

// RHOPLUS_NEXT_DATUM: rule 11b as a routine of its own, keeping its find0 state
// between calls and starting it afresh at j = 1.
double RHOPLUS_NEXT_DATUM(RHOPLUS_STATE& s, int32_t j, std::vector<double>& v, const std::vector<double>& c,
                          double target, double first_step, int32_t& status) {
    // One state serves all callers, so a search must run to its end before another begins with j =
    // 1.
    static SearchState state;
    if (j == 1) state = SearchState{};
    state.max_c = std::max(state.max_c, c[static_cast<std::size_t>(j)]);
    return next_value(state, s, j, v, c, target, first_step > 0.0 ? first_step : kNoWarmStep, status);
}

// Needs a finished fit and solve, whose model, s.chisq and s.nrow it reads. It frees slot 1 for
// the added datum, sets the target, then searches the lower and upper bound of each request into
// s.bnd. done is 0 when there was nothing to search and -1 otherwise.
void RHOPLUS_BOUNDS(RHOPLUS_STATE& s, int32_t nbound, int32_t ndata_table, float* table, int32_t& done,
                    int32_t& status) {
    status = 0;
    bool found = false;
    RHOPLUS_BOUND_LIST(s, nbound, found, status);
    if (status < 0) return;
    if (found && s.ndata >= kRhoMaxData) {
        rp_line(s, ">>> No room for the bounding datum: at most " + rp_int(kRhoMaxData - 1, 3) +
                       " data can be bounded");
        status = kRhoNoRoomForBound;
        return;
    }
    std::vector<std::array<double, 2>> pred(static_cast<std::size_t>(s.nbfreq) + 1);
    // Predictions are taken now, while the model is still the best fit; the solves below replace
    // it.
    if (found) RHOPLUS_RESPONSE(s, s.nbfreq, s.bfreq.data() + 1, pred.data() + 1);
    // Moves from the last datum down so that none is overwritten before it is copied. The shift
    // and the raised ndata remain on return.
    for (int32_t k = s.ndata; k >= 1; --k) {
        s.freq[k + 1] = s.freq[k];
        s.rho[k + 1] = s.rho[k];
        s.drh[k + 1] = s.drh[k];
        s.phi[k + 1] = s.phi[k];
        s.dph[k + 1] = s.dph[k];
        s.drhin[k + 1] = s.drhin[k];
        s.dphin[k + 1] = s.dphin[k];
        s.wrho[k + 1] = s.wrho[k];
        s.wphi[k + 1] = s.wphi[k];
    }
    ++s.ndata;
    if (!found) {
        done = 0;
        rp_line(s, ">>> No bounding tasks");
        return;
    }

    // Target level.
    done = -1;
    double criterion = kCriterion;
    int32_t count = 0;
    double given = 0.0;
    RHOPLUS_KEYWORD_NUMBERS(s, "criterion", 1, &given, count);
    if (count == 1) criterion = given;
    // Below 1 the criterion is a confidence: 0.95 asks for the level with a tail of 0.05. From 1
    // up it is the chi-squared target itself, so 150 means 150.
    const double target = criterion < 1.0 ? CHISQ_LEVEL(s.nrow, 1.0 - criterion) : criterion;
    s.chisq_confidence = 1.0 - CHISQ_TAIL(s.nrow, target);
    rp_blank(s);
    rp_line(s, "Just acceptable chi-squared level:" + rp_fix(target, 9, 3));
    rp_line(s, "Confidence level of this misfit:  " + rp_fix(s.chisq_confidence, 9, 3));
    // If the best fit already reaches the target, no move away from it is acceptable. Past this
    // point c(1) is below the target, which next_value needs to form its bracket.
    if (s.chisq >= target) {
        done = 0;
        rp_line(s, ">>> Target chi-squared less than smallest possible");
        return;
    }

    // Error scales of the added datum; 0.01 when no error of that kind is positive.
    double sr = 0.0, sp = 0.0, unused = 0.0;
    POSITIVE_RANGE(s.ndata, s.drh.data() + 1, s.drh.data() + 1, sr, unused);
    POSITIVE_RANGE(s.ndata, s.dph.data() + 1, s.dph.data() + 1, sp, unused);
    if (!(sr > 0.0)) sr = 0.01;
    if (!(sp > 0.0)) sp = 0.01;

    // Exactly one of the two errors is positive, as in each trial below, when the sampling and the
    // system are set up.
    s.drh[1] = 0.0;
    s.dph[1] = 1.0;
    RHOPLUS_SAMPLING(s);
    RHOPLUS_BUILD_SYSTEM(s);

    int32_t evaluations = 0, passes = 0, start_mode = 0;
    bool inaccurate = false;
    std::vector<std::array<char, 2>> flags(static_cast<std::size_t>(s.nbfreq) + 1, {' ', ' '});
    std::vector<double> v(kMaxEvaluations + 3), c(kMaxEvaluations + 3);
    static const char* kSide[2] = {" lower ", " upper "};
    for (int32_t side = 1; side <= 2; ++side) {
        const double sigma = side == 1 ? -1.0 : 1.0;
        double warm = kNoWarmStep;
        for (int32_t t = 1; t <= s.nbfreq; ++t) {
            const double u = s.bfreq[t] < 0.0 ? -1.0 : 1.0;
            flags[static_cast<std::size_t>(t)][static_cast<std::size_t>(side - 1)] = ' ';
            s.freq[1] = std::fabs(s.bfreq[t]);
            s.rho[1] = pred[static_cast<std::size_t>(t)][0];
            s.phi[1] = pred[static_cast<std::size_t>(t)][1];
            // u is 1 for rho and -1 for phase, so only the requested kind gets a positive error
            // and the other is left out of the fit.
            s.drh[1] = u * kErrorFraction * sr;
            s.dph[1] = -u * kErrorFraction * sp;
            const double f0 = u > 0.0 ? pred[static_cast<std::size_t>(t)][0] : pred[static_cast<std::size_t>(t)][1];
            v[1] = f0;
            // The added datum starts at the model's own prediction, so the best fit's chi-squared
            // serves as the first point without a solve.
            c[1] = s.chisq;
            int32_t j = 1;
            SearchState search;
            double d = f0;
            bool failed = false;
            for (;;) {
                search.max_c = std::max(search.max_c, c[static_cast<std::size_t>(j)]);
                v[static_cast<std::size_t>(j + 1)] = next_value(search, s, j, v, c, target, warm, status);
                if (status < 0) return;
                // The search itself always runs upward in v; for the lower bound the distance is
                // mirrored. From 100, v = 150 gives 50.
                d = f0 + sigma * (v[static_cast<std::size_t>(j + 1)] - f0);
                // Keeps the datum positive: -1 becomes 0.005, and lower values come ever closer to
                // 0.
                if (d <= 0.0) d = 0.01 / (1.0 - d);
                s.rho[1] = d;
                s.phi[1] = d;
                // Tested after d is set, so the stored bound is the next estimate beyond the last
                // value solved for.
                if (std::fabs(c[static_cast<std::size_t>(j)] - target) < kConverged * target) break;
                ++j;
                if (j > kMaxEvaluations) {
                    // Set back to the last filled entry, because the counts and the table of
                    // iterates use j.
                    j = kMaxEvaluations;
                    failed = true;
                    break;
                }
                RHOPLUS_BOUND_ROW(s);
                int32_t loops = 0;
                status = RHOPLUS_SOLVE(s, start_mode, loops);
                if (status < 0) return;
                c[static_cast<std::size_t>(j)] = s.w[1] * s.w[1];
                passes += loops;
                // Later solves start from the previous solution's state; only the very first
                // starts cold.
                start_mode = 1;
            }
            s.bnd[t][static_cast<std::size_t>(side - 1)] = d;
            evaluations += j;
            const char* quantity = u < 0.0 ? " phase " : " rho-a ";
            if (s.verbosity >= 2)
                rp_line(s, "At freq " + rp_gen1(std::fabs(s.bfreq[t]), 12, 4) + kSide[side - 1] + " bound on" +
                               quantity + rp_gen1(d, 12, 4) + "   Iterations " + rp_int(j, 3));
            if (failed) {
                rp_blank(s);
                rp_line(s, ">>> Iteration failed at freq" + rp_gen1(std::fabs(s.bfreq[t]), 12, 4));
                rp_line(s, std::string(" while seeking") + kSide[side - 1] + "bound on" + quantity);
                rp_line(s, ">>> chisq = " + rp_gen(c[kMaxEvaluations], 12, 4));
                rp_blank(s);
                rp_line(s, "   Table of iterates");
                rp_blank(s);
                rp_line(s, "   datum      chisq");
                for (int32_t k = 1; k <= kMaxEvaluations; ++k)
                    rp_line(s, rp_gen1(v[static_cast<std::size_t>(k)], 12, 4) + rp_gen1(c[static_cast<std::size_t>(k)], 12, 4));
                RHOPLUS_MISFIT_TABLES(s, ndata_table, table);
                flags[static_cast<std::size_t>(t)][static_cast<std::size_t>(side - 1)] = side == 1 ? '#' : '*';
                inaccurate = true;
            }
            const double next_bfreq = t < s.nbfreq ? s.bfreq[t + 1] : 0.0;
            // The distance moved becomes the first step for the next request. It is dropped after
            // a failure and at the change from phase to rho, where the sign of the product turns
            // negative, since degrees say nothing about ohm-m.
            warm = (s.bfreq[t] * next_bfreq < 0.0 || failed) ? kNoWarmStep : v[static_cast<std::size_t>(j)] - v[1];
        }
    }
    if (s.verbosity >= 1) {
        rp_blank(s);
        // Each request has two bounds: 48 iterations over 3 requests give 8.0.
        rp_line(s, "Mean number of iterations per bound " + rp_fix(static_cast<float>(evaluations) / (2.0f * s.nbfreq), 8, 1));
        rp_blank(s);
        rp_line(s, "Mean number of BVLS loops per call  " + rp_fix(static_cast<float>(passes) / static_cast<float>(evaluations), 8, 1));
        rp_blank(s);
        rp_line(s, "Total number of loop calls          " + rp_fix(static_cast<float>(passes), 8, 1));
    }

    // Tables, from the highest frequency down; the bounds matrix file on request.
    const auto row = [&](int32_t t, double f, double period) {
        // Only rho bounds turn into log10; phases are listed in degrees.
        const double lower = s.log_gains && s.bfreq[t] > 0 ? std::log10(s.bnd[t][0]) : s.bnd[t][0];
        const double upper = s.log_gains && s.bfreq[t] > 0 ? std::log10(s.bnd[t][1]) : s.bnd[t][1];
        return std::string(12, ' ') + rp_gen1(f, 12, 4) + rp_gen1(period, 12, 4) + rp_gen1(lower, 12, 4) +
               rp_gen1(upper, 12, 4) + flags[static_cast<std::size_t>(t)][0] + flags[static_cast<std::size_t>(t)][1];
    };
    std::string matrix_name;
    int32_t matrix = 0;
    RHOPLUS_KEYWORD_TEXT(s, "matr", matrix_name, matrix);
    std::string phase_block, rho_block;
    int32_t phase_rows = 0, rho_rows = 0;
    if (s.bfreq[1] < 0.0) {
        rp_line(s, "                      Bounds on Phase (degrees)");
        rp_blank(s);
        rp_line(s, "              frequency   period       lower       upper");
        // Phases lead the list with the most negative entry first, so going up runs from the
        // highest frequency down.
        for (int32_t t = 1; t <= s.nbfreq && s.bfreq[t] <= 0.0; ++t) {
            rp_line(s, row(t, -s.bfreq[t], -1.0 / s.bfreq[t]));
            // Rows are collected first because the header in front of them needs their count.
            phase_block += rp_gen(-s.bfreq[t], 12, 4) + rp_gen(s.bnd[t][0], 12, 4) + rp_gen(s.bnd[t][1], 12, 4) + "\n";
            ++phase_rows;
        }
    }
    // The last entry is the largest, so zero or below means that no rho bound was requested.
    if (s.bfreq[s.nbfreq] <= 0.0) {
        if (inaccurate) rp_line(s, "               Lower (#) or upper (*) bound not accurate");
    } else {
        rp_line(s, s.log_gains ? "              Bounds on Log10 Apparent Resistivity (ohm-m)"
                               : "              Bounds on Apparent Resistivity (ohm-m)");
        rp_line(s, "              frequency   period       lower       upper");
        for (int32_t t = s.nbfreq; t >= 1 && s.bfreq[t] > 0.0; --t) {
            rp_line(s, row(t, s.bfreq[t], 1.0 / s.bfreq[t]));
            const double lower = s.log_gains ? std::log10(s.bnd[t][0]) : s.bnd[t][0];
            const double upper = s.log_gains ? std::log10(s.bnd[t][1]) : s.bnd[t][1];
            rho_block += rp_gen(s.bfreq[t], 12, 4) + rp_gen(lower, 12, 4) + rp_gen(upper, 12, 4) + "\n";
            ++rho_rows;
        }
        if (inaccurate) rp_line(s, "             Lower (#) or upper (*) bound not accurate");
    }
    // A keyword without a line gives a negative count, and then no file is written.
    if (matrix >= 0) {
        std::string root;
        int32_t have_root = 0;
        RHOPLUS_KEYWORD_TEXT(s, "root", root, have_root);
        std::string name = have_root >= 1 ? root.substr(0, root.find(' ')) + ".bnd" : "rplus.bnd";
        std::ofstream out(name);
        const auto header = [](int32_t rows, double a, double b) {
            return (rows > 0 ? rp_int(rows, 8) : std::string("       0")) + rp_gen(a, 12, 4) + rp_gen(b, 12, 4) + "\n";
        };
        // The phase block comes first, and a block with no rows still has its header, with a count
        // of 0.
        out << header(phase_rows, s.chisq_confidence, s.chisq) << phase_block << header(rho_rows, s.chisq_confidence, target)
            << rho_block;
        rp_blank(s);
        rp_line(s, "Bounds written in matrix form to " + name.substr(0, static_cast<std::size_t>(TRIMMED_LENGTH(name.data(), static_cast<int32_t>(name.size())))));
    }
}

} // namespace mt
