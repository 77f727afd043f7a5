// Trapezoid meshes (see TrapezoidMesh.h): the line tables, the cell test and
// the search for the cell that holds a point.
//
// With the nodes of a cell running counter-clockwise (x along j, y along i),
// the line values of an inside point are negative on all four sides: bottom
// (row line I), right (column line J+1), top (row line I+1, negated) and left
// (column line J, negated). A value above TOL on any side puts it outside.
#include "numlib/interp/TrapezoidMesh.h"

#include <algorithm>
#include <cmath>

#include "quantrel.h"

namespace interp {

namespace {

constexpr double kLargestTolerance = 1000.0;

// Plane numbers of the line coefficients.
constexpr int kRowA = 1, kColumnA = 2, kRowB = 3, kColumnB = 4, kRowC = 5, kColumnC = 6;

double line_value(const TrapezoidMesh& m, int32_t j, int32_t i, bool row, double x, double y) {
    return row ? m.line(j, i, kRowA) * x + m.line(j, i, kRowB) * y + m.line(j, i, kRowC)
               : m.line(j, i, kColumnA) * x + m.line(j, i, kColumnB) * y + m.line(j, i, kColumnC);
}

bool tables_built(const TrapezoidMesh& m, double tol) {
    return tol > 0.0 && (m.line(1, 1, kRowA) != 0.0 || m.line(1, 1, kRowB) != 0.0);
}

} // namespace

double convert_trapezoids(const TrapezoidMesh& m) {
    // 1. The tolerance: 10 times the first power of ten lost when added to the
    // largest corner coordinate.
    const double largest = std::max({std::fabs(m.node_x(1, 1)), std::fabs(m.node_y(1, 1)),
                                     std::fabs(m.node_x(m.nx + 1, m.ny + 1)), std::fabs(m.node_y(m.nx + 1, m.ny + 1))});
    double tol = kLargestTolerance;
    for (int guard = 0; guard < 400 && largest + tol / 10.0 != largest; ++guard) tol /= 10.0;

    // 2, 3. Row lines along j, column lines along i; a segment of length 0 is skipped.
    const auto walk = [&](bool row, int32_t lines, int32_t segments) {
        for (int32_t line = 1; line <= lines; ++line) {
            int32_t start = 1;
            for (int32_t s = 1; s <= segments; ++s) {
                const double x0 = row ? m.node_x(start, line) : m.node_x(line, start);
                const double y0 = row ? m.node_y(start, line) : m.node_y(line, start);
                const double x1 = row ? m.node_x(s + 1, line) : m.node_x(line, s + 1);
                const double y1 = row ? m.node_y(s + 1, line) : m.node_y(line, s + 1);
                const double dx = x1 - x0, dy = y1 - y0;
                const double length = std::sqrt(dx * dx + dy * dy);
                if (!(length > 0.0)) continue;
                const double a = dy / length, b = -dx / length, c = -(a * x0 + b * y0);
                const int32_t j = row ? s : line, i = row ? line : s;
                m.line(j, i, row ? kRowA : kColumnA) = a;
                m.line(j, i, row ? kRowB : kColumnB) = b;
                m.line(j, i, row ? kRowC : kColumnC) = c;
                start = s + 1;
            }
        }
    };
    walk(true, m.ny + 1, m.nx);
    walk(false, m.nx + 1, m.ny);
    return tol;
}

bool in_trapezoid(const TrapezoidMesh& m, double x, double y, int32_t j, int32_t i, double tol) {
    if (j < 1 || j > m.nx || i < 1 || i > m.ny) return false;
    if (line_value(m, j, i, true, x, y) > tol) return false;
    if (line_value(m, j + 1, i, false, x, y) > tol) return false;
    if (-line_value(m, j, i + 1, true, x, y) > tol) return false;
    if (-line_value(m, j, i, false, x, y) > tol) return false;
    return true;
}

void find_trapezoid(const TrapezoidMesh& m, double x, double y, int32_t& j, int32_t& i, double& tol) {
    // 1. Tables on first use.
    if (!tables_built(m, tol)) tol = convert_trapezoids(m);

    // 2. Rotated coordinates and the bounds of the whole mesh.
    const double ox = m.node_x(1, 1), oy = m.node_y(1, 1);
    const double u = (x - ox) * m.cosa - (y - oy) * m.sina;
    const double w = (x - ox) * m.sina + (y - oy) * m.cosa;
    auto xs = [&](int32_t k, int col) { return m.xs[static_cast<int64_t>(col - 1) * (m.nx + 1) + (k - 1)]; };
    auto ys = [&](int32_t k, int col) { return m.ys[static_cast<int64_t>(col - 1) * (m.ny + 1) + (k - 1)]; };
    const bool remembered = j >= 1 && i >= 1 && j <= m.nx && i <= m.ny;
    const int32_t start_j = j, start_i = i;
    j = i = -1;
    if (!(u >= xs(1, 3) && u <= xs(m.nx + 1, 4) && w >= ys(1, 3) && w <= ys(m.ny + 1, 4))) return;

    // 3. The cell found last.
    if (remembered && in_trapezoid(m, x, y, start_j, start_i, tol)) {
        j = start_j;
        i = start_i;
        return;
    }

    // 4. Candidate columns: the right line reaches u and the left line starts
    // at or before it; candidate rows likewise.
    auto range = [](int32_t cells, auto lo_of, auto hi_of, double q, int32_t& first, int32_t& last) {
        first = 1;
        while (first <= cells && hi_of(first + 1) < q) ++first;
        last = cells;
        while (last >= 1 && lo_of(last) > q) --last;
    };
    int32_t j_first = 0, j_last = 0, i_first = 0, i_last = 0;
    range(m.nx, [&](int32_t k) { return xs(k, 3); }, [&](int32_t k) { return xs(k, 4); }, u, j_first, j_last);
    range(m.ny, [&](int32_t k) { return ys(k, 3); }, [&](int32_t k) { return ys(k, 4); }, w, i_first, i_last);

    // 5. Column by column, row by row.
    for (int32_t cj = j_first; cj <= j_last; ++cj)
        for (int32_t ci = i_first; ci <= i_last; ++ci)
            if (in_trapezoid(m, x, y, cj, ci, tol)) {
                j = cj;
                i = ci;
                return;
            }
}

} // namespace interp

namespace {

interp::TrapezoidMesh mesh_of(const int32_t* nx, const int32_t* ny, const double* nodes, double* table,
                              const double* xs, const double* ys, double sina, double cosa) {
    interp::TrapezoidMesh m;
    m.nx = *nx;
    m.ny = *ny;
    m.nodes = nodes;
    m.table = table;
    m.xs = xs;
    m.ys = ys;
    m.sina = sina;
    m.cosa = cosa;
    return m;
}

} // namespace

extern "C" QUANTREL_API void CNVTRAPEZOID(const int32_t* nx, const int32_t* ny, const double* nodes, double* table,
                                          double* tol) {
    if (!nx || !ny || !nodes || !table || !tol || *nx < 1 || *ny < 1) return;
    *tol = interp::convert_trapezoids(mesh_of(nx, ny, nodes, table, nullptr, nullptr, 0.0, 1.0));
}

extern "C" QUANTREL_API int32_t INTRAPEZOID(const double* x, const double* y, const int32_t* j, const int32_t* i,
                                            const int32_t* nx, const int32_t* ny, const double*, const double*,
                                            const double*, const double* table, const double*, const double*,
                                            const double* tol) {
    if (!x || !y || !j || !i || !nx || !ny || !table || !tol) return 0;
    const auto m = mesh_of(nx, ny, nullptr, const_cast<double*>(table), nullptr, nullptr, 0.0, 1.0);
    return interp::in_trapezoid(m, *x, *y, *j, *i, *tol) ? -1 : 0;
}

extern "C" QUANTREL_API void FINDTRAPEZOID(const double* x, const double* y, int32_t* j, int32_t* i,
                                           const int32_t* nx, const int32_t* ny, const double* xs, const double* ys,
                                           const double* nodes, double* table, const double* sina,
                                           const double* cosa, double* tol) {
    if (!j || !i) return;
    if (!x || !y || !nx || !ny || !xs || !ys || !nodes || !table || !sina || !cosa || !tol || *nx < 1 || *ny < 1) {
        *j = *i = -1;
        return;
    }
    interp::find_trapezoid(mesh_of(nx, ny, nodes, table, xs, ys, *sina, *cosa), *x, *y, *j, *i, *tol);
}
