// Timing of MINC8, minimum-curvature gridding, on 2 x 10^5 scattered points
// (a smooth surface sampled uniformly over 1000 x 1000 units) to a 1001 x 1001
// lattice of unit cells, beside GMT's `surface -T0` (also minimum curvature)
// on the same points, region and spacing, run as a child process reading the
// points as binary doubles. The MINC8 row also shows "vs_gmt" (its time over
// one GMT run) and the root-mean-square difference between the two grids as a
// percentage of the data range ("rms_pct_range"; the points cover the whole
// region, so every node counts). Skipped when gmt is absent.
// MINC_BENCH_POINTS and MINC_BENCH_SIDE change the problem size.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

using bench_support::env_or;
using bench_support::run_quietly;

const int kPoints = env_or("MINC_BENCH_POINTS", 200000, 100);
const int kSide = env_or("MINC_BENCH_SIDE", 1001, 11); // nodes per side; the region is kSide - 1 units wide

// The points (in both files) and GMT's grid, made once and removed at exit.
class BenchData {
public:
    BenchData() : folder_("minc-bench") {
        const double width = kSide - 1;
        std::mt19937 random(20240601);
        std::uniform_real_distribution<double> position(0.0, width);
        std::ofstream ours(points()), theirs(gmt_points());
        for (int k = 0; k < kPoints; ++k) {
            const double x = position(random), y = position(random);
            const double z = 100.0 * std::sin(x / (0.15 * width)) * std::cos(y / (0.2 * width)) + 50.0 * x / width +
                             10.0 * std::sin(x / (0.03 * width) + y / (0.05 * width));
            const float zf = static_cast<float>(z);
            ours.write(reinterpret_cast<const char*>(&x), 8);
            ours.write(reinterpret_cast<const char*>(&y), 8);
            ours.write(reinterpret_cast<const char*>(&zf), 4);
            const double xyz[3] = {x, y, static_cast<double>(zf)};
            theirs.write(reinterpret_cast<const char*>(xyz), sizeof xyz);
        }
        ours.close();
        theirs.close();
        if (!bench_support::have_program("gmt")) return;
        ready_ = run_quietly(gmt_command()) &&
                 run_quietly("(gmt grd2xyz '" + file("gmt.nc") + "' -ZBLf > '" + file("gmt.bin") + "')");
        if (!ready_) return;
        std::ifstream in(file("gmt.bin"), std::ios::binary);
        gmt_grid_.resize(static_cast<size_t>(kSide) * kSide);
        in.read(reinterpret_cast<char*>(gmt_grid_.data()), static_cast<std::streamsize>(gmt_grid_.size() * 4));
        ready_ = static_cast<bool>(in);
    }
    bool ready() const { return ready_; }
    std::string file(const char* name) const { return folder_.file(name); }
    std::string points() const { return file("points.bin"); }
    std::string gmt_points() const { return file("points.xyzb"); }
    std::string gmt_command() const {
        const std::string range = std::to_string(kSide - 1);
        return "gmt surface '" + gmt_points() + "' -bi3d -R0/" + range + "/0/" + range + " -I1 -T0 -G'" +
               file("gmt.nc") + "'";
    }
    const std::vector<float>& gmt_grid() const { return gmt_grid_; }

private:
    bench_support::TempFolder folder_;
    bool ready_ = false;
    std::vector<float> gmt_grid_;
};

BenchData& data() {
    static BenchData d;
    return d;
}

double one_gmt_run_seconds() { return bench_support::seconds_of_quiet_run(data().gmt_command()); }

// Root-mean-square difference of our grid (a working grid, southern row
// first) from GMT's, as a percentage of the range of GMT's grid.
double rms_percent_of_range(const std::string& grid) {
    std::ifstream in(grid, std::ios::binary);
    std::vector<float> ours(static_cast<size_t>(kSide) * kSide);
    in.seekg(512);
    in.read(reinterpret_cast<char*>(ours.data()), static_cast<std::streamsize>(ours.size() * 4));
    if (!in) return -1.0;
    const std::vector<float>& theirs = data().gmt_grid();
    const auto [lo, hi] = std::minmax_element(theirs.begin(), theirs.end());
    double sum = 0.0;
    for (size_t k = 0; k < ours.size(); ++k) sum += (double(ours[k]) - theirs[k]) * (double(ours[k]) - theirs[k]);
    return 100.0 * std::sqrt(sum / ours.size()) / (*hi - *lo);
}

void BM_MINC8(benchmark::State& state) {
    if (!data().ready()) {
        state.SkipWithError("gmt is absent or failed");
        return;
    }
    const std::string out = data().file("minc.grd"), in = data().points();
    const auto old_folder = std::filesystem::current_path();
    std::filesystem::current_path(data().file("")); // the log goes to the current folder
    double seconds = 0.0;
    int32_t status = 0;
    for (auto _ : state) {
        double x0 = 0.0, y0 = 0.0, dx = 1.0, dy = 1.0;
        int32_t nx = kSide, ny = kSide, zchan = 1, nchan = 1, xyprec = 1, vmode = 0, kx = 1;
        float search = 0.0f, dummy = -1e32f, zmin = 0.0f, zmax = 0.0f, rotation = 0.0f;
        status = 0;
        RESET_MINC_STATE();
        const auto start = std::chrono::steady_clock::now();
        MINC8(out.c_str(), static_cast<int32_t>(out.size()), &x0, &y0, &dx, &dy, &nx, &ny, &search, in.c_str(),
              static_cast<int32_t>(in.size()), &zchan, &dummy, &nchan, &xyprec, &vmode, &kx, &zmin, &zmax, &rotation,
              &status);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) break;
    }
    std::filesystem::current_path(old_folder);
    if (status != 0) {
        state.SkipWithError("MINC8 failed");
        return;
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
    state.counters["rms_pct_range"] = rms_percent_of_range(out);
    const double gmt_seconds = one_gmt_run_seconds();
    if (gmt_seconds > 0.0 && state.iterations() > 0)
        state.counters["vs_gmt"] = seconds / static_cast<double>(state.iterations()) / gmt_seconds;
}

void BM_GmtSurface(benchmark::State& state) {
    if (!data().ready()) {
        state.SkipWithError("gmt is absent or failed");
        return;
    }
    const std::string command = data().gmt_command();
    for (auto _ : state) {
        if (!run_quietly(command)) {
            state.SkipWithError("gmt surface failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

BENCHMARK(BM_MINC8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);
BENCHMARK(BM_GmtSurface)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(5.0);

} // namespace
