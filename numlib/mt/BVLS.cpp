// Bounded-variable least squares: min ||A x - b|| subject to bl <= x <= bu, by
// the active-set method of Stark and Parker (1995, "Bounded-variable
// least-squares: an algorithm and applications", Computational Statistics 10,
// 129-141). Variables move between the set held at a bound and the free set;
// each free set is solved by Householder least squares, kept factored while
// variables join it; an infeasible solve is followed along the segment from the
// current point up to the first bound it meets.
//
// istate(1..nbound) names the bound variables (+j at the upper, -j at the lower
// bound), istate(nbound+1..n) the free ones in order of joining; istate(n+1) =
// nbound.
#include <algorithm>
#include <cmath>
#include <vector>

#include "numlib/mt/RHOPLUS_STATE.h"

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

    std::vector<double> r(static_cast<std::size_t>(m) + 1);

    // The free set's least-squares problem, min || A_F z - (b - A_B x_B) ||, is
    // kept factored by Householder reflections (as LSQ_SOLVE forms them), its
    // columns in order of joining: a variable that joins adds one column (its
    // reflections applied, one new reflection formed) instead of a new
    // factorization; any other change of the free set refactors it.
    std::vector<double> head(static_cast<std::size_t>(mn) + 2), half(static_cast<std::size_t>(mn) + 2);
    std::vector<double> qtb(static_cast<std::size_t>(m)), saved_qtb, column(static_cast<std::size_t>(m));
    std::vector<int32_t> order;  // the variable of each factored column
    int32_t k_done = 0;
    bool valid = false;
    const auto col = [&](int32_t c) { return act + static_cast<std::size_t>(c - 1) * m; };
    // Applies reflection c to the vector v (rows c..m).
    const auto reflect_one = [&](double* v, int32_t c) {
        const double* h = col(c);
        const int32_t below = m - c;
        const double t = head[static_cast<std::size_t>(c)] * v[c - 1] + (below > 0 ? dot(h + c, v + c, below) : 0.0);
        const double f = t / half[static_cast<std::size_t>(c)];
        v[c - 1] -= f * head[static_cast<std::size_t>(c)];
        for (int32_t i = c; i < m; ++i) v[i] -= f * h[i];
    };
    // Appends the reflected column v as column k_done + 1 and forms its reflection.
    const auto append = [&](const double* v) -> bool {
        const int32_t c = k_done + 1;
        double* h = col(c);
        std::copy_n(v, m, h);
        const double sq = dot(h + (c - 1), h + (c - 1), m - c + 1);
        if (sq == 0.0) return false;
        const double root = std::sqrt(sq);
        const double qv = h[c - 1] >= 0.0 ? -root : root;
        head[static_cast<std::size_t>(c)] = h[c - 1] - qv;
        h[c - 1] = qv;
        half[static_cast<std::size_t>(c)] = std::fabs(qv * head[static_cast<std::size_t>(c)]);
        k_done = c;
        return true;
    };
    // Refactors from column `first` on (the reflections before it stay): the
    // right-hand side afresh, then the columns of `order` from `first` on.
    const auto rebuild_from = [&](int32_t first) -> bool {
        valid = false;
        for (int32_t i = 1; i <= m; ++i) qtb[static_cast<std::size_t>(i - 1)] = B(i);
        for (int32_t k = 1; k <= nbound; ++k) {
            const int32_t j = std::abs(IS(k));
            const double xj = X(j);
            if (xj == 0.0) continue;
            const double* aj = a + static_cast<std::size_t>(j - 1) * m;
            for (int32_t i = 0; i < m; ++i) qtb[static_cast<std::size_t>(i)] -= aj[i] * xj;
        }
        k_done = first - 1;
        for (int32_t c = 1; c <= k_done; ++c) reflect_one(qtb.data(), c);
        for (std::size_t p = static_cast<std::size_t>(first - 1); p < order.size(); ++p) {
            std::copy_n(a + static_cast<std::size_t>(order[p] - 1) * m, m, column.data());
            for (int32_t c = 1; c <= k_done; ++c) reflect_one(column.data(), c);
            if (!append(column.data())) return false;
            reflect_one(qtb.data(), k_done);
        }
        valid = true;
        return true;
    };
    const auto refactor = [&]() -> bool {
        order.clear();
        for (int32_t p = n; p > nbound; --p) order.push_back(IS(p));
        return rebuild_from(1);
    };
    const auto add = [&](int32_t j) -> bool {
        std::copy_n(a + static_cast<std::size_t>(j - 1) * m, m, column.data());
        for (int32_t c = 1; c <= k_done; ++c) reflect_one(column.data(), c);
        saved_qtb = qtb;
        const double xj = X(j);
        for (int32_t i = 0; i < m; ++i) qtb[static_cast<std::size_t>(i)] += xj * column[static_cast<std::size_t>(i)];
        if (!append(column.data())) {
            qtb = saved_qtb;
            valid = false;
            return false;
        }
        reflect_one(qtb.data(), k_done);
        order.push_back(j);
        return true;
    };
    // Back substitution R z = Q^T rhs into zz(1..k_done).
    const auto back_substitute = [&]() -> bool {
        for (int32_t i = k_done; i >= 1; --i) {
            double r = qtb[static_cast<std::size_t>(i - 1)];
            for (int32_t c = i + 1; c <= k_done; ++c) r -= col(c)[i - 1] * zz[c - 1];
            const double d = col(i)[i - 1];
            if (d == 0.0) return false;
            zz[i - 1] = r / d;
        }
        return true;
    };
    // Moves free variable j to the bound list (at the lower bound when `lower`).
    const auto to_bound = [&](int32_t j, bool lower) {
        X(j) = lower ? BL(j) : BU(j);
        int32_t p = nbound + 1;
        while (p <= n && IS(p) != j) ++p;
        for (int32_t q = p; q > nbound + 1; --q) IS(q) = IS(q - 1);
        IS(nbound + 1) = lower ? -j : j;
        ++nbound;
    };

    // Free-set solves from the current iterate until it is feasible. `joined`
    // (0: none) is the variable that just left its bound; when its solved value
    // lies on the wrong side of that bound (or the solve is singular) it goes
    // back, its gradient entry is cleared and false is returned.
    const auto solve_free_set = [&](int32_t joined, bool from_lower) -> bool {
        bool first_solve = joined != 0;
        for (;;) {
            const bool incremental = first_solve && valid;
            bool ok = incremental ? add(joined) : (valid ? true : refactor());
            ok = ok && back_substitute();
            if (first_solve) {
                first_solve = false;
                const double znew = zz[k_done - 1];  // the joined variable is the last column
                const bool wrong_side = from_lower ? znew <= BL(joined) : znew >= BU(joined);
                if (!ok || wrong_side) {
                    // Back to its bound; the gradient entry no longer lets it in.
                    if (ok && incremental) {
                        order.pop_back();
                        --k_done;
                        qtb = saved_qtb;
                    } else {
                        valid = false;
                    }
                    IS(nbound + 1) = from_lower ? -joined : joined;
                    ++nbound;
                    X(joined) = from_lower ? BL(joined) : BU(joined);
                    W(joined) = 0.0;
                    return false;
                }
            } else if (!ok) {
                valid = false;
                break;  // keep the last feasible iterate
            }
            // The largest step towards the solve that keeps every free variable feasible.
            const int32_t nact = k_done;
            double alpha = 2.0;
            int32_t limit = 0;
            for (int32_t c = 1; c <= nact; ++c) {
                const int32_t j = order[static_cast<std::size_t>(c - 1)];
                const double z = zz[c - 1];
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
                for (int32_t c = 1; c <= nact; ++c) X(order[static_cast<std::size_t>(c - 1)]) = zz[c - 1];
                break;
            }
            alpha = std::max(alpha, 0.0);
            for (int32_t c = 1; c <= nact; ++c) {
                const int32_t j = order[static_cast<std::size_t>(c - 1)];
                X(j) += alpha * (zz[c - 1] - X(j));
            }
            // The limiting variable, and any other at or beyond a bound, goes to
            // it; the factorization is rebuilt from the first column that left.
            const std::vector<int32_t> columns = order;
            order.clear();
            int32_t first_left = 0;
            for (int32_t c = 1; c <= nact; ++c) {
                const int32_t j = columns[static_cast<std::size_t>(c - 1)];
                const bool leaves = c == limit || X(j) <= BL(j) || X(j) >= BU(j);
                if (!leaves) {
                    order.push_back(j);
                    continue;
                }
                to_bound(j, c == limit ? zz[c - 1] < BL(j) : X(j) <= BL(j));
                if (first_left == 0) first_left = c;
            }
            if (nbound >= n) {
                valid = false;
                break;
            }
            if (!rebuild_from(first_left)) {
                valid = false;
                break;  // a dependent free set: keep the last feasible iterate
            }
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
        // Only the bound variables' entries are tested; a free variable's entry
        // is 0 at its free-set optimum and is written as such.
        for (int32_t k = nbound + 1; k <= n; ++k) W(IS(k)) = 0.0;
        for (int32_t k = 1; k <= nbound; ++k) {
            const int32_t j = std::abs(IS(k));
            W(j) = dot(a + static_cast<std::size_t>(j - 1) * m, r.data() + 1, m);
        }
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
