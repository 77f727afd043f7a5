// The single-precision Delaunay triangulation: TRMESH thins and orders the
// nodes through the bucket step, then triangulates them in their order; ADDNOD
// adds one node to an existing triangulation. The arithmetic of both is in
// single precision, as the family's callers compare results with their own.
#include "numlib/triangulation/TRMESH.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "numlib/include/quantrel.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/triangulation/DelaunayBuilder.h"

namespace triangulation {

namespace {

// Bucket grid: 32767 cell widths over the extent, keys column + 32768 * row.
constexpr float kBucketCells = 32767.0f;
constexpr int32_t kBucketRowStride = 32768;
// Two nodes of one bucket closer than this fraction of the cell in x and in y
// are taken as one.
constexpr float kDuplicateFraction = 0.03125f;

bool collinear_start(OneBased<const float> x, OneBased<const float> y, int32_t a, int32_t b, int32_t c) {
    return LEFT_OF<float>(x(a), y(a), x(b), y(b), x(c), y(c)) && LEFT_OF<float>(x(b), y(b), x(a), y(a), x(c), y(c));
}

} // namespace

int32_t NODE_BUCKET_SORT(int32_t& n, OneBased<float> x, OneBased<float> y, OneBased<float> w, IndexView keys,
                         IndexView ind, IndexView mark) {
    // Bounding box and bucket size.
    float xmin = x(1);
    float xmax = x(1);
    float ymin = y(1);
    float ymax = y(1);
    for (int32_t i = 1; i <= n; ++i) {
        if (!std::isfinite(x(i)) || !std::isfinite(y(i))) return kLocationFailed;
        xmin = std::min(xmin, x(i));
        xmax = std::max(xmax, x(i));
        ymin = std::min(ymin, y(i));
        ymax = std::max(ymax, y(i));
    }
    const float gx = (xmax - xmin) / kBucketCells;
    const float gy = (ymax - ymin) / kBucketCells;
    if (!(gx > 0.0f) || !(gy > 0.0f)) return kCollinearNodes;

    // Bucket keys, sorted.
    for (int32_t i = 1; i <= n; ++i) {
        mark(i) = i;
        keys(i) = static_cast<int32_t>((x(i) - xmin) / gx) + kBucketRowStride * static_cast<int32_t>((y(i) - ymin) / gy);
    }
    SORT_INDEX<int32_t>(n, keys, ind);
    PERMUTE_BY_INDEX<int32_t>(n, ind, keys);

    // Within each run of equal keys, a member close to an earlier kept member is dropped.
    const float near_x = gx * kDuplicateFraction;
    const float near_y = gy * kDuplicateFraction;
    // (Only the kept members of a run are compared, so a run of many exact
    // duplicates costs no more than its length times the few kept ones.)
    int32_t dropped = 0;
    std::vector<int32_t> kept_in_run;
    for (int32_t run_start = 1; run_start <= n;) {
        int32_t run_end = run_start;
        while (run_end < n && keys(run_end + 1) == keys(run_start)) ++run_end;
        kept_in_run.assign(1, ind(run_start));
        for (int32_t later = run_start + 1; later <= run_end; ++later) {
            const int32_t a = ind(later);
            bool close = false;
            for (const int32_t b : kept_in_run) {
                if (near_x > std::fabs(x(a) - x(b)) && near_y > std::fabs(y(a) - y(b))) {
                    close = true;
                    break;
                }
            }
            if (close) {
                mark(a) = -1;
                ++dropped;
            } else {
                kept_in_run.push_back(a);
            }
        }
        run_start = run_end + 1;
    }
    if (dropped > 0) {
        int32_t kept = 0;
        for (int32_t i = 1; i <= n; ++i) {
            if (mark(i) <= 0) continue;
            ++kept;
            x(kept) = x(i);
            y(kept) = y(i);
            w(kept) = w(i);
        }
        n = kept;
    }
    if (n < 3) return kTriangulationOk;

    // Collinear start: rotating left by one place while nodes 1, 2, 3 are
    // collinear ends at the first R with nodes R+1, R+2, R+3 (cyclically) not
    // collinear; it is done as one rotation by R.
    for (int32_t r = 0; r < n; ++r) {
        if (collinear_start(x, y, r + 1, (r + 1) % n + 1, (r + 2) % n + 1)) continue;
        if (r > 0) {
            std::rotate(x.data(), x.data() + r, x.data() + n);
            std::rotate(y.data(), y.data() + r, y.data() + n);
            std::rotate(w.data(), w.data() + r, w.data() + n);
        }
        return kTriangulationOk;
    }
    return kCollinearNodes;
}

namespace {

int32_t triangulate_single(int32_t& n, float* x_first, float* y_first, float* w_first, int32_t* list_first,
                           int32_t* lptr_first, int32_t* lend_first, int32_t& lnew) {
    set_swap_tolerance<float>();
    if (n < 3) return kTooFewNodes;
    if (n > kMaxNodes) return kNoWorkMemory;
    const OneBased<float> x(x_first, n);
    const OneBased<float> y(y_first, n);
    const OneBased<float> w(w_first, n);
    const IndexView list(list_first, list_capacity(n));
    const IndexView lptr(lptr_first, list_capacity(n));
    const IndexView lend(lend_first, n);

    // The bucket step, with LEND lent for the drop marks.
    try {
        std::unique_ptr<int32_t[]> keys(new int32_t[static_cast<size_t>(n)]);
        std::unique_ptr<int32_t[]> ind(new int32_t[static_cast<size_t>(n)]);
        const int32_t status =
            NODE_BUCKET_SORT(n, x, y, w, IndexView(keys.get(), n), IndexView(ind.get(), n), lend);
        if (status != kTriangulationOk) return status;
    } catch (const std::bad_alloc&) {
        return kNoWorkMemory;
    }
    if (n < 3) {
        for (int32_t k = 1; k <= n; ++k) lend(k) = 0;
        return kTooFewNodes;
    }
    return build_in_order<float>(n, x, y, list, lptr, lend, lnew);
}

} // namespace

} // namespace triangulation

extern "C" {

QUANTREL_API void TRMESH(int32_t* n, float* x, float* y, float* w, int32_t* list, int32_t* lptr, int32_t* lend,
                         int32_t* lnew, int32_t* ier) {
    *ier = numlib::guarded([&] { return triangulation::triangulate_single(*n, x, y, w, list, lptr, lend, *lnew); });
}

QUANTREL_API void ADDNOD(const int32_t* k, const float* xk, const float* yk, const float* wk, const int32_t* ist,
                         const int32_t* ncc, int32_t* lcc, int32_t* n, float* x, float* y, float* w, int32_t* list,
                         int32_t* lptr, int32_t* lend, int32_t* lnew, int32_t* ier) {
    using namespace triangulation;
    *ier = numlib::guarded([&] {
        const int32_t nodes = *n;
        // LNEW of a valid triangulation of N nodes lies in 7..6N-11.
        if (nodes < 3 || nodes >= kMaxNodes || *lnew < 7 || *lnew > list_capacity(nodes) + 1)
            return kArgumentOutOfRange;
        const std::ptrdiff_t room = nodes + 1;
        return ADD_NODE_WORK<float, float>(*k, *xk, *yk, *wk, *ist, *ncc, IndexView(lcc, *ncc > 0 ? *ncc : 0), *n,
                                           OneBased<float>(x, room), OneBased<float>(y, room),
                                           OneBased<float>(w, room), IndexView(list, list_capacity(room)),
                                           IndexView(lptr, list_capacity(room)), IndexView(lend, room), *lnew);
    });
}

} // extern "C"
