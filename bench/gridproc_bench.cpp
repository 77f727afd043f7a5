// Timing of the grid-processing routines on a 4096 x 4096 working grid
// (GRIDPROC_BENCH_SIDE overrides the side) beside the peers that do the same
// job, each run as a child process in the same program (skipped when absent):
//   GRDVALD, mode 0, 10^6 random points      vs gmt grdtrack
//   GRID_FILL, both methods, 8 % holes       vs gdal_fillnodata -md 300
//   GRID_DETREND_PLANE with its two outputs  vs gmt grdtrend -N3 -T -D
//   GRDEXT, MODE 1, padded by a quarter      vs gdal_fillnodata -md 600 on the padded raster
// The peers read the same bytes through an EHdr sidecar (GDAL) or a netCDF
// copy made once by GDAL (GMT).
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

constexpr double kSpacing = 25.0;
constexpr double kX0 = 500000.0;
constexpr double kY0 = 7000000.0;
constexpr int32_t kPoints = 1000000;

int32_t side() { return bench_support::env_or("GRIDPROC_BENCH_SIDE", 4096, 64); }

using bench_support::have_program;
using bench_support::run_quietly;

class BenchGrids {
public:
    BenchGrids() : folder_("gridproc-bench") {
        const int32_t n = side();
        std::vector<float> smooth(std::size_t(n) * n), holed(std::size_t(n) * n);
        std::mt19937 rng(3);
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c) {
                const float v = float(100.0 * std::sin(c / 300.0) * std::cos(r / 200.0) + 0.01 * c - 0.02 * r);
                smooth[std::size_t(r) * n + c] = v;
                // Holes of about 8 % of the nodes: discs on a coarse pattern.
                const int32_t cr = (r / 64) * 64 + 32, cc = (c / 64) * 64 + 32;
                const bool hole = (cr / 64 + cc / 64) % 3 == 0 && (r - cr) * (r - cr) + (c - cc) * (c - cc) < 600;
                holed[std::size_t(r) * n + c] = hole ? -1e32f : v;
            }
        smooth_ = folder_.file("smooth.grd");
        holed_ = folder_.file("holed.grd");
        bench_support::write_working_grid(smooth_, n, smooth, kX0, kY0, kSpacing);
        bench_support::write_working_grid(holed_, n, holed, kX0, kY0, kSpacing);
        bench_support::write_ehdr_sidecar(folder_.file("smooth.hdr"), n, kX0, kY0, kSpacing);
        bench_support::write_ehdr_sidecar(folder_.file("holed.hdr"), n, kX0, kY0, kSpacing);
        if (have_program("gdal_translate")) {
            smooth_nc_ = folder_.file("smooth.nc");
            if (!run_quietly("gdal_translate -q -of netCDF '" + smooth_ + "' '" + smooth_nc_ + "'")) smooth_nc_.clear();
            holed_tif_ = folder_.file("holed.tif");
            if (!run_quietly("gdal_translate -q '" + holed_ + "' '" + holed_tif_ + "'")) holed_tif_.clear();
        }
        // Random points and the same points as a binary file for grdtrack.
        std::uniform_real_distribution<double> ux(kX0, kX0 + (n - 1) * kSpacing), uy(kY0, kY0 + (n - 1) * kSpacing);
        x_.resize(kPoints);
        y_.resize(kPoints);
        std::ofstream pts(folder_.file("points.bin"), std::ios::binary);
        for (int32_t k = 0; k < kPoints; ++k) {
            x_[k] = ux(rng);
            y_[k] = uy(rng);
            pts.write(reinterpret_cast<const char*>(&x_[k]), 8);
            pts.write(reinterpret_cast<const char*>(&y_[k]), 8);
        }
    }
    bench_support::TempFolder folder_;
    std::string smooth_, holed_, smooth_nc_, holed_tif_;
    std::vector<double> x_, y_;
};

const BenchGrids& grids() {
    static const BenchGrids made;
    return made;
}

void BM_GRDVALD_file_points(benchmark::State& state) {
    const auto& g = grids();
    int32_t ih[17], status = 0;
    double rh[22];
    char ch[16 * 512];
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
    const std::string cmd = "gmt grdtrack '" + g.folder_.file("points.bin") + "' -bi2d -bo3d -G'" + g.smooth_nc_ +
                            "' > '" + g.folder_.file("track.bin") + "'";
    for (auto _ : state)
        if (!run_quietly(cmd)) state.SkipWithError("grdtrack failed");
}
BENCHMARK(BM_peer_gmt_grdtrack)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_GRID_FILL(benchmark::State& state) {
    const auto& g = grids();
    const std::string out = g.folder_.file("filled.grd");
    int32_t method = int32_t(state.range(0)), limit = 0, unused = 0, nfill = 0, ierr = 0;
    float zmin = 0, zmax = 0;
    for (auto _ : state) {
        GRID_FILL(g.holed_.c_str(), int32_t(g.holed_.size()), out.c_str(), int32_t(out.size()), &method, &limit,
                  &zmin, &zmax, &unused, &nfill, &ierr);
        if (ierr != 0) state.SkipWithError("GRID_FILL failed");
    }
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
    const std::string cmd = "gmt grdtrend '" + g.smooth_nc_ + "' -N3 -T'" + g.folder_.file("t.nc") + "' -D'" +
                            g.folder_.file("d.nc") + "'";
    for (auto _ : state)
        if (!run_quietly(cmd)) state.SkipWithError("grdtrend failed");
}
BENCHMARK(BM_peer_gmt_grdtrend)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_GRDEXT_pad(benchmark::State& state) {
    const auto& g = grids();
    const int32_t n = side(), pad = n / 8;
    const std::string out = g.folder_.file("extended.grd");
    int32_t kx = -2, limit = 0, nout = n + 2 * pad, mode = 1, nfill = 0, ierr = 0;
    double extent[4] = {kX0, 0, kY0, 0}, d = kSpacing;
    float dummy = -1e32f, zmin, zmax, fill;
    for (auto _ : state) {
        const int32_t unit = FOPEN(g.holed_.c_str(), int32_t(g.holed_.size()), nullptr);
        fill = -1e32f;
        GRDEXT(&unit, &kx, &n, &n, extent, &d, &d, &dummy, &limit, &nout, &nout, &pad, &pad, out.c_str(),
               int32_t(out.size()), &zmin, &zmax, &fill, &mode, &nfill, &ierr);
        FCLOSE(&unit);
        if (ierr != 0) state.SkipWithError("GRDEXT failed");
    }
}
BENCHMARK(BM_GRDEXT_pad)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
