// Timing of the georeferenced-image routines beside their peers:
//  - a float GeoTIFF of 8192 x 8192 (GEOREF_BENCH_SIDE) to a working grid, beside
//    gdal_translate -of GS7BG and cp + sync of the same file ("vs_gdal", "vs_cp");
//    its peak resident set over the grid's size ("peak_over_grid");
//  - raster_dimensions of an 8192 x 8192 TIFF and JPEG beside gdalinfo, and of a
//    1 GiB GeoTIFF whose directory gdal_edit.py moved to its end beside cat;
//  - a 4096 x 4096 crop of the JPEG to a BMP beside convert -crop, with its peak
//    over the decoded picture;
//  - the locator picture of an 8192 x 8192 grid (512 cells) beside gdal_translate
//    -r nearest -outsize 512 512 -scale -ot Byte.
// Each ratio is our time over one run of the peer. Skipped without GDAL or
// ImageMagick.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <QImage>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "common/georef/Module_image_defs_Kestrin.h"
#include "common/georef/Module_image_utils.h"
#include "common/georef/Module_projections.h"
#include "quantrel.h"

namespace {

using bench_support::run_quietly;
using bench_support::seconds_of_quiet_run;

// Every small input is built at this side. At the default 8192 the float grid takes 4 x 8192 x
// 8192 = 268435456 bytes, or 256 MiB.
const int32_t kSide = bench_support::env_or("GEOREF_BENCH_SIDE", 8192, 64);
// Only the directory-at-end case uses this side. 4 x 16384 x 16384 bytes is exactly 1 GiB.
const int32_t kBigSide = bench_support::env_or("GEOREF_BENCH_BIG_SIDE", 16384, 64);

// The constructor makes every source file, so the benchmarks only read paths from here. When a
// program is absent it returns early, leaving the paths empty and ready_ false, hence each
// benchmark tests ready() before it uses them.
class Inputs {
public:
    Inputs() : folder_("georef-bench") {
        if (!bench_support::have_program("gdal_translate") || !bench_support::have_program("/usr/bin/convert")) return;
        const std::string raw = folder_.file("raw.flt");
        write_raw(raw, kSide);
        float_tif_ = folder_.file("float.tif");
        jpeg_ = folder_.file("picture.jpg");
        byte_tif_ = folder_.file("picture.tif");
        big_tif_ = folder_.file("big.tif");
        grid_ = folder_.file("grid.grd");
        grid_hdr_ = folder_.file("grid.hdr");
        const std::string big_raw = folder_.file("big.flt");
        write_raw(big_raw, kBigSide);
        // The chain stops at the first failing command, and a single failure leaves ready_ false
        // for all benchmarks. The corners span 704800 - 500000 = 204800 units, which is 25 per
        // cell at side 8192.
        ready_ = run_quietly("gdal_translate -q -a_ullr 500000 7204800 704800 7000000 -a_nodata -9999 '" + raw + "' '" +
                             float_tif_ + "'") &&
                 run_quietly("gdal_translate -q -ot Byte -scale '" + raw + "' '" + byte_tif_ + "'") &&
                 run_quietly("gdal_translate -q -of JPEG -ot Byte -scale '" + raw + "' '" + jpeg_ + "'") &&
                 run_quietly("gdal_translate -q '" + big_raw + "' '" + big_tif_ + "'") &&
                 run_quietly("gdal_edit.py -a_ullr 0 1000 1000 0 '" + big_tif_ + "'");
        // The raw copy is as large as the TIFF made from it and nothing reads it again, so it goes
        // at once.
        std::remove(big_raw.c_str());
        std::vector<float> values(static_cast<size_t>(kSide) * kSide);
        // The index is a size_t, so the product cannot overflow at these sizes. The values start
        // 0, 919, 838, so neighbouring cells differ widely.
        for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>((i * 7919) % 1000);
        bench_support::write_working_grid(grid_, kSide, values, 0, 0, 25);
        // This header beside grid.grd lets gdal_translate open the working grid as a raster in
        // BM_LocatorPicture.
        bench_support::write_ehdr_sidecar(grid_hdr_, kSide, 0, 0, 25);
        // This setting is process-wide and stays for the rest of the run, so building the inputs
        // also decides where the library's temporary files go.
        Module_API_utilities::startup_folders().temp_folder = folder_.path().string() + "/";
    }
    bool ready() const { return ready_; }
    std::string file(const std::string& name) const { return folder_.file(name); }
    std::string float_tif_, jpeg_, byte_tif_, big_tif_, grid_, grid_hdr_;

private:
    // Holds one row in memory at a time, whatever the side. Values repeat modulo 1000: row 1,
    // column 2 gives 13 + 14 = 27. The reals are written in the machine's own byte order, which
    // must be little-endian to agree with the LSBFIRST in the header.
    static void write_raw(const std::string& path, int32_t side) {
        std::ofstream out(path, std::ios::binary);
        std::vector<float> row(static_cast<size_t>(side));
        for (int32_t r = 0; r < side; ++r) {
            for (int32_t c = 0; c < side; ++c) row[static_cast<size_t>(c)] = static_cast<float>((r * 13 + c * 7) % 1000);
            out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size() * 4));
        }
        // The last four characters of the path are replaced, so raw.flt gets raw.hdr. The path
        // must therefore end in a dot and three letters.
        std::ofstream hdr(path.substr(0, path.size() - 4) + ".hdr");
        hdr << "ncols " << side << "\nnrows " << side << "\nxllcorner 0\nyllcorner 0\ncellsize 1\nbyteorder LSBFIRST\n";
    }
    bench_support::TempFolder folder_;
    bool ready_ = false;
};

// Built on the first call and shared afterwards. Each benchmark reaches it before its loop, so
// making the files is not timed.
Inputs& inputs() {
    static Inputs made;
    return made;
}

// The rise of the peak resident set of `routine` run in a forked child, in bytes.
double peak_rise_bytes(const std::function<bool()>& routine) {
    // The pipe carries the child's result back as one double. A failed pipe, fork, routine or read
    // gives -1, so a negative counter means that nothing was measured.
    int link[2];
    if (::pipe(link) != 0) return -1.0;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(link[0]);
        // ru_maxrss is a high-water mark that never falls within a process, so the value before
        // the routine is subtracted. Linux counts it in KiB: a rise of 262144 becomes 268435456
        // bytes, one grid of side 8192.
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        const bool ok = routine();
        ::getrusage(RUSAGE_SELF, &after);
        const double rise = ok ? double(after.ru_maxrss - before.ru_maxrss) * 1024.0 : -1.0;
        // The child leaves through _exit, which skips static destructors and exit handlers. An
        // ordinary exit would run the destructor of inputs() on files that the parent still uses.
        const ssize_t put = ::write(link[1], &rise, sizeof rise);
        ::_exit(put == sizeof rise ? 0 : 1);
    }
    ::close(link[1]);
    // The parent has just closed its own write end. If the child dies before writing, the read
    // then meets end of file instead of waiting forever, and the result stays -1.
    double rise = -1.0;
    if (child < 0 || ::read(link[0], &rise, sizeof rise) != sizeof rise) rise = -1.0;
    ::close(link[0]);
    int status = 0;
    // Reaps the child so that it does not linger as a zombie. Its exit status is not consulted;
    // the pipe alone decides the result.
    if (child > 0) ::waitpid(child, &status, 0);
    return rise;
}

// Measures wall-clock time and drops whatever f returns, so the callers' lambdas report a failure
// through the benchmark state.
template <class F>
double timed(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool convert_float_tiff() {
    Module_image_utils::GeoTiffFindings f;
    Module_image_utils::RasterRegistration r;
    // Starting from -1 makes a call that never sets the status count as a failure.
    int32_t status = -1;
    Module_image_utils::read_geotiff_registration(1, inputs().float_tif_, f, r, inputs().file("working.grd"), status);
    return status == 0;
}

void BM_FloatGeoTiffToWorkingGrid(benchmark::State& state) {
    if (!inputs().ready()) return state.SkipWithError("GDAL or ImageMagick is absent or failed");
    double seconds = 0;
    // This sum is kept beside the library's own timing because the ratios below need the mean
    // seconds of one pass.
    for (auto _ : state) seconds += timed([&] {
        if (!convert_float_tiff()) state.SkipWithError("the conversion failed");
    });
    if (state.iterations() > 0) seconds /= static_cast<double>(state.iterations());
    const double gdal = seconds_of_quiet_run("gdal_translate -q -of GS7BG '" + inputs().float_tif_ + "' '" +
                                             inputs().file("gdal.grd") + "'");
    // The sync makes the copy pay for reaching the disk, not just for filling the page cache.
    const double cp = seconds_of_quiet_run("cp '" + inputs().float_tif_ + "' '" + inputs().file("copy.tif") + "' && sync");
    // Starting with 4.0 keeps the whole product in floating point, so a large side cannot overflow
    // an integer.
    const double grid_bytes = 4.0 * kSide * kSide;
    state.counters["vs_gdal"] = gdal > 0 ? seconds / gdal : 0;
    state.counters["vs_cp_sync"] = cp > 0 ? seconds / cp : 0;
    state.counters["peak_over_grid"] = peak_rise_bytes(convert_float_tiff) / grid_bytes;
}

bool dimensions_of(const std::string& path) {
    Module_image_defs_Kestrin::RasterRegistration r;
    Module_image_defs_Kestrin::RasterDimensions d;
    int32_t status = -1;
    Module_image_defs_Kestrin::raster_dimensions(path, r, d, status);
    return status == 0 && d.width > 0;
}

void dimensions_beside(benchmark::State& state, const std::string& path, const std::string& peer) {
    if (!inputs().ready()) return state.SkipWithError("GDAL or ImageMagick is absent or failed");
    double seconds = 0;
    for (auto _ : state) {
        // Each call starts without the reader's memory of an earlier scan.
        Module_image_utils::reset_geotiff_scan_memo();
        // The reset above stays outside this sum, though the library's own time for the pass
        // includes it.
        seconds += timed([&] {
            if (!dimensions_of(path)) state.SkipWithError("raster_dimensions failed");
        });
    }
    const double other = seconds_of_quiet_run(peer);
    // With 3 passes adding up to 0.03 s and a peer of 0.2 s, the counter is 0.01 / 0.2 = 0.05.
    if (other > 0 && state.iterations() > 0) state.counters["vs_peer"] = seconds / state.iterations() / other;
}

void BM_RasterDimensionsTiff(benchmark::State& state) {
    dimensions_beside(state, inputs().byte_tif_, "gdalinfo '" + inputs().byte_tif_ + "'");
}
void BM_RasterDimensionsJpeg(benchmark::State& state) {
    dimensions_beside(state, inputs().jpeg_, "gdalinfo '" + inputs().jpeg_ + "'");
}
void BM_RasterDimensionsGeoTiffDirectoryAtEnd(benchmark::State& state) {
    // cat reads every byte, so a ratio far below 1 shows that the directory was reached without
    // reading the whole file.
    dimensions_beside(state, inputs().big_tif_, "cat '" + inputs().big_tif_ + "' > /dev/null");
}

bool crop_to_bmp() {
    Module_image_defs_Kestrin::RasterRegistration r{0.5, 0, 1, 0, 0, 0, kSide - 0.5, 1, 0, 0};
    // Pixel centres run from 0.5 to kSide - 0.5 in steps of 1, so map units equal pixels.
    r.x_last = kSide - 0.5;
    r.y_bottom = 0.5;
    Module_image_utils::RasterPicture picture;
    int32_t w = 0, h = 0;
    int16_t status = -1;
    // The window runs from q to 3q on both axes, 2048 to 6144 at side 8192. Being centred, it is
    // the same window whether rows count from the top or the bottom.
    const double q = kSide / 4.0;
    Module_image_utils::load_raster_image(inputs().jpeg_, true, inputs().file("crop.bmp"), true, q, 3 * q, q, 3 * q, r,
                                          picture, w, h, status);
    return status == 0;
}

void BM_CropToBmp(benchmark::State& state) {
    if (!inputs().ready()) return state.SkipWithError("GDAL or ImageMagick is absent or failed");
    double seconds = 0;
    for (auto _ : state) seconds += timed([&] {
        if (!crop_to_bmp()) state.SkipWithError("the crop failed");
    });
    // At side 8192 this gives convert 4096x4096+2048+2048, the window that crop_to_bmp cuts.
    const int half = kSide / 2, quarter = kSide / 4;
    // ImageMagick's own policy caps its pixel cache below what a picture of this
    // size needs; a policy file of the run's folder raises the caps.
    {
        // The enclosing block closes the stream, so the policy is fully on file before convert
        // starts.
        std::ofstream policy(inputs().file("policy.xml"));
        policy << "<policymap>\n  <policy domain=\"resource\" name=\"memory\" value=\"4GiB\"/>\n"
                  "  <policy domain=\"resource\" name=\"map\" value=\"4GiB\"/>\n"
                  "  <policy domain=\"resource\" name=\"disk\" value=\"8GiB\"/>\n</policymap>\n";
    }
    const double other = seconds_of_quiet_run("MAGICK_CONFIGURE_PATH='" + inputs().file("") + "' /usr/bin/convert '" + inputs().jpeg_ + "' -crop " + std::to_string(half) + "x" +
                                              std::to_string(half) + "+" + std::to_string(quarter) + "+" +
                                              std::to_string(quarter) + " '" + inputs().file("magick.bmp") + "'");
    if (other > 0 && state.iterations() > 0) state.counters["vs_convert"] = seconds / state.iterations() / other;
    // The decoded picture: 8-bit grey JPEG pixels, one byte each.
    state.counters["peak_over_picture"] = peak_rise_bytes(crop_to_bmp) / (double(kSide) * kSide);
}

bool locator_picture() {
    QImage plan(600, 600, QImage::Format_RGB32);
    int32_t colour_mode = 1, status = 0;
    // The nodes lie from 0 to 25 x (kSide - 1), 204775 at side 8192. The frame adds 100 units,
    // four cells, on each side, so the whole grid falls inside it.
    double x_min = -100, x_max = 25 * (kSide - 1) + 100.0, y_min = -100, y_max = 25 * (kSide - 1) + 100.0, vx, vy;
    float xo, yo, sc;
    Module_projections::display_grid_image(inputs().grid_, "", 2, colour_mode, 1, 2, "", false, "", true, true, x_min,
                                           x_max, y_min, y_max, plan, 10, xo, yo, sc, vx, vy, 512, status);
    return status == 0;
}

void BM_LocatorPicture(benchmark::State& state) {
    if (!inputs().ready()) return state.SkipWithError("GDAL or ImageMagick is absent or failed");
    double seconds = 0;
    for (auto _ : state) seconds += timed([&] {
        if (!locator_picture()) state.SkipWithError("the locator picture failed");
    });
    const double other = seconds_of_quiet_run("gdal_translate -q -r nearest -outsize 512 512 -scale -ot Byte '" +
                                              inputs().grid_ + "' '" + inputs().file("small.tif") + "'");
    if (other > 0 && state.iterations() > 0) state.counters["vs_gdal"] = seconds / state.iterations() / other;
}

// A fixed count keeps the library from repeating a slow case until its minimum time is filled.
// Cases without one let the library choose.
BENCHMARK(BM_FloatGeoTiffToWorkingGrid)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_RasterDimensionsTiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RasterDimensionsJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RasterDimensionsGeoTiffDirectoryAtEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CropToBmp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_LocatorPicture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
