// Timing of drawing a facet mesh of about 10^6 triangles (501,264 vertices with
// normals, lit) into the ground's 1024 x 768 framebuffer: compiled once through
// vertex3D into a display list and drawn by calling the list, beside a bare
// glDrawElements of the same triangles from one buffer object holding the
// vertices, normals and faces, in the same run. Each draw ends with glFinish. The display-list rows
// report "vs_bare": their time over the bare draw's time measured right after
// them. Rows: the list compiled through vertex arrays (display option
// "VertexArray" on) and compiled in immediate mode (the option off, the default).
#include <GL/gl.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "MeshBenchGl.h"
#include "app/graphics/Module_OpenGL_graphics_meshes.h"
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/scene/DrawingState.h"

namespace {

constexpr int kBareRounds = 10;

const bench_mesh::Surface& surface() { return bench_mesh::lit_surface(bench_mesh::kMillionTriangleSide); }

double seconds_of(const auto& draw, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < rounds; ++k) draw();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void display_list_draw(benchmark::State& state, std::int16_t vertex_array) {
    bench_mesh::prepare_lit_view();
    const auto& s = surface();
    auto& options = Module_output_VRML_defs::display_options();
    const auto saved = options;
    options.vertex_array = vertex_array;
    options.vertex_array_max = 0;
    graphics::drawing_state().gl_view_dc = 1;
    const GLuint list = glGenLists(1);
    const auto compile_start = std::chrono::steady_clock::now();
    glNewList(list, GL_COMPILE);
    Module_OpenGL_graphics::vertex3D(0, 3, s.vertex_count, s.triangle_count, s.triangles, s.vertices, s.normals, {},
                                     0, 0.0f);
    glEndList();
    glFinish();
    const double compile = std::chrono::duration<double>(std::chrono::steady_clock::now() - compile_start).count();
    options = saved;
    graphics::reset_drawing_state();

    auto call = [list] {
        glCallList(list);
        glFinish();
    };
    call();   // the first call may still move the list into its buffers
    double seconds = 0.0;
    for (auto _ : state) seconds += seconds_of(call, 1);
    const double listed = seconds / static_cast<double>(state.iterations());

    bench_mesh::BareMesh bare(s);
    bare.draw();
    const double bare_seconds = seconds_of([&] { bare.draw(); }, kBareRounds);
    glDeleteLists(list, 1);

    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(s.triangle_count));
    state.counters["compile_s"] = compile;
    state.counters["bare_ms"] = bare_seconds * 1e3;
    state.counters["vs_bare"] = listed / bare_seconds;
}

void BM_DisplayListVertexArrays(benchmark::State& state) { display_list_draw(state, -1); }
void BM_DisplayListImmediate(benchmark::State& state) { display_list_draw(state, 0); }

void BM_BareDrawElements(benchmark::State& state) {
    bench_mesh::prepare_lit_view();
    bench_mesh::BareMesh bare(surface());
    bare.draw();
    for (auto _ : state) bare.draw();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(surface().triangle_count));
}

BENCHMARK(BM_DisplayListVertexArrays)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DisplayListImmediate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareDrawElements)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
