// ADDCST8: constraint curves on the double-precision triangulation of TRMESH8
// (the main program's polyface items). The arithmetic is in double precision
// and the swap test reads the double family's tolerance.
#include <cstdint>

#include "numlib/include/quantrel.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/triangulation/ConstraintCurves.h"

extern "C" QUANTREL_API void ADDCST8(const int32_t* ncc, const int32_t* lcc, const int32_t* n, const double* x,
                                     const double* y, int32_t* list, int32_t* lptr, int32_t* lend, int32_t* ier) {
    using namespace triangulation;
    // The only exception the body can meet is a failed allocation: work space.
    *ier = numlib::guarded([&] { return ADD_CONSTRAINT_WORK<double>(*ncc, lcc, *n, x, y, list, lptr, lend); },
                           kConstraintNoRoom);
}
