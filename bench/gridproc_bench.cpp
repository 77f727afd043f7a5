// Timing of the grid-processing routines on a 4096 x 4096 working grid
// (GRIDPROC_BENCH_SIDE overrides the side) beside the peers that do the same
// job, each run as a child process in the same program (skipped when absent):
//   GRDVALD, mode 0, 10^6 random points      vs gmt grdtrack
//   GRID_FILL, both methods, 8 % holes       vs gdal_fillnodata -md 300
//   GRID_DETREND_PLANE with its two outputs  vs gmt grdtrend -N3 -T -D
//   GRDEXT, MODE 1, padded by a quarter      vs gdal_fillnodata -md 600 on the padded raster
//   GRIDSTITCH of two grids of that size overlapping by half, offset only (no peer)
// The peers read the same bytes through an EHdr sidecar (GDAL) or a netCDF
// copy made once by GDAL (GMT).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

// Every input shares this lattice: column c lies at kX0 + c * kSpacing. At the default side of
// 4096 the last column is at 500000 + 4095 * 25 = 602375. The GRDEXT extent and the GRIDSTITCH
// limits are worked out again from these constants, so they must stay equal to what BenchGrids
// writes.
constexpr double kSpacing = 25.0;
constexpr double kX0 = 500000.0;
constexpr double kY0 = 7000000.0;
constexpr int32_t kPoints = 1000000;

// Looked up again on each call, while the files are built once. BM_GRDEXT_pad and BM_GRIDSTITCH
// take their sizes from here and not from the files, so the variable must not change during a run.
int32_t side() { return bench_support::env_or("GRIDPROC_BENCH_SIDE", 4096, 64); }

using bench_support::have_program;
using bench_support::run_quietly;

// Holds the input files, the random points and the folder that also receives the outputs. An empty
// smooth_nc_ or padded_tif_ means that the converted copy could not be made, and the peers that
// need it test for that.
class BenchGrids {
public:
    BenchGrids() : folder_("gridproc-bench") {
        const int32_t n = side();
        // The cast comes before the multiplication, so the node count is formed in std::size_t; in
        // int32_t it would overflow from a side of 46341 on.
        std::vector<float> smooth(std::size_t(n) * n), holed(std::size_t(n) * n);
        // The fixed seed repeats the same points from run to run. The surface itself uses no
        // random numbers.
        std::mt19937 rng(3);
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c) {
                const float v = float(100.0 * std::sin(c / 300.0) * std::cos(r / 200.0) + 0.01 * c - 0.02 * r);
                smooth[std::size_t(r) * n + c] = v;
                // Holes of about 8 % of the nodes: discs on a coarse pattern.
                const int32_t cr = (r / 64) * 64 + 32, cc = (c / 64) * 64 + 32;
                // A disc reaches 24 nodes from the centre of its 64 x 64 block (24 * 24 = 576 <
                // 600), so discs never touch each other. It covers about 1885 of the 4096 nodes,
                // in one block of three. Node (32, 32) is a hole; node (0, 0) is not, since its
                // squared distance is 2048.
                const bool hole = (cr / 64 + cc / 64) % 3 == 0 && (r - cr) * (r - cr) + (c - cc) * (c - cc) < 600;
                holed[std::size_t(r) * n + c] = hole ? -1e32f : v;
            }
        // The holed grid on the padded lattice of the GRDEXT run, for the peer.
        const int32_t pad = n / 8, np = n + 2 * pad;
        // Starting from the hole value makes the margin missing data, just like the discs copied
        // in below. At side 4096 the pad is 512 and the padded side 5120.
        std::vector<float> padded(std::size_t(np) * np, -1e32f);
        for (int32_t r = 0; r < n; ++r)
            std::copy_n(holed.data() + std::size_t(r) * n, n, padded.data() + std::size_t(r + pad) * np + pad);
        padded_ = folder_.file("padded.grd");
        // The origin moves out by the pad, 512 * 25 = 12800, so x starts at 487200 and the copied
        // nodes keep their map coordinates.
        bench_support::write_working_grid(padded_, np, padded, kX0 - pad * kSpacing, kY0 - pad * kSpacing, kSpacing);
        bench_support::write_ehdr_sidecar(folder_.file("padded.hdr"), np, kX0 - pad * kSpacing, kY0 - pad * kSpacing,
                                          kSpacing);
        padded = {};
        // The second grid of the stitch: the smooth surface, 3 higher, half a grid east.
        std::vector<float> east(std::size_t(n) * n);
        // Column c here is column c + n / 2 of the smooth grid, so in the overlap both grids hold
        // the same surface and differ by 3 apart from rounding. Changing the smooth formula alone
        // would break that.
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c)
                east[std::size_t(r) * n + c] = float(100.0 * std::sin((c + n / 2) / 300.0) * std::cos(r / 200.0) +
                                                     0.01 * (c + n / 2) - 0.02 * r + 3.0);
        east_ = folder_.file("east.grd");
        bench_support::write_working_grid(east_, n, east, kX0 + (n / 2) * kSpacing, kY0, kSpacing);
        smooth_ = folder_.file("smooth.grd");
        holed_ = folder_.file("holed.grd");
        bench_support::write_working_grid(smooth_, n, smooth, kX0, kY0, kSpacing);
        bench_support::write_working_grid(holed_, n, holed, kX0, kY0, kSpacing);
        bench_support::write_ehdr_sidecar(folder_.file("smooth.hdr"), n, kX0, kY0, kSpacing);
        bench_support::write_ehdr_sidecar(folder_.file("holed.hdr"), n, kX0, kY0, kSpacing);
        if (have_program("gdal_translate")) {
            smooth_nc_ = folder_.file("smooth.nc");
            // A failed conversion clears the path, so a peer is skipped instead of being run on a
            // partial file.
            if (!run_quietly("gdal_translate -q -of netCDF '" + smooth_ + "' '" + smooth_nc_ + "'")) smooth_nc_.clear();
            holed_tif_ = folder_.file("holed.tif");
            if (!run_quietly("gdal_translate -q '" + holed_ + "' '" + holed_tif_ + "'")) holed_tif_.clear();
            padded_tif_ = folder_.file("padded.tif");
            if (!run_quietly("gdal_translate -q '" + padded_ + "' '" + padded_tif_ + "'")) padded_tif_.clear();
        }
        // Random points and the same points as a binary file for grdtrack.
        std::uniform_real_distribution<double> ux(kX0, kX0 + (n - 1) * kSpacing), uy(kY0, kY0 + (n - 1) * kSpacing);
        x_.resize(kPoints);
        y_.resize(kPoints);
        // The stream is flushed and closed when the constructor ends, before any benchmark can
        // hand the file to grdtrack.
        std::ofstream pts(folder_.file("points.bin"), std::ios::binary);
        for (int32_t k = 0; k < kPoints; ++k) {
            x_[k] = ux(rng);
            y_[k] = uy(rng);
            // Raw x, y pairs of 8-byte doubles without a header, 16 bytes a point; the -bi2d
            // option of the grdtrack command depends on this layout.
            pts.write(reinterpret_cast<const char*>(&x_[k]), 8);
            pts.write(reinterpret_cast<const char*>(&y_[k]), 8);
        }
    }
    // Declared first, so it exists before the paths are formed from it and is destroyed after the
    // other members.
    bench_support::TempFolder folder_;
    std::string smooth_, holed_, smooth_nc_, holed_tif_, padded_, padded_tif_, east_;
    std::vector<double> x_, y_;
};

// The first caller pays for building all the files, even if only one benchmark is selected.
// Benchmarks call it before their timing loop, so this cost stays out of the results.
const BenchGrids& grids() {
    static const BenchGrids made;
    return made;
}

void BM_GRDVALD_file_points(benchmark::State& state) {
    const auto& g = grids();
    int32_t ih[17], status = 0;
    double rh[22];
    char ch[16 * 512];
    // The header is read once outside the loop; only the point lookup is timed.
    GRDRDH(g.smooth_.c_str(), int32_t(g.smooth_.size()), ih, rh, ch, 512, &status);
    std::vector<float> z(kPoints);
    int32_t mode = 0, n = kPoints;
    for (auto _ : state) {
        GRDVALD(&mode, g.smooth_.c_str(), int32_t(g.smooth_.size()), ih, rh, nullptr, &n, g.x_.data(), g.y_.data(),
                z.data(), &status);
        if (status != 0) state.SkipWithError("GRDVALD failed");
        benchmark::DoNotOptimize(z.data());
    }
}
BENCHMARK(BM_GRDVALD_file_points)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_peer_gmt_grdtrack(benchmark::State& state) {
    const auto& g = grids();
    if (!have_program("gmt") || g.smooth_nc_.empty()) {
        state.SkipWithError("gmt or the netCDF copy is missing");
        return;
    }
    // The redirection needs a shell, and the quotes keep paths with spaces whole. -bo3d writes x,
    // y and z as doubles, so no time goes into formatting text.
    const std::string cmd = "gmt grdtrack '" + g.folder_.file("points.bin") + "' -bi2d -bo3d -G'" + g.smooth_nc_ +
                            "' > '" + g.folder_.file("track.bin") + "'";
    for (auto _ : state)
        if (!run_quietly(cmd)) state.SkipWithError("grdtrack failed");
}
// The work happens in a child process, whose CPU time is not counted in this one, so wall time is
// the meaningful figure. The other peers do the same.
BENCHMARK(BM_peer_gmt_grdtrack)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_GRID_FILL(benchmark::State& state) {
    const auto& g = grids();
    const std::string out = g.folder_.file("filled.grd");
    // The method comes from the Arg values of the registration, 0 and 1, giving one result line
    // for each.
    int32_t method = int32_t(state.range(0)), limit = 0, unused = 0, nfill = 0, ierr = 0;
    float zmin = 0, zmax = 0;
    for (auto _ : state) {
        GRID_FILL(g.holed_.c_str(), int32_t(g.holed_.size()), out.c_str(), int32_t(out.size()), &method, &limit,
                  &zmin, &zmax, &unused, &nfill, &ierr);
        if (ierr != 0) state.SkipWithError("GRID_FILL failed");
    }
    // The count from the last iteration; each one fills the same input into a separate output
    // file.
    state.counters["nfill"] = nfill;
}
BENCHMARK(BM_GRID_FILL)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_peer_gdal_fillnodata(benchmark::State& state) {
    const auto& g = grids();
    if (!have_program("gdal_fillnodata.py") && !have_program("gdal_fillnodata")) {
        state.SkipWithError("gdal_fillnodata is missing");
        return;
    }
    const std::string prog = have_program("gdal_fillnodata") ? "gdal_fillnodata" : "gdal_fillnodata.py";
    // The search distance is in pixels; 300 is ample for holes at most 49 nodes wide.
    const std::string cmd = prog + " -q -md 300 '" + g.holed_tif_ + "' '" + g.folder_.file("gdal_filled.tif") + "'";
    for (auto _ : state)
        if (!run_quietly(cmd)) state.SkipWithError("gdal_fillnodata failed");
}
BENCHMARK(BM_peer_gdal_fillnodata)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_GRID_DETREND_PLANE(benchmark::State& state) {
    const auto& g = grids();
    const std::string out = g.folder_.file("detrended.grd");
    int32_t option = 1, status = 0;
    float mean = 0, a = 0, b = 0, c = 0;
    for (auto _ : state) {
        GRID_DETREND_PLANE(&option, g.smooth_.c_str(), int32_t(g.smooth_.size()), out.c_str(), int32_t(out.size()),
                           &mean, &a, &b, &c, &status);
        if (status != 0) state.SkipWithError("GRID_DETREND_PLANE failed");
    }
}
BENCHMARK(BM_GRID_DETREND_PLANE)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_peer_gmt_grdtrend(benchmark::State& state) {
    const auto& g = grids();
    if (!have_program("gmt") || g.smooth_nc_.empty()) {
        state.SkipWithError("gmt or the netCDF copy is missing");
        return;
    }
    // -N3 fits three coefficients, a plane, to match the a, b and c of GRID_DETREND_PLANE.
    const std::string cmd = "gmt grdtrend '" + g.smooth_nc_ + "' -N3 -T'" + g.folder_.file("t.nc") + "' -D'" +
                            g.folder_.file("d.nc") + "'";
    for (auto _ : state)
        if (!run_quietly(cmd)) state.SkipWithError("grdtrend failed");
}
BENCHMARK(BM_peer_gmt_grdtrend)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_GRDEXT_pad(benchmark::State& state) {
    const auto& g = grids();
    // The same pad as in BenchGrids, so the result has the size of the peer's padded raster, 5120
    // at the default side.
    const int32_t n = side(), pad = n / 8;
    const std::string out = g.folder_.file("extended.grd");
    int32_t kx = -2, limit = 0, nout = n + 2 * pad, mode = 1, nfill = 0, ierr = 0;
    double extent[4] = {kX0, 0, kY0, 0}, d = kSpacing;
    float dummy = -1e32f, zmin, zmax, fill;
    for (auto _ : state) {
        // Opening and closing the unit is part of the timed work, as the peer also opens its
        // raster on each run.
        const int32_t unit = FOPEN(g.holed_.c_str(), int32_t(g.holed_.size()), nullptr);
        // Set again on each pass, so no call starts from a value left by the one before.
        fill = -1e32f;
        GRDEXT(&unit, &kx, &n, &n, extent, &d, &d, &dummy, &limit, &nout, &nout, &pad, &pad, out.c_str(),
               int32_t(out.size()), &zmin, &zmax, &fill, &mode, &nfill, &ierr);
        FCLOSE(&unit);
        if (ierr != 0) state.SkipWithError("GRDEXT failed");
    }
}
BENCHMARK(BM_GRDEXT_pad)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_peer_gdal_fillnodata_padded(benchmark::State& state) {
    const auto& g = grids();
    if ((!have_program("gdal_fillnodata.py") && !have_program("gdal_fillnodata")) || g.padded_tif_.empty()) {
        state.SkipWithError("gdal_fillnodata or the padded raster is missing");
        return;
    }
    const std::string prog = have_program("gdal_fillnodata") ? "gdal_fillnodata" : "gdal_fillnodata.py";
    // The distance must exceed the margin: at side 4096 its outer edge lies 512 nodes from the
    // data, beyond the 300 used for the unpadded run.
    const std::string cmd =
        prog + " -q -md 600 '" + g.padded_tif_ + "' '" + g.folder_.file("gdal_padded_filled.tif") + "'";
    for (auto _ : state)
        if (!run_quietly(cmd)) state.SkipWithError("gdal_fillnodata failed");
}
BENCHMARK(BM_peer_gdal_fillnodata_padded)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The smooth grid (west) and the raised one (east) overlap over half their
// width; the seam runs north-south through the middle of the overlap. SMOOTH
// is 0: the stitch levels by the mean offset and feathers, with no correction
// surface.
void BM_GRIDSTITCH(benchmark::State& state) {
    const auto& g = grids();
    const int32_t n = side();
    int32_t ih1[17], ih2[17], status = 0;
    double rh1[22], rh2[22];
    char ch[16 * 512];
    GRDRDH(g.smooth_.c_str(), int32_t(g.smooth_.size()), ih1, rh1, ch, 512, &status);
    GRDRDH(g.east_.c_str(), int32_t(g.east_.size()), ih2, rh2, ch, 512, &status);
    const std::string base = g.folder_.file("stitch.grd"), out = g.folder_.file("stitched.grd");
    // Column 3072 at the default side, x = 576800; the overlap runs from column 2048 to 4095.
    const double xmid = kX0 + (n / 2 + n / 4) * kSpacing;
    float smooth = 0.0f, feather = float(20 * kSpacing), margin = float(10 * kSpacing);
    // The output spans both grids: the last east column is n / 2 + n - 1 = 6143, hence 6144
    // columns.
    int32_t adjust = 1, nx = n + n / 2, ny = n;
    double xmin = kX0, xmax = kX0 + (nx - 1) * kSpacing, ymin = kY0, ymax = kY0 + (ny - 1) * kSpacing, d = kSpacing;
    for (auto _ : state) {
        int32_t nseam = 2, ierr = 0;
        // The seam is rebuilt for each call, with one slot more than its two vertices. Its ends
        // lie at least 10 spacings beyond the grid to the south and north, so it cuts the whole
        // height.
        double xs[3] = {xmid, xmid, 0.0}, ys[3] = {kY0 - 10 * kSpacing, kY0 + (n + 10) * kSpacing, 0.0};
        GRIDSTITCH(base.c_str(), int32_t(base.size()), g.smooth_.c_str(), int32_t(g.smooth_.size()), ih1, rh1,
                   g.east_.c_str(), int32_t(g.east_.size()), ih2, rh2, &smooth, &adjust, &feather, &margin, &nseam, xs,
                   ys, out.c_str(), int32_t(out.size()), &xmin, &xmax, &d, &nx, &ymin, &ymax, &d, &ny, &ierr);
        if (ierr != 0) state.SkipWithError("GRIDSTITCH failed");
    }
    // The rate counts output nodes, 6144 * 4096 = 25165824 for each stitch.
    state.SetItemsProcessed(state.iterations() * std::int64_t(nx) * ny);
}
BENCHMARK(BM_GRIDSTITCH)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
