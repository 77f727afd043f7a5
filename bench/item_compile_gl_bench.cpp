// Compiling one mesh item of 5 x 10^6 vertices (a 2236 x 2236 grid: 4,999,696
// vertices with normals, 9,990,450 triangles) from its graphic record (a 503
// vertex-array record, as the builders write it) with
// OpenGL_display_list::compile_item_list, beside a bare upload of the same
// vertices, normals and faces into one buffer object (glBufferData and three
// glBufferSubData, then glFinish) in the same run. A mesh this size goes to a
// buffer object beside the item's display list. The compile rows report
// "vs_bare", their time over the bare upload's (a new buffer object, its storage
// allocated and first touched) measured right after them, and "vs_copy", over the
// copy of the same bytes into a buffer object's existing storage (medians of five);
// "compile_peak_MB", the most the process's resident memory rose above its level
// before a compile while that compile ran (the peak is reset through
// /proc/self/clear_refs before each), and "peak_vs_records", that over the
// records' size; "peak_rss_MB", the process's peak so far.
// Rows: the compile with display option "VertexArray" on and off (the default);
// the same compile with the buffer objects switched off (the mesh recorded into the
// display list, as before: Mesa copies every vertex); the walk of the record
// without OpenGL (display_list_mode 0: the scene model's own share); the bare
// uploads alone; and PaintMeshItem, the compiled item drawn through the item
// drawing's list call with glFinish, "vs_bare" over a bare glDrawElements of the
// same vertices, normals and faces from one buffer object, timed in turn.
// A record the processors refuse prints its message.
#include <GL/gl.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "MeshBenchGl.h"
#include "app/graphics/Module_OpenGL_graphics_buffers.h"
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/items/OpenGL_display_list.h"
#include "app/scene/DrawingState.h"
#include "bench/glmain/GlBenchMain.h"
#include "platform/ScriptedUiServices.h"

namespace {

constexpr int kSide = 2236;  // the largest grid within the processors' 4 999 999 vertices
constexpr int kBareRounds = 5;

double status_megabytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0.0;
}
double peak_rss_megabytes() { return status_megabytes("VmHWM"); }
double rss_megabytes() { return status_megabytes("VmRSS"); }
// Sets the peak resident memory back to the present resident memory.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

const bench_mesh::Surface& surface() { return bench_mesh::lit_surface(kSide); }

// Item 5 holding the surface as one 503 record, written by the record builders.
ThreeD_Graphic_Item& mesh_item() {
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
    OpenGL_display_list::append_vertex_array_record(0, 0, 3, s.vertex_count, s.triangle_count, s.vertices, s.normals,
                                                    {}, s.triangles);
    OpenGL_display_list::finish_item_records(5, 2);
    return it;
}

void release_list(ThreeD_Graphic_Item& it) {
    OpenGL_display_list::delete_gl_list(it.glNumber);
    it.glNumber = 0;
}

struct BareTimes {
    double fresh = 0.0;  // a new buffer object each time: its storage is allocated and first touched
    double copy = 0.0;   // into the storage of a buffer object that already holds the data
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The vertices, the normals and the faces uploaded into one buffer object, then
// glFinish; the median of kBareRounds rounds of each kind.
BareTimes bare_upload_seconds() {
    const auto& s = surface();
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    const auto upload = [&] {
        bench_mesh::upload_surface(f, s);
        glFinish();
    };
    std::vector<double> fresh, copy;
    for (int k = 0; k < kBareRounds; ++k) {
        GLuint buffer = 0;
        const auto start = std::chrono::steady_clock::now();
        f->glGenBuffers(1, &buffer);
        f->glBindBuffer(GL_ARRAY_BUFFER, buffer);
        f->glBufferData(GL_ARRAY_BUFFER, 2 * bench_mesh::vertex_bytes(s) + bench_mesh::face_bytes(s), nullptr,
                        GL_STATIC_DRAW);
        upload();
        fresh.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const auto again = std::chrono::steady_clock::now();
        upload();
        copy.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count());
        f->glBindBuffer(GL_ARRAY_BUFFER, 0);
        f->glDeleteBuffers(1, &buffer);
    }
    return {median(fresh), median(copy)};
}

void compile(benchmark::State& state, std::int16_t vertex_array, bool buffers = true) {
    bench::gl_ground().make_current();
    auto& options = Module_output_VRML_defs::display_options();
    const auto saved = options;
    options.vertex_array = vertex_array;
    options.vertex_array_max = 0;
    Module_OpenGL_graphics::buffered_mesh_settings().enabled = buffers;
    platform::ScopedScriptedUi ui;
    ThreeD_Graphic_Item& it = mesh_item();
    double seconds = 0.0;
    double compile_peak = 0.0;
    std::int32_t result = 0;
    for (auto _ : state) {
        release_list(it);
        reset_peak_rss();
        const double before = rss_megabytes();
        const auto start = std::chrono::steady_clock::now();
        OpenGL_display_list::compile_item_list(it, 0, nullptr, result);
        glFinish();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        compile_peak = std::max(compile_peak, peak_rss_megabytes() - before);
        if (result != 0 || it.glNumber < 1) {
            for (const std::string& m : ui->messages()) std::fprintf(stderr, "%s\n", m.c_str());
            state.SkipWithError("the item did not compile");
        }
    }
    const double compiled = seconds / static_cast<double>(state.iterations());
    release_list(it);
    const BareTimes bare = bare_upload_seconds();
    options = saved;
    Module_OpenGL_graphics::buffered_mesh_settings() = Module_OpenGL_graphics::BufferedMeshSettings{};
    const double record_mb = static_cast<double>(it.BinaryDataLength) / (1024.0 * 1024.0);

    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(surface().vertex_count));
    state.counters["record_MB"] = record_mb;
    state.counters["compile_peak_MB"] = compile_peak;
    state.counters["peak_vs_records"] = compile_peak / record_mb;
    state.counters["bare_ms"] = bare.fresh * 1e3;
    state.counters["copy_ms"] = bare.copy * 1e3;
    state.counters["vs_bare"] = compiled / bare.fresh;
    state.counters["vs_copy"] = compiled / bare.copy;
    state.counters["peak_rss_MB"] = peak_rss_megabytes();
    OpenGL_display_list::init_graphics_list(0);
    graphics::reset_drawing_state();
}

void BM_CompileMeshItemVertexArrays(benchmark::State& state) { compile(state, -1); }
void BM_CompileMeshItemImmediate(benchmark::State& state) { compile(state, 0); }
void BM_CompileMeshItemIntoTheList(benchmark::State& state) { compile(state, 0, false); }

void BM_PaintMeshItem(benchmark::State& state) {
    bench_mesh::prepare_lit_view();
    platform::ScopedScriptedUi ui;
    ThreeD_Graphic_Item& it = mesh_item();
    std::int32_t result = 0;
    OpenGL_display_list::compile_item_list(it, 0, nullptr, result);
    if (result != 0 || it.glNumber < 1) state.SkipWithError("the item did not compile");
    bench_mesh::BareMesh bare(surface());
    const auto item_draw = [&] {
        OpenGL_display_list::call_item_list(it.glNumber);
        glFinish();
    };
    item_draw();
    bare.draw();
    double item_seconds = 0.0, bare_seconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        item_draw();
        item_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        bare.draw();
        bare_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["buffered_meshes"] = static_cast<double>(OpenGL_display_list::buffered_mesh_count(it.glNumber));
    state.counters["item_ms"] = item_seconds / static_cast<double>(state.iterations()) * 1e3;
    state.counters["bare_ms"] = bare_seconds / static_cast<double>(state.iterations()) * 1e3;
    state.counters["vs_bare"] = item_seconds / bare_seconds;
    release_list(it);
    OpenGL_display_list::init_graphics_list(0);
    graphics::reset_drawing_state();
}

// The walk of the record alone: the same compile with display_list_mode 0, so
// that the primitives issue no OpenGL call (what the scene model's own code costs).
void BM_WalkMeshItemWithoutOpenGL(benchmark::State& state) {
    bench::gl_ground().make_current();
    platform::ScopedScriptedUi ui;
    ThreeD_Graphic_Item& it = mesh_item();
    graphics::drawing_state().display_list_mode = 0;
    std::int32_t result = 0;
    for (auto _ : state) {
        OpenGL_display_list::compile_item_list(it, 0, nullptr, result);
        if (result != 0) state.SkipWithError("the item's records did not read");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(surface().vertex_count));
    state.counters["peak_rss_MB"] = peak_rss_megabytes();
    OpenGL_display_list::init_graphics_list(0);
    graphics::reset_drawing_state();
}

void BM_BareBufferUpload(benchmark::State& state) {
    bench::gl_ground().make_current();
    surface();
    BareTimes last;
    for (auto _ : state) last = bare_upload_seconds();
    state.counters["bare_ms"] = last.fresh * 1e3;
    state.counters["copy_ms"] = last.copy * 1e3;
    state.counters["peak_rss_MB"] = peak_rss_megabytes();
}

BENCHMARK(BM_CompileMeshItemVertexArrays)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CompileMeshItemImmediate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CompileMeshItemIntoTheList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PaintMeshItem)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_WalkMeshItemWithoutOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareBufferUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
