// The grid viewer's data side on a square float grid (GRID_VIEWER_SIDE nodes
// a side, 4096 by default): Save Grid in four formats beside gdal_translate
// writing the same grid to the same format, and the render pipeline (first
// display and a re-render after a style change) beside gdal_translate +
// gdaldem color-relief. The ratio counters are our time over the peer's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>

#include "bench/BenchSupport.h"
#include "gridview/data/GridOutputFormats.h"
#include "gridview/data/GridViewerData.h"
#include "gridview/data/ViewerLibraryState.h"

namespace {

using bench_support::have_program;
using bench_support::run_quietly;
using bench_support::seconds_of_quiet_run;

// A host that asks nothing of a control: the benchmark times the data side.
class QuietHost : public Tessaly::ViewerDataHost {
public:
    // The do-nothing overrides keep drawing and widget work out of the timings, so the loads and
    // exports run without a window.
    void Refresh() override {}
    void repaint_view() override {}
    void show_image_view() override {}
    void reset_zoom_scale() override {}
    void set_picture_layout_using_grid_limits(const std::array<double, 4>&) override {}
    void set_cursor_mode(bool, int16_t) override {}
    void release_memory_dcs() override {}
    void stop_repaint_timer() override {}
    void clear_picture_grid() override {}
    void set_picture_pointer(Pointer) override {}
    void close_profile_display() override {}
    void forget_profile_line() override {}
    // The queries have to answer something: no clearing under way, panels hidden, and no parent
    // widget for dialogs.
    bool clearing_all() const override { return false; }
    void PropertyChanged(const std::string&) override {}
    bool panel_visible(Panel) const override { return false; }
    void set_panel_visible(Panel, bool) override {}
    void open_histogram_panel() override {}
    void details_boxes_changed() override {}
    void set_toolbar_visible(bool) override {}
    void set_status_panel_text(int, const std::string&) override {}
    void show_progress_bar(bool) override {}
    void set_progress_value(int) override {}
    QWidget* dialog_parent() override { return nullptr; }
};

int side() { return bench_support::env_or("GRID_VIEWER_SIDE", 4096, 64); }

// One grid, its GDAL sidecar, and a viewer that has loaded it.
struct Fixture {
    // Member order matters here: the two paths are made from folder, and data is built on the
    // state, colour and host objects. Being last, data is also destroyed before them.
    bench_support::TempFolder folder{"grid-viewer-bench"};
    std::string grid = folder.file("survey.grd");
    std::string raw = folder.file("survey.bil");
    QuietHost host;
    Tessaly::ViewerGridState grid_state;
    Tessaly::ViewerColourState colour;
    std::unique_ptr<Tessaly::GridViewerData> data;

    Fixture() {
        const int n = side();
        std::vector<float> v(static_cast<size_t>(n) * n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                v[static_cast<size_t>(r) * n + c] = static_cast<float>(std::sin(c * 0.01) * std::cos(r * 0.013) * 500.0 + r);
        bench_support::write_working_grid(grid, n, v, 500000.0, 7000000.0, 25.0);
        // The link gives GDAL the .bil name that goes with survey.hdr while the bytes stay those
        // of the grid file, so both sides read the same data without a second copy.
        std::filesystem::create_symlink(grid, raw);
        bench_support::write_ehdr_sidecar(folder.file("survey.hdr"), n, 500000.0, 7000000.0, 25.0);
        // Colour stops for gdaldem as value, red, green, blue, with nv for empty nodes. Colours
        // are interpolated between stops: -300 lies halfway from blue to white, about 128 128 255.
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is used.
        std::ofstream(folder.file("colours.txt")) << "-600 0 0 255\n0 255 255 255\n600 255 0 0\nnv 255 255 255\n";
        data = std::make_unique<Tessaly::GridViewerData>(grid_state, colour, host);
        // The file name has to be set before LoadGrid, which takes no path itself.
        data->setgridfile(grid);
        if (data->LoadGrid(true) != 0) throw std::runtime_error("the grid could not be loaded");
    }
};

Fixture& fixture() {
    // One loaded viewer serves all the rows, so whatever a benchmark changes in it is still there
    // for the next one.
    static Fixture f;
    return f;
}

// Save Grid's export of `code` into `path`, as the command runs it after its dialogs.
double export_seconds(int32_t code, const std::string& path) {
    Fixture& f = fixture();
    Tessaly::GridViewerData& d = *f.data;
    const Tessaly::ViewerGridState& g = f.grid_state;
    // This header is shared library state, not part of the viewer object, so it is cleared and
    // filled again before each export; otherwise values from an earlier one could remain.
    Tessaly::GridExportHeader& h = Tessaly::viewer_library_state().export_header;
    h = Tessaly::GridExportHeader{};
    h.xmin = g.R(1), h.xmax = g.R(2), h.ymin = g.R(3), h.ymax = g.R(4), h.dx = g.R(5), h.dy = g.R(6);
    h.nx = g.I(8), h.ny = g.I(9), h.nullValue = static_cast<float>(g.R(7));
    h.zmin = static_cast<float>(g.R(10)), h.zmax = static_cast<float>(g.R(11));
    h.zmean = static_cast<float>(g.R(12)), h.zstd = static_cast<float>(g.R(13));
    h.skipNulls = false;
    d.save.outputFormat = code;
    d.save.outputFileName = path;
    // The clock starts after the header and the save options are set, so the returned seconds
    // cover export_grid alone.
    const auto start = std::chrono::steady_clock::now();
    // Starts as a failure, so an export that leaves the status untouched is not taken for a
    // success.
    int32_t status = -1;
    d.export_grid(status);
    if (status != 0) throw std::runtime_error("the export failed");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SaveGrid(benchmark::State& state, int32_t code, const char* extension, const char* gdal_format) {
    Fixture& f = fixture();
    const std::string out = f.folder.file(std::string("out.") + extension);
    double seconds = 0.0;
    for (auto _ : state) seconds += export_seconds(code, f.folder.file("out"));
    // The lower bound of 1 avoids a division by zero when no iteration was completed.
    const double ours = seconds / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.SetItemsProcessed(state.iterations() * int64_t{side()} * side());
    if (have_program("gdal_translate")) {
        // The peer runs once, after the loop, and writes under its own name so that it doesn't
        // overwrite the viewer's export. A time of zero leaves the counter out.
        const double peer = seconds_of_quiet_run("gdal_translate -q -of " + std::string(gdal_format) + " '" + f.raw +
                                                 "' '" + f.folder.file(std::string("peer.") + extension) + "'");
        if (peer > 0.0) state.counters["vs_gdal_translate"] = ours / peer;
    }
}

void BM_RenderFirstDisplay(benchmark::State& state) {
    Fixture& f = fixture();
    double seconds = 0.0;
    for (auto _ : state) {
        // The name is set again before the clock starts. The ratio therefore covers LoadGrid
        // alone, while the row's own time includes this call as well.
        f.data->setgridfile(f.grid);
        const auto start = std::chrono::steady_clock::now();
        if (f.data->LoadGrid(true) != 0) state.SkipWithError("LoadGrid failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double ours = seconds / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    if (have_program("gdal_translate") && have_program("gdaldem")) {
        const double translate = seconds_of_quiet_run("gdal_translate -q -of GTiff '" + f.raw + "' '" +
                                                      f.folder.file("peer.tif") + "'");
        const double relief = seconds_of_quiet_run("gdaldem color-relief -q '" + f.folder.file("peer.tif") + "' '" +
                                                   f.folder.file("colours.txt") + "' '" + f.folder.file("relief.tif") + "'");
        // The load is set against both GDAL steps together: 1.5 s against 1 s of translating and 2
        // s of colouring gives 0.5.
        if (translate > 0.0 && relief > 0.0) state.counters["vs_translate_and_gdaldem"] = ours / (translate + relief);
    }
}

void BM_RenderAfterStyleChange(benchmark::State& state) {
    Fixture& f = fixture();
    double seconds = 0.0;
    for (auto _ : state) {
        // Flipping the flag makes each pass a real change of style. Three iterations leave it
        // opposite to where it began in the shared fixture, which matters to any row registered
        // after this one.
        f.colour.InvertColour = !f.colour.InvertColour;
        const auto start = std::chrono::steady_clock::now();
        // Passing false asks for the render after a style change, where the first display passes
        // true.
        if (f.data->LoadGrid(false) != 0) state.SkipWithError("LoadGrid failed");
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double ours = seconds / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    if (have_program("gdaldem")) {
        // Run untimed so that peer.tif is there even when this benchmark is selected alone; the
        // ratio then compares the re-render with gdaldem only.
        run_quietly("gdal_translate -q -of GTiff '" + f.raw + "' '" + f.folder.file("peer.tif") + "'");
        const double relief = seconds_of_quiet_run("gdaldem color-relief -q '" + f.folder.file("peer.tif") + "' '" +
                                                   f.folder.file("colours.txt") + "' '" + f.folder.file("relief.tif") + "'");
        if (relief > 0.0) state.counters["vs_gdaldem"] = ours / relief;
    }
}

// The second argument becomes part of the row's name, as in BM_SaveGrid/geotiff_float32. The
// format code, the extension and the GDAL driver name must describe the same format, or the ratio
// compares unlike outputs.
BENCHMARK_CAPTURE(BM_SaveGrid, geotiff_float32, Tessaly::kGeoTiffFloat32, "tif", "GTiff")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SaveGrid, surfer_v7, Tessaly::kSurferV7, "grd", "GS7BG")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SaveGrid, arcinfo, Tessaly::kArcInfo, "asc", "AAIGrid")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_SaveGrid, xyz, Tessaly::kXYZ, "xyz", "XYZ")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RenderFirstDisplay)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RenderAfterStyleChange)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
