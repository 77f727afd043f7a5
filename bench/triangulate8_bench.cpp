// Timing of gridding by triangulation on 2 x 10^5 uniform random points (or the
// count in TRIANGULATE8_BENCH_POINTS) into a 1000 x 1000 lattice over the same
// extent: INTTRI8 at every node with the start carried from node to node (the
// triangulation made once, outside the timing), and the whole TRIANGULATE8 run
// (point file read twice, sort, TRMESH8, interpolation, grid file written),
// beside GDAL's linear (Delaunay) gridding of the same points to the same
// lattice (gdal_grid -a linear, run as a child process on the points as CSV
// through an OGR VRT, writing a GeoTIFF of 4-byte reals). The INTTRI8 and
// TRIANGULATE8 rows also show "vs_gdal_grid": their time over the time of one
// gdal_grid run. The gdal_grid row is skipped when gdal_grid is absent.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

const int32_t kPoints = bench_support::env_or("TRIANGULATE8_BENCH_POINTS", 200000, 10);
constexpr int32_t kSide = 1000;
constexpr double kX0 = 500000.0;
constexpr double kY0 = 7000000.0;
constexpr double kSpacing = 25.0;

bool have_gdal_grid() { return bench_support::have_program("gdal_grid"); }

using bench_support::run_quietly;

// The points, their point file (8-byte X, Y and one channel) and the CSV and
// VRT that GDAL reads, made once in a temporary folder removed at exit.
class BenchPoints {
public:
    BenchPoints() : folder_("triangulate8-bench") {
        std::mt19937_64 rng(20240612);
        const double extent = (kSide - 1) * kSpacing;
        std::uniform_real_distribution<double> ux(kX0, kX0 + extent), uy(kY0, kY0 + extent);
        x_.resize(static_cast<size_t>(kPoints));
        y_.resize(x_.size());
        z_.resize(x_.size());
        for (size_t i = 0; i < x_.size(); ++i) {
            x_[i] = ux(rng);
            y_[i] = uy(rng);
            z_[i] = static_cast<float>(1000.0 + 50.0 * std::sin((x_[i] - kX0) / 2000.0) +
                                       30.0 * std::cos((y_[i] - kY0) / 1500.0));
        }
        FILE* bin = std::fopen(path("points.bin").c_str(), "wb");
        FILE* csv = std::fopen(path("points.csv").c_str(), "w");
        if (!bin || !csv) throw std::runtime_error("cannot write the point files");
        std::fprintf(csv, "x,y,z\n");
        for (size_t i = 0; i < x_.size(); ++i) {
            std::fwrite(&x_[i], 8, 1, bin);
            std::fwrite(&y_[i], 8, 1, bin);
            std::fwrite(&z_[i], 4, 1, bin);
            std::fprintf(csv, "%.17g,%.17g,%.9g\n", x_[i], y_[i], static_cast<double>(z_[i]));
        }
        std::fclose(bin);
        std::fclose(csv);
        FILE* vrt = std::fopen(path("points.vrt").c_str(), "w");
        if (!vrt) throw std::runtime_error("cannot write the VRT");
        std::fprintf(vrt,
                     "<OGRVRTDataSource><OGRVRTLayer name=\"points\"><SrcDataSource relativeToVRT=\"1\">points.csv"
                     "</SrcDataSource><GeometryType>wkbPoint</GeometryType><GeometryField "
                     "encoding=\"PointFromColumns\" x=\"x\" y=\"y\"/></OGRVRTLayer></OGRVRTDataSource>\n");
        std::fclose(vrt);
    }
    std::string path(const char* name) const { return folder_.file(name); }
    const std::filesystem::path& folder() const { return folder_.path(); }
    const std::vector<double>& x() const { return x_; }
    const std::vector<double>& y() const { return y_; }
    const std::vector<float>& z() const { return z_; }

private:
    bench_support::TempFolder folder_;
    std::vector<double> x_, y_;
    std::vector<float> z_;
};

BenchPoints& points() {
    static BenchPoints p;
    return p;
}

std::string gdal_grid_command() {
    char extent[256];
    std::snprintf(extent, sizeof extent, " -txe %.6f %.6f -tye %.6f %.6f -outsize %d %d", kX0 - kSpacing / 2,
                  kX0 + (kSide - 0.5) * kSpacing, kY0 - kSpacing / 2, kY0 + (kSide - 0.5) * kSpacing, kSide, kSide);
    return "gdal_grid -q -l points -zfield z -a linear:radius=0:nodata=-1e32 -ot Float32" + std::string(extent) +
           " '" + points().path("points.vrt") + "' '" + points().path("gdal.tif") + "'";
}

// Seconds of one gdal_grid run, or 0 when it fails or is absent.
double one_gdal_grid_seconds() {
    static const double seconds = [] {
        if (!have_gdal_grid()) return 0.0;
        const auto start = std::chrono::steady_clock::now();
        if (!run_quietly(gdal_grid_command())) return 0.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }();
    return seconds;
}

void report_ratio(benchmark::State& state, double seconds) {
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
    const double gdal = one_gdal_grid_seconds();
    if (gdal > 0.0 && state.iterations() > 0)
        state.counters["vs_gdal_grid"] = seconds / static_cast<double>(state.iterations()) / gdal;
}

void BM_INTTRI8_Lattice(benchmark::State& state) {
    // The points in order of value, as TRIANGULATE8 triangulates them.
    std::vector<double> x = points().x(), y = points().y(), z(points().z().begin(), points().z().end());
    int32_t n = kPoints;
    std::vector<int32_t> ind(x.size()), list(6 * x.size()), lptr(list.size()), lend(x.size());
    const int32_t iflag = 3;
    REORDR8(&n, &iflag, z.data(), x.data(), y.data(), ind.data());
    int32_t lnew = 0, ier = 0;
    RESET_TRIANGULATION_STATE();
    TRMESH8(&n, x.data(), y.data(), z.data(), list.data(), lptr.data(), lend.data(), &lnew, &ier);
    if (ier != 0) {
        state.SkipWithError("TRMESH8 failed");
        return;
    }
    std::vector<float> grid(static_cast<size_t>(kSide) * kSide);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int32_t ist = 1;
        float* node = grid.data();
        for (int32_t j = 0; j < kSide; ++j) {
            const double py = kY0 + j * kSpacing;
            for (int32_t i = 0; i < kSide; ++i, ++node) {
                const double px = kX0 + i * kSpacing;
                int32_t i1, i2, i3, status;
                double pz;
                INTTRI8(&n, &px, &py, x.data(), y.data(), z.data(), list.data(), lptr.data(), lend.data(), &ist, &i1,
                        &i2, &i3, &pz, &status);
                *node = status == 0 ? static_cast<float>(pz) : -1e32f;
            }
        }
        benchmark::DoNotOptimize(grid.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    report_ratio(state, seconds);
}

void BM_TRIANGULATE8(benchmark::State& state) {
    // The run writes its log in the current folder: the benchmark's own.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(points().folder());
    const std::string out = "ours.grd", data = "points.bin";
    const double x0 = kX0, y0 = kY0, dx = kSpacing, dy = kSpacing;
    const int32_t nx = kSide, ny = kSide, zchan = 1, nchan = 1, xytype = 1, transform = 0, kx = 1;
    const float radius = 0.0f, dummy = -1e32f;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        float zmin = 0, zmax = 0;
        int32_t ier = 0;
        TRIANGULATE8(out.data(), static_cast<int32_t>(out.size()), &x0, &y0, &dx, &dy, &nx, &ny, &radius, data.data(),
                     static_cast<int32_t>(data.size()), &zchan, &dummy, &nchan, &xytype, &transform, &kx, &zmin,
                     &zmax, &ier);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (ier != 0) {
            state.SkipWithError("TRIANGULATE8 failed");
            break;
        }
    }
    std::filesystem::current_path(previous);
    report_ratio(state, seconds);
}

void BM_GdalGridLinear(benchmark::State& state) {
    if (!have_gdal_grid()) {
        state.SkipWithError("gdal_grid is absent");
        return;
    }
    const std::string command = gdal_grid_command();
    for (auto _ : state) {
        if (!run_quietly(command)) {
            state.SkipWithError("gdal_grid failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

BENCHMARK(BM_INTTRI8_Lattice)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TRIANGULATE8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GdalGridLinear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
