// Timing of GENERATE_GRID_BOUNDARY_FROM_GRID, the outline of a grid's valid
// nodes written as DXF, on a 4096 x 4096 grid (or GRID_OUTLINE_BENCH_SIDE)
// whose valid area is a ragged disc with round holes, with hole handling off
// and on, beside gdal_polygonize.py of the same valid mask (a byte raster read
// through an EHdr header). Each of our rows also shows "vs_gdal": its time over
// one gdal_polygonize.py run. GDAL's row is skipped when it is absent.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

// Generates a grid with a wavy edge and round holes, then times the tracing of its outline against
// GDAL. bench_grid() writes the grid and a matching byte mask on first use, and both kinds of row
// read from that one folder. outline() runs the routine with the given hole setting and adds up
// its own seconds, because the ratio to GDAL has to be worked out inside the benchmark. After the
// loop it runs the GDAL command once more for that ratio, outside the measured time.
const int32_t kSide = bench_support::env_or("GRID_OUTLINE_BENCH_SIDE", 4096, 64);
constexpr double kX0 = 100000.0, kY0 = 200000.0, kSpacing = 25.0;

class BenchGrid {
public:
    BenchGrid() : folder_("grid-outline-bench") {
        grid_ = folder_.file("holes.grd");
        std::vector<float> values(static_cast<std::size_t>(kSide) * kSide);
        std::vector<unsigned char> mask(values.size());
        const double half = kSide / 2.0;
        for (int32_t r = 0; r < kSide; ++r)
            for (int32_t c = 0; c < kSide; ++c) {
                const double dx = c - half, dy = r - half;
                const double radius = std::hypot(dx, dy);
                // Seven lobes of 10 % around 0.45 of the side: at 4096 the edge lies between
                // 1658.88 and 2027.52 nodes from the centre, short of the border at 2048, so the
                // valid area is ringed by empty nodes.
                const double edge = 0.45 * kSide * (1 + 0.1 * std::sin(7 * std::atan2(dy, dx)));
                bool valid = radius < edge;
                // A lattice of round holes.
                const double hx = std::fmod(c + kSide, kSide / 8.0) - kSide / 16.0;
                // Each cell is an eighth of the side and the hole sits in its middle. At 4096 the
                // cells are 512 wide, so row 256 gives 4352 mod 512 - 256 = 0, a hole centre, and
                // the holes have a radius of 102.4 nodes.
                const double hy = std::fmod(r + kSide, kSide / 8.0) - kSide / 16.0;
                if (std::hypot(hx, hy) < kSide / 40.0) valid = false;
                const std::size_t at = static_cast<std::size_t>(r) * kSide + c;
                // The grid and the mask are filled from the same flag, so the two programs trace
                // the same set of nodes.
                values[at] = valid ? static_cast<float>(c + r) : -1e32f;
                mask[at] = valid ? 1 : 0;
            }
        bench_support::write_working_grid(grid_, kSide, values, kX0, kY0, kSpacing);
        {
            // The inner block closes both streams at its end, which flushes the raster and its
            // header to disk.
            std::ofstream out(folder_.file("mask.bil"), std::ios::binary);
            out.write(reinterpret_cast<const char*>(mask.data()), static_cast<std::streamsize>(mask.size()));
            std::ofstream hdr(folder_.file("mask.hdr"));
            // NODATA 0 keeps the empty nodes from being polygonised as an area of their own. EHdr
            // places the raster by the centre of its upper left cell, so ULYMAP is the top row:
            // 200000 + 4095 * 25 = 302375.
            hdr << "BYTEORDER I\nLAYOUT BIL\nNROWS " << kSide << "\nNCOLS " << kSide
                << "\nNBANDS 1\nNBITS 8\nNODATA 0\nULXMAP " << kX0 << "\nULYMAP " << kY0 + (kSide - 1) * kSpacing
                << "\nXDIM " << kSpacing << "\nYDIM " << kSpacing << "\n";
        }
    }
    const std::string& grid() const { return grid_; }
    std::string file(const char* name) const { return folder_.file(name); }
    std::string gdal_command() const {
        // The old GeoPackage is deleted first so that each run starts without an output file; rm
        // -f also succeeds when there is none, which lets the && go on.
        return "rm -f '" + file("mask.gpkg") + "' && gdal_polygonize.py -q '" + file("mask.bil") + "' -f GPKG '" +
               file("mask.gpkg") + "'";
    }

private:
    bench_support::TempFolder folder_;
    std::string grid_;
};

BenchGrid& bench_grid() {
    static BenchGrid g;
    return g;
}

void outline(benchmark::State& state, int32_t holes) {
    BenchGrid& g = bench_grid();
    const std::string dxf = g.file("outline.dxf");
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        int32_t npoly = 0, ierr = 0;
        GENERATE_GRID_BOUNDARY_FROM_GRID(g.grid().c_str(), static_cast<int32_t>(g.grid().size()), dxf.c_str(),
                                         static_cast<int32_t>(dxf.size()), &holes, &npoly, &ierr);
        // The grid has a valid area, so fewer than one outline counts as a failure even when the
        // status is zero.
        if (ierr != 0 || npoly < 1) {
            state.SkipWithError("GENERATE_GRID_BOUNDARY_FROM_GRID failed");
            // A range-based benchmark loop does not stop by itself after SkipWithError, so the
            // function has to leave here.
            return;
        }
        state.counters["outlines"] = npoly;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
    if (bench_support::have_program("gdal_polygonize.py") && state.iterations() > 0) {
        const double gdal = bench_support::seconds_of_quiet_run(g.gdal_command());
        // Mean seconds per iteration over one GDAL run: 6 s in 3 iterations against 4 s gives 0.5,
        // and a value below 1 means the routine was faster. A zero time gives no counter.
        if (gdal > 0.0) state.counters["vs_gdal"] = seconds / static_cast<double>(state.iterations()) / gdal;
    }
}

void BM_GridOutlineHolesOff(benchmark::State& state) { outline(state, 0); }
void BM_GridOutlineHolesOn(benchmark::State& state) { outline(state, 1); }
void BM_GdalPolygonize(benchmark::State& state) {
    if (!bench_support::have_program("gdal_polygonize.py")) {
        state.SkipWithError("gdal_polygonize.py is absent");
        return;
    }
    // Fetching the command also builds the grid if no earlier row has, so this must stay ahead of
    // the loop.
    const std::string command = bench_grid().gdal_command();
    for (auto _ : state)
        if (!bench_support::run_quietly(command)) {
            state.SkipWithError("gdal_polygonize.py failed");
            return;
        }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

BENCHMARK(BM_GridOutlineHolesOff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GridOutlineHolesOn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GdalPolygonize)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
