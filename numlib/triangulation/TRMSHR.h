#pragma once
// Triangulation of the nodes of a logically rectangular lattice (TRMSHR in
// single precision, TRMSHR8 in double precision), after Renka's lattice
// routine of TRIPACK (ACM TOMS Algorithm 751), without point location.
//
// Node K = (J-1) NX + I is column I of row J; node K+1 is the next node of the
// row and K+NX the node of the next row, which lies below (the rows run
// downwards, as in a grid stored from its top-left corner), so that every cell
// (K, K+NX, K+NX+1, K+1) is a counterclockwise convex quadrilateral.
//  1. The lists are written node by node, each node's neighbours in the lattice
//     directions counterclockwise (up, up-left, left, down-left, down,
//     down-right, right, up-right), each cell crossed by one diagonal: with
//     NIT = 0 always K+1 to K+NX, otherwise K to K+NX+1 unless the swap test
//     prefers K+1 to K+NX (each cell is then first checked to be strictly
//     convex).
//  2. With NIT >= 1 the boundary is made convex: walking it counterclockwise,
//     every reflex node C between O and S is closed off by the arc O-S, until
//     a walk adds no arc.
//  3. With NIT >= 2, passes of swap tests over the interior arcs (the cell
//     diagonals are not tested again in the first pass) until a pass swaps
//     nothing or NIT passes are made.
#include <cstdint>

#include "numlib/triangulation/TriangulationLists.h"

namespace triangulation {

// Statuses of TRMSHR and TRMSHR8 besides 0; a positive status K names the
// upper-left node of the first cell that is not a strictly convex
// counterclockwise quadrilateral.
constexpr int32_t kLatticeArgumentsOutOfRange = -1; // NX < 2, NY < 2, NIT < 0, or more than kMaxNodes nodes
constexpr int32_t kLatticeStillSwapping = -2;       // the last allowed pass still swapped (the lists are valid)

// The routine of both families. NIT: in the passes allowed, out the passes
// made. LIST and LPTR need 6N-12 entries, LEND N.
template <typename T>
int32_t TRMSHR_WORK(int32_t nx, int32_t ny, OneBased<const T> x, OneBased<const T> y, int32_t& nit, IndexView list,
                    IndexView lptr, IndexView lend, int32_t& lnew);

extern template int32_t TRMSHR_WORK<float>(int32_t, int32_t, OneBased<const float>, OneBased<const float>,
                                           int32_t&, IndexView, IndexView, IndexView, int32_t&);
extern template int32_t TRMSHR_WORK<double>(int32_t, int32_t, OneBased<const double>, OneBased<const double>,
                                            int32_t&, IndexView, IndexView, IndexView, int32_t&);

} // namespace triangulation
