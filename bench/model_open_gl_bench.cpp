// Opening a big model, from its file to the first painted frame: one mesh item of
// about 10^7 triangles (a 2236 x 2236 grid, 9,990,450 triangles with vertex
// normals, as the record builders write it) saved as a binary model file, then
// read as the new model (items and tree), compiled (OpenGL_display_list::
// compile_item_list) and drawn once (the item's list called, glFinish). Beside it
// in the same run, the bare peer: the same file read into memory, the surface's
// vertices, normals and faces uploaded into one new buffer object and drawn by one
// glDrawElements (glFinish). Counters: "open_ms" and "bare_ms" (medians),
// "vs_bare" their ratio (goal at most 1.5); "file_MB"; "open_peak_MB", the most the
// resident memory rose above its level before the open while the open ran (reset
// through /proc/self/clear_refs), and "peak_vs_file" that over the file's size
// (goal at most 1.5).
#include <GL/gl.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "MeshBenchGl.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/modelfiles/OpenGL_binary_models_writer.h"
#include "app/scene/DrawingState.h"
#include "bench/glmain/GlBenchMain.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ScriptedUiServices.h"

namespace {

constexpr int kSide = 2236;

double status_megabytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0.0;
}
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

const bench_mesh::Surface& surface() { return bench_mesh::lit_surface(kSide); }

// The model file, written once: item 5 holds the surface as one vertex-array record.
class BigModel {
public:
    BigModel() : folder_("model-open-bench") {
        const auto& s = surface();
        graphics::drawing_state().gl_view_dc = 1;
        OpenGL_display_list::init_graphics_list(1);
        auto& list = OpenGL_display_list::item_list();
        ThreeD_Graphic_Item& it = list[5];
        it.set_name("Mesh");
        it.Type = 1013;
        it.ChildOf = 0;
        it.Show = -1;
        OpenGL_display_list::init_item_graphics(it);
        OpenGL_display_list::init_item_lighting(it);
        OpenGL_display_list::start_item_records(1013);
        OpenGL_display_list::append_vertex_array_record(0, 0, 3, s.vertex_count, s.triangle_count, s.vertices,
                                                        s.normals, {}, s.triangles);
        OpenGL_display_list::finish_item_records(5, 2);
        VBTreeView tree;
        OpenGL_treeview_list::load_model_tree_list(tree, list);
        if (OpenGL_binary_models::write_binary_model(1, path(), 0, tree) != 0)
            throw std::runtime_error("the model could not be written");
        OpenGL_display_list::init_graphics_list(0);
    }
    std::string path() const { return folder_.file("big.bin"); }
    double megabytes() const { return static_cast<double>(std::filesystem::file_size(path())) / (1024.0 * 1024.0); }

private:
    bench_support::TempFolder folder_;
};

BigModel& model() {
    static BigModel m;
    return m;
}

// Reads, compiles and draws the model; false when a step failed.
bool open_and_paint(VBTreeView& tree) {
    std::int32_t status = 0;
    graphics::drawing_state().gl_view_dc = 1;
    OpenGL_display_list::init_graphics_list(1);
    OpenGL_binary_models::read_binary_model(model().path(), 0, OpenGL_display_list::item_list(), tree, nullptr,
                                            status);
    if (status != 0) return false;
    std::vector<std::int32_t> lists;
    for (ThreeD_Graphic_Item& it : OpenGL_display_list::item_list()) {
        if (it.BinaryDataLength <= 0) continue;
        std::int32_t result = 0;
        OpenGL_display_list::compile_item_list(it, 0, nullptr, result);
        if (result != 0 || it.glNumber < 1) return false;
        lists.push_back(it.glNumber);
    }
    for (const std::int32_t list : lists) OpenGL_display_list::call_item_list(list);
    glFinish();
    return !lists.empty();
}

void release_model() {
    for (ThreeD_Graphic_Item& it : OpenGL_display_list::item_list())
        if (it.glNumber > 0) {
            OpenGL_display_list::delete_gl_list(it.glNumber);
            it.glNumber = 0;
        }
    OpenGL_display_list::init_graphics_list(0);
}

// The file into memory, one buffer object made and filled, one draw.
double bare_seconds() {
    const auto start = std::chrono::steady_clock::now();
    std::ifstream in(model().path(), std::ios::binary);
    std::vector<char> bytes(std::filesystem::file_size(model().path()));
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
    bench_mesh::BareMesh bare(surface());
    bare.draw();
    glFinish();
    return seconds_since(start);
}

void BM_OpenModelToFirstPaint(benchmark::State& state) {
    bench_mesh::prepare_lit_view();
    platform::ScopedScriptedUi ui;
    const double file_mb = model().megabytes();
    std::vector<double> opened, bare;
    double peak = 0.0;
    for (auto _ : state) {
        VBTreeView tree;
        reset_peak_rss();
        const double before = status_megabytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        const bool ok = open_and_paint(tree);
        opened.push_back(seconds_since(start));
        peak = std::max(peak, status_megabytes("VmHWM") - before);
        if (!ok) {
            for (const std::string& m : ui->messages()) std::fprintf(stderr, "%s\n", m.c_str());
            state.SkipWithError("the model did not open");
        }
        release_model();
        bare.push_back(bare_seconds());
    }
    state.counters["file_MB"] = file_mb;
    state.counters["open_ms"] = median(opened) * 1e3;
    state.counters["bare_ms"] = median(bare) * 1e3;
    state.counters["vs_bare"] = median(opened) / median(bare);
    state.counters["open_peak_MB"] = peak;
    state.counters["peak_vs_file"] = peak / file_mb;
    graphics::reset_drawing_state();
}

BENCHMARK(BM_OpenModelToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
