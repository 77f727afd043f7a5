// The annotation editor on a 3840 x 2160 canvas against bare peers in the same
// run ("ratio": ours / peer; run with --benchmark_repetitions=3 for medians):
//  - BM_editor_paint: the canvas's paint of the whole picture, against a bare
//    QPainter::drawImage of the same QImage onto the same target (with, for
//    information, the time of Qt's rendering of the whole widget around it);
//  - BM_rectangle_drag: a Rectangle drag of 1000 moves through the canvas's
//    handlers (two exclusive-or previews a move, the status bar, the release's
//    final rectangle and undo step), against a bare pass drawing the drag's 2000
//    exclusive-or rectangles with QPainter's RasterOp_SourceXorDestination;
//  - BM_undo_step: a stored step and an Undo, each against a memcpy of the
//    canvas's bytes;
//  - BM_whole_canvas_fill: the Fill tool on a canvas of one colour, against
//    ImageMagick's `-draw 'color x,y floodfill'` on the same picture as a BMP,
//    the time ImageMagick takes to read and drop the picture subtracted.
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/presentation/AnnotationEditor.h"
#include "bench/BenchSupport.h"
#include "platform/ScriptedUiServices.h"

#include <QApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 3840, kHeight = 2160;
constexpr int kMoves = 1000;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

QImage still() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) row[x] = 0xFF000000u | ((x * 7u + y * 13u) & 0xFFFFFFu);
    }
    return image;
}

struct Editor {
    platform::ScopedScriptedUi ui;
    std::unique_ptr<AnnotationEditor> editor;
    Editor() {
        Module_output_VRML_defs::display_options().inverse_video = 0;
        editor = std::make_unique<AnnotationEditor>();
        editor->resize(1200, 900);
        editor->open(still());
        QApplication::processEvents();
    }
};

// The drag's pointer positions: a wandering path over most of the canvas.
std::vector<QPoint> drag_path() {
    std::vector<QPoint> points;
    for (int k = 1; k <= kMoves; ++k) {
        const double t = static_cast<double>(k) / kMoves;
        points.emplace_back(200 + static_cast<int>(3400 * t), 150 + static_cast<int>(1800 * (0.5 + 0.5 * std::sin(9 * t))));
    }
    return points;
}

void BM_editor_paint(benchmark::State& state) {
    Editor e;
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    target.fill(Qt::black);
    double ours = 0, peer = 0, widget = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            QPainter p(&target);
            p.drawImage(QPoint(0, 0), e.editor->canvas.image);
        }
        peer += seconds_since(start);
        start = Clock::now();
        {
            QPainter p(&target);
            e.editor->paint_canvas(p, target.rect());
        }
        ours += seconds_since(start);
        // For information: Qt's whole widget rendering around that paint.
        start = Clock::now();
        e.editor->Picture_save->render(&target, QPoint(), QRegion(), QWidget::RenderFlags());
        widget += seconds_since(start);
        benchmark::DoNotOptimize(target.constBits());
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ms_ours"] = ours / runs * 1e3;
    state.counters["ms_peer"] = peer / runs * 1e3;
    state.counters["ms_widget_render"] = widget / runs * 1e3;
    state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_editor_paint)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_rectangle_drag(benchmark::State& state) {
    Editor e;
    e.editor->optTools_Click(PaintTool::kRectangle);
    const std::vector<QPoint> path = drag_path();
    const QPoint start_point(150, 100);
    QImage bare = e.editor->canvas.image.copy();
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        e.editor->Picture_save_MouseDown(1, 0, start_point.x(), start_point.y());
        for (const QPoint& p : path) e.editor->Picture_save_MouseMove(1, 0, p.x(), p.y());
        e.editor->Picture_save_MouseUp(1, 0, path.back().x(), path.back().y());
        ours += seconds_since(start);
        start = Clock::now();
        {
            QPainter p(&bare);
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.setPen(QPen(QColor(0, 255, 255), 0));  // cosmetic: Qt's quickest one-pixel outline
            p.setBrush(Qt::NoBrush);
            QPoint previous = start_point;
            for (const QPoint& q : path) {
                p.drawRect(QRect(start_point, previous).normalized());
                p.drawRect(QRect(start_point, q).normalized());
                previous = q;
            }
        }
        peer += seconds_since(start);
        benchmark::DoNotOptimize(bare.constBits());
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ms_ours"] = ours / runs * 1e3;
    state.counters["ms_peer"] = peer / runs * 1e3;
    state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_rectangle_drag)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_undo_step(benchmark::State& state) {
    Editor e;
    const QImage& canvas = e.editor->canvas.image;
    std::vector<uchar> copy(static_cast<std::size_t>(canvas.sizeInBytes()));
    double stored = 0, undone = 0, peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        e.editor->SetImageBuffer();
        stored += seconds_since(start);
        start = Clock::now();
        e.editor->menu_annotate_edit_undo_Click();
        undone += seconds_since(start);
        start = Clock::now();
        std::memcpy(copy.data(), canvas.constBits(), copy.size());
        peer += seconds_since(start);
        benchmark::DoNotOptimize(copy.data());
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ms_store"] = stored / runs * 1e3;
    state.counters["ms_undo"] = undone / runs * 1e3;
    state.counters["ms_memcpy"] = peer / runs * 1e3;
    state.counters["ratio_store"] = stored / peer;
    state.counters["ratio_undo"] = undone / peer;
}
BENCHMARK(BM_undo_step)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_whole_canvas_fill(benchmark::State& state) {
    if (!bench_support::have_program("/usr/bin/convert")) {
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    Editor e;
    e.editor->optTools_Click(PaintTool::kFill);
    bench_support::TempFolder folder("annotation-fill");
    QImage plain(kWidth, kHeight, QImage::Format_RGB32);
    plain.fill(QColor(255, 255, 255));
    const std::string bmp = folder.file("plain.bmp");
    plain.save(QString::fromStdString(bmp), "BMP");
    const std::string convert = "/usr/bin/convert '" + bmp + "'";
    double ours = 0, peer = 0;
    for (auto _ : state) {
        e.editor->canvas.set_picture(plain);
        e.editor->set_fore_colour(0x0000FF);
        auto start = Clock::now();
        e.editor->Picture_save_MouseDown(1, 0, 5, 5);
        ours += seconds_since(start);
        const double fill = bench_support::seconds_of_quiet_run(convert + " -fill '#FF0000' -draw 'color 5,5 floodfill' null:");
        const double read = bench_support::seconds_of_quiet_run(convert + " null:");
        peer += fill - read;
        e.editor->Picture_save_MouseUp(1, 0, 5, 5);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ms_ours"] = ours / runs * 1e3;
    state.counters["ms_peer"] = peer / runs * 1e3;
    state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_whole_canvas_fill)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
