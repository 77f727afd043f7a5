#pragma once
// Values of a block model at a point: a rectilinear mesh of NX x NY x NZ cells
// (boundaries XB, YB increasing, ZB decreasing elevations with ZB(1) the top;
// centres XC, YC, ZC; values V(NX, NY, NZ), x fastest, layer 1 on top), with
// PX1..PZ2 padding cells around its core.
//   BICUBIC_CELL_INTERPOLATION      Catmull-Rom through 4 x 4 x 4 cell centres,
//                                   optionally on asinh of the values
//   BILINEAR_CELL_INTERPOLATION     linear between the 8 surrounding centres,
//                                   optionally on log10, coping with missing corners
//   BICUBIC_CELL_INTERPOLATION_OLD  the earlier single-precision cubic on ln
// A cell value below -1e30 is missing; a point that cannot be served gets -1e32.
#include <cstdint>

namespace interp {

// The mesh as the exports receive it (1-based arrays passed as first elements).
struct CellMesh {
    int32_t nx = 0, ny = 0, nz = 0;
    const double *xb = nullptr, *yb = nullptr, *zb = nullptr; // NX+1, NY+1, NZ+1 boundaries
    const double *xc = nullptr, *yc = nullptr, *zc = nullptr; // NX, NY, NZ centres
    const float* v = nullptr;                                 // NX * NY * NZ values
    int32_t px1 = 0, px2 = 0, py1 = 0, py2 = 0, pz1 = 0, pz2 = 0; // padding cells

    float value(int32_t i, int32_t j, int32_t k) const {
        return v[(static_cast<int64_t>(k - 1) * ny + (j - 1)) * nx + (i - 1)];
    }
};

// MODE of the three routines.
constexpr int32_t kCellValueOnly = 0; // the value of the cell that holds the point
constexpr int32_t kCellPlain = 1;     // interpolate the values as they are
// any other MODE: interpolate transformed values

// Each routine sets VALUE to -1e32 first; IX, IY, IZ as described in quantrel.h.
void bicubic_cell_interpolation(int32_t mode, int32_t core, double x, double y, double z, const CellMesh& m,
                                int32_t& ix, int32_t& iy, int32_t& iz, float& value);
void bilinear_cell_interpolation(int32_t mode, int32_t core, double x, double y, double z, const CellMesh& m,
                                 int32_t& ix, int32_t& iy, int32_t& iz, float& value);
void bicubic_cell_interpolation_old(int32_t mode, int32_t core, double x, double y, double z, const CellMesh& m,
                                    int32_t& ix, int32_t& iy, int32_t& iz, float& value);

} // namespace interp
