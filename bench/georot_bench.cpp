// Timing of GEOROT on an 8192 x 8192 working grid (256 MiB of 4-byte reals):
// bilinear resampling onto a lattice shifted by a fraction of a cell (angle 0)
// and onto the same lattice turned 30 degrees about the grid's centre, beside
// GMT's grdsample (bilinear, -nl) doing the angle-0 job on the same grid, run as
// a child process in the same program (skipped when gmt is absent). GMT reads
// the grid as a netCDF copy made once by GDAL from an EHdr sidecar header.
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

constexpr int32_t kSide = 8192;
constexpr double kSpacing = 25.0;
constexpr double kX0 = 500000.0;
constexpr double kY0 = 7000000.0;
// Shift of the angle-0 lattice, in cells.
constexpr double kShiftCells = 0.37;

using bench_support::have_program;
using bench_support::run_quietly;

// The temporary folder, the grid and (when GDAL is present) its netCDF copy, made once and removed at exit.
class BenchGrid {
public:
    BenchGrid() : folder_("georot-bench") {
        input_ = folder_.file("input.grd");

        std::vector<float> data(static_cast<std::size_t>(kSide) * kSide);
        for (int32_t row = 0; row < kSide; ++row)
            for (int32_t col = 0; col < kSide; ++col)
                data[static_cast<std::size_t>(row) * kSide + col] = static_cast<float>((row * 31 + col * 17) % 1000);
        bench_support::write_working_grid(input_, kSide, data, kX0, kY0, kSpacing);

        // Stored from the north, the grid reads as an EHdr raster through a sidecar header.
        bench_support::write_ehdr_sidecar(folder_.file("input.hdr"), kSide, kX0, kY0, kSpacing);
        netcdf_ = folder_.file("input.nc");
        if (have_program("gdal_translate")) {
            if (!run_quietly("gdal_translate -q -of netCDF '" + input_ + "' '" + netcdf_ + "'")) netcdf_.clear();
        } else {
            netcdf_.clear();
        }
    }

    const std::string& input() const { return input_; }
    const std::string& netcdf() const { return netcdf_; }
    std::string output(const char* name) const { return folder_.file(name); }

private:
    bench_support::TempFolder folder_;
    std::string input_;
    std::string netcdf_;
};

const BenchGrid& grid() {
    static const BenchGrid made;
    return made;
}

// One GEOROT of the whole grid onto a lattice of the same size.
void run_georot(benchmark::State& state, float angle, double shift) {
    const std::string in = grid().input();
    const std::string out = grid().output("rotated.grd");
    double dx = kSpacing, dy = kSpacing, x0 = kX0, y0 = kY0;
    double new_x0 = kX0 + shift * kSpacing, new_y0 = kY0 + shift * kSpacing;
    int32_t n = kSide, kx = 1, ierr = 0;
    double xc = kX0 + 0.5 * (kSide - 1) * kSpacing, yc = kY0 + 0.5 * (kSide - 1) * kSpacing, one = 1.0;
    float zmin = 0.0f, zmax = 999.0f;
    for (auto _ : state) {
        GEOROT(in.c_str(), static_cast<int32_t>(in.size()), out.c_str(), static_cast<int32_t>(out.size()), &dx, &dy,
               &x0, &y0, &n, &n, &dx, &dy, &new_x0, &new_y0, &n, &n, &angle, &xc, &yc, &xc, &yc, &one, &one, &kx,
               nullptr, &zmin, &zmax, &ierr);
        if (ierr != 0) state.SkipWithError("GEOROT failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSide) * kSide);
}

void BM_georot_angle0(benchmark::State& state) { run_georot(state, 0.0f, kShiftCells); }
void BM_georot_angle30(benchmark::State& state) { run_georot(state, 30.0f, 0.0); }

void BM_gmt_grdsample_angle0(benchmark::State& state) {
    if (!have_program("gmt") || grid().netcdf().empty()) {
        state.SkipWithError("gmt or the netCDF copy of the grid is absent");
        return;
    }
    // The shifted lattice of BM_georot_angle0, one node fewer on each axis so it stays inside the grid.
    const double west = kX0 + kShiftCells * kSpacing, south = kY0 + kShiftCells * kSpacing;
    std::ostringstream command;
    command.precision(17);
    command << "gmt grdsample '" << grid().netcdf() << "' -G'" << grid().output("gmt.nc") << "' -R" << west << "/"
            << west + (kSide - 2) * kSpacing << "/" << south << "/" << south + (kSide - 2) * kSpacing << " -I"
            << kSpacing << " -nl";
    const std::string line = command.str();
    for (auto _ : state) {
        if (!run_quietly(line)) state.SkipWithError("gmt grdsample failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSide - 1) * (kSide - 1));
}

BENCHMARK(BM_georot_angle0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_georot_angle30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_gmt_grdsample_angle0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
