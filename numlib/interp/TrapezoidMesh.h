#pragma once
// Trapezoid meshes: NX x NY quadrilateral cells whose corners move freely (the
// deformed, topography-following meshes of two-dimensional inversion).
//   NODES(NX+1, NY+1, 2)  node coordinates, plane 1 x, plane 2 y (column-major)
//   TABLE(NX+1, NY+1, 6)  per segment the line a x + b y + c (the signed distance,
//                         positive right of the segment's direction): row-line
//                         segment j of line i in planes 1, 3, 5; column-line
//                         segment k of line j in planes 2, 4, 6
//   XS(NX+1, 4), YS(NY+1, 4)  columns 3, 4: the range of the rotated abscissa u
//                         of each column line and ordinate w of each row line
#include <cstdint>

namespace interp {

struct TrapezoidMesh {
    int32_t nx = 0, ny = 0;
    const double* nodes = nullptr;
    double* table = nullptr;
    const double* xs = nullptr;
    const double* ys = nullptr;
    double sina = 0.0, cosa = 1.0;

    double node_x(int32_t j, int32_t i) const { return nodes[index(j, i, 1)]; }
    double node_y(int32_t j, int32_t i) const { return nodes[index(j, i, 2)]; }
    double& line(int32_t j, int32_t i, int plane) const { return table[index(j, i, plane)]; }
    int64_t index(int32_t j, int32_t i, int plane) const {
        return (static_cast<int64_t>(plane - 1) * (ny + 1) + (i - 1)) * (nx + 1) + (j - 1);
    }
};

// Builds the line tables and returns the tolerance of the cell tests.
double convert_trapezoids(const TrapezoidMesh& mesh);
// Whether (X, Y) lies in cell (J, I) or within TOL of it.
bool in_trapezoid(const TrapezoidMesh& mesh, double x, double y, int32_t j, int32_t i, double tol);
// The cell that holds (X, Y), starting from (J, I) when both are 1 or more;
// (-1, -1) when none. Builds the tables first when TOL <= 0 or they are empty.
void find_trapezoid(const TrapezoidMesh& mesh, double x, double y, int32_t& j, int32_t& i, double& tol);

} // namespace interp
