// ADDCST: constraint curves on the single-precision triangulation of TRMESH.
// The arithmetic is in single precision and the swap test reads the single
// family's tolerance, as the family's callers compare results with their own.
#include <cstdint>

#include "numlib/include/quantrel.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/triangulation/ConstraintCurves.h"

extern "C" QUANTREL_API void ADDCST(const int32_t* ncc, const int32_t* lcc, const int32_t* n, const float* x,
                                    const float* y, int32_t* list, int32_t* lptr, int32_t* lend, int32_t* ier) {
    using namespace triangulation;
    // The only exception the body can meet is a failed allocation: work space.
    *ier = numlib::guarded([&] { return ADD_CONSTRAINT_WORK<float>(*ncc, lcc, *n, x, y, list, lptr, lend); },
                           kConstraintNoRoom);
}
