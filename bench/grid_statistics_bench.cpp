// Timing of the grid statistics and histograms on an 8192 x 8192 working grid
// (or the side given in GRIDSTAT_BENCH_SIDE, e.g. 16384: 1 GiB of 4-byte reals)
// written by GEOOUT into a temporary folder: a magnetic field near 58000 nT
// with smooth anomalies, noise, spikes and a few empty nodes. GRDSTAT, GRDHST
// (range left unset: the statistics' range clipped by 1 % at each tail over
// several passes), GRDCUMHST (thinned to at most 513 nodes per axis, with its
// equalisation table), and GRDSTAT followed by GRDHST, beside
// `gdalinfo -stats -hist` on the same bytes (read through an EHdr sidecar that
// skips the 512-byte header; no .aux.xml is written, so every run computes),
// run as a child process in the same run. Each of our rows also shows
// "vs_gdal": its time over the time of one such GDAL run (the fastest of
// three). The GDAL row is skipped when gdalinfo is absent.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

using bench_support::run_quietly;

const int32_t kSide = bench_support::env_or("GRIDSTAT_BENCH_SIDE", 8192, 16);
constexpr float kDummy = -1e32f;
constexpr double kPi = 3.14159265358979323846;
constexpr double kSpacing = 25.0;
constexpr int32_t kBins = 4096;
constexpr float kClipPercent = 1.0f;

// The working grid, its headers as GRDRDH and GRDSTAT leave them, and the
// EHdr sidecar, made once and removed at exit.
class BenchGrid {
public:
    BenchGrid() : folder_("grid-statistics-bench") {
        grid_ = folder_.file("field.grd");
        {
            std::vector<float> data(static_cast<std::size_t>(kSide) * kSide);
            uint32_t noise = 12345;
            for (int32_t row = 0; row < kSide; ++row)
                for (int32_t col = 0; col < kSide; ++col) {
                    noise = noise * 1664525u + 1013904223u;
                    const double x = 2.0 * kPi * col / 1500.0, y = 2.0 * kPi * row / 2300.0;
                    double v = 58000.0 + 150.0 * std::sin(x) * std::cos(y) + 0.002 * col +
                               static_cast<double>(noise >> 8) / 16777216.0 - 0.5;
                    if ((row * 7 + col * 3) % 4099 == 0) v = (col % 2 ? 90000.0 : 20000.0);
                    data[static_cast<std::size_t>(row) * kSide + col] =
                        (row * 5 + col * 11) % 6007 == 0 ? kDummy : static_cast<float>(v);
                }
            bench_support::write_working_grid(grid_, kSide, data, 0.0, 0.0, kSpacing);
        }
        std::vector<char> cheader(16 * 512, ' ');
        int32_t status = 0;
        GRDRDH(grid_.c_str(), static_cast<int32_t>(grid_.size()), read_.ih, read_.rh, cheader.data(), 512, &status);
        if (status != 0) throw std::runtime_error("GRDRDH could not read the benchmark grid");
        with_statistics_ = read_;
        if (grdstat(with_statistics_) != 0) throw std::runtime_error("GRDSTAT failed on the benchmark grid");

        // The same bytes as a raw band for GDAL: a link named .bil beside an EHdr header.
        std::filesystem::create_symlink(grid_, folder_.file("field.bil"));
        bench_support::write_ehdr_sidecar(folder_.file("field.hdr"), kSide, 0.0, 0.0, kSpacing);
    }

    // The header records as GRDRDH gives them, and as GRDSTAT completes them.
    struct Headers {
        int32_t ih[17];
        double rh[22];
    };
    const Headers& read() const { return read_; }
    const Headers& with_statistics() const { return with_statistics_; }

    int32_t grdstat(Headers& h) const {
        float zmin = 0, zmax = 0, mean = 0, std_dev = 0;
        int32_t nvalid = 0, ndummy = 0, ierr = 0;
        GRDSTAT(grid_.c_str(), static_cast<int32_t>(grid_.size()), h.ih, h.rh, &zmin, &zmax, &mean, &std_dev, &nvalid,
                &ndummy, &ierr);
        return ierr;
    }
    int32_t grdhst(Headers& h, std::vector<int32_t>& hist) const {
        const float pct = kClipPercent;
        int32_t ierr = 0;
        h.rh[13] = h.rh[14] = 0.0; // the range left unset: clipped from the statistics' range
        GRDHST(grid_.c_str(), static_cast<int32_t>(grid_.size()), h.ih, h.rh, &pct, hist.data(), &ierr);
        return ierr;
    }
    int32_t grdcumhst(Headers& h, std::vector<int32_t>& hist, std::vector<int32_t>& table) const {
        const float pct = kClipPercent;
        int32_t ierr = 0;
        h.rh[13] = h.rh[14] = 0.0;
        GRDCUMHST(grid_.c_str(), static_cast<int32_t>(grid_.size()), h.ih, h.rh, &pct, hist.data(), table.data(),
                  &ierr);
        return ierr;
    }

    std::string gdal_command() const {
        return "gdalinfo -stats -hist --config GDAL_PAM_ENABLED NO '" + folder_.file("field.bil") + "'";
    }

private:
    bench_support::TempFolder folder_;
    std::string grid_;
    Headers read_{};
    Headers with_statistics_{};
};

const BenchGrid& bench_grid() {
    static const BenchGrid made;
    return made;
}

// Seconds of one `gdalinfo -stats -hist`: the fastest of three runs (the
// first pays for loading GDAL's drivers), or 0 when it fails or is absent.
double one_gdal_run_seconds() {
    static const double seconds = [] {
        if (!bench_support::have_program("gdalinfo")) return 0.0;
        double fastest = 0.0;
        for (int run = 0; run < 3; ++run) {
            const double s = bench_support::seconds_of_quiet_run(bench_grid().gdal_command());
            if (s == 0.0) return 0.0;
            fastest = run == 0 ? s : std::min(fastest, s);
        }
        return fastest;
    }();
    return seconds;
}

// Times `call` (which returns a status) and sets the items and vs_gdal counters.
template <typename Call>
void time_ours(benchmark::State& state, const char* routine, Call&& call) {
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (call() != 0) {
            state.SkipWithError((std::string(routine) + " failed").c_str());
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
    const double gdal_seconds = one_gdal_run_seconds();
    if (gdal_seconds > 0.0 && state.iterations() > 0)
        state.counters["vs_gdal"] = seconds / static_cast<double>(state.iterations()) / gdal_seconds;
}

void BM_GRDSTAT(benchmark::State& state) {
    const BenchGrid& g = bench_grid();
    time_ours(state, "GRDSTAT", [&] {
        BenchGrid::Headers h = g.read();
        return g.grdstat(h);
    });
}

void BM_GRDHST(benchmark::State& state) {
    const BenchGrid& g = bench_grid();
    std::vector<int32_t> hist(kBins);
    time_ours(state, "GRDHST", [&] {
        BenchGrid::Headers h = g.with_statistics();
        return g.grdhst(h, hist);
    });
}

void BM_GRDCUMHST(benchmark::State& state) {
    const BenchGrid& g = bench_grid();
    std::vector<int32_t> hist(kBins), table(kBins);
    time_ours(state, "GRDCUMHST", [&] {
        BenchGrid::Headers h = g.with_statistics();
        return g.grdcumhst(h, hist, table);
    });
}

// What gdalinfo -stats -hist does: the statistics, then a histogram over their range.
void BM_GRDSTAT_then_GRDHST(benchmark::State& state) {
    const BenchGrid& g = bench_grid();
    std::vector<int32_t> hist(kBins);
    time_ours(state, "GRDSTAT or GRDHST", [&] {
        BenchGrid::Headers h = g.read();
        const int32_t status = g.grdstat(h);
        return status != 0 ? status : g.grdhst(h, hist);
    });
}

void BM_gdalinfo_stats_hist(benchmark::State& state) {
    if (!bench_support::have_program("gdalinfo")) {
        state.SkipWithError("gdalinfo not installed");
        return;
    }
    const std::string command = bench_grid().gdal_command();
    for (auto _ : state)
        if (!run_quietly(command)) {
            state.SkipWithError("gdalinfo failed");
            return;
        }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

} // namespace

BENCHMARK(BM_GRDSTAT)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GRDHST)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GRDCUMHST)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GRDSTAT_then_GRDHST)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_gdalinfo_stats_hist)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
