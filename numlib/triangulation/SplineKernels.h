#pragma once
// The numeric kernels of the multigrid B-spline gridding (SPLN2G8): a uniform
// quadratic tensor B-spline surface fitted coarse to fine as the penalised
// least-squares problem
//     (K + LAMBDA S) c = B
// where K and B are the normal equations of the data (sum over the points of
// the products of their nine basis weights, and of weight times value) and S
// is half the Hessian of the discrete thin-plate energy
//     E(c) = sum (c(r,s-1) - 2c(r,s) + c(r,s+1))^2 + sum (c(r-1,s) - 2c(r,s) + c(r+1,s))^2
//          + 2 sum (c(r,s) - c(r,s+1) - c(r+1,s) + c(r+1,s+1))^2
// over the whole lattice, ghost nodes included (the multilevel B-spline idea
// of Lee, Wolberg and Shin, 1997, solved here by over-relaxed Gauss-Seidel).
//
// Coordinates are in output-grid cells: output node (column p, row q) lies at
// x = p - 1, y = q - 1. A level of node spacing H has a lattice (the
// SPLINE_LATTICE) of NX x NY interior nodes and one ghost row and column on
// every side: (NX + 2) x (NY + 2) single-precision coefficients stored row by
// row, 0-based (row r = 0..NY+1, column s = 0..NX+1), node (r, s) at
// x = (s - 1) H, y = (r - 1) H. The surface is
//     f(x, y) = sum c(r, s) b(y/H + 1 - r) b(x/H + 1 - s)
// with b the centred uniform quadratic B-spline: at lattice coordinate u the
// nearest node is K = int(u + 0.5), t = u + 0.5 - K, and nodes K - 1, K, K + 1
// weigh 0.5 (1 - t)^2, 1 - (the other two), 0.5 t^2.
//
// SPLINE_NORMAL_MATRIX: the nine couplings of each node with the nodes at row
// offset 0..2 and column offset 0..2 (entry 3 dr + dc). The coupling of any two
// nodes at most two rows and two columns apart is entry 3|dr| + |dc| of the one
// of the two with the smaller row and the smaller column (for a tensor-product
// spline the couplings across both diagonals of a 2 x 2 block are equal), so
// nine entries per node hold the whole symmetric matrix. The nine entries are
// kept as nine planes of the lattice's shape, entry e of node (r, s) at
// k[e * nodes + r * (NX + 2) + s], so that the relaxation reads them in
// contiguous runs.
//
// None of these routines is exported; they work in caller-provided storage and
// keep no state.
#include <cstddef>
#include <cstdint>

namespace triangulation {

// Most levels a gridding run uses.
constexpr int32_t kSplineMaxLevels = 32;
// Entries of the normal matrix per node.
constexpr int32_t kSplineCouplings = 9;

// Nodes of the lattice of NX x NY interior nodes, ghosts included.
inline std::size_t spline_lattice_nodes(int32_t nx, int32_t ny) {
    return static_cast<std::size_t>(nx + 2) * static_cast<std::size_t>(ny + 2);
}

// Interior nodes along an axis of `cells` output cells at spacing `h`: the
// fewest nodes from 0 whose last one reaches `cells` (int(cells/h + 1), plus
// one when that falls short).
int32_t spline_level_nodes(double cells, double h);

// SPLINE_LEVELS: the number of levels NLEV and their spacings HTAB(1..NLEV)
// (HTAB[0] the coarsest, 2^(NLEV-1) H, HTAB[NLEV-1] = H) for a grid from X0 to
// X1 and Y0 to Y1 (node indices) at spacing H: the spacing is doubled while the
// doubled lattice keeps at least 10 nodes both ways, at most MAXLEV levels.
void SPLINE_LEVELS(double x0, double x1, double y0, double y1, double h, int32_t& nlev, double* htab,
                   int32_t maxlev);

// SPLINE_PLANE_START: solves the least-squares plane z = a + b x + c y from the
// data sums M (M[0] n, M[1] sum x^2, M[2] sum y^2, M[3] sum x, M[4] sum xy,
// M[6] sum y) and V (sum z, sum xz, sum yz) by symmetric elimination, leaves
// (a, b, c) in V and the factors in M, and sets every node of the lattice C
// (ghosts included) to the plane at the node. Data on one straight line leave
// the slope across the line undetermined: it is taken as 0 (and both slopes
// when the points coincide), so that the start stays finite.
void SPLINE_PLANE_START(float* c, int32_t nx, int32_t ny, double h, double* m, double* v);

// SPLINE_REFINE: the starting values of the finer lattice C1 (spacing H1) from
// the coarser spline C0 (spacing H0): every fine interior node gets the coarse
// spline's value there (double sums, stored in single precision) through WORK
// (a lattice of the fine size), which is then copied whole into C1. C1 may be
// the same array as C0. The ghost nodes of C1 are left at 0 for
// SPLINE_VALUES_TO_COEFFICIENTS to set.
void SPLINE_REFINE(const float* c0, int32_t nx0, int32_t ny0, double h0, float* c1, int32_t nx1, int32_t ny1,
                   double h1, float* work);

// SPLINE_VALUES_TO_COEFFICIENTS: turns the interior values of C into the
// coefficients of the spline that interpolates them, row by row and then column
// by column (ghost columns included), each line solved by tridiagonal
// elimination with its end values kept and its ghosts extrapolated linearly
// (2 c1 - c2). WORK holds at least 2 max(NX, NY) reals.
void SPLINE_VALUES_TO_COEFFICIENTS(float* c, int32_t nx, int32_t ny, float* work);

// Reals of work storage SPLINE_RELAX and SPLINE_MISFIT need for a lattice NX wide.
std::size_t spline_relax_work_size(int32_t nx, int32_t ny);

// SPLINE_RELAX: one over-relaxed Gauss-Seidel sweep of (K + LAMBDA S) c = B over
// every node of the lattice, ghosts included, row by row from row 0 and left to
// right, in single precision: each step OMEGA (g - c), g the Gauss-Seidel
// value, is limited to [-CLAMP, CLAMP] and added. Returns the number of nodes
// whose step exceeded TOL in size (0: converged). WORK holds
// spline_relax_work_size(NX, NY) reals.
int32_t SPLINE_RELAX(float lambda, const float* k, const float* b, float* c, int32_t nx, int32_t ny, float* work,
                     float omega, float tol, float clamp);

// SPLINE_MISFIT: ZZ + sum over the nodes of c (K c - 2 B), each node's term in
// single precision, summed in double: the sum of squared differences between
// the spline and the data that built K, B and ZZ. WORK as for SPLINE_RELAX.
double SPLINE_MISFIT(const float* k, const float* b, const float* c, int32_t nx, int32_t ny, float* work, double zz);

// The spline of lattice C (spacing 1) at interior node (r, s) offset by the
// fractions tx, ty of a cell (0 <= tx, ty <= 1): the 3 x 3 weighted sum in
// double precision. Used by the grid writer and the tests.
double spline_value(const float* c, int32_t nx, int32_t r, int32_t s, double ty, double tx);

} // namespace triangulation
