// MOD2GRD and MOD2GRDS: a block model sampled along a plane into a grid.
//
// Each output node (cell centres of an NE x NV lattice from XMIN westward and
// YMAX southward) becomes a model point by its MODE (vertical sections along a
// mesh column or row, plans at a layer, below the topography or at a level, a
// rotated section; the same in a model flattened (10-14) or stretched (20-24)
// to follow the topography), the cell that holds it is located (on the
// rectilinear mesh by interval search, on a trapezoid carrier by
// FINDTRAPEZOID), and the node takes the cell's value or the value of the cell
// interpolators at the point.
//
// Outline:
//   1. refuse what cannot be sampled (a fixed index outside the mesh, a MODE
//      the table lacks, a trapezoid carrier with the modes that need a
//      rectilinear search) before anything is written;
//   2. per output column, the indices that depend on the column only;
//   3. per node, the other indices, the topography, the model point and its
//      value; the value range;
//   4. the grid file, when a name is given.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "numlib/interp/BlockCellInterpolation.h"
#include "numlib/interp/CubicSpline.h"
#include "numlib/interp/TrapezoidMesh.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace interp {

namespace {

// Blank written to nodes that get no value. It also marks an empty value range, which is why zmin
// and zmax start from it.
constexpr float kNoValue = -1e32f;
// Missing cells are recognised by this threshold rather than by equality with the blank, so any
// large negative filler below -1e30 counts as missing.
constexpr float kMissingBelow = -1e30f;
// Slack in mesh coordinate units at the outer bounds. It is the float 0.01 widened to double, so
// it differs from the double literal 0.01 in the later digits.
constexpr double kLocateTolerance = static_cast<double>(0.01f);
constexpr int32_t kRefused = -1;

// The planes MODE names.
enum Mode : int32_t {
    // The tens digit picks the model (plain, flattened, stretched). The units digit keeps its
    // meaning across the three for 0, 1 and 4 but not for 2 and 3: 2 is a layer while 12 and 22
    // are elevations.
    topography = -1,
    section_at_column = 0,
    section_at_row = 1,
    plan_at_layer = 2,
    plan_below_topography = 3,
    rotated_section = 4,
    flat_section_at_column = 10,
    flat_section_at_row = 11,
    flat_plan_at_elevation = 12,
    flat_plan_at_model_level = 13,
    flat_rotated_section = 14,
    stretched_section_at_column = 20,
    stretched_section_at_row = 21,
    stretched_plan_at_elevation = 22,
    stretched_plan_at_model_level = 23,
    stretched_rotated_section = 24,
};

// The gaps 5-9 and 15-19 must be stopped here. A mode such as 7 would otherwise reach the
// rectilinear switch, match no case and be sampled at the point (0, 0, 0).
bool known_mode(int32_t m) {
    return m == -1 || (m >= 0 && m <= 4) || (m >= 10 && m <= 14) || (m >= 20 && m <= 24);
}
// In these modes IX is the caller's fixed column and the horizontal axis of the output runs along
// the mesh's y.
bool column_modes(int32_t m) { return m == 0 || m == 10 || m == 20; }
// In these modes IY is the caller's fixed row and the horizontal axis of the output runs along the
// mesh's x.
bool row_modes(int32_t m) { return m == 1 || m == 11 || m == 21; }
// Here both IX and IY change from node to node, because the section may cut the mesh obliquely.
bool rotated_modes(int32_t m) { return m == 4 || m == 14 || m == 24; }
// Modes located in the plane per node (IY per node on the rectilinear mesh, FINDTRAPEZOID on a carrier).
bool plan_modes(int32_t m) { return m == -1 || m == 2 || m == 3 || m == 12 || m == 13 || m == 22 || m == 23; }

// One call's arguments. The pointers are borrowed from the caller and must stay valid until sample
// returns; ix, iy, tol, grid and the carrier's table may be written through.
struct Request {
    int32_t ne = 0, nv = 0;
    double xmin = 0, dx = 0, ymin = 0, ymax = 0, dy = 0;
    CellMesh mesh;
    const float* t = nullptr; // topography (NX+1, NY+1)
    int32_t mode = 0, smooth = 0, vmode = 0, cubic = 0;
    // In and out: a fixed index for the modes that need one, otherwise overwritten with the cell
    // located last.
    int32_t* ix = nullptr;
    int32_t* iy = nullptr;
    int32_t* iz = nullptr;
    // The offset shifts the flattened modes vertically. The level is an elevation, a signed
    // distance from the topography or from the model top, or the position across a rotated
    // section, depending on the mode. Base and span feed stretch().
    float offset = 0, level = 0, base = 0, span = 0;
    bool trap = false;
    TrapezoidMesh carrier;
    // Owned by the caller and kept between calls: a positive value here is part of the evidence
    // that the carrier's table has already been converted.
    double* tol = nullptr;
    const double* origin = nullptr;
    const double* orient = nullptr;
    float* grid = nullptr;
    std::string name;
};

// Read-only helper over one request. Indices are 1-based as in the caller's arrays, and the
// accessors subtract the 1 without checking the range, so callers must locate or validate an index
// first.
struct Sampler {
    const Request& r;
    const CellMesh& m;

    double xb(int32_t k) const { return m.xb[k - 1]; }
    double yb(int32_t k) const { return m.yb[k - 1]; }
    double zb(int32_t k) const { return m.zb[k - 1]; }
    double xc(int32_t k) const { return m.xc[k - 1]; }
    double yc(int32_t k) const { return m.yc[k - 1]; }
    double zc(int32_t k) const { return m.zc[k - 1]; }
    // Topography sits on cell corners, so its rows are nx + 1 wide. With nx = 3, topo(2, 3) reads
    // t[2 * 4 + 1] = t[9].
    double topo(int32_t j, int32_t k) const { return r.t[static_cast<int64_t>(k - 1) * (m.nx + 1) + (j - 1)]; }

    // Returns the column holding x, or -1 outside the part of the mesh left after px1 cells are
    // cut from the start and px2 from the end. With bounds 0, 10, 20, 30, px1 = 1 and px2 = 0, x
    // is accepted from about 9.99 up to just below 30.01.
    int32_t locate_x(double x) const {
        if (x < xb(1 + m.px1) - kLocateTolerance || x >= xb(m.nx + 1 - m.px2) + kLocateTolerance) return -1;
        int32_t left = 1, flag = 0;
        interval_search(m.xb, m.nx + 1, x, left, flag);
        // The tolerance admits points on or slightly past the last bound; the clamp keeps the
        // result a real cell instead of nx + 1.
        return std::min(left, m.nx);
    }
    int32_t locate_y(double y) const {
        if (y < yb(1 + m.py1) - kLocateTolerance || y >= yb(m.ny + 1 - m.py2) + kLocateTolerance) return -1;
        int32_t left = 1, flag = 0;
        interval_search(m.yb, m.ny + 1, y, left, flag);
        return std::min(left, m.ny);
    }
    // Layers are numbered downward, so zb decreases with the index and the first bound is the top.
    // The half-open side is therefore reversed compared with x and y: the top limit is accepted
    // and the bottom limit is refused.
    int32_t locate_z(double z) const {
        double top = zb(1 + m.pz1), bottom = zb(m.nz + 1 - m.pz2), e = kLocateTolerance;
        // Rotated sections are cut exactly at the vertical limits, without the slack the other
        // modes get.
        if (rotated_modes(r.mode)) e = 0.0;
        // Elevation plans on a trapezoid carrier search the full stack of layers, ignoring the pz1
        // and pz2 cuts.
        if (r.trap && (r.mode == flat_plan_at_elevation || r.mode == stretched_plan_at_elevation)) {
            top = zb(1);
            bottom = zb(m.nz + 1);
        }
        if (z > top + e || z <= bottom - e) return -1;
        int32_t left = 1, flag = 0;
        reverse_interval_search(m.zb, m.nz + 1, z, left, flag);
        return std::min(left, m.nz);
    }

    // Topography in cell (ix, iy) at fractions (fx, fy) of the cell, or the
    // mean of its four nodes.
    double cell_topography(int32_t ix, int32_t iy, double fx, double fy, bool bilinear) const {
        // Corners a, b lie on the lower-y side and c, d on the higher. With 10, 20, 30, 40, fx =
        // 0.5 and fy = 0.25 the sides give 15 and 35 and the result is 0.75 * 15 + 0.25 * 35 = 20;
        // the plain mean is 25.
        const double a = topo(ix, iy), b = topo(ix + 1, iy), c = topo(ix, iy + 1), d = topo(ix + 1, iy + 1);
        if (!bilinear) return (a + b + c + d) / 4.0;
        return (1 - fy) * ((1 - fx) * a + fx * b) + fy * ((1 - fx) * c + fx * d);
    }
    // Gives 0 at the cell's first bound and 1 at its second. For a point admitted by the locating
    // tolerance it can fall slightly outside 0 to 1, which extrapolates a little.
    double fraction(const double* bounds, int32_t k, double q) const {
        return (q - bounds[k - 1]) / (bounds[k] - bounds[k - 1]);
    }

    // The world point of section coordinates (u, v, w).
    void world(double u, double v, double w, double& x, double& y, double& z) const {
        // Two turns in sequence: r4 and r6 tilt (v, w), then r3 and r5 turn the result with u in
        // the horizontal plane. They act as sine and cosine pairs; with r3 = r4 = 0 and r5 = r6 =
        // 1 the point is simply origin + (u, v, w). The first two entries of orient are not read.
        const double r3 = r.orient[2], r4 = r.orient[3], r5 = r.orient[4], r6 = r.orient[5];
        const double mm = v * r6 + w * r4;
        x = r.origin[0] + u * r5 - mm * r3;
        y = r.origin[1] + u * r3 + mm * r5;
        z = r.origin[2] - v * r4 + w * r6;
    }

    float interpolate(double x, double y, double z) const {
        // The value starts blank, so a node stays empty if the interpolator assigns nothing.
        int32_t a = 0, b = 0, c = 0;
        float value = kNoValue;
        // Exactly 1 selects the bicubic method. Any other setting that leads here, such as smooth
        // = 1 with cubic = 0, uses the bilinear one.
        if (r.cubic == 1)
            bicubic_cell_interpolation(r.vmode, 1, x, y, z, m, a, b, c, value);
        else
            bilinear_cell_interpolation(r.vmode, 1, x, y, z, m, a, b, c, value);
        return value;
    }

    // The value of a located cell at a model point (step 7).
    float value_at(int32_t ix, int32_t iy, int32_t iz, double x, double y, double z) const {
        // Must come before the cell is read: locate_z hands over -1 for a point above or below the
        // model, and that would index outside the array.
        if (ix < 1 || iy < 1 || iz < 1 || ix > m.nx || iy > m.ny || iz > m.nz) return kNoValue;
        const float v = m.value(ix, iy, iz);
        // A missing cell blanks the node even when interpolation is on, so neighbouring values do
        // not spread into cells that have none.
        if (v < kMissingBelow) return kNoValue;
        if (r.smooth < 1 && r.cubic < 1) return v;
        return interpolate(x, y, z);
    }
};

// Ratio of the topography's height above base to span. With base 100, span 50 and topography 175
// it is 1.5, and a depth of 30 below the topography becomes 20 below the model top. A span of 0 or
// less switches stretching off by returning 1.
float stretch(float s, float base, float span) { return span <= 0.0f ? 1.0f : (s - base) / span; }

// Returns 0, kRefused or the status of the grid writer. The refusals come first, so the grid, the
// range and the caller's indices are untouched when one of them applies.
int32_t sample(const Request& r, float& zmin, float& zmax) {
    const CellMesh& m = r.mesh;
    // References to the caller's variables, so located indices remain visible after the call and
    // also carry from one node to the next.
    int32_t& IX = *r.ix;
    int32_t& IY = *r.iy;
    int32_t& IZ = *r.iz;

    // 1. Refusals; nothing is written.
    if (!known_mode(r.mode)) return kRefused;
    // Row sections are let through on a carrier: they need no trapezoid search and take the
    // rectilinear branch below.
    if (r.trap && (column_modes(r.mode) || rotated_modes(r.mode))) return kRefused;
    // The sections read xc, or yc for rows, and the topography at the fixed index without a
    // further check, so it has to be proven here.
    if ((column_modes(r.mode)) && (IX < 1 || IX > m.nx)) return kRefused;
    if ((row_modes(r.mode)) && (IY < 1 || IY > m.ny)) return kRefused;
    // Modes 3, 13 and 23 need a layer index on a carrier, where their depth comes from that
    // layer's centre. On the rectilinear mesh their depth comes from level, and IZ is not
    // consulted.
    const bool fixed_layer = r.mode == plan_at_layer || (r.trap && (r.mode == flat_plan_at_model_level ||
                                                                     r.mode == stretched_plan_at_model_level ||
                                                                     r.mode == plan_below_topography));
    if (fixed_layer && (IZ < 1 || IZ > m.nz)) return kRefused;
    if (r.ne < 1 || r.nv < 1) return kRefused;

    // 2. The carrier's tables.
    if (r.trap && (plan_modes(r.mode) || rotated_modes(r.mode))) {
        // Clears the starting cell for the first trapezoid search, so a stale index from an
        // earlier call is not used.
        IX = IY = -1;
        // Conversion rewrites the carrier's table, so it is skipped when tol is positive and the
        // first cell already has a non-zero line coefficient. Callers that keep both table and tol
        // pay for it once.
        if (!(*r.tol > 0.0 && (r.carrier.line(1, 1, 1) != 0.0 || r.carrier.line(1, 1, 3) != 0.0)))
            *r.tol = convert_trapezoids(r.carrier);
    }

    const Sampler s{r, m};
    zmin = zmax = kNoValue;
    // The layer is copied per node from here, and IZ itself is not assigned, so a depth search at
    // one node cannot change the layer used at the next.
    const int32_t fixed_iz = IZ;
    // Nodes are cell centres: xmin = 0, dx = 10 and ne = 3 give 5, 15 and 25.
    for (int32_t i = 1; i <= r.ne; ++i) {
        const double xi = r.xmin + (i - 0.5) * r.dx;
        // Indices of the column.
        if (column_modes(r.mode)) {
            // The horizontal position is a y coordinate in these modes, hence the search on the y
            // bounds.
            IY = s.locate_y(xi);
        } else if (!rotated_modes(r.mode) && !(r.trap && plan_modes(r.mode))) {
            // Rotated sections and carrier plans are left out because their column depends on both
            // output axes and has to be found per node.
            IX = s.locate_x(xi);
        }
        for (int32_t j = 1; j <= r.nv; ++j) {
            // j = 1 is the northern row; the order is reversed again when the value is stored.
            const double yj = r.ymax - (j - 0.5) * r.dy;
            float value = kNoValue;
            double px = 0, py = 0, pz = 0; // the model point
            int32_t iz = fixed_iz;
            bool have_point = false;

            if (r.trap && plan_modes(r.mode)) {
                // 6. On the trapezoid carrier.
                int32_t cj = IX, ci = IY;
                // The previous node's cell goes in as the starting cell and the result is kept in
                // IX and IY, so the order of the loops affects where each search begins.
                find_trapezoid(r.carrier, xi, yj, cj, ci, *r.tol);
                IX = cj;
                IY = ci;
                // Outside the carrier nothing more is computed and the node keeps the blank.
                if (cj >= 1 && ci >= 1) {
                    double fx = 0.0, fy = 0.0;
                    if (r.smooth == 1 || r.mode == topography) {
                        const TrapezoidMesh& c = r.carrier;
                        // Lengths of the two cell sides that meet at node (cj, ci), used to turn
                        // line values into fractions of the cell.
                        const double bottom = std::hypot(c.node_x(cj + 1, ci) - c.node_x(cj, ci),
                                                         c.node_y(cj + 1, ci) - c.node_y(cj, ci));
                        const double left = std::hypot(c.node_x(cj, ci + 1) - c.node_x(cj, ci),
                                                       c.node_y(cj, ci + 1) - c.node_y(cj, ci));
                        // Line coefficients 2, 4, 6 describe the left side and 1, 3, 5 the bottom
                        // side. Each value is divided by the length of the other side, with the
                        // bottom's sign turned; a side of zero length gives fraction 0 instead of
                        // a division by zero.
                        const double left_value = c.line(cj, ci, 2) * xi + c.line(cj, ci, 4) * yj + c.line(cj, ci, 6);
                        const double bottom_value =
                            c.line(cj, ci, 1) * xi + c.line(cj, ci, 3) * yj + c.line(cj, ci, 5);
                        fx = bottom > 0.0 ? left_value / bottom : 0.0;
                        fy = left > 0.0 ? -bottom_value / left : 0.0;
                    }
                    const double topo = s.cell_topography(cj, ci, fx, fy, r.smooth == 1 || r.mode == topography);
                    // Carries the fractions over to the matching rectilinear cell, since the value
                    // lookup works in mesh coordinates. A cell from 100 to 110 with fx = 0.3 gives
                    // 103.
                    px = s.xb(cj) + fx * (s.xb(cj + 1) - s.xb(cj));
                    py = s.yb(ci) + fy * (s.yb(ci + 1) - s.yb(ci));
                    const float f = stretch(static_cast<float>(topo), r.base, r.span);
                    switch (r.mode) {
                    case topography: value = static_cast<float>(topo); break;
                    // Keeps the layer's depth under the model top but measures it from the
                    // topography: top 100, layer centre 85 and topography 120 give 105. The layer
                    // index stays as given.
                    case plan_below_topography: pz = topo - (s.zb(1) - s.zc(fixed_iz)); have_point = true; break;
                    case flat_plan_at_elevation:
                        // Subtracting the topography flattens the model: level 50, topography 120
                        // and offset 100 give 30.
                        pz = r.level - topo + r.offset;
                        iz = s.locate_z(pz);
                        have_point = true;
                        break;
                    case stretched_plan_at_elevation:
                        // Depth below the topography is divided by the stretch factor and measured
                        // from the model top: top 100, topography 130, level 100 and factor 1.5
                        // give 80.
                        pz = s.zb(1) - (topo - r.level) / f;
                        iz = s.locate_z(pz);
                        have_point = true;
                        break;
                    default: // 2, 13, 23: the given layer
                        pz = s.zc(fixed_iz);
                        have_point = true;
                        break;
                    }
                    if (have_point) value = s.value_at(cj, ci, iz, px, py, pz);
                }
            } else {
                // 4. On the rectilinear mesh.
                if (plan_modes(r.mode)) IY = s.locate_y(yj);
                double wx = xi, wy = yj, wz = 0.0;
                if (rotated_modes(r.mode)) {
                    // The level is the position across the section, and yj runs along the
                    // section's tilted axis.
                    s.world(xi, r.level, yj, wx, wy, wz);
                    IX = s.locate_x(wx);
                    // IY is left stale when the column search fails. That does no harm, as the
                    // test below needs both indices.
                    if (IX != -1) IY = s.locate_y(wy);
                }
                const bool located = IX >= 1 && IY >= 1;
                // The topography at the point.
                double topo = 0.0;
                // The corner lookups would read out of range for an index of -1, so an unlocated
                // node keeps topography 0, which is not used for its value.
                if (located) {
                    if (column_modes(r.mode) || row_modes(r.mode)) {
                        if (column_modes(r.mode)) {
                            // The section passes through the column's centre, so the two corners
                            // across it are averaged first; the result is then interpolated
                            // linearly along the section.
                            const double a = (s.topo(IX, IY) + s.topo(IX + 1, IY)) / 2.0;
                            const double b = (s.topo(IX, IY + 1) + s.topo(IX + 1, IY + 1)) / 2.0;
                            const double t = s.fraction(m.yb, IY, xi);
                            topo = a + t * (b - a);
                        } else {
                            // Same scheme with the axes exchanged: average across the row, then
                            // interpolate along x.
                            const double a = (s.topo(IX, IY) + s.topo(IX, IY + 1)) / 2.0;
                            const double b = (s.topo(IX + 1, IY) + s.topo(IX + 1, IY + 1)) / 2.0;
                            const double t = s.fraction(m.xb, IX, xi);
                            topo = a + t * (b - a);
                        }
                    } else {
                        // The topography itself and the plan below it are bilinear whatever smooth
                        // says; the other modes use the cell mean unless smooth is 1.
                        const bool bilinear = r.smooth == 1 || r.mode == topography || r.mode == plan_below_topography;
                        topo = s.cell_topography(IX, IY, s.fraction(m.xb, IX, wx), s.fraction(m.yb, IY, wy), bilinear);
                    }
                }
                const double f = stretch(static_cast<float>(topo), r.base, r.span);
                const double zb1 = s.zb(1);
                // This runs for unlocated nodes too. It is in range because the subscripts used
                // here are the fixed indices checked at the start.
                switch (r.mode) {
                case topography:
                    if (located) value = static_cast<float>(topo);
                    break;
                case section_at_column: px = s.xc(IX), py = xi, pz = yj; break;
                case section_at_row: px = xi, py = s.yc(IY), pz = yj; break;
                case plan_at_layer: px = xi, py = yj, pz = s.zc(fixed_iz); break;
                // The level is signed: -5 places the plane five units below the topography.
                case plan_below_topography: px = xi, py = yj, pz = topo + r.level; break;
                case rotated_section: px = wx, py = wy, pz = wz; break;
                case flat_section_at_column: px = s.xc(IX), py = xi, pz = yj - topo + r.offset; break;
                case flat_section_at_row: px = xi, py = s.yc(IY), pz = yj - topo + r.offset; break;
                case flat_plan_at_elevation: px = xi, py = yj, pz = r.level - topo + r.offset; break;
                // Flattened and stretched models agree here, because the level is counted from the
                // model top and the topography plays no part.
                case flat_plan_at_model_level:
                case stretched_plan_at_model_level: px = xi, py = yj, pz = zb1 + r.level; break;
                case flat_rotated_section: px = wx, py = wy, pz = wz - topo + r.offset; break;
                case stretched_section_at_column: px = s.xc(IX), py = xi, pz = zb1 - (topo - yj) / f; break;
                case stretched_section_at_row: px = xi, py = s.yc(IY), pz = zb1 - (topo - yj) / f; break;
                case stretched_plan_at_elevation: px = xi, py = yj, pz = zb1 - (topo - r.level) / f; break;
                case stretched_rotated_section: px = wx, py = wy, pz = zb1 - (topo - wz) / f; break;
                default: break;
                }
                if (r.mode != topography && located) {
                    // The layer plan keeps the caller's layer; the other modes derive theirs from
                    // pz.
                    if (r.mode != plan_at_layer) iz = s.locate_z(pz);
                    bool served = iz >= 1;
                    // 5. Below the topography: past missing cells, at most two layers down.
                    if (served && r.mode == plan_below_topography && m.value(IX, IY, iz) < kMissingBelow &&
                        iz < m.nz) {
                        // With 10 layers, a missing layer 3 leads to 4, and a missing 4 to 5,
                        // whose value is tested by value_at. Starting from a missing 9 the first
                        // step reaches 10 and the node stays blank. The point's pz is not moved
                        // along with the layer.
                        ++iz;
                        if (iz == m.nz)
                            served = false;
                        else if (m.value(IX, IY, iz) < kMissingBelow)
                            ++iz;
                    }
                    if (served) value = s.value_at(IX, IY, iz, px, py, pz);
                }
            }
            // 8. The range and the grid (rows from the south).
            if (value > kMissingBelow) {
                // Both still blank means no value has been seen, so the first one sets both ends.
                // If no node gets a value, the blank is what the caller receives.
                if (zmin == kNoValue && zmax == kNoValue) {
                    zmin = zmax = value;
                } else {
                    zmin = std::min(zmin, value);
                    zmax = std::max(zmax, value);
                }
            }
            // Stored from the south: with nv = 3 and ne = 4, j = 1 and i = 2 go to 2 * 4 + 1 = 9,
            // in the last row. The 64-bit product avoids overflow on large grids.
            r.grid[static_cast<int64_t>(r.nv - j) * r.ne + (i - 1)] = value;
        }
    }

    // 9. The grid file.
    if (r.name.empty()) return 0;
    const int32_t source = 0, kx = 1, transform = 0;
    // The writer gets the centre of the south-western node, not the corner of the area.
    const double x0 = r.xmin + r.dx / 2.0, y0 = r.ymin + r.dy / 2.0;
    const float dummy = kNoValue;
    int32_t status = 0;
    GEOOUT(r.name.data(), static_cast<int32_t>(r.name.size()), &source, &r.ne, &r.nv, r.grid, &kx, &x0, &y0, &r.dx,
           &r.dy, &dummy, &transform, &zmin, &zmax, &status);
    return status;
}

} // namespace

} // namespace interp

// Arguments arrive by pointer, and the unnamed ones are ignored but must keep their place, because
// callers pass by position.
extern "C" QUANTREL_API void MOD2GRD(const int32_t* ne, const int32_t* nv, const double* xmin, const double*,
                                     const double* dx, const double* ymin, const double* ymax, const double* dy,
                                     const int32_t* nx, const int32_t* ny, const int32_t* nz, const double* xb,
                                     const double* yb, const double* zb, const void*, const double* xc,
                                     const double* yc, const double* zc, const float* v, const float* t,
                                     const int32_t* mode, const int32_t* smooth, const int32_t* vmode,
                                     const int32_t* cubic, int32_t* ix, int32_t* iy, int32_t* iz, const int32_t* px1,
                                     const int32_t* px2, const int32_t* py1, const int32_t* py2, const int32_t* pz1,
                                     const int32_t* pz2, const float* offset, const void*, const void*,
                                     const float* level, const void*, const float* base, const float* span,
                                     const int32_t* trap, const double* xs, const double* ys, const double* nodes,
                                     double* table, const double* sina, const double* cosa, double* tol,
                                     const double* origin, const double* orient, float* zmin, float* zmax,
                                     float* grid, const char* name, int32_t name_length, int32_t* status) {
    if (!status) return;
    // Pointers needed by every mode. Short-circuit evaluation in the next test relies on this
    // being false before the mesh sizes are dereferenced.
    const bool complete = ne && nv && xmin && dx && ymin && ymax && dy && nx && ny && nz && xb && yb && zb && xc &&
                          yc && zc && v && t && mode && smooth && vmode && cubic && ix && iy && iz && px1 && px2 &&
                          py1 && py2 && pz1 && pz2 && offset && level && base && span && trap && zmin && zmax && grid;
    if (!complete || *nx < 1 || *ny < 1 || *nz < 1) {
        *status = interp::kRefused;
        return;
    }
    // Exactly 1 turns the carrier on; only then are its pointers required.
    const bool trapezoids = *trap == 1;
    if (trapezoids && (!xs || !ys || !nodes || !table || !sina || !cosa || !tol)) {
        *status = interp::kRefused;
        return;
    }
    // Other modes may pass null for these two, as the world transformation is the sole reader.
    if ((*mode == 4 || *mode == 14 || *mode == 24) && (!origin || !orient)) {
        *status = interp::kRefused;
        return;
    }
    *status = numlib::guarded([&] {
        interp::Request r;
        r.ne = *ne;
        r.nv = *nv;
        r.xmin = *xmin;
        r.dx = *dx;
        r.ymin = *ymin;
        r.ymax = *ymax;
        r.dy = *dy;
        // Positional initialisation: the order has to follow the members of CellMesh, and swapping
        // two cuts or two bounds would still compile.
        r.mesh = interp::CellMesh{*nx, *ny, *nz, xb, yb, zb, xc, yc, zc, v, *px1, *px2, *py1, *py2, *pz1, *pz2};
        r.t = t;
        r.mode = *mode;
        r.smooth = *smooth;
        r.vmode = *vmode;
        r.cubic = *cubic;
        r.ix = ix;
        r.iy = iy;
        r.iz = iz;
        r.offset = *offset;
        r.level = *level;
        r.base = *base;
        r.span = *span;
        r.trap = trapezoids;
        // Without a carrier tol stays null, which is fine because sample dereferences it under the
        // trap flag alone.
        if (trapezoids) {
            r.carrier.nx = *nx;
            r.carrier.ny = *ny;
            r.carrier.nodes = nodes;
            r.carrier.table = table;
            r.carrier.xs = xs;
            r.carrier.ys = ys;
            r.carrier.sina = *sina;
            r.carrier.cosa = *cosa;
            r.tol = tol;
        }
        r.origin = origin;
        r.orient = orient;
        r.grid = grid;
        r.name = numlib::fixed_text_in(name, name_length);
        return interp::sample(r, *zmin, *zmax);
    });
}

// Same operation for callers whose output lattice is in single precision; the mesh, carrier and
// orientation are double in both entries.
extern "C" QUANTREL_API void MOD2GRDS(const int32_t* ne, const int32_t* nv, const float* xmin, const float* xmax,
                                      const float* dx, const float* ymin, const float* ymax, const float* dy,
                                      const int32_t* nx, const int32_t* ny, const int32_t* nz, const double* xb,
                                      const double* yb, const double* zb, const void* unused15, const double* xc,
                                      const double* yc, const double* zc, const float* v, const float* t,
                                      const int32_t* mode, const int32_t* smooth, const int32_t* vmode,
                                      const int32_t* cubic, int32_t* ix, int32_t* iy, int32_t* iz,
                                      const int32_t* px1, const int32_t* px2, const int32_t* py1, const int32_t* py2,
                                      const int32_t* pz1, const int32_t* pz2, const float* offset,
                                      const void* unused35, const void* unused36, const float* level,
                                      const void* unused38, const float* base, const float* span, const int32_t* trap,
                                      const double* xs, const double* ys, const double* nodes, double* table,
                                      const double* sina, const double* cosa, double* tol, const double* origin,
                                      const double* orient, float* zmin, float* zmax, float* grid, const char* name,
                                      int32_t name_length, int32_t* status) {
    if (!status) return;
    // These are dereferenced here, before MOD2GRD can check them. xmax may be null since its value
    // is ignored; the remaining pointers are checked by the call below.
    if (!xmin || !dx || !ymin || !ymax || !dy) {
        *status = interp::kRefused;
        return;
    }
    // Local copies whose addresses are passed on, so they must outlive the call. Widening adds no
    // precision: a float 0.1 arrives as about 0.100000001.
    const double wide[6] = {*xmin, xmax ? *xmax : 0.0, *dx, *ymin, *ymax, *dy};
    MOD2GRD(ne, nv, &wide[0], &wide[1], &wide[2], &wide[3], &wide[4], &wide[5], nx, ny, nz, xb, yb, zb, unused15, xc,
            yc, zc, v, t, mode, smooth, vmode, cubic, ix, iy, iz, px1, px2, py1, py2, pz1, pz2, offset, unused35,
            unused36, level, unused38, base, span, trap, xs, ys, nodes, table, sina, cosa, tol, origin, orient, zmin,
            zmax, grid, name, name_length, status);
}
