// Timing of the grid subset and mask routines on a square working grid (4096
// nodes a side by default, GRID_MASKS_BENCH_SIDE to change it), each beside
// the peer the user would otherwise run on the same bytes, as a child process
// in the same program (skipped when the peer is absent):
// - GRDRESAMP to half spacing, beside gmt grdsample -I (half spacing) on a
//   netCDF copy made once by GDAL;
// - GRDMSK with a 1000-vertex polygon (mode 1, blank outside), beside
//   gdal_rasterize -i -burn on a copy of the grid read through an EHdr header;
// - GRDSUB of the central quarter, beside gdal_translate -srcwin;
// - CONTMSK of a contour file of 3 x 10^6 points by the same polygon (no peer).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "quantrel.h"

namespace {

using bench_support::have_program;
using bench_support::run_quietly;

// Builds one set of input files on first use and times four library routines on them, three with a
// command-line peer. files() owns the temporary folder, the grid, the polygon table and the
// contour file, and the benchmarks share them. Routines that take header records get them from
// headers_of(), which reads the input grid before the timed loop. The two masking rows that change
// a grid in place ask fresh_copy() for a new file with the clock stopped, while the others write
// to a separate output and reuse the input.
constexpr double kSpacing = 10.0;
constexpr double kX0 = 300000.0;
constexpr double kY0 = 6000000.0;
constexpr int kPolygonVertices = 1000;
constexpr int kContourPoints = 3000000;
constexpr int kPointsPerLine = 1000;

// The static keeps the first answer, so the generated files, the window limits and the item counts
// all rest on one side length.
int side() {
    static const int s = bench_support::env_or("GRID_MASKS_BENCH_SIDE", 4096, 64);
    return s;
}

class BenchFiles {
public:
    // The order matters: the grid and its EHdr header must be on disk before gdal_translate reads
    // them for the netCDF copy.
    BenchFiles() : folder_("grid-masks-bench") {
        const int n = side();
        grid_ = folder_.file("input.grd");
        // The cast comes before the product, so the multiplication is done in size_t; an int
        // product would overflow from a side of 46341.
        values_.resize(static_cast<std::size_t>(n) * n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                values_[static_cast<std::size_t>(r) * n + c] =
                    static_cast<float>(100.0 * std::sin(c * 0.01) * std::cos(r * 0.013));
        // The writer gets its own copy, so values_ keeps the generated numbers for fresh_copy()
        // whatever happens to the buffer passed in.
        std::vector<float> copy = values_;
        bench_support::write_working_grid(grid_, n, copy, kX0, kY0, kSpacing);
        bench_support::write_ehdr_sidecar(folder_.file("input.hdr"), n, kX0, kY0, kSpacing);
        netcdf_ = folder_.file("input.nc");
        // An empty netcdf_ is the sign that no copy could be made; the gmt benchmark tests for it
        // and skips its row.
        if (!have_program("gdal_translate") ||
            !run_quietly("gdal_translate -q -of netCDF '" + grid_ + "' '" + netcdf_ + "'"))
            netcdf_.clear();

        // A wavy 1000-vertex polygon over most of the grid.
        const double cx = kX0 + 0.5 * (n - 1) * kSpacing, cy = kY0 + 0.5 * (n - 1) * kSpacing;
        // At 4096 nodes the radius is 0.4 * 4095 * 10 = 16380. The 10 % wave below takes it to
        // 18018 at most, inside the 20475 from centre to edge, so the polygon stays within the
        // grid.
        const double radius = 0.4 * (n - 1) * kSpacing;
        for (int k = 0; k < kPolygonVertices; ++k) {
            const double a = 2.0 * M_PI * k / kPolygonVertices;
            const double r = radius * (1.0 + 0.1 * std::sin(13.0 * a));
            px_.push_back(cx + r * std::cos(a));
            py_.push_back(cy + r * std::sin(a));
        }
        edges_ = kPolygonVertices;
        // Five doubles for each vertex plus one more set, 5005 in all here. CNVPOL8 fills the
        // table from the vertices, and both masking routines take it in place of the coordinates.
        table_.assign(5 * (kPolygonVertices + 1), 0.0);
        const float tol = 1e-6f;
        CNVPOL8(&edges_, table_.data(), px_.data(), py_.data(), &tol);
        // The same polygon as a GeoJSON for gdal_rasterize.
        std::ofstream geo(folder_.file("polygon.geojson"));
        // The default six digits would write a northing such as 6020475 to the nearest 10; 17
        // digits carry a double through text unchanged, so GDAL gets the same polygon.
        geo.precision(17);
        geo << "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{},"
               "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[";
        // Runs one step past the last vertex, and the modulo brings back vertex 0, because a
        // GeoJSON ring must end on its first position: 1001 positions for 1000 vertices.
        for (int k = 0; k <= kPolygonVertices; ++k)
            geo << (k ? "," : "") << "[" << px_[k % kPolygonVertices] << "," << py_[k % kPolygonVertices] << "]";
        geo << "]]}}]}\n";

        // Contour file: lines of 1000 points across the grid.
        contours_ = folder_.file("lines.cnt");
        // 3000000 / 1000 gives 3000 lines; kContourPoints should stay a multiple of
        // kPointsPerLine, or the item count of the CONTMSK row no longer matches the file.
        bench_support::write_contour_lines(contours_, n, kX0, kY0, kSpacing, kContourPoints / kPointsPerLine,
                                           kPointsPerLine);
    }

    std::string file(const char* name) const { return folder_.file(name); }
    const std::string& grid() const { return grid_; }
    const std::string& netcdf() const { return netcdf_; }
    const std::string& contours() const { return contours_; }
    const std::vector<double>& table() const { return table_; }
    int32_t edges() const { return edges_; }
    // A fresh copy of the grid (and its EHdr view) to mask in place.
    std::string fresh_copy(const char* stem) const {
        // The same stem gives the same path, so each call overwrites the previous copy and the
        // folder doesn't grow with the iterations.
        const std::string path = folder_.file((std::string(stem) + ".grd").c_str());
        std::vector<float> copy = values_;
        bench_support::write_working_grid(path, side(), copy, kX0, kY0, kSpacing);
        bench_support::write_ehdr_sidecar(folder_.file((std::string(stem) + ".hdr").c_str()), side(), kX0, kY0,
                                          kSpacing);
        return path;
    }

private:
    // Declared first, so the folder outlives the other members on destruction and exists before
    // the constructor body asks it for paths.
    bench_support::TempFolder folder_;
    std::string grid_, netcdf_, contours_;
    std::vector<float> values_;
    std::vector<double> px_, py_, table_;
    int32_t edges_ = 0;
};

const BenchFiles& files() {
    // Built by the first caller. The benchmarks reach this before their loop or with the timer
    // paused, so the setup is not counted in a timing.
    static const BenchFiles made;
    return made;
}

struct Headers {
    int32_t ihdr[17] = {};
    double rhdr[22] = {};
};

Headers headers_of(const std::string& path) {
    Headers h;
    // Room for 16 records of 512 blank characters; the 512 passed below must agree with this size.
    std::string cheader(16 * 512, ' ');
    int32_t status = 0;
    GRDRDH(path.c_str(), static_cast<int32_t>(path.size()), h.ihdr, h.rhdr, cheader.data(), 512, &status);
    if (status != 0) throw std::runtime_error("GRDRDH failed on the bench grid");
    return h;
}

void BM_grdresamp_half_spacing(benchmark::State& state) {
    const std::string in = files().grid(), out = files().file("resampled.grd");
    const Headers h = headers_of(in);
    const double dxn = kSpacing / 2, dyn = kSpacing / 2;
    for (auto _ : state) {
        // The limits and the status go in by non-const pointer, so they are set again for each
        // iteration rather than carried over from the last call.
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        int32_t ierr = 0;
        GRDRESAMP(in.c_str(), static_cast<int32_t>(in.size()), h.ihdr, h.rhdr, out.c_str(),
                  static_cast<int32_t>(out.size()), &x1, &x2, &y1, &y2, &dxn, &dyn, &ierr);
        if (ierr != 0) state.SkipWithError("GRDRESAMP failed");
    }
    // Halving the spacing gives about twice the nodes on each axis, 2n - 1 over the full extent,
    // so 4 n^2 is a close round count: 67108864 against 8191^2 = 67092481. The gmt row uses the
    // same figure, which keeps the two rates comparable.
    state.SetItemsProcessed(state.iterations() * 4 * static_cast<int64_t>(side()) * side());
}

void BM_gmt_grdsample_half_spacing(benchmark::State& state) {
    if (!have_program("gmt") || files().netcdf().empty()) {
        state.SkipWithError("gmt or the netCDF copy of the grid is absent");
        return;
    }
    std::ostringstream command;
    command.precision(17);
    command << "gmt grdsample '" << files().netcdf() << "' -G'" << files().file("gmt.nc") << "' -I" << kSpacing / 2;
    const std::string line = command.str();
    for (auto _ : state)
        if (!run_quietly(line)) state.SkipWithError("gmt grdsample failed");
    state.SetItemsProcessed(state.iterations() * 4 * static_cast<int64_t>(side()) * side());
}

void BM_grdmsk_polygon(benchmark::State& state) {
    const Headers h = headers_of(files().grid());
    const int32_t mode = 1;
    const float tol = 1e-6f;
    for (auto _ : state) {
        // Masking changes the file itself, so a second pass over the same copy would meet nodes
        // already blanked. Writing the copy is kept out of the measured time.
        state.PauseTiming();
        const std::string g = files().fresh_copy("masked");
        state.ResumeTiming();
        int32_t ierr = 0, n = files().edges();
        // The headers were read from the original grid; they fit the copy because it is written
        // with the same side, origin and spacing.
        GRDMSK(g.c_str(), static_cast<int32_t>(g.size()), h.ihdr, h.rhdr, &mode, &n, files().table().data(), &tol,
               &ierr);
        if (ierr != 0) state.SkipWithError("GRDMSK failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(side()) * side());
}

void BM_gdal_rasterize_polygon(benchmark::State& state) {
    if (!have_program("gdal_rasterize")) {
        state.SkipWithError("gdal_rasterize is absent");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::string g = files().fresh_copy("rasterized");
        state.ResumeTiming();
        // -i burns the area outside the polygon, which matches mode 1 of GRDMSK, and the burn goes
        // into the existing raster, hence the fresh copy.
        if (!run_quietly("gdal_rasterize -q -i -burn -1e32 '" + files().file("polygon.geojson") + "' '" + g + "'"))
            state.SkipWithError("gdal_rasterize failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(side()) * side());
}

void BM_grdsub_quarter(benchmark::State& state) {
    const std::string in = files().grid(), out = files().file("sub.grd");
    const Headers h = headers_of(in);
    const int n = side();
    for (auto _ : state) {
        // The divisions are done on integers before the spacing is applied, so the limits fall on
        // nodes: at 4096 they are nodes 1024 and 3072, or x from 310240 to 330720.
        double x1 = kX0 + n / 4 * kSpacing, x2 = kX0 + 3 * n / 4 * kSpacing;
        double y1 = kY0 + n / 4 * kSpacing, y2 = kY0 + 3 * n / 4 * kSpacing;
        int32_t ierr = 0;
        GRDSUB(in.c_str(), static_cast<int32_t>(in.size()), h.ihdr, h.rhdr, out.c_str(), static_cast<int32_t>(out.size()),
               &x1, &x2, &y1, &y2, &ierr);
        if (ierr != 0) state.SkipWithError("GRDSUB failed");
    }
}

void BM_gdal_translate_quarter(benchmark::State& state) {
    if (!have_program("gdal_translate")) {
        state.SkipWithError("gdal_translate is absent");
        return;
    }
    const int n = side();
    // The window counts both end nodes, hence n / 2 + 1: from 1024 to 3072 is 2049 nodes.
    const std::string line = "gdal_translate -q -of EHdr -srcwin " + std::to_string(n / 4) + " " +
                             std::to_string(n / 4) + " " + std::to_string(n / 2 + 1) + " " + std::to_string(n / 2 + 1) +
                             " '" + files().grid() + "' '" + files().file("cut.bil") + "'";
    for (auto _ : state)
        if (!run_quietly(line)) state.SkipWithError("gdal_translate failed");
}

void BM_contmsk_polygon(benchmark::State& state) {
    const std::string in = files().contours(), out = files().file("masked.cnt");
    const int32_t mode = 1;
    const float tol = 1e-6f;
    for (auto _ : state) {
        int32_t status = 0, n = files().edges();
        CONTMSK(in.c_str(), static_cast<int32_t>(in.size()), out.c_str(), static_cast<int32_t>(out.size()), &mode, &n,
                files().table().data(), &tol, &status);
        if (status != 0) state.SkipWithError("CONTMSK failed");
    }
    state.SetItemsProcessed(state.iterations() * kContourPoints);
}

// Wall-clock time is needed because the peers work in child processes, whose CPU time is not
// charged to this one. Each peer is registered right after the routine it is compared with.
BENCHMARK(BM_grdresamp_half_spacing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_gmt_grdsample_half_spacing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Three fixed iterations also limit the untimed grid copies to three per row.
BENCHMARK(BM_grdmsk_polygon)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_gdal_rasterize_polygon)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_grdsub_quarter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_gdal_translate_quarter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_contmsk_polygon)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
