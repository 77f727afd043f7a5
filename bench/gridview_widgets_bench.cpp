// The grid viewer's view side against bare QPainter peers in the same run:
//  - BM_rss_after_paints (first): the anonymous memory of the process (RssAnon)
//    after a viewer has shown a rendered bitmap file of the side given
//    (GRID_VIEWER_SIDE, 8192 by default; 16384 for the survey-size check) through
//    its mapped surface and painted it at zoom 1, 4, 16 and 64, against the goal
//    of 96 MiB + 6 picture images;
//  - BM_visible_block: a repaint of a 1600 x 1000 picture from that bitmap file
//    mapped read-only (BGR rows bottom-up) at zoom 1, 4, 16 and 64, against
//    QPainter::drawImage of the same block from the whole bitmap held in memory
//    top row first ("ratio": ours / peer);
//  - BM_pan_step: a pan step at zoom 8 with 10^3 items drawn again, against that
//    drawImage;
//  - BM_markers: storing and drawing 10^5 DrawMarkerD, redrawing them, and adding
//    5 x 10^4 after deleting every other one, each against a bare QPainter loop
//    drawing the same filled squares.
#include "bench/BenchSupport.h"
#include "gridview/data/LoadGraphicDC.h"
#include "gridview/viewer/GridViewer.h"

#include <QApplication>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

struct GridViewerTestAccess {
    static Tessaly::ViewState& view(GridViewer& v) { return v.view_; }
    static void repaint_view(GridViewer& v) { v.repaint_view(); }
    static void render(GridViewer& v) { v.render_visible_image(); }
    static void redraw(GridViewer& v) { v.redraw_graphics_items(); }
    static void end(GridViewer& v) { v.overlay_.end(); }
    static GridViewer::DataSideEntries& data_side(GridViewer& v) { return v.data_side_; }
};

namespace {

using A = GridViewerTestAccess;
using Clock = std::chrono::steady_clock;

const int kSide = bench_support::env_or("GRID_VIEWER_SIDE", 8192, 64);
constexpr int kPictureW = 1600, kPictureH = 1000;

// The test pattern of pixel (x, y), y from the top: blue x, green y, red x ^ y.
inline void pattern_bgr(int x, int y, uchar* bgr) {
    bgr[0] = static_cast<uchar>(x);
    bgr[1] = static_cast<uchar>(y);
    bgr[2] = static_cast<uchar>(x ^ y);
}

// The rendered bitmap as the numeric library leaves it: a 24-bit BMP, rows
// bottom-up, written row by row (the process never holds the whole picture).
const std::string& bitmap_file() {
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() /
                                  ("QORbench" + std::to_string(kSide) + ".bmp")).string();
        const int64_t row_bytes = (3 * static_cast<int64_t>(kSide) + 3) / 4 * 4;
        const int64_t pixels = row_bytes * kSide;
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        auto u16 = [&](uint16_t v) { out.put(static_cast<char>(v & 255)).put(static_cast<char>(v >> 8)); };
        auto u32 = [&](uint32_t v) { u16(static_cast<uint16_t>(v & 0xFFFF)); u16(static_cast<uint16_t>(v >> 16)); };
        out.write("BM", 2);
        u32(static_cast<uint32_t>(54 + pixels));
        u32(0);
        u32(54);
        u32(40);
        u32(static_cast<uint32_t>(kSide));
        u32(static_cast<uint32_t>(kSide));
        u16(1);
        u16(24);
        u32(0);
        u32(static_cast<uint32_t>(pixels));
        u32(2835);
        u32(2835);
        u32(0);
        u32(0);
        std::vector<uchar> row(static_cast<size_t>(row_bytes), 0);
        for (int stored = 0; stored < kSide; ++stored) {
            const int y = kSide - 1 - stored;
            for (int x = 0; x < kSide; ++x) pattern_bgr(x, y, &row[3 * static_cast<size_t>(x)]);
            out.write(reinterpret_cast<const char*>(row.data()), row_bytes);
        }
        return file;
    }();
    return path;
}

// The peer's copy: the whole bitmap in memory, top row first.
const QImage& peer_image() {
    static const QImage image = [] {
        QImage made(kSide, kSide, QImage::Format_BGR888);
        for (int y = 0; y < kSide; ++y) {
            uchar* row = made.scanLine(y);
            for (int x = 0; x < kSide; ++x) pattern_bgr(x, y, row + 3 * x);
        }
        return made;
    }();
    return image;
}

// RssAnon of this process in KiB, from /proc/self/status.
long rss_anon_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
    return -1;
}

// A viewer showing the bitmap file as a grid of unit cells from (0, 0).
std::unique_ptr<GridViewer> make_viewer() {
    auto viewer = std::make_unique<GridViewer>();
    viewer->resize(kPictureW + 40, kPictureH + 30);
    viewer->show();
    QApplication::processEvents();
    A::data_side(*viewer).LoadGrid = [](bool) { return 0; };
    auto& g = viewer->grid_state();
    g.I(8) = kSide;
    g.I(9) = kSide;
    g.R(1) = 0;
    g.R(2) = kSide - 1;
    g.R(3) = 0;
    g.R(4) = kSide - 1;
    g.R(5) = g.R(6) = 1;
    g.bitmap_file = bitmap_file();
    g.bitmap_dc = Tessaly::LoadGraphicDC(bitmap_file());
    g.image_shown = true;
    A::view(*viewer).zoom_scale = 0;
    viewer->set_picture_layout_using_grid_limits({-0.5, kSide - 0.5, -0.5, kSide - 0.5});
    A::repaint_view(*viewer);
    return viewer;
}

// The peer: the same block drawn from the in-memory copy into a picture.
double peer_block_seconds(const Tessaly::ViewState& view, QImage& picture) {
    const auto block = [&] {
        Tessaly::ViewState v = view;
        return Tessaly::visible_block(v, {0, kSide - 1.0, 0, kSide - 1.0, 1, 1}, kSide, kSide);
    }();
    const auto start = Clock::now();
    QPainter p(&picture);
    p.fillRect(picture.rect(), Qt::white);
    if (block) {
        const QRect source(block->c0, kSide - 1 - block->r1, block->c1 - block->c0 + 1, block->r1 - block->r0 + 1);
        const QRect dest(Tessaly::round_pixel(block->left), Tessaly::round_pixel(block->top),
                         Tessaly::round_pixel(block->right - block->left), Tessaly::round_pixel(block->bottom - block->top));
        p.drawImage(dest, peer_image(), source);
    }
    p.end();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void zoom_to(GridViewer& v, double zoom) {
    double z = zoom;
    int32_t status = 0;
    v.setViewerSettingsD(GridViewer::MouseZoomChange, 0, z, kSide / 2.0 + 0.3, kSide / 2.0 - 0.7, 0, 0, 0, 0, status);
}

void zoom_to(GridViewer& v, double zoom);

void BM_rss_after_paints(benchmark::State& state) {
    bitmap_file();
    const long before = rss_anon_kib();
    long after = 0;
    for (auto _ : state) {
        auto viewer = make_viewer();
        for (double zoom : {1.0, 4.0, 16.0, 64.0}) {
            zoom_to(*viewer, zoom);
            A::repaint_view(*viewer);
        }
        after = rss_anon_kib();
    }
    const double picture_mib = kPictureW * kPictureH * 4.0 / (1 << 20);
    state.counters["side"] = kSide;
    state.counters["rss_anon_mib"] = after / 1024.0;
    state.counters["rss_anon_before_mib"] = before / 1024.0;
    state.counters["goal_mib"] = 96 + 6 * picture_mib;
    state.counters["ratio_to_goal"] = (after / 1024.0) / (96 + 6 * picture_mib);
}
BENCHMARK(BM_rss_after_paints)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_visible_block(benchmark::State& state) {
    auto viewer = make_viewer();
    zoom_to(*viewer, static_cast<double>(state.range(0)));
    QImage picture(kPictureW, kPictureH, QImage::Format_RGB32);
    double ours = 0, peer = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        A::repaint_view(*viewer);
        ours += std::chrono::duration<double>(Clock::now() - start).count();
        peer += peer_block_seconds(A::view(*viewer), picture);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ms_ours"] = ours / runs * 1e3;
    state.counters["ms_peer"] = peer / runs * 1e3;
    state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_visible_block)->ArgName("zoom")->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_pan_step(benchmark::State& state) {
    auto viewer = make_viewer();
    zoom_to(*viewer, 8);
    const auto& w = A::view(*viewer).visible_window;
    for (int i = 0; i < 1000; ++i) {
        const double x = w[0] + (w[1] - w[0]) * ((i * 37) % 1000) / 1000.0;
        const double y = w[2] + (w[3] - w[2]) * ((i * 61) % 1000) / 1000.0;
        if (i % 2) viewer->DrawMarkerD(x, y, 1 + i % 7, 0x0000FF, 1);
        else viewer->DrawLineD(x, y, x + 30, y + 20, 0x00FF00, 2, 1);
    }
    QImage picture(kPictureW, kPictureH, QImage::Format_RGB32);
    double ours = 0, peer = 0;
    int step = 0;
    for (auto _ : state) {
        auto& view = A::view(*viewer);
        const double shift = ((step++ % 2) ? 5 : -5) * view.pixel_size;
        const auto start = Clock::now();
        view.visible_window[0] += shift;
        view.visible_window[1] += shift;
        Tessaly::fit_visible_window(view);
        A::render(*viewer);
        A::redraw(*viewer);
        A::end(*viewer);
        ours += std::chrono::duration<double>(Clock::now() - start).count();
        peer += peer_block_seconds(view, picture);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["ms_ours"] = ours / runs * 1e3;
    state.counters["ms_peer"] = peer / runs * 1e3;
    state.counters["ratio"] = ours / peer;
}
BENCHMARK(BM_pan_step)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

// The bare loop: the same squares (the marker's 11 x 11 filled square, outline
// and fill) at the same pixels, one painter.
double bare_squares_seconds(const std::vector<QPoint>& centres, QImage& picture) {
    const auto start = Clock::now();
    QPainter p(&picture);
    QPen pen(QColor(255, 0, 0));
    pen.setWidth(0);
    for (const QPoint& c : centres) {
        const QPoint corners[4] = {c + QPoint(-5, 5), c + QPoint(5, 5), c + QPoint(5, -5), c + QPoint(-5, -5)};
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(corners, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 0, 0));
        p.drawPolygon(corners, 4, Qt::OddEvenFill);
    }
    p.end();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_markers(benchmark::State& state) {
    constexpr int kCount = 100000;
    double store_ours = 0, store_peer = 0, redraw_ours = 0, redraw_peer = 0, add_ours = 0, add_peer = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto viewer = make_viewer();
        A::repaint_view(*viewer);
        const auto& w = A::view(*viewer).visible_window;
        std::vector<std::pair<double, double>> points(kCount);
        std::vector<QPoint> centres(kCount);
        for (int64_t i = 0; i < kCount; ++i) {
            const auto k = static_cast<size_t>(i);
            points[k] = {w[0] + (w[1] - w[0]) * static_cast<double>((i * 7919) % kCount) / kCount,
                         w[2] + (w[3] - w[2]) * static_cast<double>((i * 104729) % kCount) / kCount};
            centres[k] = QPoint(Tessaly::round_pixel(Tessaly::pixel_x_of_map(A::view(*viewer), points[k].first)),
                                Tessaly::round_pixel(Tessaly::pixel_y_of_map(A::view(*viewer), points[k].second)));
        }
        QImage picture(kPictureW, kPictureH, QImage::Format_RGB32);
        state.ResumeTiming();

        auto start = Clock::now();
        for (const auto& [x, y] : points) viewer->DrawMarkerD(x, y, 1, 0x0000FF, 1);
        A::end(*viewer);
        store_ours += std::chrono::duration<double>(Clock::now() - start).count();
        store_peer += bare_squares_seconds(centres, picture);

        start = Clock::now();
        A::redraw(*viewer);
        A::end(*viewer);
        redraw_ours += std::chrono::duration<double>(Clock::now() - start).count();
        redraw_peer += bare_squares_seconds(centres, picture);

        viewer->setDoUpdates(false);
        for (int32_t item = 1; item <= kCount; item += 2) viewer->DeleteGraphicsItem(item);
        viewer->setDoUpdates(true);
        std::vector<QPoint> half(centres.begin(), centres.begin() + kCount / 2);
        start = Clock::now();
        for (size_t i = 0; i < kCount / 2; ++i) viewer->DrawMarkerD(points[i].first, points[i].second, 1, 0x0000FF, 1);
        A::end(*viewer);
        add_ours += std::chrono::duration<double>(Clock::now() - start).count();
        add_peer += bare_squares_seconds(half, picture);
        state.PauseTiming();
        viewer.reset();
        state.ResumeTiming();
    }
    state.counters["ratio_store_draw"] = store_ours / store_peer;
    state.counters["ratio_redraw"] = redraw_ours / redraw_peer;
    state.counters["ratio_add_after_delete"] = add_ours / add_peer;
    const double runs = static_cast<double>(state.iterations());
    state.counters["ms_store_draw"] = store_ours / runs * 1e3;
    state.counters["ms_redraw"] = redraw_ours / runs * 1e3;
    state.counters["ms_add"] = add_ours / runs * 1e3;
}
BENCHMARK(BM_markers)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
