#pragma once
// TRLIST: the triangles of an adjacency-list triangulation (Renka's TRLIST of
// TRIPACK, ACM TOMS Algorithm 751), optionally with the neighbouring triangle
// and the arc number of each side, and grouped by constraint region.
//
// Column J of LTRI (NROW rows) is triangle J:
//   rows 1-3  the vertices, counterclockwise, the smallest index first;
//   rows 4-6  (NROW 6 or 9) row I+3: the triangle across the side opposite
//             vertex I, 0 when that side is a boundary arc;
//   rows 7-9  (NROW 9) row I+6: the number of the arc opposite vertex I, arcs
//             numbered 1..NA in the order they are first met.
// The triangles are listed by their smallest vertex; those inside constraint
// regions (all three vertices on one curve, in increasing order counterclockwise,
// so inside the region to the left of the curve) come after all others, region
// by region, LCT(J) being the column of curve J's first triangle.
//
// The triangles are found in two passes over the nodes N1 (pass 1 from node 1,
// pass 2 from the first constraint node), each from the consecutive neighbours
// N2, N3 of N1 above N1. A side's neighbour triangle, already stored when its
// smallest vertex is not above N1, is looked up among the stored columns; a side
// whose neighbour comes later is filled when that one is stored. The columns of
// each pass are in increasing order of their first vertex, so the lookup is a
// binary search for the first vertex and a scan of that vertex's few
// triangles, latest first: the same triangle the search of every stored column
// from the last down would find.
#include <cstdint>

#include "numlib/triangulation/TriangulationLists.h"

namespace triangulation {

// Statuses of TRLIST besides 0 (NT is 0 with either).
constexpr int32_t kTrlistBadArguments = 1; // NCC < 0, NROW not 3, 6 or 9, N < 3 or beyond kMaxNodes, a
                                           // curve of fewer than 3 nodes, LCC(1) < 1
constexpr int32_t kTrlistInvalidLists = 2; // a node is another's neighbour but not the reverse, or the lists
                                           // hold an index outside the nodes or entries, or do not close

// LTRI needs NROW x (2N-5) entries (the largest possible triangle count),
// LCT NCC entries, LIST and LPTR 6N-12.
int32_t TRLIST_WORK(int32_t ncc, ConstIndexView lcc, int32_t n, ConstIndexView list, ConstIndexView lptr,
                    ConstIndexView lend, int32_t nrow, int32_t& nt, int32_t* ltri, IndexView lct);

// Columns LTRI can need for N nodes.
inline std::ptrdiff_t triangle_capacity(std::ptrdiff_t n) { return n < 3 ? 0 : 2 * n - 5; }

} // namespace triangulation
