// REORDR and REORDR8 (see REORDR.h) and their exports.
#include "numlib/triangulation/REORDR.h"

#include <utility>

#include "numlib/include/quantrel.h"
#include "numlib/support/ExportGuard.h"

namespace triangulation {

namespace {

// Waiting ranges: the smaller part is always sorted first, so fewer than
// log2(2^31) ranges ever wait.
constexpr int kRangeStack = 128;

// The flag is a threshold, so 2 moves a and b but not c, and 0 or less moves nothing and leaves
// ind as the only result. Each later call relies on ind still holding the permutation after the
// earlier one.
template <typename T>
void permute_by_flag(int32_t n, int32_t iflag, OneBased<T> a, OneBased<T> b, OneBased<T> c, IndexView ind) {
    if (iflag >= 1) PERMUTE_BY_INDEX<T>(n, ind, a);
    if (iflag >= 2) PERMUTE_BY_INDEX<T>(n, ind, b);
    if (iflag >= 3) PERMUTE_BY_INDEX<T>(n, ind, c);
}

} // namespace

void SORT_INDEX8(int32_t n, OneBased<const double> a, IndexView ind) {
    // Starting from the identity makes ind a valid permutation at every exchange, and already the
    // answer when n is 1.
    for (int32_t i = 1; i <= n; ++i) ind(i) = i;
    if (n < 2) return;
    std::pair<int32_t, int32_t> stack[kRangeStack];
    int top = 0;
    int32_t l = 1;
    int32_t r = n;
    for (;;) {
        while (l < r) {
            int32_t i = l;
            int32_t j = r;
            const int32_t middle = (l + r) / 2;
            // The key is copied because the exchanges below can move ind(middle) during the pass.
            const double pivot = a(ind(middle));
            do {
                // The bounds only matter for keys that compare with nothing (NaN).
                while (i < r && a(ind(i)) < pivot) ++i;
                while (j > l && a(ind(j)) > pivot) --j;
                // Stepping past i = j as well is what ends the pass. Keys 3, 1, 2 have pivot 1: i
                // stops at 1, j at 2, ind becomes 2, 1, 3, and i = 2, j = 1 leave the loop.
                if (i <= j) {
                    if (i != j) std::swap(ind(i), ind(j));
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (j < middle) {
                stack[top++] = {i, r};
                r = j;
            } else {
                stack[top++] = {l, j};
                l = i;
            }
        }
        // One-key ranges are stacked too; the while test skips them once popped.
        if (top == 0) return;
        --top;
        l = stack[top].first;
        r = stack[top].second;
    }
}

void REORDR(int32_t n, int32_t iflag, OneBased<float> a, OneBased<float> b, OneBased<float> c, IndexView ind) {
    if (n < 1) return;
    // The sort must come first, since it reads the keys in a that the permutation then moves.
    SORT_INDEX_REAL(n, a, ind);
    permute_by_flag<float>(n, iflag, a, b, c, ind);
}

void REORDR8(int32_t n, int32_t iflag, OneBased<double> a, OneBased<double> b, OneBased<double> c, IndexView ind) {
    if (n < 1) return;
    SORT_INDEX8(n, a, ind);
    permute_by_flag<double>(n, iflag, a, b, c, ind);
}

} // namespace triangulation

namespace {

// The companion arrays are only touched when IFLAG asks for them.
template <typename T>
numlib::OneBased<T> array_for(T* values, int32_t n, bool used) {
    // An unused array becomes an empty view, so its pointer is never looked at.
    return numlib::OneBased<T>(used ? values : nullptr, used ? n : 0);
}

} // namespace

extern "C" {

QUANTREL_API void REORDR(const int32_t* n, const int32_t* iflag, float* a, float* b, float* c, int32_t* ind) {
    numlib::guarded([&] {
        const int32_t count = *n;
        if (count < 1) return 0;
        // Array a is passed whatever the flag, because its keys are always read.
        triangulation::REORDR(count, *iflag, array_for(a, count, true), array_for(b, count, *iflag >= 2),
                              array_for(c, count, *iflag >= 3), triangulation::IndexView(ind, count));
        return 0;
    });
}

QUANTREL_API void REORDR8(const int32_t* n, const int32_t* iflag, double* a, double* b, double* c, int32_t* ind) {
    numlib::guarded([&] {
        const int32_t count = *n;
        if (count < 1) return 0;
        triangulation::REORDR8(count, *iflag, array_for(a, count, true), array_for(b, count, *iflag >= 2),
                               array_for(c, count, *iflag >= 3), triangulation::IndexView(ind, count));
        return 0;
    });
}

} // extern "C"
