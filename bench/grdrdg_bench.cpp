// Timing of GRDRDG, the conversion of a grid file into a working grid, on a
// 4096 x 4096 grid (or the side given in GRDRDG_BENCH_SIDE, e.g. 16384) stored as Surfer 7 binary, ER Mapper, netCDF classic and
// ArcInfo ASCII (all written by GDAL from the same raw 4-byte reals), beside
// GDAL's own conversion of the same files to raw 4-byte reals
// (gdal_translate -of EHdr -ot Float32, run as a child process). Each GRDRDG
// row also shows "vs_gdal": its time over the time of one such GDAL run.
// Skipped when gdal_translate is absent.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

using bench_support::run_quietly;

// Side of the square grid: 4096, or GRDRDG_BENCH_SIDE when set.
const int32_t kSide = bench_support::env_or("GRDRDG_BENCH_SIDE", 4096, 16);
// The buffer has room for sixteen records of 512 characters, and 512 is the length handed to
// GRDRDH with it.
constexpr int32_t kCHeaderBytes = 16 * 512;

bool have_gdal() { return bench_support::have_program("gdal_translate"); }

// The temporary folder and the two source grids in it, made once and removed at exit.
class BenchSources {
public:
    // Without GDAL the constructor returns here, so the paths stay empty and ready_ stays false;
    // both converters test ready() before they use a path.
    BenchSources() : folder_("grdrdg-bench") {
        if (!have_gdal()) return;
        const std::string raw = folder_.file("raw.flt");
        {
            // One row is reused for the whole file, so memory does not grow with the square of the
            // side. The enclosing block also closes the data and header streams, so both files are
            // complete before gdal_translate opens them.
            std::vector<float> row(kSide);
            std::ofstream out(raw, std::ios::binary);
            for (int32_t r = 0; r < kSide; ++r) {
                // About one node in 997 is a hole: in row 0 these are columns 0, 997, 1994 and so
                // on. Other nodes are multiples of 0.25, which a float holds exactly: row 1,
                // column 2 gives (13 + 14) x 0.25 = 6.75.
                for (int32_t c = 0; c < kSide; ++c)
                    row[static_cast<size_t>(c)] = (r * 31 + c * 17) % 997 == 0 ? -9999.0f
                                                                               : static_cast<float>((r * 13 + c * 7) % 1000) * 0.25f;
                out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size() * 4));
            }
            std::ofstream hdr(folder_.file("raw.hdr"));
            // NODATA_value must equal the hole value written above, or GDAL would take the holes
            // for data. The byte order named here holds only when the program runs on a
            // little-endian machine.
            hdr << "ncols " << kSide << "\nnrows " << kSide
                << "\nxllcorner 500000\nyllcorner 7000000\ncellsize 25\nNODATA_value -9999\nbyteorder LSBFIRST\n";
        }
        surfer7_ = folder_.file("source_s7.grd");
        ermapper_ = folder_.file("source.ers");
        netcdf_ = folder_.file("source.nc");
        arcinfo_ = folder_.file("source.asc");
        // All four conversions must succeed. The first failure stops the chain and every benchmark
        // is then skipped, even those whose own source was made.
        ready_ = run_quietly("gdal_translate -q -of GS7BG '" + raw + "' '" + surfer7_ + "'") &&
                 run_quietly("gdal_translate -q -of ERS '" + raw + "' '" + ermapper_ + "'") &&
                 run_quietly("gdal_translate -q -of netCDF -co FORMAT=NC '" + raw + "' '" + netcdf_ + "'") &&
                 run_quietly("gdal_translate -q -of AAIGrid '" + raw + "' '" + arcinfo_ + "'");
    }

    bool ready() const { return ready_; }
    const std::string& surfer7() const { return surfer7_; }
    const std::string& ermapper() const { return ermapper_; }
    const std::string& netcdf() const { return netcdf_; }
    const std::string& arcinfo() const { return arcinfo_; }
    std::string output(const char* name) const { return folder_.file(name); }

private:
    bench_support::TempFolder folder_;
    std::string surfer7_, ermapper_, netcdf_, arcinfo_;
    bool ready_ = false;
};

// Built on the first call. The benchmarks call it to form their arguments, so the sources exist
// before any timed loop starts.
BenchSources& sources() {
    static BenchSources s;
    return s;
}

// Both the GDAL rows and the vs_gdal counter use this command, so they time the same work. Every
// run writes to the same output name.
std::string gdal_command(const std::string& source) {
    return "gdal_translate -q -of EHdr -ot Float32 '" + source + "' '" + sources().output("gdal.flt") + "'";
}

// Seconds of one GDAL conversion of `source`, or 0 when it fails.
double one_gdal_run_seconds(const std::string& source) {
    return bench_support::seconds_of_quiet_run(gdal_command(source));
}

// Each pass is the full two-step job: GRDRDH fills ih and rh from the source, and GRDRDG needs
// them to write the working grid. Both calls fall within the timed span.
void convert_with_grdrdg(benchmark::State& state, const std::string& source) {
    if (!sources().ready()) {
        state.SkipWithError("gdal_translate is absent or failed");
        return;
    }
    const std::string output = sources().output("working.grd");
    // Allocated once before the loop, so its cost stays out of the timing.
    std::vector<char> cheader(kCHeaderBytes, ' ');
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Cleared on every pass, so no header value carries over from the pass before.
        int32_t ih[17] = {};
        double rh[22] = {};
        int32_t status = 0;
        GRDRDH(source.c_str(), static_cast<int32_t>(source.size()), ih, rh, cheader.data(), 512, &status);
        if (status != 0) {
            state.SkipWithError("GRDRDH failed");
            // Returning leaves the loop and also skips the GDAL run and the counters, which would
            // mean nothing after a failure.
            return;
        }
        // These are passed by address, so they are set to zero anew on each pass. The two axes
        // share the one step variable.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        int32_t step = 0;
        GRDRDG(source.c_str(), static_cast<int32_t>(source.size()), output.c_str(), static_cast<int32_t>(output.size()),
               ih, rh, &x1, &x2, &step, &y1, &y2, &step, &status);
        if (status != 0) {
            state.SkipWithError("GRDRDG failed");
            return;
        }
        // Reached only when both calls succeeded, so the sum holds complete conversions only.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The count needs 64 bits: at side 16384, eight passes already make 2147483648 nodes, one more
    // than an int32_t can hold.
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
    // GDAL runs once, after the loop, so its time does not enter the row's own.
    const double gdal_seconds = one_gdal_run_seconds(source);
    // A failed GDAL run gives 0, and the counter is then left out rather than divided by zero.
    // With 4 passes in 2.0 s and GDAL at 0.25 s, it shows 0.5 / 0.25 = 2.
    if (gdal_seconds > 0.0 && state.iterations() > 0)
        state.counters["vs_gdal"] = seconds / static_cast<double>(state.iterations()) / gdal_seconds;
}

// Each pass starts a new process, so its time includes program start-up as well as the conversion.
void convert_with_gdal(benchmark::State& state, const std::string& source) {
    if (!sources().ready()) {
        state.SkipWithError("gdal_translate is absent or failed");
        return;
    }
    const std::string command = gdal_command(source);
    for (auto _ : state) {
        if (!run_quietly(command)) {
            state.SkipWithError("gdal_translate failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

void BM_GRDRDG_Surfer7(benchmark::State& state) { convert_with_grdrdg(state, sources().surfer7()); }
void BM_GdalTranslate_Surfer7(benchmark::State& state) { convert_with_gdal(state, sources().surfer7()); }
void BM_GRDRDG_ErMapper(benchmark::State& state) { convert_with_grdrdg(state, sources().ermapper()); }
void BM_GdalTranslate_ErMapper(benchmark::State& state) { convert_with_gdal(state, sources().ermapper()); }
void BM_GRDRDG_NetCdfClassic(benchmark::State& state) { convert_with_grdrdg(state, sources().netcdf()); }
void BM_GdalTranslate_NetCdfClassic(benchmark::State& state) { convert_with_gdal(state, sources().netcdf()); }
void BM_GRDRDG_ArcInfoAscii(benchmark::State& state) { convert_with_grdrdg(state, sources().arcinfo()); }
void BM_GdalTranslate_ArcInfoAscii(benchmark::State& state) { convert_with_gdal(state, sources().arcinfo()); }

// Wall-clock time is needed for a fair pair: GDAL works in a child process, whose processor time
// is not counted as this program's own.
BENCHMARK(BM_GRDRDG_Surfer7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GdalTranslate_Surfer7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GRDRDG_ErMapper)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GdalTranslate_ErMapper)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GRDRDG_NetCdfClassic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GdalTranslate_NetCdfClassic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GRDRDG_ArcInfoAscii)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GdalTranslate_ArcInfoAscii)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
