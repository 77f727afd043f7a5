// Timing of CONTGRID, the contouring of a working grid into a contour file, on
// a smooth 4096 x 4096 grid (or the side given in CONTGRID_BENCH_SIDE) at 48
// levels, beside GMT's grdcontour -D (the lines dumped as binary, no plot) and
// gdal_contour on the same bytes (read through an EHdr header). Each CONTGRID
// row also shows "vs_gmt" and "vs_gdal": its time over one run of the peer.
// The peers' rows are skipped when their program is absent.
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

using bench_support::run_quietly;

// One grid file, written on first use with its header and level list, serves all three rows. The
// CONTGRID row calls the routine in this process with the header arrays read back from that file,
// then runs each peer found once to form the ratios. The peers' own rows start the same commands
// through the shell. The grid object must be ready before a row is timed, and the files live in
// its temporary folder.
const int32_t kSide = bench_support::env_or("CONTGRID_BENCH_SIDE", 4096, 16);
constexpr int kLevels = 48;
constexpr double kX0 = 300000.0, kY0 = 6000000.0, kSpacing = 10.0;

// A smooth surface of a few broad bumps and a tilt, its levels evenly inside its range.
class BenchGrid {
public:
    BenchGrid() : folder_("contgrid-bench") {
        grid_ = folder_.file("smooth.grd");
        std::vector<float> values(static_cast<std::size_t>(kSide) * kSide);
        for (int32_t r = 0; r < kSide; ++r) {
            // Row 0 is the northern edge, so y falls from just under 1 to 0 as r grows.
            const double y = static_cast<double>(kSide - 1 - r) / kSide; // northern row first
            for (int32_t c = 0; c < kSide; ++c) {
                const double x = static_cast<double>(c) / kSide;
                values[static_cast<std::size_t>(r) * kSide + c] = static_cast<float>(
                    100 * std::sin(6.1 * x) * std::cos(4.3 * y) + 60 * std::exp(-((x - 0.3) * (x - 0.3) + (y - 0.6) * (y - 0.6)) * 20) +
                    25 * x);
            }
        }
        const auto range = bench_support::write_working_grid(grid_, kSide, values, kX0, kY0, kSpacing);
        bench_support::write_ehdr_sidecar(folder_.file("smooth.hdr"), kSide, kX0, kY0, kSpacing);
        // Dividing by one more than the level count keeps every level off the extremes: a range of
        // 0 to 98 would give a step of 2 and levels 2 to 96.
        const double step = (range.high - range.low) / (kLevels + 1);
        std::ofstream list(folder_.file("levels.txt"));
        for (int k = 1; k <= kLevels; ++k) {
            levels_.push_back(static_cast<float>(range.low + k * step));
            // The peers get the levels as text, six significant digits here and six decimals in
            // the GDAL list, so theirs can differ from CONTGRID's floats by that rounding.
            list << levels_.back() << " C\n";
            gdal_levels_ += " " + std::to_string(levels_.back());
        }
        std::vector<char> cheader(16 * 512, ' ');
        int32_t status = 0;
        // Only the two numeric header arrays are kept for the timed calls; the text buffer goes
        // when the constructor ends.
        GRDRDH(grid_.c_str(), static_cast<int32_t>(grid_.size()), ihdr_, rhdr_, cheader.data(), 512, &status);
        ready_ = status == 0;
    }
    bool ready() const { return ready_; }
    const std::string& grid() const { return grid_; }
    std::string file(const char* name) const { return folder_.file(name); }
    const std::vector<float>& levels() const { return levels_; }
    const int32_t* ihdr() const { return ihdr_; }
    const double* rhdr() const { return rhdr_; }
    std::string gmt_command() const {
        // The "=gd" suffix has GMT read the grid through GDAL, and "-bo3d" writes three doubles
        // per point.
        return "gmt grdcontour '" + grid_ + "=gd' -C'" + file("levels.txt") + "' -D'" + file("gmt.bin") + "' -bo3d";
    }
    std::string gdal_command() const {
        // Each run writes to the same name, so the last run's shapefile parts are removed first.
        // The wildcard stands outside the quotes for the shell to expand it.
        return "rm -f '" + file("gdal_lines") + "'.* && gdal_contour -q -a elev -f \"ESRI Shapefile\" -fl" + gdal_levels_ +
               " '" + grid_ + "' '" + file("gdal_lines.shp") + "'";
    }

private:
    // Declared first, so it is destroyed last, after the members that hold paths into it.
    bench_support::TempFolder folder_;
    std::string grid_;
    std::vector<float> levels_;
    std::string gdal_levels_;
    int32_t ihdr_[17] = {};
    double rhdr_[22] = {};
    bool ready_ = false;
};

BenchGrid& bench_grid() {
    static BenchGrid g;
    return g;
}

void BM_CONTGRID(benchmark::State& state) {
    BenchGrid& g = bench_grid();
    if (!g.ready()) {
        state.SkipWithError("the benchmark grid could not be made");
        return;
    }
    const std::string out = g.file("lines.cnt");
    const int32_t n = kLevels;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int32_t status = CONTGRID(g.grid().c_str(), static_cast<int32_t>(g.grid().size()), g.ihdr(), g.rhdr(),
                                        out.c_str(), static_cast<int32_t>(out.size()), &n, g.levels().data());
        if (status != 0) {
            state.SkipWithError("CONTGRID failed");
            return;
        }
        // Reached only after a successful call, and kept apart from the library's clock because
        // the ratios below need a mean in seconds.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Widened to 64 bits before multiplying, since a side of 46341 already squares to more than 32
    // bits hold.
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
    const double ours = state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0.0;
    if (bench_support::have_program("gmt")) {
        // Runs after the timed loop, so the peer adds nothing to this row's time. A ratio below 1
        // means CONTGRID was faster; without a positive time no counter is shown.
        const double gmt = bench_support::seconds_of_quiet_run(g.gmt_command());
        if (gmt > 0.0) state.counters["vs_gmt"] = ours / gmt;
    }
    if (bench_support::have_program("gdal_contour")) {
        const double gdal = bench_support::seconds_of_quiet_run(g.gdal_command());
        if (gdal > 0.0) state.counters["vs_gdal"] = ours / gdal;
    }
}

void run_peer(benchmark::State& state, const std::string& program, const std::string& command) {
    if (!bench_support::have_program(program) || !bench_grid().ready()) {
        state.SkipWithError((program + " is absent").c_str());
        return;
    }
    for (auto _ : state)
        if (!run_quietly(command)) {
            state.SkipWithError((program + " failed").c_str());
            return;
        }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

void BM_GmtGrdcontour(benchmark::State& state) { run_peer(state, "gmt", bench_grid().gmt_command()); }
void BM_GdalContour(benchmark::State& state) { run_peer(state, "gdal_contour", bench_grid().gdal_command()); }

BENCHMARK(BM_CONTGRID)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Real time is needed here: the work happens in a child process, whose processor time the library
// doesn't count by default.
BENCHMARK(BM_GmtGrdcontour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GdalContour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
