#pragma once
// Sorting of nodes by a key array, with up to two companion arrays moved
// alike: REORDR (4-byte real keys, Singleton's quicksort of SORT_INDEX) and
// REORDR8 (8-byte real keys, its own middle-pivot quicksort). The two sorts
// order equal keys differently, and the order of equal keys decides the node
// order the triangulation gridding builds from, so each keeps its own.
#include <cstdint>

#include "numlib/triangulation/TriangulationLists.h"

namespace triangulation {

// SORT_INDEX_REAL: IND = the permutation that puts A(1..N) in ascending order
// (A unchanged), by SORT_INDEX on 4-byte real keys.
inline void SORT_INDEX_REAL(int32_t n, OneBased<const float> a, IndexView ind) { SORT_INDEX<float>(n, a, ind); }

// The index sort of REORDR8: IND = the permutation that puts A(1..N) in
// ascending order (A unchanged). A quicksort on A(IND(i)) around the key at the
// middle of each range (integer division), with an explicit stack of ranges and
// no insertion sort: scan I up past keys below the pivot and J down past keys
// above it, exchange IND(I) and IND(J) while I <= J (no exchange when I = J);
// then the part on the side of the middle that is smaller is sorted next and
// the other waits on the stack, so at most about log2 N ranges wait. Equal keys
// end in the order this gives, not their input order.
void SORT_INDEX8(int32_t n, OneBased<const double> a, IndexView ind);

// REORDR: IND from SORT_INDEX_REAL; then A is permuted by IND when IFLAG >= 1,
// B as well when IFLAG >= 2, C as well when IFLAG >= 3. Nothing for N < 1.
void REORDR(int32_t n, int32_t iflag, OneBased<float> a, OneBased<float> b, OneBased<float> c, IndexView ind);

// REORDR8: the same with SORT_INDEX8 on 8-byte reals.
void REORDR8(int32_t n, int32_t iflag, OneBased<double> a, OneBased<double> b, OneBased<double> c, IndexView ind);

} // namespace triangulation
