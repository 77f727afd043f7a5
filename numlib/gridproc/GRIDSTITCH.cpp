// Grid stitching.
//
// Preparation:
//   1. The stitch window: the output nodes within FEATHER + MARGIN of the
//      seam's bounding box, snapped to the output lattice.
//   2. The seam: closed when its ends lie within DX (point 2 appended); its
//      segments (length, direction cosines, turn at each inner point) and
//      samples about DX apart along it.
//   3. The zone grid: the signed distance d of each window node from the
//      nearest segment in units of FEATHER (positive on the right), discs
//      around the inner points on the outer side of each turn; then mapped to
//      -2 (right), -1 (left beyond the feather zone) or the weight c^2 (2 - c^2),
//      c = d + 1, in the feather zone.
//   4. Both grids resampled onto the window and gap-filled by the level pyramid;
//      the offset is the mean of their difference at the seam samples, which
//      the mismatch list records.
// Output: both grids sampled row by row at the output nodes, levelled and
// blended by the zone grid.
#include "numlib/gridproc/GRIDSTITCH.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "base/FortranFormat.h"
#include "numlib/gridfile/GeosoftGrid.h"
#include "numlib/gridfile/GridHeaders.h"
#include "numlib/gridfile/ScratchNames.h"
#include "numlib/gridproc/GRDMIPMAP.h"
#include "numlib/gridproc/GridProcStatus.h"
#include "numlib/gridproc/OutputGrid.h"
#include "numlib/interp/CellInterpolation.h"
#include "numlib/support/ExportGuard.h"
#include "numlib/support/FixedText.h"
#include "quantrel.h"

namespace gridproc {

namespace {

using gridfile::IH;
using gridfile::RH;

constexpr int32_t kFailed = -1;
// Counted on the unfilled grids, in window nodes whose blend weight is 0 or more; fewer than this
// and the stitch fails.
constexpr int32_t kLeastFeatherNodes = 10;  // window nodes in the feather zone with both grids
constexpr int32_t kLeastSeamSamples = 10;   // seam samples with both filled grids
constexpr int32_t kLeastSamples = 4;        // nS
constexpr int32_t kExtraSamples = 32;
// Zone codes share one array with the blend weights. Weights lie in 0..1 and the two codes are
// negative, so z >= 0 picks out the feather zone, and the codes are assigned as constants, which
// makes the later == tests exact.
constexpr float kBeyondFeather = -1.0f;
constexpr float kGridOneSide = -2.0f;
// In units of FEATHER, like d: a corner disc may reach this far across the line of its segment to
// the inner side.
constexpr float kTurnSlack = 0.1f;
constexpr const char* kMismatchHeading = "Num,X,Y,grid1,grid2,grid1-grid2";

// Strictly above the bound; the zone codes -1 and -2 count as valid, so a dummy in the zone grid
// still means "not near the seam".
bool valid(float v) { return v > kDummyBound; }

// Headers describing a lattice to GEO_CELL_INTERPOLATION (storage sense 1).
struct LatticeHeaders {
    int32_t ih[gridfile::kIHeaderSize] = {};
    double rh[gridfile::kRHeaderSize] = {};
    // The extents follow from the node counts: nx = 6, x0 = 30 and dx = 10 give x_max = 80. The
    // arrays are handed on as bare pointers, so the object must outlive the calls that use it.
    LatticeHeaders(int32_t nx, int32_t ny, double x0, double y0, double dx, double dy) {
        ih[IH::storage_sense - 1] = 1;
        ih[IH::header_size - 1] = 512;
        ih[IH::element_size - 1] = 4;
        ih[IH::element_kind - 1] = 2;
        ih[IH::column_count - 1] = nx;
        ih[IH::row_count - 1] = ny;
        rh[RH::x_min - 1] = x0;
        rh[RH::x_max - 1] = x0 + (nx - 1) * dx;
        rh[RH::y_min - 1] = y0;
        rh[RH::y_max - 1] = y0 + (ny - 1) * dy;
        rh[RH::x_spacing - 1] = dx;
        rh[RH::y_spacing - 1] = dy;
    }
};

// Values of a grid file (by its caller's headers) or of an in-memory lattice at points.
void sample_file(const std::string& name, const int32_t* ih, const double* rh, const std::vector<double>& x,
                 const std::vector<double>& y, std::vector<float>& z) {
    // z must already hold x.size() values. No status is examined after the call, so the preset is
    // what marks a point the interpolation leaves without a value.
    std::fill(z.begin(), z.end(), kDummyValue);
    interp::CellGridSource src{false, name, ih, rh, nullptr};
    int32_t mode = interp::kNoTransform;
    interp::geo_cell_interpolation(src, mode, int32_t(x.size()), x.data(), y.data(), z.data(), 0);
}
void sample_array(const std::vector<float>& grid, const LatticeHeaders& h, const std::vector<double>& x,
                  const std::vector<double>& y, std::vector<float>& z) {
    std::fill(z.begin(), z.end(), kDummyValue);
    interp::CellGridSource src{true, "", h.ih, h.rh, grid.data()};
    int32_t mode = interp::kNoTransform;
    interp::geo_cell_interpolation(src, mode, int32_t(x.size()), x.data(), y.data(), z.data(), 0);
}

// Fills the dummies of a window grid in memory by the level pyramid.
bool fill_gaps(std::vector<float>& grid, const LatticeHeaders& h) {
    // The request points at the caller's vector, so the filling happens in place and the original
    // dummies can no longer be told apart afterwards. Count or copy what depends on them first.
    MipmapRequest req;
    req.iheader = h.ih;
    req.rheader = h.rh;
    req.nx = h.ih[IH::column_count - 1];
    req.ny = h.ih[IH::row_count - 1];
    req.in_memory = true;
    req.grid = grid.data();
    MipmapResult result;
    return grdmipmap(req, result) == kDone;
}

} // namespace

namespace {

// Writes a window lattice (southern row first) as a working grid.
bool write_window_grid(const std::string& name, const std::vector<float>& values, int32_t nxw, int32_t nyw,
                       double x0, double y0, double dx, double dy) {
    // The values go directly behind the 512-byte header with kx = 1, so the vector's
    // southern-row-first order is the file order. The commit comes last, after header and data are
    // both written.
    OutputGrid out(name);
    gridfile::GeosoftHeader h;
    h.ne = nxw;
    h.nv = nyw;
    h.kx = 1;
    h.x0 = x0;
    h.y0 = y0;
    h.de = dx;
    h.dv = dy;
    if (out.create(h) != kDone) return false;
    if (!out.write_at(512, values.data(), values.size() * 4)) return false;
    return out.commit();
}

} // namespace

// The correction surface of a stitch: the residuals along the seam smoothed by
// a running mean, seeded into their nearest window nodes, spread over the
// window by the gap filler and smoothed by upward continuation (the transform
// engine, filter 101, over the distance SMOOTH), written beside the output as
// "<stem>_stitch_grid_smooth.grd" and kept in the window for the blend.
static bool correction_surface(const StitchRequest& req, StitchWindow& win, const LatticeHeaders& wh, const std::string& stem,
                        bool closed, const std::vector<double>& rx, const std::vector<double>& ry,
                        const std::vector<double>& rd) {
    // The caller has already refused fewer than kLeastSeamSamples residuals, so m is at least 10
    // here and the modulo operations below never divide by zero.
    const int32_t m = int32_t(rd.size());
    const int32_t nxw = wh.ih[IH::column_count - 1], nyw = wh.ih[IH::row_count - 1];
    const double wx0 = wh.rh[RH::x_min - 1], wy0 = wh.rh[RH::y_min - 1];
    const double dx = req.dx, dy = req.dy;
    // Half-width of the running mean in samples, at least 5, and cut to a quarter of the seam when
    // it would exceed half of it. With SMOOTH = 100 and dx = 10, h is 21; a seam of 30 samples
    // then gets h = 30 / 4 = 7, a mean over 15 samples.
    int32_t h = int32_t(2.0 * req.smooth / dx + 1.0);
    if (h < 5) h = 5;
    else if (m / 2 < h) h = m / 4;
    std::vector<float> feather(std::size_t(nxw) * nyw, kDummyValue);
    for (int32_t j = 1; j <= m; ++j) {
        double sum = 0.0;
        // Positions beyond the ends wrap round on a closed seam and repeat the end sample on an
        // open one. With m = 40, k = 0 becomes 40 and k = 41 becomes 1 when closed, but 1 and 40
        // when open. The inner "+ m" is needed because % keeps the sign of a negative k.
        for (int32_t k = j - h; k <= j + h; ++k) {
            int32_t kk = k;
            if (k < 1) kk = closed ? ((k - 1) % m + m) % m + 1 : 1;
            else if (k > m) kk = closed ? (k - 1) % m + 1 : m;
            sum += rd[std::size_t(kk - 1)];
        }
        // The divisor is constant because wrapped and repeated samples are counted too, so the
        // mean needs no special case near the ends.
        const float mean = float(sum / (2 * h + 1));
        // Adding just under 1.5 before truncation gives the nearest 1-based node, with halves
        // going down: 3.2 cells from the edge becomes 4.69999 and node 4, and 3.5 becomes 4.99999
        // and also node 4. The clamp keeps the index inside the window.
        const float seed = 1.49999f;
        const int32_t col = std::clamp(int32_t((rx[std::size_t(j - 1)] - wx0) / dx + double(seed)), 1, nxw);
        const int32_t row = std::clamp(int32_t((ry[std::size_t(j - 1)] - wy0) / dy + double(seed)), 1, nyw);
        // When several samples share a nearest node, the last one along the seam replaces the
        // earlier means.
        feather[std::size_t(row - 1) * nxw + (col - 1)] = mean;
    }
    if (!fill_gaps(feather, wh)) return false;

    // The transform smooths the filled residual surface into the correction grid.
    const std::string corr_name = stem + "_stitch_grid_smooth.grd";
    // The error code overload keeps a missing old file from raising an exception; the result is
    // deliberately not tested.
    std::error_code ec;
    std::filesystem::remove(corr_name, ec);
    const auto input = gridfile::make_temp_file_name(gridfile::temp_folder(), "~grdfeather_fill");
    if (!input) return false;
    // The destructor deletes the temporary input on every return path below, failures included,
    // and its own error code keeps it from throwing.
    struct Remove {
        std::string name;
        ~Remove() { std::error_code e; std::filesystem::remove(name, e); }
    } remove_input{*input};
    if (!write_window_grid(*input, feather, nxw, nyw, wx0, wy0, dx, dy)) return false;
    int32_t ih[gridfile::kIHeaderSize] = {};
    double rh[gridfile::kRHeaderSize] = {};
    char ch[8192];
    int32_t status = 0;
    // Reads back the header of the file just written, because the transform takes the header
    // arrays as well as the name.
    GRDRDH(input->c_str(), int32_t(input->size()), ih, rh, ch, 512, &status);
    if (status < 0) return false;
    const int32_t keep = 0, filter = 101, npad = 11, iwin = 11, itrend = 2, imode = 1;
    const int32_t iopt[3] = {0, 1, 0};
    const float params[8] = {req.smooth, 0, 0, 0, 0, 0, 0, 0};
    const float hf = 0.0f, lf = 0.0f, azim = 0.0f;
    float zmin = 0.0f, zmax = 0.0f;
    TRSD(input->c_str(), int32_t(input->size()), ih, rh, corr_name.c_str(), int32_t(corr_name.size()), &keep, "", 0,
         &filter, &npad, &iwin, &itrend, &imode, &hf, &lf, &azim, iopt, params, &zmin, &zmax, &status);
    // Stricter than the header reads: here a positive status fails too, while those reject only
    // negative ones.
    if (status != 0) return false;
    // The correction grid shares the window lattice; read it back south row first.
    GRDRDH(corr_name.c_str(), int32_t(corr_name.size()), ih, rh, ch, 512, &status);
    // The size must match before reading, since the loop below places rows by nxw and nyw and the
    // blend indexes the result with the same window offsets as the zone grid.
    if (status < 0 || ih[IH::column_count - 1] != nxw || ih[IH::row_count - 1] != nyw) return false;
    const int32_t sense = ih[IH::storage_sense - 1];
    std::ifstream in(corr_name, std::ios::binary);
    win.correction.assign(std::size_t(nxw) * nyw, kDummyValue);
    // The element position is 1-based, hence the - 1 for a seek offset. Passing the file's own
    // storage sense lets row r = 1 be the southern row whichever way the file is ordered.
    for (int32_t r = 1; r <= nyw; ++r) {
        const std::int64_t pos = gridfile::GRID_ELEMENT_POSITION(sense, 512, 4, nxw, nyw, r, 1) - 1;
        in.seekg(pos);
        in.read(reinterpret_cast<char*>(win.correction.data() + std::size_t(r - 1) * nxw), std::streamsize(nxw) * 4);
        // Also catches a file that did not open or that ends early, since both leave the stream in
        // a failed state.
        if (!in) return false;
    }
    return true;
}

// One window for the whole process. It stays filled after a stitch returns and is reset at the
// start of the next, so two stitches must not run at the same time, and a reference held across
// calls sees the new contents.
StitchWindow& stitch_window() {
    static StitchWindow window;
    return window;
}

// The extension is cut from the file name alone, so a dot in a directory name does no harm:
// "a.b/run.v2.grd" gives "a.b/run.v2". A name without a dot is kept whole.
std::string stitch_stem(const std::string& basename) {
    const std::filesystem::path p(basename);
    std::string file = p.filename().string();
    if (const auto dot = file.rfind('.'); dot != std::string::npos) file.resize(dot);
    return (p.parent_path() / file).string();
}

// Returns kDone or kFailed. The request is changed: a closed seam gains a point, which the
// exported wrapper passes back. XMAX and YMAX must agree with the origin, spacing and node counts
// within a small tolerance, and the seam arrays must be of equal length with at least two points.
// Failure can come after the mismatch list has been written.
int32_t gridstitch(StitchRequest& req) {
    StitchWindow& win = stitch_window();
    win = StitchWindow{};
    const double dx = req.dx, dy = req.dy;
    // Arguments the stitch cannot work with.
    if (req.xseam.size() < 2 || req.xseam.size() != req.yseam.size() || !(req.feather > 0.0f) || !(dx > 0) ||
        !(dy > 0) || (req.adjust != 0 && req.adjust != 1) || req.nx < 1 || req.ny < 1 ||
        std::fabs(req.xmin + (req.nx - 1) * dx - req.xmax) > 1e-6 * std::max(1.0, std::fabs(req.xmax)) + 1e-9 * dx ||
        std::fabs(req.ymin + (req.ny - 1) * dy - req.ymax) > 1e-6 * std::max(1.0, std::fabs(req.ymax)) + 1e-9 * dy)
        return kFailed;
    // Widths in two scales: a is the reach from the seam in map units, az the same reach in units
    // of FEATHER, the scale of the zone distances. With FEATHER 50 and MARGIN 25, a = 75 and az =
    // 1.5.
    const float u = req.feather;
    const float a = req.feather + req.margin;
    const float az = a / u;
    // The reach must cover at least two grid columns.
    if (a / dx < 2.0) return kFailed;

    // The stitch window.
    auto [xlo, xhi] = std::minmax_element(req.xseam.begin(), req.xseam.end());
    auto [ylo, yhi] = std::minmax_element(req.yseam.begin(), req.yseam.end());
    double wx0 = std::max(req.xmin, *xlo - a), wx1 = std::min(req.xmax, *xhi + a);
    double wy0 = std::max(req.ymin, *ylo - a), wy1 = std::min(req.ymax, *yhi + a);
    if (req.smooth > 0.0f) {
        // The window holds the whole grid being levelled, which the correction covers.
        const double* rh = req.adjust == 0 ? req.rhdr1 : req.rhdr2;
        // Done before the snapping, so the clamps below still cut the enlarged window to the
        // output extent.
        wx0 = std::min(wx0, rh[0]);
        wx1 = std::max(wx1, rh[1]);
        wy0 = std::min(wy0, rh[2]);
        wy1 = std::max(wy1, rh[3]);
    }
    // Truncation snaps both edges down to a node. With xmin = 0 and dx = 10, edges 37 and 83
    // become 30 and 80, so nxw = 6, j1 = 4 and j2 = 9.
    wx0 = std::max(req.xmin, req.xmin + dx * std::trunc((wx0 - req.xmin) / dx));
    if (wx0 > req.xmax) return kFailed;
    wx1 = std::min(req.xmax, req.xmin + dx * std::trunc((wx1 - req.xmin) / dx));
    if (req.xmin > wx1) return kFailed;
    wy0 = std::max(req.ymin, req.ymin + dy * std::trunc((wy0 - req.ymin) / dy));
    if (wy0 > req.ymax) return kFailed;
    wy1 = std::min(req.ymax, req.ymin + dy * std::trunc((wy1 - req.ymin) / dy));
    if (req.ymin > wy1) return kFailed;
    const int32_t nxw = int32_t(std::trunc((wx1 - wx0) / dx + 1.0)), nyw = int32_t(std::trunc((wy1 - wy0) / dy + 1.0));
    // The feather zone must not be wider than the window in either direction.
    if (nxw < 1 || nyw < 1 || u > nxw * dx || u > nyw * dy) return kFailed;
    // 1-based output columns and rows of the window's edges; the output loop turns them back into
    // window indices.
    win.j1 = int32_t(std::trunc((wx0 - req.xmin) / dx + 1.0));
    win.j2 = int32_t(std::trunc((wx1 - req.xmin) / dx + 1.0));
    win.i1 = int32_t(std::trunc((wy0 - req.ymin) / dy + 1.0));
    win.i2 = int32_t(std::trunc((wy1 - req.ymin) / dy + 1.0));

    // Closing, segments, turns and samples.
    auto& xs = req.xseam;
    auto& ys = req.yseam;
    bool closed = false;
    // Appending point 2 repeats the first segment after the closing point, which makes that point
    // an inner one with a turn and a corner disc of its own. The test uses dx in both directions.
    if (std::hypot(xs.back() - xs.front(), ys.back() - ys.front()) < dx) {
        xs.push_back(xs[1]);
        ys.push_back(ys[1]);
        closed = true;
    }
    const int32_t n = int32_t(xs.size());
    // These arrays are indexed from 1: entry k describes the segment from xs[k - 1] to xs[k], and
    // turn[k] belongs to the point xs[k - 1] where that segment starts. Entry 0 is unused.
    std::vector<float> len(std::size_t(n), 0.0f);
    std::vector<double> cs(std::size_t(n), 0.0), sn(std::size_t(n), 0.0);
    std::vector<int32_t> turn(std::size_t(n) + 1, 0);
    float total = 0.0f;
    for (int32_t k = 1; k <= n - 1; ++k) {
        const double ddx = xs[k] - xs[k - 1], ddy = ys[k] - ys[k - 1];
        const double l = std::hypot(ddx, ddy);
        len[k] = float(l);
        cs[k] = l > 0 ? ddx / double(len[k]) : 0.0;
        sn[k] = l > 0 ? ddy / double(len[k]) : 0.0;
        total += len[k];
    }
    for (int32_t m = 2; m <= n - 1; ++m) {
        const double ddx = xs[m] - xs[m - 1], ddy = ys[m] - ys[m - 1];
        // The sign of the cross product of the incoming direction and the outgoing segment:
        // negative is a right turn (1). Heading east and then south gives 1 * (-1) - 0 < 0. A
        // straight continuation counts as a left turn (-1).
        turn[m] = cs[m - 1] * ddy - sn[m - 1] * ddx < 0 ? 1 : -1;
    }
    // A seam shorter than three times dx gives fewer than 4 and fails.
    const int32_t ns = int32_t(std::trunc(double(total) / dx + 1.0));
    if (ns < kLeastSamples) return kFailed;
    auto in_window = [&](double x, double y) { return x >= wx0 && x <= wx1 && y >= wy0 && y <= wy1; };
    std::vector<double> sx, sy;
    // The walk below starts one step along the seam, so the first point is added separately.
    if (in_window(xs[0], ys[0])) {
        sx.push_back(xs[0]);
        sy.push_back(ys[0]);
    }
    {
        float s = 0.0f, before = 0.0f;
        int32_t k = 1;
        // The walk normally ends when k passes the last segment; the step count is a cap. With a
        // length of 45 and dx = 10, ns is 5 and the samples lie at 10, 20, 30 and 40, the step to
        // 50 leaving the seam.
        for (int32_t step = 1; step <= ns + kExtraSamples; ++step) {
            s += float(dx);
            // A loop rather than a test, because one step may pass several short segments.
            // "before" is the seam length up to the start of segment k.
            while (k <= n - 1 && s > before + len[k]) {
                before += len[k];
                ++k;
            }
            if (k > n - 1) break;
            const double x = xs[k - 1] + double(s - before) * cs[k], y = ys[k - 1] + double(s - before) * sn[k];
            if (in_window(x, y)) {
                sx.push_back(x);
                sy.push_back(y);
            }
        }
    }

    // The zone grid, segment by segment over the window nodes near each.
    std::vector<float>& zone = win.zone;
    zone.assign(std::size_t(nxw) * nyw, kDummyValue);
    // Equals FEATHER + MARGIN again, in map units.
    const double reach = double(az) * u;
    for (int32_t k = 1; k <= n - 1; ++k) {
        const double x0 = xs[k - 1], y0 = ys[k - 1], x1 = xs[k], y1 = ys[k];
        // 1-based ranges widened outwards to whole nodes and cut to the window. For x from 32 to
        // 58, a reach of 15, wx0 = 0 and dx = 10, columns 2 to 9 are visited, that is x = 10 to
        // 80.
        const int32_t ca = std::max(1, int32_t(std::floor((std::min(x0, x1) - reach - wx0) / dx)) + 1);
        const int32_t cb = std::min(nxw, int32_t(std::ceil((std::max(x0, x1) + reach - wx0) / dx)) + 1);
        const int32_t ra = std::max(1, int32_t(std::floor((std::min(y0, y1) - reach - wy0) / dy)) + 1);
        const int32_t rb = std::min(nyw, int32_t(std::ceil((std::max(y0, y1) + reach - wy0) / dy)) + 1);
        for (int32_t iw = ra; iw <= rb; ++iw)
            for (int32_t jw = ca; jw <= cb; ++jw) {
                const double x = wx0 + (jw - 1) * dx, y = wy0 + (iw - 1) * dy;
                float& z = zone[std::size_t(iw - 1) * nxw + (jw - 1)];
                // t is the distance along the segment in map units, d the signed distance across
                // it in units of FEATHER. On an eastward segment with FEATHER 50, a node 25 to the
                // north has d = -0.5.
                const float t = float(cs[k] * (x - x0) + sn[k] * (y - y0));
                const float d = float((sn[k] * (x - x0) - cs[k] * (y - y0)) / u);
                // The node must project onto the segment itself, and the smaller absolute distance
                // wins; on a tie the earlier segment keeps the node.
                if (std::fabs(d) <= az && t >= 0.0f && t <= len[k] && (!valid(z) || std::fabs(z) > std::fabs(d)))
                    z = d;
                // On the outer side of a turn, nodes project onto neither neighbouring segment,
                // which would leave a wedge without a distance. The disc around the corner fills
                // it with the distance r to the corner, negative for a right turn, whose outer
                // side is the left. The first seam point has no turn.
                if (k >= 2) {
                    const float r = float(std::hypot(x - x0, y - y0) / u);
                    if (r <= az && (!valid(z) || std::fabs(z) > r)) {
                        if (turn[k] == 1 && d < kTurnSlack) z = -r;
                        else if (turn[k] == -1 && d > -kTurnSlack) z = r;
                    }
                }
            }
    }
    // Must follow the loop over all segments, because the nearest-segment test compares raw
    // distances, not weights.
    for (float& z : zone) {
        if (!valid(z)) continue;
        if (z < -1.0f)
            z = kBeyondFeather;
        else if (z > 0.0f)
            z = kGridOneSide;
        else {
            // The weight of grid 1: 1 on the seam (z = 0), 0 at the far edge of the feather zone
            // (z = -1). Halfway, z = -0.5 gives c = 0.5 and 0.25 * 1.75 = 0.4375.
            const float c = z + 1.0f;
            z = c * c * (2.0f - c * c);
        }
    }

    // Both grids on the window, then gap-filled.
    const LatticeHeaders wh(nxw, nyw, wx0, wy0, dx, dy);
    win.filled1.assign(std::size_t(nxw) * nyw, kDummyValue);
    win.filled2.assign(std::size_t(nxw) * nyw, kDummyValue);
    {
        std::vector<double> x(static_cast<std::size_t>(nxw)), y(static_cast<std::size_t>(nxw));
        std::vector<float> b1(static_cast<std::size_t>(nxw)), b2(static_cast<std::size_t>(nxw));
        for (int32_t jw = 0; jw < nxw; ++jw) x[jw] = wx0 + jw * dx;
        // Has to be counted from the row buffers while they still hold the real gaps; after the
        // filling below, nodes would count that neither grid covers.
        int32_t both = 0;
        for (int32_t iw = 1; iw <= nyw; ++iw) {
            std::fill(y.begin(), y.end(), wy0 + (iw - 1) * dy);
            sample_file(req.grid1, req.ihdr1, req.rhdr1, x, y, b1);
            sample_file(req.grid2, req.ihdr2, req.rhdr2, x, y, b2);
            const std::size_t at = std::size_t(iw - 1) * nxw;
            std::copy(b1.begin(), b1.end(), win.filled1.begin() + std::ptrdiff_t(at));
            std::copy(b2.begin(), b2.end(), win.filled2.begin() + std::ptrdiff_t(at));
            for (int32_t jw = 0; jw < nxw; ++jw)
                if (valid(b1[jw]) && valid(b2[jw]) && zone[at + jw] >= 0.0f) ++both;
        }
        if (both < kLeastFeatherNodes) return kFailed;
    }
    if (!fill_gaps(win.filled1, wh) || !fill_gaps(win.filled2, wh)) return kFailed;

    // The offset along the seam and the mismatch list.
    std::vector<float> q1(sx.size()), q2(sx.size());
    // With no samples in the window the sampling is skipped, the count stays 0, and the check on
    // the number of listed samples further down fails the stitch.
    if (!sx.empty()) {
        sample_array(win.filled1, wh, sx, sy, q1);
        sample_array(win.filled2, wh, sx, sy, q2);
    }
    double diff = 0.0;
    int32_t count = 0;
    for (std::size_t k = 0; k < sx.size(); ++k)
        if (valid(q1[k]) && valid(q2[k])) {
            // Grid 1 minus grid 2, so a positive offset means grid 1 is the higher. Differences of
            // 3, 5 and 4 give 4.
            diff += double(q1[k]) - double(q2[k]);
            ++count;
        }
    win.offset = count > 0 ? float(diff / count) : 0.0f;
    const std::string stem = stitch_stem(req.basename);
    {
        // Committed before the sample count is judged, so a stitch refused for too few samples
        // still leaves its list behind.
        OutputGrid list(stem + "_mismatch.dat");
        if (list.create_empty() != kDone) return kFailed;
        std::string text = std::string(kMismatchHeading) + "\r\n";
        int32_t lines = 0;
        for (std::size_t k = 0; k < sx.size(); ++k) {
            if (!(valid(q1[k]) && valid(q2[k]))) continue;
            // The list shows grid 2 raised by the offset whichever grid ADJUST selects, so its
            // last column is the mismatch left after levelling.
            const float g2 = q2[k] + win.offset;
            ++lines;
            text += base::format_I(lines, 6) + base::format_F(sx[k], 10, 1) + base::format_F(sy[k], 10, 1) +
                    base::format_F(q1[k], 12, 4) + base::format_F(g2, 12, 4) + base::format_F(q1[k] - g2, 12, 4) +
                    "\r\n";
        }
        if (!list.write_at(0, text.data(), text.size()) || !list.commit()) return kFailed;
        if (lines < kLeastSeamSamples) return kFailed;
    }
    if (req.smooth > 0.0f) {
        // Only samples valid in both grids are passed on, which keeps the running mean free of
        // dummies. The residuals are what the constant offset leaves: differences of 3, 5 and 4
        // with an offset of 4 give -1, 1 and 0.
        std::vector<double> rx, ry, rd;
        for (std::size_t k = 0; k < sx.size(); ++k)
            if (valid(q1[k]) && valid(q2[k])) {
                rx.push_back(sx[k]);
                ry.push_back(sy[k]);
                rd.push_back(double(q1[k]) - (double(q2[k]) + win.offset));
            }
        if (!correction_surface(req, win, wh, stem, closed, rx, ry, rd)) return kFailed;
    }

    // Output stage.
    OutputGrid out(req.grdout);
    // Unlike the window, the output covers the full requested lattice, written southern row first.
    gridfile::GeosoftHeader h;
    h.ne = req.nx;
    h.nv = req.ny;
    h.kx = 1;
    h.x0 = req.xmin;
    h.y0 = req.ymin;
    h.de = dx;
    h.dv = dy;
    if (out.create(h) != kDone) return kFailed;
    std::vector<double> x(static_cast<std::size_t>(req.nx)), y(static_cast<std::size_t>(req.nx));
    std::vector<float> b1(static_cast<std::size_t>(req.nx)), b2(static_cast<std::size_t>(req.nx));
    for (int32_t j = 0; j < req.nx; ++j) x[j] = req.xmin + j * dx;
    const float off = win.offset;
    // The lambdas below capture this by reference, so it must be set for each node before level1
    // or level2 is called.
    float s_here = kDummyValue;  // the correction at the node being blended
    // Offset plus local correction, or the offset alone where there is none. With offset 4 and
    // correction 0.5, ADJUST 0 lowers a grid 1 value of 104.5 to 100, while ADJUST 1 raises a grid
    // 2 value of 100 to 104.5; the other grid is left as it is.
    auto shift = [&]() { return valid(s_here) ? off + s_here : off; };
    auto level1 = [&](float g) { return req.adjust == 0 ? g - shift() : g; };
    auto level2 = [&](float g) { return req.adjust == 1 ? g + shift() : g; };
    for (int32_t i = 1; i <= req.ny; ++i) {
        std::fill(y.begin(), y.end(), req.ymin + (i - 1) * dy);
        sample_file(req.grid1, req.ihdr1, req.rhdr1, x, y, b1);
        sample_file(req.grid2, req.ihdr2, req.rhdr2, x, y, b2);
        for (int32_t j = 1; j <= req.nx; ++j) {
            // The row buffer of grid 1 doubles as the output row, so g1 is copied before o is
            // written.
            float& o = b1[j - 1];
            const float g1 = b1[j - 1], g2 = b2[j - 1];
            // Tested on the unfilled values: gap filling never extends the output to nodes that
            // neither grid covers.
            if (!valid(g1) && !valid(g2)) {
                o = kDummyValue;
                continue;
            }
            const bool inside = j >= win.j1 && j <= win.j2 && i >= win.i1 && i <= win.i2;
            // Index 0 is a placeholder outside the window; every use of it is guarded by "inside".
            const std::size_t at = inside ? std::size_t(i - win.i1) * nxw + (j - win.j1) : 0;
            // The correction grid is empty when SMOOTH is not positive, and the offset then acts
            // alone.
            s_here = inside && !win.correction.empty() ? win.correction[at] : kDummyValue;
            const float z = inside ? zone[at] : kDummyValue;
            if (!inside || !valid(z)) {
                // Away from the seam nothing is blended: grid 1 wins where it has a value, and
                // grid 2 serves elsewhere.
                o = valid(g1) ? level1(g1) : level2(g2);
                continue;
            }
            const float f1 = win.filled1[at], f2 = win.filled2[at];
            // The weighted sum uses the filled grids, so a gap in one of them does not break the
            // transition. Beyond the feather zone filled grid 2 is used, but on the right the
            // unfilled grid 1, whose gaps stay dummies.
            if (valid(f1) && valid(f2)) {
                if (z >= 0.0f)
                    o = z * level1(f1) + (1.0f - z) * level2(f2);
                else if (z == kBeyondFeather)
                    o = level2(f2);
                else
                    o = valid(g1) ? level1(g1) : kDummyValue;
            } else if (valid(g1)) {
                // With a filled value lacking, the one available grid is used unblended, except on
                // the side that belongs to the other grid: grid 1 is not shown beyond the feather
                // zone, nor grid 2 on the right.
                o = z == kBeyondFeather ? kDummyValue : level1(g1);
            } else {
                o = z == kGridOneSide ? kDummyValue : level2(g2);
            }
        }
        const std::int64_t pos = gridfile::GRID_ELEMENT_POSITION(1, 512, 4, req.nx, req.ny, i, 1) - 1;
        if (!out.write_at(pos, b1.data(), b1.size() * 4)) return kFailed;
    }
    // Reached after every row has been written; a failed write returns earlier without a commit.
    return out.commit() ? kDone : kFailed;
}

} // namespace gridproc

extern "C" {

// Copies the arguments into a request and runs the stitch; IERR receives its status. The seam is
// copied into vectors because the stitch may lengthen it, while the header arrays are passed as
// pointers and must stay valid during the call.
QUANTREL_API void GRIDSTITCH(const char* basename, int32_t basename_length, const char* grid1, int32_t grid1_length,
                             const int32_t* ihdr1, const double* rhdr1, const char* grid2, int32_t grid2_length,
                             const int32_t* ihdr2, const double* rhdr2, const float* smooth, const int32_t* adjust,
                             const float* feather, const float* margin, int32_t* nseam, double* xseam, double* yseam,
                             const char* grdout, int32_t grdout_length, const double* xmin, const double* xmax,
                             const double* dx, const int32_t* nx, const double* ymin, const double* ymax,
                             const double* dy, const int32_t* ny, int32_t* ierr) {
    *ierr = numlib::guarded(
        [&] {
            // Tested before the seam is copied, so a zero or negative count never forms an
            // iterator range.
            if (*nseam < 2) return -1;
            gridproc::StitchRequest req;
            req.basename = numlib::fixed_text_in(basename, basename_length);
            req.grid1 = numlib::fixed_text_in(grid1, grid1_length);
            req.grid2 = numlib::fixed_text_in(grid2, grid2_length);
            req.ihdr1 = ihdr1;
            req.rhdr1 = rhdr1;
            req.ihdr2 = ihdr2;
            req.rhdr2 = rhdr2;
            req.smooth = *smooth;
            req.adjust = *adjust;
            req.feather = *feather;
            req.margin = *margin;
            req.xseam.assign(xseam, xseam + *nseam);
            req.yseam.assign(yseam, yseam + *nseam);
            req.grdout = numlib::fixed_text_in(grdout, grdout_length);
            req.xmin = *xmin;
            req.xmax = *xmax;
            req.dx = *dx;
            req.nx = *nx;
            req.ymin = *ymin;
            req.ymax = *ymax;
            req.dy = *dy;
            req.ny = *ny;
            // The growth of the seam is judged by its length and not by the status, so the extra
            // point is also returned when the stitch fails after closing it.
            const int32_t before = *nseam;
            const int32_t s = gridproc::gridstitch(req);
            // A closed seam comes back one point longer (the caller's arrays hold NSEAM + 1).
            if (int32_t(req.xseam.size()) == before + 1) {
                xseam[before] = req.xseam.back();
                yseam[before] = req.yseam.back();
                *nseam = before + 1;
            }
            return s;
        },
        -1);
}

} // extern "C"
