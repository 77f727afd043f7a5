// The double-precision Delaunay triangulation: TRMESH8 triangulates the nodes
// in the order given (no node is dropped, moved or reordered, so node i of the
// lists is point i of the caller's arrays); ADDNOD8 adds one node. Their
// arithmetic is in double precision and their swap tolerance and random seeds
// are the double family's own.
#include <cstdint>

#include "numlib/include/quantrel.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/triangulation/DelaunayBuilder.h"

namespace triangulation {
namespace {

int32_t triangulate_double(int32_t n, const double* x, const double* y, int32_t* list, int32_t* lptr,
                           int32_t* lend, int32_t& lnew) {
    if (n < 3) return kTooFewNodes;
    set_swap_tolerance<double>();
    if (n > kMaxNodes) return kNoWorkMemory;
    return build_in_order<double>(n, OneBased<const double>(x, n), OneBased<const double>(y, n),
                                        IndexView(list, list_capacity(n)), IndexView(lptr, list_capacity(n)),
                                        IndexView(lend, n), lnew);
}

} // namespace
} // namespace triangulation

extern "C" {

QUANTREL_API void TRMESH8(const int32_t* n, const double* x, const double* y, const double* /*w*/, int32_t* list,
                          int32_t* lptr, int32_t* lend, int32_t* lnew, int32_t* ier) {
    *ier = numlib::guarded([&] { return triangulation::triangulate_double(*n, x, y, list, lptr, lend, *lnew); });
}

QUANTREL_API void ADDNOD8(const int32_t* k, const double* xk, const double* yk, const double* wk, const int32_t* ist,
                          const int32_t* ncc, int32_t* lcc, int32_t* n, double* x, double* y, double* w,
                          int32_t* list, int32_t* lptr, int32_t* lend, int32_t* lnew, int32_t* ier) {
    using namespace triangulation;
    *ier = numlib::guarded([&] {
        const int32_t nodes = *n;
        // LNEW of a valid triangulation of N nodes lies in 7..6N-11.
        if (nodes < 3 || nodes >= kMaxNodes || *lnew < 7 || *lnew > list_capacity(nodes) + 1)
            return kArgumentOutOfRange;
        const std::ptrdiff_t room = nodes + 1;
        return ADD_NODE_WORK<double, double>(*k, *xk, *yk, *wk, *ist, *ncc, IndexView(lcc, *ncc > 0 ? *ncc : 0), *n,
                                             OneBased<double>(x, room), OneBased<double>(y, room),
                                             OneBased<double>(w, room), IndexView(list, list_capacity(room)),
                                             IndexView(lptr, list_capacity(room)), IndexView(lend, room), *lnew);
    });
}

} // extern "C"
