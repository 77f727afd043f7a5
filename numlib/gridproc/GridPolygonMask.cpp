// GRDMSK, GRDMSKS and GRID_MASK (see GridPolygonMask.h). The grid passes
// through in blocks of rows; only the rows in which a node changed are
// written back, each at the position it was read from.
#include "numlib/gridproc/GridPolygonMask.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "base/FileBytes.h"
#include "numlib/gridfile/WorkingGridFile.h"
#include "numlib/gridproc/SubsetMaskSupport.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridproc {

namespace {

// Copies the k edge rows of `table` into `edges`; returns its bounding-box row.
const double* copy_edges(int32_t k, const double* table, std::vector<PolygonEdge>& edges) {
    edges.resize(static_cast<std::size_t>(k));
    for (int32_t i = 0; i < k; ++i) {
        // Each table row holds five doubles, so row i starts at 5 * i. The box row follows the
        // last edge row: with k = 4 the edges take elements 0 to 19 and the box starts at element
        // 20.
        const double* row = table + 5 * static_cast<std::size_t>(i);
        edges[static_cast<std::size_t>(i)] = PolygonEdge{row[0], row[1], row[2], row[3], row[4]};
    }
    return table + 5 * static_cast<std::size_t>(k);
}

} // namespace

// The size of n is the edge count, and a negative n turns the answer round, so outside counts as
// inside. edges_ is filled here once and must not be resized later, because set_row keeps pointers
// into it. With no edges or no table nothing is copied, and table_ is kept for handing to INPOLY8.
RowPolygonTest::RowPolygonTest(int32_t n, const double* table, float tol)
    : n_(n), table_(table), tol_(static_cast<double>(tol)), empty_(n == 0 || !table) {
    if (empty_) return;
    const int32_t k = n < 0 ? -n : n;
    const double* box = copy_edges(k, table, edges_);
    xmin_ = box[0];
    xmax_ = box[1];
    ymin_ = box[2];
    ymax_ = box[3];
}

// Must run before inside() is called for a row. The lists are cleared ahead of the early returns,
// so no edges of the previous row survive.
void RowPolygonTest::set_row(double y) {
    y_ = y;
    outline_y_.clear();
    outline_x_.clear();
    crossing_.clear();
    if (empty_) return;
    // The outside test widens the box by the tolerance and the in-box test does not. A row in the
    // margin between them therefore skips the outline lists but still collects crossing edges.
    row_outside_ = y < ymin_ - tol_ || y > ymax_ + tol_;
    row_in_box_ = ymin_ <= y && y <= ymax_;
    if (row_outside_) return;
    for (const Edge& e : edges_) {
        if (row_in_box_) {
            // An edge with a near zero runs along x, so its range is in x and can only be checked
            // in inside(), once the node's x is known. For the others the y range is settled here
            // for the whole row.
            if (std::fabs(e.a) < tol_)
                outline_x_.push_back(&e);
            else if (e.lo <= y && y <= e.hi)
                outline_y_.push_back(&e);
        }
        // The range is half-open so that a vertex shared by two stacked edges counts once. With
        // ranges 0..5 and 5..10, y = 5 picks only the second edge.
        if (std::fabs(e.a) > tol_ && e.lo <= y && y < e.hi) crossing_.push_back(&e);
    }
}

bool RowPolygonTest::inside(double x) const {
    if (empty_) {
        // INPOLY8 takes its arguments by address, hence the local copies. The tolerance came in as
        // a float, so narrowing it back gives the same value.
        const double y = y_;
        const float tol = static_cast<float>(tol_);
        return (INPOLY8(&x, &y, &n_, table_, &tol) & 1) != 0;
    }
    const bool invert = n_ < 0;
    if (row_outside_ || x < xmin_ - tol_ || x > xmax_ + tol_) return invert;
    const double y = y_;
    if (row_in_box_ && xmin_ <= x && x <= xmax_) {
        // A node within the tolerance of an outline edge is settled before any counting, and gets
        // the inside answer, turned round when n is negative.
        for (const Edge* e : outline_y_)
            if (std::fabs(e->a * x + e->b * y + e->c) <= tol_) return !invert;
        for (const Edge* e : outline_x_)
            if (std::fabs(e->a * x + e->b * y + e->c) <= tol_ && e->lo <= x && x <= e->hi) return !invert;
    }
    int32_t right = 0, left = 0;
    for (const Edge* e : crossing_) {
        if (e->a * x + e->b * y + e->c > tol_)
            ++right;
        else
            ++left;
    }
    // The crossing edges are counted by the side of the node they fall on. With two of them, both
    // on one side gives a difference of 2 or -2, which is inside; one on each side gives 0, which
    // is outside. An odd difference is also outside.
    const int32_t difference = right - left;
    const bool in = difference != 0 && difference % 2 == 0;
    return in != invert;
}

PointPolygonTest::PointPolygonTest(int32_t n, const double* table, float tol)
    : n_(n), table_(table), tol_(static_cast<double>(tol)), empty_(n == 0 || !table) {
    if (empty_) return;
    const int32_t k = n < 0 ? -n : n;
    const double* box = copy_edges(k, table, edges_);
    xmin_ = box[0];
    xmax_ = box[1];
    ymin_ = box[2];
    ymax_ = box[3];
    // About one band for every two edges, between 1 and 4096. With 100 edges over y 0 to 100 there
    // are 50 bands of height 2, and an edge with range 3..7 is listed in bands 1, 2 and 3.
    bands_ = std::max<int32_t>(1, std::min<int32_t>(4096, k / 2));
    band_origin_ = ymin_;
    band_height_ = (ymax_ - ymin_) / bands_;
    // A box without height, or with limits that are not finite, would spoil the division in
    // band_of, so it falls back to a single band of height 1.
    if (!(band_height_ > 0) || !std::isfinite(band_height_)) {
        bands_ = 1;
        band_height_ = 1.0;
    }
    by_band_.resize(static_cast<std::size_t>(bands_));
    for (int32_t i = 0; i < k; ++i) {
        const Edge& e = edges_[static_cast<std::size_t>(i)];
        // The negated comparison also catches NaN limits. Edges that cannot be placed by a y range
        // go to the list that is looked at for every point.
        if (std::fabs(e.a) < tol_ || !(e.lo <= e.hi)) {
            on_x_.push_back(i);
            continue;
        }
        // The limits go through the same band_of as the query point. Its result never falls as y
        // rises, so a point with y in lo..hi always lands in a band that lists the edge.
        const int32_t b0 = band_of(e.lo), b1 = band_of(e.hi);
        for (int32_t b = b0; b <= b1; ++b) by_band_[static_cast<std::size_t>(b)].push_back(i);
    }
}

int32_t PointPolygonTest::band_of(double y) const {
    const double q = std::floor((y - band_origin_) / band_height_);
    // Negative and NaN quotients go to band 0. Large ones are cut to the last band before the
    // cast, which could otherwise overflow; y equal to the top of the box gives a quotient of
    // bands_ and needs this too.
    if (!(q >= 0)) return 0;
    if (q >= bands_ - 1) return bands_ - 1;
    return static_cast<int32_t>(q);
}

// Keeps no state between calls, so points may come in any order and no row has to be set first.
bool PointPolygonTest::inside(double x, double y) const {
    if (empty_) {
        const float tol = static_cast<float>(tol_);
        return (INPOLY8(&x, &y, &n_, table_, &tol) & 1) != 0;
    }
    const bool invert = n_ < 0;
    if (x < xmin_ - tol_ || x > xmax_ + tol_ || y < ymin_ - tol_ || y > ymax_ + tol_) return invert;
    const std::vector<int32_t>& near = by_band_[static_cast<std::size_t>(band_of(y))];
    if (xmin_ <= x && x <= xmax_ && ymin_ <= y && y <= ymax_) {
        for (const std::vector<int32_t>* list : {&near, &on_x_}) {
            for (const int32_t i : *list) {
                const Edge& e = edges_[static_cast<std::size_t>(i)];
                // The range is compared with the coordinate it was measured on: x for edges that
                // run along x, y for the rest.
                const double v = std::fabs(e.a) < tol_ ? x : y;
                if (std::fabs(e.a * x + e.b * y + e.c) <= tol_ && e.lo <= v && v <= e.hi) return !invert;
            }
        }
    }
    int32_t right = 0, left = 0;
    for (const std::vector<int32_t>* list : {&near, &on_x_}) {
        for (const int32_t i : *list) {
            const Edge& e = edges_[static_cast<std::size_t>(i)];
            if (!(std::fabs(e.a) > tol_) || !(e.lo <= y && y < e.hi)) continue;
            if (e.a * x + e.b * y + e.c > tol_)
                ++right;
            else
                ++left;
        }
    }
    const int32_t difference = right - left;
    return (difference != 0 && difference % 2 == 0) != invert;
}

namespace {

// Which nodes a mode changes and to what.
struct MaskAction {
    bool act = false;        // any change at all
    bool on_inside = false;  // change nodes inside (else outside)
    float value = 0.0f;
};

// Even modes change inside nodes and odd ones outside nodes; 0 and 1 write the dummy, 2 and 3 the
// base value from the header. Any other mode yields act = false, and the grid is left as it is.
MaskAction action_of(int32_t mode, const double* rhdr) {
    switch (mode) {
    case 0: return {true, true, static_cast<float>(rhdr[kRDummy])};
    case 1: return {true, false, static_cast<float>(rhdr[kRDummy])};
    case 2: return {true, true, static_cast<float>(rhdr[kRZBase])};
    case 3: return {true, false, static_cast<float>(rhdr[kRZBase])};
    default: return {};
    }
}

// The inside answer of GRID_MASK: the polygon's, grown or shrunk by d.
struct BufferedTest {
    // Shared with the row loop, which must call set_row on it and set y below to the same value
    // before each row.
    RowPolygonTest& test;
    int32_t n;
    const double* table;
    double d;      // 0: no buffer
    double y = 0;
    bool inside(double x) const {
        const bool in = test.inside(x);
        // The distance is computed only where it can change the answer. With d = 50 an outside
        // node 30 away becomes inside. With d = -50 an inside node must lie more than 50 from the
        // polygon to stay inside; one at exactly 50 is dropped.
        if (d > 0) {
            if (in) return true;
            double px = x, py = y;
            return DSTPOLY8(&n, table, &px, &py) <= d;
        }
        if (d < 0) {
            if (!in) return false;
            double px = x, py = y;
            return -d < DSTPOLY8(&n, table, &px, &py);
        }
        return in;
    }
};

int32_t polygon_mask(const std::string& name, const int32_t* ihdr, const double* rhdr, int32_t mode, int32_t n,
                     const double* table, float tol, double buffer) {
    if (name.empty()) return kRefused;
    const int32_t nx = ihdr[kICols];
    const int32_t ny = ihdr[kIRows];
    auto file = open_grid_for_update(name, nx, ny);
    if (!file) return kInputUnreadable;
    const MaskAction action = action_of(mode, rhdr);
    // Checked after the file is opened, so an unusable file is reported even for a mode that
    // changes nothing.
    if (!action.act) return kDone;
    try {
        const double dummy = rhdr[kRDummy];
        const double eps = static_cast<double>(dummy_tolerance(dummy));
        const bool south_first = ihdr[kIKx] == gridfile::kSouthRowFirst;
        const double x0 = rhdr[kRXMin], y0 = rhdr[kRYMin], dx = rhdr[kRDx], dy = rhdr[kRDy];
        RowPolygonTest test(n, table, tol);
        BufferedTest buffered{test, n, table, buffer};
        const std::int64_t row_bytes = std::int64_t{4} * nx;
        const std::int64_t per_block = std::max<std::int64_t>(1, gridfile::lines_per_block(row_bytes));
        std::vector<float> block;
        for (std::int64_t first = 0; first < ny; first += per_block) {
            const std::int64_t count = std::min<std::int64_t>(per_block, ny - first);
            block.resize(static_cast<std::size_t>(count * nx));
            file->read_at(gridfile::kGeosoftHeaderBytes + first * row_bytes, block.data(),
                          static_cast<std::size_t>(count * row_bytes));
            for (std::int64_t l = 0; l < count; ++l) {
                const std::int64_t i = first + l + 1; // 1-based file row
                // y0 belongs to the southernmost row. With ny = 5, y0 = 0 and dy = 10, file row 1
                // lies at y = 40 when the north row comes first and at y = 0 otherwise.
                const double y = south_first ? y0 + static_cast<double>(i - 1) * dy : y0 + static_cast<double>(ny - i) * dy;
                test.set_row(y);
                buffered.y = y;
                float* row = block.data() + l * nx;
                bool changed = false;
                for (int32_t j = 0; j < nx; ++j) {
                    const double v = static_cast<double>(row[j]);
                    // Dummy nodes are left alone in every mode, so the base value never fills a
                    // gap. Written as a negation, the test skips NaN nodes as well.
                    if (!(std::fabs(v - dummy) > eps)) continue;
                    const double x = x0 + static_cast<double>(j) * dx;
                    if (buffered.inside(x) == action.on_inside) {
                        row[j] = action.value;
                        changed = true;
                    }
                }
                if (changed) {
                    // Caught here so that a failed write is not reported as a read failure by the
                    // outer handler. Rows written earlier stay changed.
                    try {
                        file->write_at(gridfile::kGeosoftHeaderBytes + (i - 1) * row_bytes, row,
                                       static_cast<std::size_t>(row_bytes));
                    } catch (const base::FileError&) {
                        return kOutputUnwritable;
                    }
                }
            }
        }
        return kDone;
    } catch (const base::FileError&) {
        return kInputUnreadable;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

} // namespace

} // namespace gridproc

extern "C" {

QUANTREL_API void GRDMSK(const char* name, int32_t name_length, const int32_t* ihdr, const double* rhdr,
                         const int32_t* mode, const int32_t* n, const double* table, const float* tol, int32_t* ierr) {
    *ierr = numlib::guarded([&] {
        return gridproc::polygon_mask(numlib::fixed_text_in(name, name_length), ihdr, rhdr, *mode, *n, table, *tol,
                                      0.0);
    });
}

QUANTREL_API void GRDMSKS(const char* name, int32_t name_length, const int32_t* ihdr, float* rhdr,
                          const int32_t* mode, const int32_t* n, const double* table, const float* tol,
                          int32_t* ierr) {
    // The mask works on a double header, so the float one is widened into a local copy. It is
    // narrowed back after the guarded call whatever the status.
    auto wide = gridproc::widen_header(rhdr);
    *ierr = numlib::guarded([&] {
        return gridproc::polygon_mask(numlib::fixed_text_in(name, name_length), ihdr, wide.data(), *mode, *n, table,
                                      *tol, 0.0);
    });
    gridproc::narrow_header(wide, rhdr);
}

QUANTREL_API void GRID_MASK(const char* name, int32_t name_length, const int32_t* ihdr, const double* rhdr,
                            const int32_t* mode, const float* d, const int32_t* n, const double* table,
                            const float* tol, int32_t* ierr) {
    // A buffer at or below a hundredth of the column spacing is no buffer.
    const double buffer = std::fabs(static_cast<double>(*d)) > rhdr[gridproc::kRDx] / 100.0 ? static_cast<double>(*d) : 0.0;
    *ierr = numlib::guarded([&] {
        return gridproc::polygon_mask(numlib::fixed_text_in(name, name_length), ihdr, rhdr, *mode, *n, table, *tol,
                                      buffer);
    });
}

} // extern "C"
