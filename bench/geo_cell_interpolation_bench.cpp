// Timing of GEO_CELL_INTERPOLATION reading a 4096 x 4096 working grid from its
// file at 10^6 random points, beside GMT's grdtrack (bicubic, the default)
// sampling the same points (binary doubles in, three doubles out) from a
// netCDF copy of the grid made once by GDAL (skipped when gmt or GDAL is absent).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

// Both sizes can be set from the environment. The default grid of 4096 x 4096 floats takes 64 MiB.
const int32_t kSide = bench_support::env_or("GEO_CELL_BENCH_SIDE", 4096, 8);
const int32_t kPoints = bench_support::env_or("GEO_CELL_BENCH_POINTS", 1000000, 1);
constexpr double kSpacing = 10.0;
constexpr double kX0 = 300000.0;
constexpr double kY0 = 6000000.0;

using bench_support::have_program;
using bench_support::run_quietly;

// Holds the input that both benchmarks share, so that they sample the same grid at the same
// points: one takes the points from memory, the other from a file.
class BenchGrid {
public:
    BenchGrid() : folder_("geo-cell-bench") {
        input_ = folder_.file("input.grd");
        std::vector<float> data(static_cast<std::size_t>(kSide) * kSide);
        for (int32_t row = 0; row < kSide; ++row)
            for (int32_t col = 0; col < kSide; ++col)
                data[static_cast<std::size_t>(row) * kSide + col] =
                    static_cast<float>(std::sin(row * 0.013) * 100.0 + std::cos(col * 0.007) * 50.0);
        bench_support::write_working_grid(input_, kSide, data, kX0, kY0, kSpacing);
        bench_support::write_ehdr_sidecar(folder_.file("input.hdr"), kSide, kX0, kY0, kSpacing);

        std::mt19937_64 random(17);
        // Points are drawn between the first and the last node: with 4096 nodes the extent is 4095
        // * 10 = 40950, so none falls outside the grid.
        const double extent = (kSide - 1) * kSpacing;
        std::uniform_real_distribution<double> along(0.0, extent);
        x_.resize(static_cast<std::size_t>(kPoints));
        y_.resize(static_cast<std::size_t>(kPoints));
        std::vector<double> pairs;
        // x and y alternate in the file because grdtrack reads each record as a pair of doubles
        // (-bi2d).
        pairs.reserve(2 * x_.size());
        for (std::size_t k = 0; k < x_.size(); ++k) {
            x_[k] = kX0 + along(random);
            y_[k] = kY0 + along(random);
            pairs.push_back(x_[k]);
            pairs.push_back(y_[k]);
        }
        points_ = folder_.file("points.bin");
        if (std::FILE* f = std::fopen(points_.c_str(), "wb")) {
            std::fwrite(pairs.data(), sizeof(double), pairs.size(), f);
            std::fclose(f);
        }
        netcdf_ = folder_.file("input.nc");
        // An empty netCDF name marks a missing copy; BM_gmt_grdtrack tests for it and skips
        // itself. The test for the program comes first, so the command is not tried without it.
        if (!have_program("gdal_translate") ||
            !run_quietly("gdal_translate -q -of netCDF '" + input_ + "' '" + netcdf_ + "'"))
            netcdf_.clear();
    }

    const std::string& input() const { return input_; }
    const std::string& netcdf() const { return netcdf_; }
    const std::string& points() const { return points_; }
    const std::vector<double>& x() const { return x_; }
    const std::vector<double>& y() const { return y_; }
    std::string output(const char* name) const { return folder_.file(name); }

private:
    // Declared first, so the folder exists before the constructor asks it for paths and is
    // destroyed after the other members.
    bench_support::TempFolder folder_;
    std::string input_, netcdf_, points_;
    std::vector<double> x_, y_;
};

// Built on the first call and kept until the program ends. Both benchmarks call it ahead of their
// loops, so writing the files is not timed.
const BenchGrid& grid() {
    static const BenchGrid made;
    return made;
}

void BM_geo_cell_interpolation_file(benchmark::State& state) {
    const BenchGrid& g = grid();
    int32_t iheader[17] = {}, status = 0;
    double rheader[22] = {};
    std::vector<char> cheader(16 * 512, ' ');
    // The header is read once, outside the timing. The loop then passes the file name in each
    // pass, so the time includes getting the grid values from the file.
    GRDRDH(g.input().c_str(), static_cast<int32_t>(g.input().size()), iheader, rheader, cheader.data(), 512, &status);
    if (status != 0) {
        state.SkipWithError("GRDRDH failed");
        return;
    }
    std::vector<float> z(g.x().size());
    const int32_t source = 0;
    for (auto _ : state) {
        // Both are passed by address and may be changed by the call, so each pass sets them
        // afresh.
        int32_t mode = 1, st = 0;
        GEO_CELL_INTERPOLATION(&source, g.input().c_str(), static_cast<int32_t>(g.input().size()), iheader, rheader,
                               nullptr, &mode, &kPoints, g.x().data(), g.y().data(), z.data(), &st);
        if (st != 0) state.SkipWithError("GEO_CELL_INTERPOLATION failed");
        benchmark::DoNotOptimize(z.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_gmt_grdtrack(benchmark::State& state) {
    const BenchGrid& g = grid();
    if (!have_program("gmt") || g.netcdf().empty()) {
        state.SkipWithError("gmt or the netCDF copy of the grid is absent");
        return;
    }
    // Each pass starts a new gmt process, so its start-up, the reading of both inputs and the
    // writing of the output count in its time.
    const std::string line = "gmt grdtrack '" + g.points() + "' -G'" + g.netcdf() + "' -bi2d -bo3d > '" +
                             g.output("track.bin") + "'";
    for (auto _ : state) {
        if (!run_quietly(line)) state.SkipWithError("gmt grdtrack failed");
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK(BM_geo_cell_interpolation_file)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_gmt_grdtrack)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
