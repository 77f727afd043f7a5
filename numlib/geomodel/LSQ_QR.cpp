// LSQ_QR_DECOMPOSE, LSQ_QR_SOLVE: LINPACK's DQRDC and DQRSL (Dongarra, Bunch,
// Moler and Stewart, LINPACK Users' Guide, SIAM 1979, chapter 9), and the three
// reference BLAS level-1 routines they call.
//
// DQRDC factors X P = Q R by Householder reflections I - u u^T / u_1 (u_1
// stored in QRAUX, the rest below the diagonal of X), optionally choosing the
// pivot column by the largest remaining norm (norms downdated, recomputed when
// cancellation makes the downdate unreliable). DQRSL applies Q or Q^T to a
// vector and solves R b = (Q^T y)(1..k), giving residuals and fitted values.
#include "numlib/geomodel/LSQ_QR.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace geomodel {

namespace {

// Squares of magnitudes between these two bounds run from about 6.8e-21 to 1.7e38, well inside the
// range of a double, so DNRM2 may sum them without scaling.
constexpr double kNormSmall = 8.232e-11; // DNRM2's thresholds of its unscaled range
constexpr double kNormLarge = 1.304e19;
constexpr double kDowndate = 0.05;       // DQRDC's norm-downdating test

// Column-major 1-based element.
inline double& el(double* x, int32_t ldx, int32_t i, int32_t j) {
    // The column offset is widened before the multiplication, so tables of more than 2^31 elements
    // still index correctly.
    return x[static_cast<int64_t>(j - 1) * ldx + (i - 1)];
}

// All n rows are exchanged, including the rows of R already finished above the current pivot, so
// that R's columns stay in step with JPVT.
void swap_columns(double* x, int32_t ldx, int32_t n, int32_t a, int32_t b) {
    for (int32_t i = 1; i <= n; ++i) std::swap(el(x, ldx, i, a), el(x, ldx, i, b));
}

} // namespace

double DNRM2(int32_t n, const double* x, int32_t incx) {
    // The four phases of the reference routine: zeros skipped; small values
    // summed scaled by the largest so far; mid-range values summed directly; a
    // large value switches back to a scaled sum.
    if (n <= 0) return 0.0;
    enum class Phase { start, zeros, small, large } next = Phase::start;
    double sum = 0.0, xmax = 0.0;
    // Positions are 1-based and advance by incx up to this bound: n = 3 and incx = 2 give 6, so
    // positions 1, 3 and 5 are read.
    const int64_t nn = static_cast<int64_t>(n) * incx;
    int64_t i = 1;
    // A false result means the vector is used up and sum holds the plain sum of squares, so
    // callers return its root at once. A true result leaves i on the large value, which has not
    // been added yet.
    auto mid_range = [&](int64_t from) -> bool {
        // Sums directly until a value reaches cuthi / n; true when one did (at i).
        const double hitest = kNormLarge / static_cast<double>(n);
        for (int64_t j = from; j <= nn; j += incx) {
            const double v = x[j - 1];
            if (std::fabs(v) >= hitest) {
                i = j;
                return true;
            }
            sum += v * v;
        }
        return false;
    };
    while (i <= nn) {
        const double v = x[i - 1], a = std::fabs(v);
        switch (next) {
        case Phase::start:
            if (a > kNormSmall) {
                if (!mid_range(i)) return std::sqrt(sum);
                goto enter_large;
            }
            next = Phase::zeros;
            xmax = 0.0;
            // The same element still has to be classified as zero, small or mid-range, so it goes
            // through the next case before i advances.
            [[fallthrough]];
        case Phase::zeros:
            if (v == 0.0) break;
            if (a > kNormSmall) {
                if (!mid_range(i)) return std::sqrt(sum);
                goto enter_large;
            }
            next = Phase::small;
            xmax = a;
            sum += (v / xmax) * (v / xmax);
            break;
        case Phase::small:
            if (a > kNormSmall) {
                // In the small phase sum holds squares divided by xmax squared. Multiplying by
                // xmax twice restores plain squares before the direct summation goes on.
                sum = (sum * xmax) * xmax;
                if (!mid_range(i)) return std::sqrt(sum);
                goto enter_large;
            }
            [[fallthrough]];
        case Phase::large:
            if (a <= xmax) {
                sum += (v / xmax) * (v / xmax);
            } else {
                // The old scaled sum is re-expressed in the new, larger scale, and the new value
                // itself contributes 1. For 3 then 4: sum = 1 + 1 * (3/4)^2 = 1.5625, and the
                // final norm is 4 * 1.25 = 5.
                sum = 1.0 + sum * (xmax / v) * (xmax / v);
                xmax = a;
            }
            break;
        }
        i += incx;
        continue;
    // The plain sum is divided by the large value twice, never by its square, which could
    // overflow. This block advances i itself because the jump passes over the increment above.
    enter_large: {
        const double big = x[i - 1];
        next = Phase::large;
        sum = (sum / big) / big;
        xmax = std::fabs(big);
        sum += (big / xmax) * (big / xmax);
        i += incx;
    }
    }
    // Only scaled sums arrive here. A vector of zeros leaves xmax at 0 and so gives 0.
    return xmax * std::sqrt(sum);
}

double DDOT(int32_t n, const double* x, int32_t incx, const double* y, int32_t incy) {
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) sum += x[static_cast<int64_t>(i) * incx] * y[static_cast<int64_t>(i) * incy];
    return sum;
}

void DAXPY(int32_t n, double a, const double* x, int32_t incx, double* y, int32_t incy) {
    if (n <= 0 || a == 0.0) return;
    for (int32_t i = 0; i < n; ++i) y[static_cast<int64_t>(i) * incy] += a * x[static_cast<int64_t>(i) * incx];
}

void LSQ_QR_DECOMPOSE(double* x, int32_t ldx, int32_t n, int32_t p, double* qraux, int32_t* jpvt, double* work,
                      int32_t job) {
    // An empty free range (pu below pl) switches off pivoting and norm tracking, so with job = 0
    // neither JPVT nor WORK is touched.
    int32_t pl = 1, pu = 0;
    if (job != 0) {
        // Initial columns to the front, final columns to the back.
        for (int32_t j = 1; j <= p; ++j) {
            const bool swapj = jpvt[j - 1] > 0, negj = jpvt[j - 1] < 0;
            // The minus sign marks a final column and travels with the entry if a later initial
            // column displaces it, so the backward pass finds it at its new place. With p = 3,
            // JPVT = (0, 1, 0) becomes (2, 1, 3) and pl = 2.
            jpvt[j - 1] = negj ? -j : j;
            if (swapj) {
                if (j != pl) swap_columns(x, ldx, n, pl, j);
                jpvt[j - 1] = jpvt[pl - 1];
                jpvt[pl - 1] = j;
                ++pl;
            }
        }
        pu = p;
        for (int32_t j = p; j >= 1; --j) {
            if (jpvt[j - 1] < 0) {
                jpvt[j - 1] = -jpvt[j - 1];
                if (j != pu) {
                    swap_columns(x, ldx, n, pu, j);
                    std::swap(jpvt[pu - 1], jpvt[j - 1]);
                }
                --pu;
            }
        }
    }
    for (int32_t j = pl; j <= pu; ++j) {
        // During the factorisation QRAUX holds the running norm of each free column still to be
        // reduced, and WORK the norm last computed in full, against which the loss of accuracy is
        // measured.
        qraux[j - 1] = DNRM2(n, &el(x, ldx, 1, j), 1);
        work[j - 1] = qraux[j - 1];
    }

    const int32_t lup = std::min(n, p);
    for (int32_t l = 1; l <= lup; ++l) {
        if (l >= pl && l < pu) {
            double maxnrm = 0.0;
            int32_t maxj = l;
            for (int32_t j = l; j <= pu; ++j)
                if (qraux[j - 1] > maxnrm) {
                    maxnrm = qraux[j - 1];
                    maxj = j;
                }
            if (maxj != l) {
                swap_columns(x, ldx, n, l, maxj);
                // One-way copies are enough, since column l's own norm is not needed again once it
                // is the pivot.
                qraux[maxj - 1] = qraux[l - 1];
                work[maxj - 1] = work[l - 1];
                std::swap(jpvt[maxj - 1], jpvt[l - 1]);
            }
        }
        // Zero means that there is no reflection for this column. It stays so for the last row and
        // for a column that is already zero, and LSQ_QR_SOLVE skips such columns.
        qraux[l - 1] = 0.0;
        if (l == n) continue;

        double nrmxl = DNRM2(n - l + 1, &el(x, ldx, l, l), 1);
        if (nrmxl == 0.0) continue;
        // Giving the norm the sign of the diagonal makes the scaled diagonal non-negative, so
        // adding 1 cannot cancel. Column (3, 4) has norm 5 and gives u = (1.6, 0.8) and R(l,l) =
        // -5.
        if (el(x, ldx, l, l) != 0.0) nrmxl = std::copysign(nrmxl, el(x, ldx, l, l));
        const double scale = 1.0 / nrmxl;
        for (int32_t i = l; i <= n; ++i) el(x, ldx, i, l) *= scale;
        el(x, ldx, l, l) = 1.0 + el(x, ldx, l, l);

        for (int32_t j = l + 1; j <= p; ++j) {
            // With u = (1.6, 0.8) and a column (1, 2), t = -3.2 / 1.6 = -2 and the column becomes
            // (-2.2, 0.4), whose length is unchanged.
            const double t = -DDOT(n - l + 1, &el(x, ldx, l, l), 1, &el(x, ldx, l, j), 1) / el(x, ldx, l, l);
            DAXPY(n - l + 1, t, &el(x, ldx, l, l), 1, &el(x, ldx, l, j), 1);
            if (j < pl || j > pu || qraux[j - 1] == 0.0) continue;
            const double ratio = std::fabs(el(x, ldx, l, j)) / qraux[j - 1];
            // This is the share of the squared norm left below row l: norm 5 with entry 3 gives 1
            // - 0.36 = 0.64 and a new norm of 4. The floor of 0 absorbs rounding.
            const double tt0 = std::max(1.0 - ratio * ratio, 0.0);
            const double grow = qraux[j - 1] / work[j - 1];
            // tt equals 1 exactly when the remaining share, measured against the last full norm,
            // is lost in rounding. The norm is then recomputed from rows l+1 to n.
            const double tt = 1.0 + kDowndate * tt0 * grow * grow;
            if (tt != 1.0) {
                qraux[j - 1] *= std::sqrt(tt0);
            } else {
                qraux[j - 1] = DNRM2(n - l, &el(x, ldx, l + 1, j), 1);
                work[j - 1] = qraux[j - 1];
            }
        }
        // The diagonal has to hold R(l,l), so the first element of u moves to QRAUX.
        qraux[l - 1] = el(x, ldx, l, l);
        el(x, ldx, l, l) = -nrmxl;
    }
}

void LSQ_QR_SOLVE(double* x, int32_t ldx, int32_t n, int32_t k, const double* qraux, const double* y, double* qy,
                  double* qty, double* b, double* rsd, double* xb, int32_t job, int32_t& info) {
    info = 0;
    const bool cqy = job / 10000 != 0;
    // Q^T y is formed whenever one of the last four digits is set, because B, RSD and XB are all
    // built from it. QTY must therefore be a real array of n values even for job = 100.
    const bool cqty = job % 10000 != 0;
    const bool cb = (job % 1000) / 100 != 0;
    const bool cr = (job % 100) / 10 != 0;
    const bool cxb = job % 10 != 0;
    // A column reaching the last row has nothing below it to eliminate, so at most n - 1
    // reflections exist.
    const int32_t ju = std::min(k, n - 1);

    if (ju == 0) {
        const double y1 = y[0];
        if (cqy) qy[0] = y1;
        if (cqty) qty[0] = y1;
        if (cxb) xb[0] = y1;
        if (cb) {
            if (el(x, ldx, 1, 1) == 0.0)
                info = 1;
            else
                b[0] = y1 / el(x, ldx, 1, 1);
        }
        if (cr) rsd[0] = 0.0;
        return;
    }

    // Applies reflection j to v(j..n).
    auto reflect = [&](int32_t j, double* v) {
        if (qraux[j - 1] == 0.0) return;
        // The diagonal of X is lent to the reflection vector and then restored. X is thus written
        // during the call, and two solves must not share it at the same time.
        const double saved = el(x, ldx, j, j);
        el(x, ldx, j, j) = qraux[j - 1];
        const double t = -DDOT(n - j + 1, &el(x, ldx, j, j), 1, v + (j - 1), 1) / el(x, ldx, j, j);
        DAXPY(n - j + 1, t, &el(x, ldx, j, j), 1, v + (j - 1), 1);
        el(x, ldx, j, j) = saved;
    };

    // Both copies are taken before either is transformed, so QY may overwrite Y without spoiling
    // Q^T y.
    if (cqy && qy != y)
        for (int32_t i = 0; i < n; ++i) qy[i] = y[i];
    if (cqty && qty != y)
        for (int32_t i = 0; i < n; ++i) qty[i] = y[i];
    // Q is the product of reflections 1 to ju, so Q y applies the last one first, while Q^T y
    // applies them in rising order.
    if (cqy)
        for (int32_t j = ju; j >= 1; --j) reflect(j, qy);
    if (cqty)
        for (int32_t j = 1; j <= ju; ++j) reflect(j, qty);

    // Q^T y is split here: its first k values feed B and XB, the rest feed RSD. Each part is
    // padded with zeros so that applying Q gives the fitted values and the residuals.
    if (cb && b != qty)
        for (int32_t i = 0; i < k; ++i) b[i] = qty[i];
    if (cxb && xb != qty)
        for (int32_t i = 0; i < k; ++i) xb[i] = qty[i];
    if (cr && k < n && rsd != qty)
        for (int32_t i = k; i < n; ++i) rsd[i] = qty[i];
    if (cxb)
        for (int32_t i = k; i < n; ++i) xb[i] = 0.0;
    if (cr)
        for (int32_t i = 0; i < k; ++i) rsd[i] = 0.0;

    if (cb) {
        // Back substitution by columns: each solved value is removed from the rows above. R = (2
        // 1; 0 4) with right side (4, 8) gives b2 = 2, then b1 = (4 - 2) / 2 = 1. A zero diagonal
        // stops it with only the values after j solved.
        for (int32_t j = k; j >= 1; --j) {
            if (el(x, ldx, j, j) == 0.0) {
                info = j;
                break;
            }
            b[j - 1] /= el(x, ldx, j, j);
            if (j != 1) DAXPY(j - 1, -b[j - 1], &el(x, ldx, 1, j), 1, b, 1);
        }
    }
    if (cr || cxb) {
        for (int32_t j = ju; j >= 1; --j) {
            if (cr) reflect(j, rsd);
            if (cxb) reflect(j, xb);
        }
    }
}

} // namespace geomodel
