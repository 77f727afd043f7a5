// Timing of the grid renderers on an 8192 x 8192 working grid (256 MiB of
// 4-byte reals, smooth hills with a few empty nodes) written by GEOOUT into a
// temporary folder: GRID_TO_BMP (24-bit BMP through a 256-colour table) and
// GRIDSUN_TO_BMP (24-bit sun-shaded BMP, its gradient file made once by
// GRDDRV beforehand) and the compositor IMAGE_TO_BMP drawing the same grid
// alone (rainbow overlay, and sun-shaded through the same gradient file),
// beside GDAL's `gdaldem color-relief` and
// `gdaldem hillshade` on the same file (read through an EHdr sidecar that
// skips the 512-byte header), run as child processes in the same run. The
// GDAL peers are skipped when gdaldem is not installed.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

constexpr int32_t kSide = 8192;
constexpr double kSpacing = 25.0;
constexpr float kDummy = -1e32f;
constexpr double kPi = 3.14159265358979323846;
constexpr const char* kGdaldem = "/usr/bin/gdaldem";

class BenchGrid {
public:
    BenchGrid() : folder_("render-bench") {
        grid_ = output("hills.grd");
        sun_ = output("hills.sun");

        std::vector<float> data(static_cast<std::size_t>(kSide) * kSide);
        for (int32_t row = 0; row < kSide; ++row)
            for (int32_t col = 0; col < kSide; ++col) {
                const double x = 2.0 * kPi * col / 1024.0, y = 2.0 * kPi * row / 1536.0;
                data[static_cast<std::size_t>(row) * kSide + col] =
                    (row * 7 + col * 3) % 4099 == 0 ? kDummy
                                                    : static_cast<float>(400.0 * std::sin(x) * std::cos(y) + 0.01 * col);
            }
        const bench_support::ValueRange range = bench_support::write_working_grid(grid_, kSide, data, 0.0, 0.0, kSpacing);
        zmin_ = range.low;
        zmax_ = range.high;

        int32_t ih[17] = {};
        double rh[22] = {};
        std::vector<char> ch(16 * 512, ' ');
        int32_t status = 0, ierr = 0;
        GRDRDH(grid_.c_str(), static_cast<int32_t>(grid_.size()), ih, rh, ch.data(), 512, &status);
        if (status != 0) throw std::runtime_error("GRDRDH could not read the benchmark grid");
        GRDDRV(grid_.c_str(), static_cast<int32_t>(grid_.size()), ih, rh, sun_.c_str(),
               static_cast<int32_t>(sun_.size()), &ierr);
        if (ierr != 0) throw std::runtime_error("GRDDRV could not write the gradient file");

        // The same bytes as a raw band for GDAL: a link named .bil beside an EHdr header.
        std::filesystem::create_symlink(grid_, output("hills.bil"));
        bench_support::write_ehdr_sidecar(output("hills.hdr"), kSide, 0.0, 0.0, kSpacing);
        std::ofstream ramp(output("ramp.txt"));
        ramp << zmin_ << " 0 0 255\n" << 0.5 * (zmin_ + zmax_) << " 0 255 0\n" << zmax_ << " 255 0 0\nnv 255 255 255\n";
    }
    const std::string& grid() const { return grid_; }
    const std::string& sun() const { return sun_; }
    std::string output(const char* name) const { return folder_.file(name); }
    float zmin() const { return zmin_; }
    float zmax() const { return zmax_; }

private:
    bench_support::TempFolder folder_;
    std::string grid_;
    std::string sun_;
    float zmin_ = 0.0f;
    float zmax_ = 0.0f;
};

const BenchGrid& bench_grid() {
    static const BenchGrid made;
    return made;
}

// A 256-colour table from blue through green to red.
std::vector<int32_t> colour_table() {
    std::vector<int32_t> t(3 * 256);
    for (int i = 0; i < 256; ++i) {
        t[i] = i;
        t[256 + i] = 255 - std::abs(2 * i - 255);
        t[512 + i] = 255 - i;
    }
    return t;
}

void BM_GRID_TO_BMP(benchmark::State& state) {
    const BenchGrid& g = bench_grid();
    const std::string out = g.output("grid.bmp");
    const std::vector<int32_t> colours = colour_table();
    std::vector<int32_t> eq(4096, 1);
    int32_t background = 0, rev = 1, mode = 1, ncol = 256, bits = 24, epsg = 0, spare = 0, ierr = 0;
    for (auto _ : state) {
        float zmin = g.zmin(), zmax = g.zmax();
        GRID_TO_BMP(g.grid().c_str(), static_cast<int32_t>(g.grid().size()), out.c_str(),
                    static_cast<int32_t>(out.size()), &background, &rev, &mode, &zmin, &zmax, eq.data(), &ncol,
                    colours.data(), &bits, &epsg, &spare, &ierr);
        if (ierr != 0) state.SkipWithError("GRID_TO_BMP failed");
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

void BM_GRIDSUN_TO_BMP(benchmark::State& state) {
    const BenchGrid& g = bench_grid();
    const std::string out = g.output("sun.bmp");
    const std::vector<int32_t> colours = colour_table();
    std::vector<int32_t> eq(4096, 1);
    std::vector<float> table(3 * 4096, 0.0f);
    std::vector<float> slopes(64);
    for (int i = 0; i < 64; ++i) slopes[i] = static_cast<float>(std::sin((i - 31.5) * 180.0 / 64.0 * kPi / 180.0));
    const float inclination = static_cast<float>(45.0 * kPi / 180.0);
    float lx = std::cos(inclination), ly = 0.0f, lz = std::sin(inclination), dmin = -std::cos(inclination), dmax = 1.0f;
    int32_t background = 0, rev = 1, mode = 1, ncol = 225, ntab = 0, bits = 24, epsg = 0, spare = 0, ierr = 0;
    for (auto _ : state) {
        float zmin = g.zmin(), zmax = g.zmax();
        GRIDSUN_TO_BMP(g.grid().c_str(), static_cast<int32_t>(g.grid().size()), g.sun().c_str(),
                       static_cast<int32_t>(g.sun().size()), out.c_str(), static_cast<int32_t>(out.size()),
                       &background, &rev, &mode, &zmin, &zmax, eq.data(), &ncol, colours.data(), &ntab, table.data(),
                       &lx, &ly, &lz, &dmin, &dmax, slopes.data(), &bits, &epsg, &spare, &ierr);
        if (ierr != 0) state.SkipWithError("GRIDSUN_TO_BMP failed");
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

// IMAGE_TO_BMP with the grid as its only input, one pixel per node, 24-bit.
void image_to_bmp(benchmark::State& state, int32_t mode) {
    const BenchGrid& g = bench_grid();
    const std::string out = g.output("composite.bmp");
    const std::string files = g.grid() + "\r";
    const std::string suns = g.sun() + "\r";
    const std::vector<int32_t> colours = colour_table();
    std::vector<int32_t> eq(5 * 4096, 1);
    std::vector<float> table(3 * 4096, 0.0f);
    std::vector<float> slopes(64);
    for (int i = 0; i < 64; ++i) slopes[i] = static_cast<float>(std::sin((i - 31.5) * 180.0 / 64.0 * kPi / 180.0));
    const float inclination = static_cast<float>(45.0 * kPi / 180.0);
    float lx = std::cos(inclination), ly = 0.0f, lz = std::sin(inclination), dmin = -std::cos(inclination), dmax = 1.0f;
    int32_t nx = kSide, ny = kSide, step = 1, spare = 0, background = 0, ncol = 255, ntab = 0, showall = 0, blend = 0;
    int32_t bits = 24, epsg = 0, ierr = 0;
    int32_t kind[4] = {2, 0, 0, 0}, offsets[4] = {0, 0, 0, 0}, rev[4] = {1, 1, 1, 1}, stretch[4] = {1, 1, 1, 1};
    float fmin = 0.0f, fmax = 1.0f;
    float zmin[5], zmax[5], zstep[5], zadd[4] = {0, 0, 0, 0};
    for (int c = 0; c < 5; ++c) {
        zmin[c] = g.zmin();
        zmax[c] = g.zmax();
        zstep[c] = (g.zmax() - g.zmin()) / 4095.0f;
    }
    for (auto _ : state) {
        IMAGE_TO_BMP(files.c_str(), static_cast<int32_t>(files.size()), suns.c_str(), static_cast<int32_t>(suns.size()),
                     out.c_str(), static_cast<int32_t>(out.size()), &nx, &ny, &step, &step, kind, offsets, offsets,
                     &spare, &background, rev, &ncol, colours.data(), &ntab, table.data(), &mode, &showall, &blend,
                     &fmin, &fmax, stretch, zmin, zmax, eq.data(), zstep, zadd, &lx, &ly, &lz, &dmin, &dmax,
                     slopes.data(), &bits, &epsg, &spare, &ierr);
        if (ierr != 0) state.SkipWithError("IMAGE_TO_BMP failed");
    }
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

void BM_IMAGE_TO_BMP_overlay(benchmark::State& state) { image_to_bmp(state, 2); }
void BM_IMAGE_TO_BMP_sun_shaded(benchmark::State& state) { image_to_bmp(state, 5); }

void run_gdaldem(benchmark::State& state, const std::string& arguments) {
    if (!bench_support::have_program(kGdaldem)) {
        state.SkipWithError("gdaldem not installed");
        return;
    }
    const std::string command = std::string(kGdaldem) + " " + arguments + " -q";
    for (auto _ : state)
        if (!bench_support::run_quietly(command)) state.SkipWithError("gdaldem failed");
    state.SetItemsProcessed(state.iterations() * int64_t{kSide} * kSide);
}

void BM_gdaldem_color_relief(benchmark::State& state) {
    const BenchGrid& g = bench_grid();
    run_gdaldem(state, "color-relief -of BMP '" + g.output("hills.bil") + "' '" + g.output("ramp.txt") + "' '" +
                           g.output("relief.bmp") + "'");
}

void BM_gdaldem_hillshade(benchmark::State& state) {
    const BenchGrid& g = bench_grid();
    run_gdaldem(state, "hillshade -of GTiff -az 90 -alt 45 '" + g.output("hills.bil") + "' '" +
                           g.output("shade.tif") + "'");
}

} // namespace

BENCHMARK(BM_GRID_TO_BMP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GRIDSUN_TO_BMP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IMAGE_TO_BMP_overlay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_IMAGE_TO_BMP_sun_shaded)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_gdaldem_color_relief)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_gdaldem_hillshade)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
