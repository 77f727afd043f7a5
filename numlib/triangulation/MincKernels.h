#pragma once
// The numerical kernels of the minimum-curvature gridding engine: they work on
// one rectangular lattice (the coarse lattice or one block) and know nothing of
// files, blocks or rotation.
//
// The surface u minimises the total squared curvature, i.e. satisfies the
// biharmonic equation D4 u = 0 away from the data (Briggs, I.C., 1974,
// "Machine contouring using minimum curvature", Geophysics 39, 39-48). A node
// whose data lie on it is fixed to the data value; a node with data off it
// gets Briggs' off-node constraint (coefficients B0..B5 below), which solves
// the biharmonic equation with the data value imposed at the data position
// through a Taylor expansion about the node. The equations are solved by
// successive over-relaxation in storage order with free-edge stencils at the
// borders.
//
// A lattice of NC columns and NR rows is stored column index fastest: node
// (i, j), i = 1..NC, j = 1..NR, is element (j - 1) NC + i - 1 of the arrays.
// Values are shifted by the engine so that the smallest data value is 1: the
// value 0 means "no value yet". All arithmetic is single precision.
#include <cstdint>
#include <vector>

namespace triangulation {

// Values per NODE_CONSTRAINT record. While points are added: 1 sum of the
// weights, 2 and 3 the weighted sums of the x and y offsets, 6 the weighted sum
// of the values. After minc_node_constraints: the offsets' means (squared
// distance, xi, eta, -, -, z) and, at interior constrained nodes, B0..B5.
constexpr int kMincRecordValues = 6;

// Node flags.
constexpr int8_t kMincNodeFixed = -1; // keeps its value during relaxation
constexpr int8_t kMincNodeFree = 0;   // no data constraint
// 1..4: an off-node data constraint whose data lie in that quadrant.

// MINC_ADD_POINT: adds the point (X, Y) of value Z (lattice units, node (i, j)
// at X = i + OFFX, Y = j + OFFY) to the record of its nearest node with the
// weight 1 / (P + d^2). A point half-way between two nodes, or up to 0.0001
// beyond half-way, goes to the lower node; points off the lattice are ignored.
void minc_add_point(float x, float y, float z, float offx, float offy, int32_t nc, int32_t nr, float p,
                    float* rec);

// MINC_NODE_CONSTRAINTS: turns the accumulated records into fixed nodes
// (squared mean offset at most 0.0001: U takes the mean value) and off-node
// constraints (flag = quadrant; with SETINIT 1 U also takes the mean value);
// interior constrained nodes (3..NC-2 x 3..NR-2) get Briggs' coefficients.
void minc_node_constraints(int32_t setinit, int32_t nc, int32_t nr, float* u, int8_t* flag, float* rec);

// Work storage of minc_fill_empty, kept by its caller so that no block
// allocates anew.
struct MincFillWork {
    std::vector<float> line;    // max(NC, NR)
    std::vector<float> lattice; // NC x NR
};

// Status of minc_fill_empty when the lattice holds no value at all.
constexpr int32_t kMincFillNothing = -1010;

// The line fill: leading zeros take the first non-zero value, runs of zeros
// between two values are filled linearly, trailing zeros take the last value;
// a line without a value stays as it is.
void minc_line_fill(float* v, int32_t n);

// MINC_FILL_EMPTY: gives every zero node of U a starting value (window
// averages, then row and column line fills, then the mean). Returns 0, or
// kMincFillNothing (U unchanged) when U holds no non-zero value.
int32_t minc_fill_empty(int32_t nc, int32_t nr, float* u, MincFillWork& work);

// Endings of minc_relax.
constexpr int32_t kMincRelaxConverged = -1000; // converged, unchanged sweep or iteration limit
constexpr int32_t kMincRelaxDiverged = -1001;  // the change grew beyond 1.5 times the best
constexpr int32_t kMincRelaxStalled = -1002;   // no new best change for more than K sweeps

// Results of MINC_RELAX; the caller sets the starting values (the engine:
// E0, E, ITER, CODE 0 and OMEGA 1.3), which a lattice below 5 x 5 leaves as
// they are.
struct MincRelaxResult {
    float e0 = 0.0f;     // first change, |M / OMEGA| of the first sweep
    float e = 0.0f;      // last change
    int32_t iter = 0;    // sweeps done
    float omega = 1.3f;  // relaxation factor at the end
    int32_t code = 0;    // ending
};

// MINC_RELAX: successive over-relaxation of the minimum-curvature equations on
// U with the flags and records of minc_node_constraints, the factor adapted
// between sweeps, until convergence (change at most |TOL| after 5 sweeps),
// divergence, a stall or MAXIT sweeps.
void minc_relax(int32_t nc, int32_t nr, float* u, const int8_t* flag, const float* rec, float tol,
                int32_t maxit, MincRelaxResult& result);

// The relaxation factor for the next sweep from the ratio of this sweep's
// change to the last one's: a ratio from 0.8 to 1 raises it by 0.1 while it is
// below 1.6; a ratio above 1 counts in `growth` (which a falling change does
// not reset), and every second one lowers the factor by
// 0.1 trunc(10 ratio - 9.11), to no less than 1, and sets `growth` back to 0.
float minc_next_factor(float ratio, float omega, int32_t& growth);

// One relaxation sweep with factor OMEGA; returns M, the signed change of
// largest magnitude among the interior nodes (a later change replacing an
// earlier one of the same magnitude; changes of 1e8 or more ignored).
// minc_relax_sweep_in_order visits the nodes one by one in storage order.
// minc_relax_sweep (what minc_relax uses) runs bands of rows as the lanes of
// vectors, several bands at once, each row two columns behind the row below
// (a wavefront in which every node sees exactly the values it sees in storage
// order): bands of sixteen rows in one thread where the processor has AVX-512
// and `lanes` is best, else bands of four rows spread over `threads` threads
// (0: as many as the lattice's size and the free processors make worth
// while). The result is the same bit for bit.
enum class MincSweepLanes { best, four };
float minc_relax_sweep_in_order(int32_t nc, int32_t nr, float* u, const int8_t* flag, const float* rec,
                                float omega);
float minc_relax_sweep(int32_t nc, int32_t nr, float* u, const int8_t* flag, const float* rec, float omega,
                       int32_t threads = 0, MincSweepLanes lanes = MincSweepLanes::best);

} // namespace triangulation
