// Bounded-variable least squares: min ||A x - b|| subject to bl <= x <= bu, by
// the active-set method of Stark and Parker (1995, "Bounded-variable
// least-squares: an algorithm and applications", Computational Statistics 10,
// 129-141). Variables move between the set held at a bound and the free set;
// each free set is solved by Householder least squares (LSQ_SOLVE); an
// infeasible solve is followed along the segment from the current point up to
// the first bound it meets.
//
// istate(1..nbound) names the bound variables (+j at the upper, -j at the lower
// bound), istate(nbound+1..n) the free ones in order of joining; istate(n+1) =
// nbound.
#include <algorithm>
#include <cmath>
#include <vector>

#include "numlib/mt/RHOPLUS_STATE.h"
#include "numlib/mt/RhoPlusLeaves.h"

namespace mt {

namespace {

constexpr double kConvergence = 1e-11;

// Dot product with four partial sums (the order of summation is free here).
double dot(const double* u, const double* v, int32_t count) {
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        s0 += u[i] * v[i];
        s1 += u[i + 1] * v[i + 1];
        s2 += u[i + 2] * v[i + 2];
        s3 += u[i + 3] * v[i + 3];
    }
    for (; i < count; ++i) s0 += u[i] * v[i];
    return (s0 + s1) + (s2 + s3);
}

void message(std::string* listing, const char* text) {
    if (!listing) return;
    *listing += text;
    *listing += '\n';
}

} // namespace

double BVLS(int32_t start_mode, int32_t m, int32_t n, const double* a, const double* b, const double* bl,
            const double* bu, double* x, double* w, double* act, double* zz, int32_t* istate, int32_t& loop_a,
            int32_t& status, std::string* listing) {
    // 1-based views of the caller's arrays.
    const auto B = [&](int32_t i) { return b[i - 1]; };
    const auto BL = [&](int32_t j) { return bl[j - 1]; };
    const auto BU = [&](int32_t j) { return bu[j - 1]; };
    const auto X = [&](int32_t j) -> double& { return x[j - 1]; };
    const auto W = [&](int32_t j) -> double& { return w[j - 1]; };
    const auto IS = [&](int32_t k) -> int32_t& { return istate[k - 1]; };
    status = 0;
    loop_a = 0;

    double range = 0.0;
    for (int32_t j = 1; j <= n; ++j) {
        if (BL(j) > BU(j)) {
            message(listing, ">>> Inconsistent bounds in BVLS. ");
            status = kBvlsInconsistentBounds;
            return 0.0;
        }
        range = std::max(range, BU(j) - BL(j));
    }
    if (n < 1 || range <= 0.0) {
        message(listing, ">>> No free variables in BVLS--check input bounds.");
        status = kBvlsNoFreeVariables;
        return 0.0;
    }

    int32_t nbound = n;
    if (start_mode == 0) {
        for (int32_t j = 1; j <= n; ++j) IS(j) = -j;
    } else {
        nbound = IS(n + 1);
    }
    const int32_t mn = std::min(m, n);
    if (n - nbound > m || nbound < 0 || nbound > n) {
        message(listing, ">>> Too many active variables in BVLS starting solution!");
        status = kBvlsTooManyActive;
        return 0.0;
    }
    for (int32_t k = 1; k <= nbound; ++k) {
        const int32_t j = std::abs(IS(k));
        X(j) = IS(k) < 0 ? BL(j) : BU(j);
    }
    for (int32_t k = nbound + 1; k <= n; ++k) {
        const int32_t j = IS(k);
        X(j) = (BL(j) + BU(j)) / 2.0;
    }
    double bnorm = 0.0;
    for (int32_t i = 1; i <= m; ++i) bnorm += B(i) * B(i);
    bnorm = std::sqrt(bnorm);

    std::vector<double> r(static_cast<std::size_t>(m) + 1), rhs(static_cast<std::size_t>(m) + 1);
    const auto Act = [&](int32_t i, int32_t k) -> double& { return act[static_cast<std::size_t>(k - 1) * m + (i - 1)]; };

    // Free-set solves from the current iterate until it is feasible. `joined`
    // (0: none) is the variable that just left its bound; when its solved value
    // lies on the wrong side of that bound (or the solve is singular) it goes
    // back, its gradient entry is cleared and false is returned.
    const auto solve_free_set = [&](int32_t joined, bool from_lower) -> bool {
        bool first_solve = joined != 0;
        for (;;) {
            const int32_t nact = n - nbound;
            for (int32_t i = 1; i <= m; ++i) rhs[static_cast<std::size_t>(i)] = B(i);
            for (int32_t k = 1; k <= nbound; ++k) {
                const int32_t j = std::abs(IS(k));
                const double xj = X(j);
                if (xj == 0.0) continue;
                const double* column = a + static_cast<std::size_t>(j - 1) * m;
                for (int32_t i = 0; i < m; ++i) rhs[static_cast<std::size_t>(i + 1)] -= column[i] * xj;
            }
            // Free columns in reverse order of joining.
            for (int32_t c = 1; c <= nact; ++c) {
                const int32_t j = IS(nbound + c);
                std::copy_n(a + static_cast<std::size_t>(j - 1) * m, m, &Act(1, c));
            }
            double lsq_status = 0.0;
            LSQ_SOLVE(m, nact, act, rhs.data() + 1, zz, lsq_status);
            const auto Z = [&](int32_t c) { return zz[c - 1]; };
            if (first_solve) {
                first_solve = false;
                const double znew = Z(1);  // the joined variable is column 1
                const bool wrong_side = from_lower ? znew <= BL(joined) : znew >= BU(joined);
                if (lsq_status < 0.0 || wrong_side) {
                    // Back to its bound; the gradient entry no longer lets it in.
                    IS(nbound + 1) = from_lower ? -joined : joined;
                    ++nbound;
                    X(joined) = from_lower ? BL(joined) : BU(joined);
                    W(joined) = 0.0;
                    return false;
                }
            } else if (lsq_status < 0.0) {
                break;  // keep the last feasible iterate
            }
            // Feasible: accept.
            double alpha = 2.0;
            int32_t limit = 0;
            for (int32_t c = 1; c <= nact; ++c) {
                const int32_t j = IS(nbound + c);
                const double z = Z(c);
                double alf = alpha;
                if (z < BL(j))
                    alf = (BL(j) - X(j)) / (z - X(j));
                else if (z > BU(j))
                    alf = (BU(j) - X(j)) / (z - X(j));
                if (alf < alpha) {
                    alpha = alf;
                    limit = c;
                }
            }
            if (limit == 0) {
                for (int32_t c = 1; c <= nact; ++c) X(IS(nbound + c)) = Z(c);
                break;
            }
            // Step towards the solve; variables at or beyond a bound go to it.
            alpha = std::max(alpha, 0.0);
            for (int32_t c = 1; c <= nact; ++c) {
                const int32_t j = IS(nbound + c);
                X(j) += alpha * (Z(c) - X(j));
            }
            int32_t c = 1;
            while (c <= n - nbound) {
                const int32_t j = IS(nbound + c);
                const bool limiting = (c == limit);
                if (limiting || X(j) <= BL(j) || X(j) >= BU(j)) {
                    const bool lower = limiting ? (Z(c) < BL(j) || (Z(c) <= BL(j) && X(j) <= BL(j))) : X(j) <= BL(j);
                    X(j) = lower ? BL(j) : BU(j);
                    // Move entry nbound+c to the bound list at position nbound+1.
                    for (int32_t k = nbound + c; k > nbound + 1; --k) IS(k) = IS(k - 1);
                    IS(nbound + 1) = lower ? -j : j;
                    ++nbound;
                    limit = limit > c ? limit - 1 : (limit == c ? 0 : limit);
                    // zz no longer lines up with the free list: recompute next pass.
                    break;
                }
                ++c;
            }
            // Any further variables at their bounds are caught by the next check.
            bool more = false;
            for (int32_t k = nbound + 1; k <= n; ++k) {
                const int32_t j = IS(k);
                if (X(j) <= BL(j) || X(j) >= BU(j)) more = true;
            }
            while (more) {
                more = false;
                for (int32_t k = nbound + 1; k <= n; ++k) {
                    const int32_t j = IS(k);
                    if (X(j) <= BL(j) || X(j) >= BU(j)) {
                        const bool lower = X(j) <= BL(j);
                        X(j) = lower ? BL(j) : BU(j);
                        for (int32_t q = k; q > nbound + 1; --q) IS(q) = IS(q - 1);
                        IS(nbound + 1) = lower ? -j : j;
                        ++nbound;
                        more = true;
                        break;
                    }
                }
            }
            if (nbound >= n) break;
        }
        return true;
    };

    // A warm start solves its free set first.
    if (start_mode != 0 && nbound < n) solve_free_set(0, true);

    for (loop_a = 1;; ++loop_a) {
        if (loop_a > 3 * n) {
            message(listing, ">>> BVLS fails to converge! ");
            status = kBvlsNoConvergence;
            return 0.0;
        }
        // Residual r = b - A x (column by column, skipping zero entries of x),
        // objective and gradient w = A^T r.
        for (int32_t i = 1; i <= m; ++i) r[static_cast<std::size_t>(i)] = B(i);
        for (int32_t j = 1; j <= n; ++j) {
            const double xj = X(j);
            if (xj == 0.0) continue;
            const double* column = a + static_cast<std::size_t>(j - 1) * m;
            double* rr = r.data() + 1;
            for (int32_t i = 0; i < m; ++i) rr[i] -= column[i] * xj;
        }
        const double obj = std::sqrt(dot(r.data() + 1, r.data() + 1, m));
        for (int32_t j = 1; j <= n; ++j) W(j) = dot(a + static_cast<std::size_t>(j - 1) * m, r.data() + 1, m);
        if (obj <= kConvergence * bnorm || (loop_a > 1 && nbound == 0)) {
            IS(n + 1) = nbound;
            W(1) = obj;
            return obj;
        }

        // Kuhn-Tucker test: a bound variable whose gradient points into the box may move.
        for (;;) {
            int32_t best = 0;
            double worst = 0.0;
            for (int32_t k = 1; k <= nbound; ++k) {
                const int32_t j = std::abs(IS(k));
                const double score = IS(k) < 0 ? W(j) : -W(j);
                if (score > worst) {
                    worst = score;
                    best = k;
                }
            }
            if (best == 0) {
                IS(n + 1) = nbound;
                W(1) = obj;
                return obj;
            }
            // The variable joins the free set at position nbound.
            const int32_t entry = IS(best);
            const int32_t joined = std::abs(entry);
            std::swap(IS(best), IS(nbound));
            IS(nbound) = joined;
            --nbound;
            if (n - nbound > mn) {
                message(listing, ">>> Too many free variables in BVLS!");
                status = kBvlsTooManyFree;
                return 0.0;
            }
            const bool from_lower = entry < 0;

            if (!solve_free_set(joined, from_lower)) continue;  // repeat the Kuhn-Tucker test
            break;                                                // next pass of the main loop
        }
    }
}

} // namespace mt
