// Timing of the 3D view's paint pipeline on the offscreen ground (1024 x 768):
//   PaintFacetItem/S/C one paint (projection, camera, lights, traversal, item
//                      drawing) of a model holding one facet item of C records
//                      of an S x S grid (10^6 and 10^7 triangles); "vs_bare" is its time over a bare glDrawElements
//                      of the same triangles from one vertex and one index buffer
//                      under the same camera, "fps" the paints per second
//   Traversal10000     a paint of a tree of 10,000 one-triangle items (drawn from
//                      the flat draw list); "vs_flat" over calling the same
//                      display lists in a flat loop, timed in turn with the
//                      paints; "list_builds" how often the timed paints built
//                      the draw list again (0: never)
//   PickFacetItem      one selection pass (a pick) over the 10^6-triangle model;
//                      "vs_paint" over one normal paint of it
//   SectionPaintFacetItem  one paint of the section window (window 1) across the
//                      10^6-triangle model; "vs_bare" over a bare glDrawElements of
//                      the same triangles under the section's matrices
//   DigitiseClickSection  one digitising click in the section window (its
//                      selection pass, the hit unprojected, a point added, the
//                      window painted again); "vs_section_paint" over one section
//                      paint
//   RecordFacetItem    a frame of an AVI recording of the 10^6-triangle model at
//                      1280 x 720, made as the program makes one: the main view
//                      (a window of that size) runs its recording loop, each pass
//                      turning the model, painting it into the recording's
//                      framebuffer object, showing it, reading it back and
//                      appending it to the file; "ratio" over one paint into a
//                      framebuffer object of that size, one bare glReadPixels of
//                      it and one write of its bytes (run with
//                      --benchmark_repetitions=3 for medians)
#include <GL/gl.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QWidget>

#include <GL/glu.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "MeshBenchSurface.h"
#include "app/graphics/Module_OpenGL_utils.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_drawing.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/DrawingState.h"
#include "app/scene/SceneDrawState.h"
#include "app/scene/SectionState.h"
#include "app/scene/WorldDisplay.h"
#include "app/sections/DigitisingStep.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/OpenGL_section_paint.h"
#include "app/view3d/OpenGL_paint.h"
#include "app/view3d/OpenGL_pick.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/SceneDrawList.h"
#include "app/view3d/ViewInteraction.h"
#include "base/ByteWriter.h"
#include "bench/glmain/GlBenchMain.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ScriptedUiServices.h"

namespace {

double seconds_of(const auto& work, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < rounds; ++k) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

// Height step between the copies of the surface in one item.
constexpr float kCopyStep = 0.05f;

// A model item's geometry stream: `copies` facet records (vertex array,
// triangles) of the surface, each a little above the last (a record holds at
// most 5 million vertices), in a plain item colour.
std::vector<std::uint8_t> facet_stream(const bench_mesh::Surface& s, int copies) {
    base::ByteWriter w;
    w.i16(1013);
    for (int c = 0; c < copies; ++c) {
        w.i16(503);
        w.i16(-1);
        w.i32(0);
        w.i32(s.vertex_count);
        w.i32(s.triangle_count);
        for (std::size_t i = 0; i < s.vertices.size(); ++i)
            w.f32(s.vertices[i] * 20.0f + (i % 3 == 2 ? kCopyStep * static_cast<float>(c) : 0.0f));
        for (std::int32_t t : s.triangles) w.i32(t);
        w.i16(0);
    }
    w.i16(0);
    return w.take();
}

ThreeD_Graphic_Item& add_item(std::int32_t slot, std::int32_t parent, std::vector<std::uint8_t> bytes) {
    auto& list = OpenGL_display_list::item_list();
    if (list.size() <= static_cast<std::size_t>(slot)) list.resize(static_cast<std::size_t>(slot) + 1);
    ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(slot)];
    item.set_name("Item " + std::to_string(slot));
    item.Type = 1013;
    item.ChildOf = parent;
    item.Show = -1;
    OpenGL_display_list::init_item_graphics(item);
    OpenGL_display_list::init_item_lighting(item);
    item.UseLighting = 0;
    item.RGB = {0.8f, 0.7f, 0.3f};
    if (parent > 0) list[static_cast<std::size_t>(parent)].NumChildren += 1;
    item.BinaryDataLength = static_cast<std::int32_t>(bytes.size());
    item.BinaryData.assign(bytes.begin(), bytes.end());
    item.ReadPosition = 0;
    return item;
}

// The view over a fresh item list and tree, looking down from 50 at the ground's size.
struct Scene {
    Scene() {
        bench::gl_ground().make_current();
        program::reset_state();
        OpenGL_display_list::reset_state();
        OpenGL_display_list::init_graphics_list(1);
        graphics::drawing_state().gl_view_dc = 1;
        view3d::reset_scene_draw_state();
        view3d::reset_view_interaction();
        view3d::reset_view_state();
        view3d::world_display().ViewDistance = 50.0f;
        OpenGL::reset_view_state();
        view3d::view_size() = {static_cast<std::int16_t>(bench::gl_ground().width()),
                               static_cast<std::int16_t>(bench::gl_ground().height())};
        view3d::clip_plane_state().near_far.clip_min = 1.0;
        view3d::clip_plane_state().near_far.clip_max = 100.0;
        tree = std::make_unique<VBTreeView>();
        view3d::view_rendering().model_tree = tree.get();
        glEnable(GL_DEPTH_TEST);
    }
    ~Scene() {
        view3d::view_rendering().model_tree = nullptr;
        OpenGL_display_list::init_graphics_list(0);
        graphics::reset_drawing_state();
    }
    void load() { OpenGL_treeview_list::load_model_tree_list(*tree, OpenGL_display_list::item_list()); }
    std::int32_t paint() {
        std::int32_t hits = 0;
        OpenGL::PaintDisplay(hits);
        glFinish();
        return hits;
    }
    std::unique_ptr<VBTreeView> tree;
};

// The surface's triangles from buffers, drawn under the paint's last matrices.
class BareMesh {
public:
    BareMesh(const bench_mesh::Surface& s, int copies)
        : f_(QOpenGLContext::currentContext()->functions()), count_(s.triangles.size()), copies_(copies) {
        std::vector<float> scaled(s.vertices);
        for (float& v : scaled) v *= 20.0f;
        f_->glGenBuffers(2, buffers_);
        f_->glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        f_->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(scaled.size() * sizeof(float)), scaled.data(), GL_STATIC_DRAW);
        f_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        f_->glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.triangles.size() * sizeof(std::int32_t)),
                         s.triangles.data(), GL_STATIC_DRAW);
        f_->glBindBuffer(GL_ARRAY_BUFFER, 0);
        f_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~BareMesh() { f_->glDeleteBuffers(2, buffers_); }
    void draw() {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(0.8f, 0.7f, 0.3f);
        f_->glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        f_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, nullptr);
        for (int c = 0; c < copies_; ++c) {
            glPushMatrix();
            glTranslatef(0.0f, 0.0f, kCopyStep * static_cast<float>(c));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count_), GL_UNSIGNED_INT, nullptr);
            glPopMatrix();
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        f_->glBindBuffer(GL_ARRAY_BUFFER, 0);
        f_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glFinish();
    }

private:
    QOpenGLFunctions* f_;
    GLuint buffers_[2] = {0, 0};
    std::size_t count_;
    int copies_;
};

void BM_PaintFacetItem(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const int copies = static_cast<int>(state.range(1));
    Scene scene;
    bench_mesh::Surface s = bench_mesh::grid_surface(side);
    add_item(5, 0, facet_stream(s, copies));
    scene.load();
    scene.paint();  // compiles the item's list
    double seconds = 0.0;
    for (auto _ : state) seconds += seconds_of([&] { scene.paint(); }, 1);
    const double paint = seconds / static_cast<double>(state.iterations());
    BareMesh bare(s, copies);
    bare.draw();
    const double bare_seconds = seconds_of([&] { bare.draw(); }, 3);
    state.counters["triangles"] = static_cast<double>(s.triangle_count) * copies;
    state.counters["fps"] = 1.0 / paint;
    state.counters["bare_ms"] = bare_seconds * 1e3;
    state.counters["vs_bare"] = paint / bare_seconds;
}

void BM_Traversal10000(benchmark::State& state) {
    constexpr int kItems = 10000;
    Scene scene;
    add_item(5, 0, {});
    for (int i = 0; i < kItems; ++i) {
        base::ByteWriter w;
        const float x = static_cast<float>(i % 100) * 0.4f - 20.0f, y = static_cast<float>(i / 100) * 0.4f - 20.0f;
        w.i16(1013);
        w.i16(503);
        w.i16(-1);
        w.i32(0);
        w.i32(3);
        w.i32(1);
        for (float v : {x, y, 0.0f, x + 0.3f, y, 0.0f, x, y + 0.3f, 0.0f}) w.f32(v);
        for (std::int32_t t : {0, 1, 2}) w.i32(t);
        w.i16(0);
        w.i16(0);
        add_item(6 + i, 5, w.take());
    }
    scene.load();
    scene.paint();
    const std::uint64_t builds = OpenGL::scene_draw_list().builds;
    // The same lists called in a flat loop under the same camera, timed in turn
    // with the paints so that a drift of the machine's speed moves both alike.
    std::vector<GLuint> lists;
    for (int i = 0; i < kItems; ++i) lists.push_back(static_cast<GLuint>(OpenGL_display_list::item_list()[static_cast<std::size_t>(6 + i)].glNumber));
    const auto flat_loop = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (GLuint l : lists) glCallList(l);
        glFinish();
    };
    double seconds = 0.0, flat_seconds = 0.0;
    for (auto _ : state) {
        seconds += seconds_of([&] { scene.paint(); }, 1);
        state.PauseTiming();
        flat_seconds += seconds_of(flat_loop, 1);
        state.ResumeTiming();
    }
    const double paint = seconds / static_cast<double>(state.iterations());
    const double flat = flat_seconds / static_cast<double>(state.iterations());
    // The flat draw list is built once, before the timed paints.
    state.counters["list_builds"] = static_cast<double>(OpenGL::scene_draw_list().builds - builds);
    state.counters["settings_applied"] = OpenGL::scene_draw_list().settings_applied;
    state.counters["flat_ms"] = flat * 1e3;
    state.counters["vs_flat"] = paint / flat;
}

void BM_PickFacetItem(benchmark::State& state) {
    Scene scene;
    bench_mesh::Surface s = bench_mesh::grid_surface(bench_mesh::kMillionTriangleSide);
    add_item(5, 0, facet_stream(s, 1));
    scene.load();
    scene.paint();
    const double paint = seconds_of([&] { scene.paint(); }, 5);
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.pick_x = bench::gl_ground().width() / 2.0;
    vi.pick_y = bench::gl_ground().height() / 2.0;
    double seconds = 0.0;
    for (auto _ : state) {
        seconds += seconds_of(
            [&] {
                vi.pick_pass = true;
                benchmark::DoNotOptimize(scene.paint());
                vi.pick_pass = false;
            },
            1);
    }
    const double pick = seconds / static_cast<double>(state.iterations());
    state.counters["paint_ms"] = paint * 1e3;
    state.counters["vs_paint"] = pick / paint;
}

// A section along x through the middle of the surface (x -20..20, z -5..5, 5 to
// each side), shown whole in a window of the ground's size.
struct SectionScene : Scene {
    SectionScene() {
        sections::reset_section_state();
        sections::SectionDefinition& sd = sections::section_definition();
        sd.X1 = -20.0, sd.Y1 = 0.0, sd.X2 = 20.0, sd.Y2 = 0.0;
        sd.Top = 5.0, sd.Bottom = -5.0;
        sd.Length = 40.0;
        sd.LeftThickness = sd.RightThickness = 5.0;
        sd.SectionStep = 10.0;
        sd.derive_values();
        sd.Zoom = 1.0f;
        sd.VisibleLength = 40.0f;
        sd.VisibleHeight = 10.0f;
        sections::SectionWindowsState& w = sections::section_windows();
        w.section_dc = 77;
        w.section_open = true;
        w.section_area.width = static_cast<std::int16_t>(bench::gl_ground().width());
        w.section_area.height = static_cast<std::int16_t>(bench::gl_ground().height());
    }
    ~SectionScene() { sections::reset_section_state(); }
    std::int32_t paint_section() {
        const std::int32_t hits = OpenGL::paint_section_window(OpenGL::kSectionWindow);
        glFinish();
        return hits;
    }
};

void BM_SectionPaintFacetItem(benchmark::State& state) {
    SectionScene scene;
    bench_mesh::Surface s = bench_mesh::grid_surface(bench_mesh::kMillionTriangleSide);
    add_item(5, 0, facet_stream(s, 1));
    scene.load();
    scene.paint();  // the main view compiles the item's list, as the program does
    scene.paint_section();
    double seconds = 0.0;
    for (auto _ : state) seconds += seconds_of([&] { scene.paint_section(); }, 1);
    const double paint = seconds / static_cast<double>(state.iterations());
    // The bare triangles under the matrices the section paint left.
    BareMesh bare(s, 1);
    scene.paint_section();
    bare.draw();
    const double bare_seconds = seconds_of([&] { bare.draw(); }, 3);
    state.counters["triangles"] = static_cast<double>(s.triangle_count);
    state.counters["bare_ms"] = bare_seconds * 1e3;
    state.counters["vs_bare"] = paint / bare_seconds;
}

void BM_DigitiseClickSection(benchmark::State& state) {
    SectionScene scene;
    bench_mesh::Surface s = bench_mesh::grid_surface(bench_mesh::kMillionTriangleSide);
    add_item(5, 0, facet_stream(s, 1));
    scene.load();
    scene.paint();
    scene.paint_section();
    const double section_paint = seconds_of([&] { scene.paint_section(); }, 5);
    sections::DigitisingState& ds = sections::digitising_state();
    ds.digitise_action = sections::kDigitisePoint;
    ds.digitising_active = 1;

    // The services the main window installs for a section window's click.
    sections::DigitiseServices sv;
    sv.selection_pass = [&](std::int32_t, std::vector<std::uint32_t>& buffer) {
        view3d::ViewInteraction& v = view3d::view_interaction();
        v.pick_pass = true;
        const std::int32_t hits = scene.paint_section();
        v.pick_pass = false;
        const auto& b = view3d::view_rendering().select_buffer;
        buffer.assign(b.begin(), b.end());
        return hits;
    };
    sv.unproject = [](std::int32_t, double wx, double wy, double wz, std::array<double, 3>& d) {
        const sections::SectionWindowsState& w = sections::section_windows();
        return gluUnProject(wx, wy, wz, w.section_modelview.data(), w.section_projection.data(),
                            w.section_viewport.data(), &d[0], &d[1], &d[2]) == GL_TRUE;
    };
    sv.model_of_display = [](const std::array<double, 3>& d) { return d; };
    sv.display_of_model = [](double x, double y, double z) { return std::array<double, 3>{x, y, z}; };
    sv.cursor_model = [](std::int32_t) { return view3d::view_interaction().cursor_world; };
    sv.set_cursor = [](const std::array<double, 3>&, const std::array<double, 3>&) {};
    sv.node_count = [&] { return scene.tree->NodeCount(); };
    sv.item_of_node = [&](std::int32_t node) { return OpenGL_treeview_list::item_of_node(*scene.tree, node); };
    sv.item_name = [](std::int32_t) { return std::string("Item"); };
    sv.select_tree_node = [](std::int32_t) {};
    sv.show_point = [](std::int32_t) {};
    sv.show_drillhole_data = [](const sections::DrillholeDataDisplay&) {};
    sv.surface_closed = [] {};
    sv.repaint = [&] { scene.paint_section(); };
    sections::DigitiseClick click;
    click.window = OpenGL::kSectionWindow;
    click.mouse_x = bench::gl_ground().width() / 2.0;
    click.mouse_y = bench::gl_ground().height() / 2.0;
    click.height = bench::gl_ground().height();
    view3d::view_interaction().pick_x = click.mouse_x;
    view3d::view_interaction().pick_y = click.mouse_y;
    double seconds = 0.0;
    for (auto _ : state) {
        seconds += seconds_of([&] { sections::process_digitised_location_paper(click, sv); }, 1);
        state.PauseTiming();
        sections::digitised_points().clear();
        state.ResumeTiming();
    }
    const double click_seconds = seconds / static_cast<double>(state.iterations());
    ds.digitising_active = 0;
    state.counters["section_paint_ms"] = section_paint * 1e3;
    state.counters["vs_section_paint"] = click_seconds / section_paint;
}

// The recording's frame size and the frames of one timed recording.
constexpr int kRecordWidth = 1280, kRecordHeight = 720, kRecordFrames = 60;

void BM_RecordFacetItem(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    platform::ScopedScriptedUi ui;  // takes "AVI export complete"
    Scene scene;
    bench_mesh::Surface s = bench_mesh::grid_surface(bench_mesh::kMillionTriangleSide);
    add_item(5, 0, facet_stream(s, 1));
    scene.load();
    scene.paint();
    bench_support::TempFolder folder("record-bench");
    const std::string avi = folder.file("ours.avi"), raw = folder.file("peer.raw");

    // The main view alone, a window of the recording's size; the recording takes
    // the view's size.
    auto owned_view = std::make_unique<view3d::OpenGLView>();
    view3d::OpenGLView& view = *owned_view;
    // The benchmarks after this one draw on the ground again.
    struct GroundAfter {
        std::unique_ptr<view3d::OpenGLView>& view;
        ~GroundAfter() {
            view.reset();
            bench::gl_ground().make_current();
        }
    } ground_after{owned_view};
    view.resize(kRecordWidth, kRecordHeight);
    view.show();
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!view.opengl_ready() && Clock::now() < deadline) QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    if (!view.opengl_ready() || view3d::view_size().view_width != kRecordWidth ||
        view3d::view_size().view_height != kRecordHeight) {
        state.SkipWithError("the view got no OpenGL context at 1280 x 720");
        return;
    }
    // A turn of 1 degree about the vertical a frame.
    Module_OpenGL_utils::Vector axis{0.0, 0.0, 1.0, 0.0};
    Module_OpenGL_utils::axis_angle_to_quaternion(axis, 3.14159265358979 / 180.0, view3d::view_interaction().spin_quaternion);

    // Ours: a whole recording through the view's loop, from the first frame's
    // paint to the finished file: kRecordFrames writes and kRecordFrames - 1 turns
    // and paints, with the events the loop's timers bring between them.
    Clock::time_point first{};
    int painted = 0;
    view.on_frame = [&] {
        if (painted++ == 0) first = Clock::now();
    };
    const auto record = [&] {
        painted = 0;
        if (!view.start_avi_capture(avi, kRecordFrames, 25)) return 0.0;
        while (view3d::animation_capture().avi_recording) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = std::chrono::duration<double>(Clock::now() - first).count();
        std::filesystem::remove(avi);
        return painted == kRecordFrames ? seconds / (kRecordFrames - 1) : 0.0;
    };

    // The peer: one paint of the model into a framebuffer object of the same size,
    // one glReadPixels of its rows as an AVI frame holds them, one write.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kRecordWidth) * 3 * kRecordHeight);
    const auto bare = [&] {
        view3d::OpenGLView::CurrentScope current(view);
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        QOpenGLFramebufferObject fbo(kRecordWidth, kRecordHeight, format);
        std::FILE* out = std::fopen(raw.c_str(), "wb");
        if (out == nullptr || !fbo.bind()) return 0.0;
        const auto start = Clock::now();
        for (int k = 0; k < kRecordFrames; ++k) {
            std::int32_t hits = 0;
            OpenGL::PaintDisplay(hits);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glReadPixels(0, 0, kRecordWidth, kRecordHeight, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
            std::fwrite(pixels.data(), 1, pixels.size(), out);
        }
        std::fclose(out);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        fbo.release();
        std::filesystem::remove(raw);
        return seconds / kRecordFrames;
    };

    record();  // the capture's framebuffer object made once, as a second recording finds it
    double ours = 0.0, peer = 0.0;
    bool failed = false;
    for (auto _ : state) {
        const double frame = record();
        const double bare_frame = bare();
        if (frame == 0.0 || bare_frame == 0.0) failed = true;
        ours += frame;
        peer += bare_frame;
    }
    view.on_frame = nullptr;
    if (failed) {
        const std::string why = "a recording failed: " + (ui->messages().empty() ? std::string() : ui->messages().back());
        state.SkipWithError(why.c_str());
        return;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ms_frame"] = ours / runs * 1e3;
    state.counters["ms_bare"] = peer / runs * 1e3;
    state.counters["ratio"] = ours / peer;
}

// 708^2 points once: about 10^6 triangles; 1119^2 points four times: about 10^7.
BENCHMARK(BM_PaintFacetItem)->Args({bench_mesh::kMillionTriangleSide, 1})->Args({1119, 4})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Traversal10000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_PickFacetItem)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_SectionPaintFacetItem)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DigitiseClickSection)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RecordFacetItem)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
