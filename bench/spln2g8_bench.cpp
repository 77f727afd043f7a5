// Timing of SPLN2G8, the multigrid B-spline gridding, on 2 x 10^5 scattered
// points of a smooth surface onto a 1001 x 1001 lattice, beside GMT's
// minimum-curvature `surface -T0` on the same region, spacing and points (run
// as a child process on a binary copy of the points, as GMT users feed it).
// Each SPLN2G8 row shows "vs_gmt", its mean time over the middle time of three
// GMT runs made right after it, and "rms_pct", the RMS difference between the
// two grids over the nodes at least 20 cells inside the region (where the
// points are dense) in percent of the data range. Set SPLN2G8_BENCH_POINTS for
// another number of points. GMT rows are skipped when gmt is absent.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

using bench_support::run_quietly;

const int32_t kPoints = bench_support::env_or("SPLN2G8_BENCH_POINTS", 200000, 3);
constexpr int32_t kSide = 1001;
constexpr double kX0 = 500000.0, kY0 = 7000000.0, kCell = 10.0;
constexpr int32_t kInterior = 20; // nodes left out at each border for the comparison

double surface(double x, double y) {
    const double u = (x - kX0) / 1000.0, v = (y - kY0) / 1000.0;
    return 120.0 * std::sin(0.9 * u) * std::cos(0.7 * v) + 15.0 * u - 8.0 * v + 30.0 * std::sin(2.3 * u + 1.7 * v);
}

// The temporary folder with the point file (ours and GMT's binary copy), made once.
class BenchData {
public:
    BenchData() : folder_("spln2g8-bench") {
        std::mt19937_64 gen(42);
        const double extent = (kSide - 1) * kCell;
        std::uniform_real_distribution<double> u(0.0, extent);
        std::ofstream ours(points(), std::ios::binary), gmt(gmt_points(), std::ios::binary);
        float zmin = 1e30f, zmax = -1e30f;
        for (int32_t i = 0; i < kPoints; ++i) {
            const double x = kX0 + u(gen), y = kY0 + u(gen);
            const float z = static_cast<float>(surface(x, y));
            zmin = std::min(zmin, z);
            zmax = std::max(zmax, z);
            ours.write(reinterpret_cast<const char*>(&x), 8);
            ours.write(reinterpret_cast<const char*>(&y), 8);
            ours.write(reinterpret_cast<const char*>(&z), 4);
            const double record[3] = {x, y, z};
            gmt.write(reinterpret_cast<const char*>(record), sizeof record);
        }
        range_ = zmax - zmin;
    }
    std::string points() const { return folder_.file("points.bin"); }
    std::string gmt_points() const { return folder_.file("points_gmt.bin"); }
    std::string file(const char* name) const { return folder_.file(name); }
    double range() const { return range_; }

    std::string gmt_command() const {
        std::ostringstream c;
        c.precision(12);
        c << "gmt surface '" << gmt_points() << "' -bi3d -R" << kX0 << "/" << kX0 + (kSide - 1) * kCell << "/" << kY0
          << "/" << kY0 + (kSide - 1) * kCell << " -I" << kCell << " -T0 -G'" << file("gmt.nc") << "'";
        return c.str();
    }

    // Seconds of a GMT run (its grid left in gmt.nc), the middle one of three,
    // or 0 when it fails.
    double gmt_seconds() const {
        double runs[3];
        for (double& seconds : runs) {
            seconds = bench_support::seconds_of_quiet_run(gmt_command());
            if (seconds == 0.0) return 0.0;
        }
        std::sort(std::begin(runs), std::end(runs));
        return runs[1];
    }

    // The RMS difference between our grid and GMT's over the interior nodes, in
    // percent of the data range; negative when GMT's grid cannot be read.
    double rms_percent(const std::string& ours) const {
        const std::string raw = file("gmt.f32");
        const std::string dump = "gmt grd2xyz '" + file("gmt.nc") + "' -ZBLf > '" + raw + "' 2>/dev/null";
        if (std::system(dump.c_str()) != 0) return -1.0;
        std::vector<float> theirs(static_cast<std::size_t>(kSide) * kSide);
        std::ifstream in(raw, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(theirs.data()), static_cast<std::streamsize>(theirs.size() * 4)))
            return -1.0;
        // Our grid: the 512-byte header, then the rows of 4-byte reals from the south.
        std::vector<float> mine(theirs.size());
        std::ifstream grid(ours, std::ios::binary);
        grid.seekg(512);
        if (!grid.read(reinterpret_cast<char*>(mine.data()), static_cast<std::streamsize>(mine.size() * 4)))
            return -1.0;
        double sum = 0.0;
        int64_t n = 0;
        for (int32_t q = kInterior; q < kSide - kInterior; ++q)
            for (int32_t p = kInterior; p < kSide - kInterior; ++p) {
                const std::size_t i = static_cast<std::size_t>(q) * kSide + p;
                const double d = mine[i] - theirs[i];
                sum += d * d;
                ++n;
            }
        return 100.0 * std::sqrt(sum / static_cast<double>(n)) / range_;
    }

private:
    bench_support::TempFolder folder_;
    double range_ = 0.0;
};

BenchData& data() {
    static BenchData d;
    return d;
}

void grid_with_spln2g8(benchmark::State& state, float radius) {
    const std::string out = data().file("spline.grd"), in = data().points();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double x0 = kX0, y0 = kY0, dx = kCell, dy = kCell, odx = 0.0, ody = 0.0;
        int32_t nx = kSide, ny = kSide, zchan = 1, nchan = 1, xytype = 1, transform = 0, kx = 1;
        int32_t onx = 0, ony = 0, maxit = 0, ier = 0;
        float dummy = -1e32f, angle = 0.0f, zmin = 0, zmax = 0, misfit = 0, factor = 0, weight = 0;
        SPLN2G8(out.c_str(), static_cast<int32_t>(out.size()), &x0, &y0, &dx, &dy, &nx, &ny, &radius, in.c_str(),
                static_cast<int32_t>(in.size()), &zchan, &dummy, &nchan, &xytype, &transform, &kx, &zmin, &zmax,
                &angle, &odx, &ody, &onx, &ony, &misfit, &maxit, &factor, &weight, &ier);
        if (ier != 0) {
            state.SkipWithError(("SPLN2G8 failed with " + std::to_string(ier)).c_str());
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kPoints});
    if (!bench_support::have_program("gmt") || state.iterations() == 0) return;
    const double gmt = data().gmt_seconds();
    if (gmt > 0.0) state.counters["vs_gmt"] = seconds / static_cast<double>(state.iterations()) / gmt;
    if (radius == 0.0f) {
        const double rms = data().rms_percent(out);
        if (rms >= 0.0) state.counters["rms_pct"] = rms;
    }
}

void BM_SPLN2G8(benchmark::State& state) { grid_with_spln2g8(state, 0.0f); }
// With blanking beyond 5 cells from the points.
void BM_SPLN2G8_Blanked(benchmark::State& state) { grid_with_spln2g8(state, 5.0f * static_cast<float>(kCell)); }

void BM_GmtSurface(benchmark::State& state) {
    if (!bench_support::have_program("gmt")) {
        state.SkipWithError("gmt is absent");
        return;
    }
    const std::string command = data().gmt_command();
    for (auto _ : state) {
        if (!run_quietly(command)) {
            state.SkipWithError("gmt surface failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kPoints});
}

BENCHMARK(BM_SPLN2G8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_SPLN2G8_Blanked)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_GmtSurface)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
