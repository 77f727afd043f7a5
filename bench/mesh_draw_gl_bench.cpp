// Timing of drawing a facet mesh of about 10^6 triangles (501,264 vertices with
// normals, lit) into the ground's 1024 x 768 framebuffer: compiled once through
// vertex3D into a display list and drawn by calling the list, beside a bare
// glDrawElements of the same triangles from one vertex buffer and one index
// buffer, in the same run. Each draw ends with glFinish. The display-list rows
// report "vs_bare": their time over the bare draw's time measured right after
// them. Rows: the list compiled through vertex arrays (display option
// "VertexArray" on) and compiled in immediate mode (the option off, the default).
#include <GL/gl.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <chrono>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "MeshBenchSurface.h"
#include "app/graphics/Module_OpenGL_graphics_meshes.h"
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/graphics/VRML_util.h"
#include "app/scene/DrawingState.h"
#include "bench/glmain/GlBenchMain.h"

namespace {

constexpr int kBareRounds = 10;

const bench_mesh::Surface& surface() {
    static const bench_mesh::Surface s = [] {
        bench_mesh::Surface m = bench_mesh::grid_surface(bench_mesh::kMillionTriangleSide);
        VRML_util::generate_facet_normals(m.vertex_count, m.triangle_count, m.triangles, m.vertices, m.normals);
        return m;
    }();
    return s;
}

void prepare_view() {
    bench::gl_ground().make_current();
    glViewport(0, 0, bench::gl_ground().width(), bench::gl_ground().height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.1, 1.1, -1.1, 1.1, -2.0, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glColor3f(0.8f, 0.7f, 0.3f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// The same triangles from one vertex buffer (positions then normals) and one index
// buffer, drawn by one glDrawElements.
class BareMesh {
public:
    BareMesh() : f_(QOpenGLContext::currentContext()->functions()) {
        const auto& s = surface();
        f_->glGenBuffers(2, buffers_);
        const auto vertex_bytes = static_cast<GLsizeiptr>(s.vertices.size() * sizeof(float));
        f_->glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        f_->glBufferData(GL_ARRAY_BUFFER, 2 * vertex_bytes, nullptr, GL_STATIC_DRAW);
        f_->glBufferSubData(GL_ARRAY_BUFFER, 0, vertex_bytes, s.vertices.data());
        f_->glBufferSubData(GL_ARRAY_BUFFER, vertex_bytes, vertex_bytes, s.normals.data());
        f_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        f_->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.triangles.size() * sizeof(std::int32_t)),
                         s.triangles.data(), GL_STATIC_DRAW);
        normals_at_ = vertex_bytes;
        f_->glBindBuffer(GL_ARRAY_BUFFER, 0);
        f_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~BareMesh() { f_->glDeleteBuffers(2, buffers_); }
    BareMesh(const BareMesh&) = delete;
    BareMesh& operator=(const BareMesh&) = delete;

    void draw() {
        f_->glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        f_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(normals_at_));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(surface().triangles.size()), GL_UNSIGNED_INT, nullptr);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        f_->glBindBuffer(GL_ARRAY_BUFFER, 0);
        f_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glFinish();
    }

private:
    QOpenGLFunctions* f_;
    GLuint buffers_[2] = {0, 0};
    GLsizeiptr normals_at_ = 0;
};

double seconds_of(const auto& draw, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < rounds; ++k) draw();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void display_list_draw(benchmark::State& state, std::int16_t vertex_array) {
    prepare_view();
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

    BareMesh bare;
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
    prepare_view();
    BareMesh bare;
    bare.draw();
    for (auto _ : state) bare.draw();
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(surface().triangle_count));
}

BENCHMARK(BM_DisplayListVertexArrays)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DisplayListImmediate)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BareDrawElements)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
