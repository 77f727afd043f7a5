// The exported interpolation routines of both triangulation families (see
// INTTRI.h): COORDS, INTRC0, INTTRI in single precision, COORDS8, INTRC08,
// INTTRI8 in double precision.
#include "numlib/triangulation/INTTRI.h"

#include "numlib/include/quantrel.h"
#include "numlib/support/ExportGuard.h"

namespace {

// COORDS and COORDS8 share this body. Scalars come by address and B must have room for three
// values. A triangle of zero area gives IER 1 and leaves B as it was, so B means something only
// after IER 0.
template <typename T>
void coords_export(const T* xp, const T* yp, const T* x1, const T* x2, const T* x3, const T* y1, const T* y2,
                   const T* y3, T* b, int32_t* ier) {
    *ier = numlib::guarded([&] { return triangulation::COORDS<T>(*xp, *yp, *x1, *x2, *x3, *y1, *y2, *y3, b); });
}

// IST is both input and output: the walk starts there, and a located point leaves I1 in it, so
// passing the same variable again starts the next search close by.
template <typename T>
void inttri_export(const int32_t* n, const T* px, const T* py, const T* x, const T* y, const T* z,
                   const int32_t* list, const int32_t* lptr, const int32_t* lend, int32_t* ist, int32_t* i1,
                   int32_t* i2, int32_t* i3, T* pz, int32_t* ier) {
    *ier = numlib::guarded([&] {
        // A bad N or start node is refused before the arrays are touched; PZ then becomes 0 and I1
        // to I3 keep the caller's values.
        return triangulation::INTTRI<T>(*n, *px, *py, x, y, z, list, lptr, lend, *ist, *i1, *i2, *i3, *pz);
    });
}

template <typename T>
void intrc0_export(const int32_t* n, const T* px, const T* py, const T* x, const T* y, const T* z,
                   const int32_t* list, const int32_t* lptr, const int32_t* lend, int32_t* ist, T* pz, int32_t* ier) {
    // These take the triangle that INTRC0 does not hand back; the caller still gets I1 through
    // IST.
    int32_t i1 = 0;
    int32_t i2 = 0;
    int32_t i3 = 0;
    inttri_export<T>(n, px, py, x, y, z, list, lptr, lend, ist, &i1, &i2, &i3, pz, ier);
}

} // namespace

extern "C" {

// For the triangle (0,0), (1,0), (0,1) and P = (0.25,0.25), B is 0.5, 0.25, 0.25.
QUANTREL_API void COORDS(const float* xp, const float* yp, const float* x1, const float* x2, const float* x3,
                         const float* y1, const float* y2, const float* y3, float* b, int32_t* ier) {
    coords_export<float>(xp, yp, x1, x2, x3, y1, y2, y3, b, ier);
}

// P may lie outside the triangle: in the same one, (1,1) gives B = -1, 1, 1, with no clamping.
QUANTREL_API void COORDS8(const double* xp, const double* yp, const double* x1, const double* x2, const double* x3,
                          const double* y1, const double* y2, const double* y3, double* b, int32_t* ier) {
    coords_export<double>(xp, yp, x1, x2, x3, y1, y2, y3, b, ier);
}

// A point outside the hull still gets a value, with IER 1: below that triangle at (0.25,-1), PZ is
// 0.75 Z(1) + 0.25 Z(2).
QUANTREL_API void INTRC0(const int32_t* n, const float* px, const float* py, const float* x, const float* y,
                         const float* z, const int32_t* list, const int32_t* lptr, const int32_t* lend, int32_t* ist,
                         float* pz, int32_t* ier) {
    intrc0_export<float>(n, px, py, x, y, z, list, lptr, lend, ist, pz, ier);
}

QUANTREL_API void INTRC08(const int32_t* n, const double* px, const double* py, const double* x, const double* y,
                          const double* z, const int32_t* list, const int32_t* lptr, const int32_t* lend,
                          int32_t* ist, double* pz, int32_t* ier) {
    intrc0_export<double>(n, px, py, x, y, z, list, lptr, lend, ist, pz, ier);
}

// Test IER before using I3 as an index: it is 0 for a point outside the hull.
QUANTREL_API void INTTRI(const int32_t* n, const float* px, const float* py, const float* x, const float* y,
                         const float* z, const int32_t* list, const int32_t* lptr, const int32_t* lend, int32_t* ist,
                         int32_t* i1, int32_t* i2, int32_t* i3, float* pz, int32_t* ier) {
    inttri_export<float>(n, px, py, x, y, z, list, lptr, lend, ist, i1, i2, i3, pz, ier);
}

// LIST and LPTR need 6N-12 entries, 18 for N = 5, and LEND needs N.
QUANTREL_API void INTTRI8(const int32_t* n, const double* px, const double* py, const double* x, const double* y,
                          const double* z, const int32_t* list, const int32_t* lptr, const int32_t* lend,
                          int32_t* ist, int32_t* i1, int32_t* i2, int32_t* i3, double* pz, int32_t* ier) {
    inttri_export<double>(n, px, py, x, y, z, list, lptr, lend, ist, i1, i2, i3, pz, ier);
}

} // extern "C"
