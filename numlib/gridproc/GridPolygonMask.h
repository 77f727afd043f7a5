#pragma once
// GRDMSK, GRDMSKS and GRID_MASK: the nodes of a working grid blanked or
// overwritten in place by whether they lie inside a polygon edge table.
//
// The inside test is the library's INPOLY8, answered row by row: for the y of
// one grid row the edges that can cross it or hold a node on the outline are
// picked out once, and every node of the row is tested against those alone.
// The answer is the one INPOLY8 gives for the node (the same comparisons on the
// same values), at a cost that follows the edges near the row, not all of them.
#include <cstdint>
#include <vector>

namespace gridproc {

// One edge row of a polygon edge table: A x + B y + C = 0 on the edge's line,
// LO..HI its range.
struct PolygonEdge {
    double a, b, c, lo, hi;
};

class RowPolygonTest {
public:
    // `n` the signed edge count, `table` the edge table, `tol` the tolerance.
    RowPolygonTest(int32_t n, const double* table, float tol);

    // Picks out the edges for nodes at this y.
    void set_row(double y);
    // INPOLY8's answer for (x, y of the row): true inside.
    bool inside(double x) const;

private:
    using Edge = PolygonEdge;
    int32_t n_;
    const double* table_;
    double tol_;
    bool empty_;
    double xmin_ = 0, xmax_ = 0, ymin_ = 0, ymax_ = 0;
    std::vector<Edge> edges_;
    double y_ = 0;
    bool row_outside_ = true;
    bool row_in_box_ = false;
    std::vector<const Edge*> outline_y_;  // range tested on y, y within it
    std::vector<const Edge*> outline_x_;  // range tested on x
    std::vector<const Edge*> crossing_;   // counted edges
};

// INPOLY8's answer for points at any position, from an index of the edges by
// bands of y: a point is tested against the edges whose y range holds the
// point's band (and the few whose range lies on x), with INPOLY8's own
// comparisons, so the answer is INPOLY8's at a cost that follows the edges
// near the point.
class PointPolygonTest {
public:
    PointPolygonTest(int32_t n, const double* table, float tol);
    bool inside(double x, double y) const;

private:
    using Edge = PolygonEdge;
    int32_t n_;
    const double* table_;
    double tol_;
    bool empty_;
    double xmin_ = 0, xmax_ = 0, ymin_ = 0, ymax_ = 0;
    std::vector<Edge> edges_;
    double band_origin_ = 0, band_height_ = 1;
    int32_t bands_ = 1;
    std::vector<std::vector<int32_t>> by_band_;  // edges whose y range meets the band
    std::vector<int32_t> on_x_;                  // edges whose range is tested on x
    int32_t band_of(double y) const;
};

} // namespace gridproc
