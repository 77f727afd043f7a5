// Overlay primitives on QImage surfaces: the clipping and its tolerance (with
// shapely as an independent check of the clipped segments), marker sizes and
// symbols, extents tests, the highlight box, and the not-XOR window surface on
// which everything drawn twice leaves the picture bit for bit as it was.
#include "gridview/viewer/OverlayDrawing.h"

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <sstream>
#include <vector>

namespace {

using namespace Tessaly;

// A 200 x 100 picture over the map window 0..200 x 0..100 (one unit a pixel).
struct Canvas {
    Canvas() : image(200, 100, QImage::Format_RGB32) {
        image.fill(Qt::white);
        view.picture_width = 200;
        view.picture_height = 100;
        view.pixel_size = 1;
        view.zoom_scale = 1;
        view.visible_window = {0, 200, 0, 100};
        painter.set_view(&view);
        painter.set_target(&image, false);
    }
    int ink() {
        painter.end();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != qRgb(255, 255, 255);
        return count;
    }
    QRect ink_box() {
        painter.end();
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) box |= QRect(x, y, 1, 1);
        return box;
    }
    QImage image;
    ViewState view;
    OverlayPainter painter;
};

TEST(OverlayClip, OutcodesWidenTheWindowByATolerance) {
    const MapRect w = {0, 10, 0, 10};
    struct Case {
        double x, y;
        int32_t code;
    };
    const Case cases[] = {{5, 5, 0},     {0, 0, 0},      {-0.001, 5, 0},  {-0.002, 5, 1}, {10.002, 5, 2},
                          {5, -0.002, 4}, {5, 10.002, 8}, {-1, -1, 5},     {11, 11, 10},   {10.0009, 10.0009, 0},
                          // Exactly the widened edge on each side is still inside.
                          {5, 0 - 0.001, 0}, {10 + 0.001, 5, 0}, {5, 10 + 0.001, 0}};
    for (const Case& c : cases) EXPECT_EQ(clip_outcode(c.x, c.y, w), c.code) << c.x << "," << c.y;
}

TEST(OverlayClip, SegmentsAreCutAtTheWindowEdges) {
    const MapRect w = {0, 10, 0, 10};
    double x1 = 5, y1 = 5, x2 = 25, y2 = 5;
    bool m1 = false, m2 = false;
    EXPECT_EQ(clip_line_to_window(x1, y1, x2, y2, w, m1, m2), 0);
    EXPECT_FALSE(m1);
    EXPECT_TRUE(m2);
    EXPECT_DOUBLE_EQ(x2, 10);
    double a = -5, b = 1, c = -1, d = 9;  // wholly left of the window
    EXPECT_EQ(clip_line_to_window(a, b, c, d, w, m1, m2), -1);
    double e = -5, f = 20, g = 20, h = -5;  // both ends outside, through the window
    EXPECT_EQ(clip_line_to_window(e, f, g, h, w, m1, m2), 0);
    EXPECT_TRUE(m1 && m2);
    double nan = std::nan(""), y = 3, p = 4, q = 4;
    EXPECT_EQ(clip_line_to_window(nan, y, p, q, w, m1, m2), -1);
    // Left of the window and above it, passing outside the corner: refused
    // once the first cut shows both ends above.
    double r = -2, s = 9, t = 1, u = 14;
    EXPECT_EQ(clip_line_to_window(r, s, t, u, w, m1, m2), -1);
    EXPECT_EQ(r, -2);
    EXPECT_EQ(u, 14);
}

TEST(OverlayClip, AgreesWithShapely) {
    if (!oracle::python_has_module("shapely")) GTEST_FAIL() << "python3-shapely is needed for this oracle";
    const MapRect w = {10, 70, -20, 30};
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coord(-60, 120);
    std::ostringstream segments;
    segments.precision(17);
    std::vector<std::array<double, 5>> ours;  // accepted flag, x1, y1, x2, y2
    for (int i = 0; i < 300; ++i) {
        double x1 = coord(random), y1 = coord(random), x2 = coord(random), y2 = coord(random);
        segments << x1 << ' ' << y1 << ' ' << x2 << ' ' << y2 << '\n';
        bool m1 = false, m2 = false;
        const int32_t r = clip_line_to_window(x1, y1, x2, y2, w, m1, m2);
        ours.push_back({r == 0 ? 1.0 : 0.0, x1, y1, x2, y2});
    }
    testsupport::TempDir dir;
    dir.write("segments.txt", segments.str());
    const std::string script = R"(
import sys
from shapely.geometry import LineString, box
w = box(10, -20, 70, 30)
for line in open(sys.argv[1]):
    x1, y1, x2, y2 = map(float, line.split())
    c = LineString([(x1, y1), (x2, y2)]).intersection(w)
    if c.is_empty or c.geom_type != 'LineString':
        print('none')
    else:
        (a, b), (p, q) = c.coords[0], c.coords[-1]
        print('%.12g %.12g %.12g %.12g' % (a, b, p, q))
)";
    const auto out = oracle::run_python(dir, script, dir.file("segments.txt"));
    ASSERT_TRUE(out);
    const auto lines = oracle::lines_of(*out);
    ASSERT_EQ(lines.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        const auto& o = ours[i];
        if (lines[i] == "none") {
            // shapely finds no stretch inside; a segment that only grazes a
            // corner within the tolerance may still be accepted by us as a point.
            if (o[0] == 1.0) EXPECT_LT(std::hypot(o[3] - o[1], o[4] - o[2]), 1e-2) << i;
            continue;
        }
        ASSERT_EQ(o[0], 1.0) << "segment " << i << " rejected, shapely keeps " << lines[i];
        std::istringstream in(lines[i]);
        double a, b, p, q;
        in >> a >> b >> p >> q;
        // Same end points, in either order.
        const bool same = std::hypot(o[1] - a, o[2] - b) < 1e-7 && std::hypot(o[3] - p, o[4] - q) < 1e-7;
        const bool swapped = std::hypot(o[1] - p, o[2] - q) < 1e-7 && std::hypot(o[3] - a, o[4] - b) < 1e-7;
        EXPECT_TRUE(same || swapped) << i << ": ours " << o[1] << "," << o[2] << " " << o[3] << "," << o[4]
                                     << " shapely " << lines[i];
    }
}

TEST(OverlayMarkers, HalfSizeFollowsTheZoom) {
    EXPECT_FLOAT_EQ(marker_half_size(5, 2), 2.5f);
    EXPECT_FLOAT_EQ(marker_half_size(5, 0), 5.0f);
    EXPECT_FLOAT_EQ(marker_half_size(5, -1), 5.0f);
}

TEST(OverlayMarkers, SymbolsDrawAndUnknownIndexesDoNot) {
    for (const int32_t m : {1, 2, 3, 4, 5, 6, 7, -1, -26}) {
        Canvas c;
        c.painter.set_marker_size(5);
        c.painter.draw_marker_symbol(100, 50, m, 0x0000FF);
        EXPECT_GT(c.ink(), 0) << "marker " << m;
        const QRect box = c.ink_box();
        if (m > 0) {
            EXPECT_TRUE(QRect(92, 42, 17, 17).contains(box)) << "marker " << m;  // c = 5 (+1 for the star)
        }
    }
    for (const int32_t m : {0, 8, -27, 99}) {
        Canvas c;
        c.painter.draw_marker_symbol(100, 50, m, 0);
        EXPECT_EQ(c.ink(), 0) << "marker " << m;
    }
    // Each symbol's strokes, as map offsets from its point (c = 5, one unit a
    // pixel): where it must show and where it must leave the picture alone.
    struct Shape {
        int32_t marker;
        std::vector<QPoint> ink, clear;
    };
    const Shape shapes[] = {
        {1, {{0, 0}, {4, 4}, {-4, -4}, {4, -4}}, {{7, 0}, {0, 7}}},
        {2, {{5, 0}, {-5, 3}, {2, 5}, {-2, -5}}, {{0, 0}, {2, 2}}},
        {3, {{3, 3}, {-3, -3}, {-3, 3}, {3, -3}}, {{0, 3}, {3, 0}, {0, -3}, {-3, 0}}},
        {4, {{0, 3}, {0, -3}, {3, 0}, {-3, 0}}, {{3, 3}, {-3, -3}, {-3, 3}, {3, -3}}},
        {5, {{3, 3}, {-3, -3}, {-3, 3}, {3, -3}, {0, 3}, {0, -3}, {3, 0}, {-3, 0}}, {{2, 4}, {-4, 2}}},
        {6, {{0, 0}, {3, 0}, {0, -3}, {-2, 2}}, {{4, 4}, {-4, -4}}},
        {7, {{5, 0}, {0, 5}, {-5, 0}, {0, -5}}, {{0, 0}, {1, 1}, {4, 4}}},
    };
    for (const Shape& s : shapes) {
        Canvas c;
        c.painter.set_marker_size(5);
        c.painter.draw_marker_symbol(100, 50, s.marker, 0);
        c.painter.end();
        for (const QPoint& o : s.ink)
            EXPECT_EQ(c.image.pixel(100 + o.x(), 50 - o.y()), qRgb(0, 0, 0)) << "marker " << s.marker << " at " << o.x() << "," << o.y();
        for (const QPoint& o : s.clear)
            EXPECT_EQ(c.image.pixel(100 + o.x(), 50 - o.y()), qRgb(255, 255, 255)) << "marker " << s.marker << " at " << o.x() << "," << o.y();
    }
    // The star's diagonals run corner to corner, one unit beyond on the far side.
    {
        Canvas star;
        star.painter.draw_marker_symbol(100, 50, 5, 0);
        star.painter.end();
        EXPECT_EQ(star.image.pixel(104, 46), qRgb(0, 0, 0));  // map (104, 54) on the rising diagonal
        EXPECT_EQ(star.image.pixel(104, 54), qRgb(0, 0, 0));  // map (104, 46) on the falling one
    }
    // The filled square is a solid 11 x 11 block in its colour.
    Canvas c;
    c.painter.draw_marker_symbol(100, 50, 1, 0x0000FF);
    c.painter.end();
    EXPECT_EQ(c.image.pixel(100, 50), qRgb(255, 0, 0));
}

// A letter marker is the text of its letter at (x - 2c, y + 1.5c), c high.
TEST(OverlayMarkers, ALetterIsItsTextBelowLeftOfThePoint) {
    for (const auto& [marker, letter] : {std::pair{-1, "A"}, std::pair{-26, "Z"}}) {
        Canvas as_marker, as_text;
        as_marker.painter.set_marker_size(6);
        as_marker.painter.draw_marker_symbol(100, 50, marker, 0);
        as_text.painter.draw_text_string(100 - 2 * 6, 50 + 1.5 * 6, 0, 6, letter, 0);
        EXPECT_GT(as_text.ink(), 0) << letter;
        as_marker.painter.end();
        EXPECT_EQ(as_marker.image, as_text.image) << letter;
    }
}

TEST(OverlayMarkers, DrawnOnTheEdgeButNotJustBeyond) {
    struct Case {
        double x;
        bool drawn;
    };
    for (const Case k : {Case{200, true}, Case{200.001, true}, Case{200.002, false}, Case{-0.002, false}}) {
        Canvas c;
        c.painter.draw_marker_symbol(k.x, 50, 1, 0);
        EXPECT_EQ(c.ink() > 0, k.drawn) << k.x;
    }
}

TEST(OverlayShapes, ExtentsThatOnlyTouchAreDrawnBeyondAreSkipped) {
    // A 30 x 30 square with a wide border whose extents touch, or miss by
    // 0.001, each side of the window 0..200 x 0..100; its near edge would
    // round onto the window's outer pixels if it were drawn.
    struct Case {
        const char* where;
        double x0, y0;
        bool drawn;
    };
    const Case cases[] = {
        {"touches the right side", 200, 10, true},         {"touches the top", 10, 100, true},
        {"touches the left side", -30, 10, true},          {"touches the bottom", 10, -30, true},
        {"beyond the right side", 200.001, 10, false},     {"beyond the top", 10, 100.001, false},
        {"beyond the left side", -30.001, 10, false},      {"beyond the bottom", 10, -30.001, false},
    };
    for (const Case& k : cases) {
        Canvas c;
        const std::array<double, 5> xs = {k.x0, k.x0 + 30, k.x0 + 30, k.x0, k.x0};
        const std::array<double, 5> ys = {k.y0, k.y0, k.y0 + 30, k.y0 + 30, k.y0};
        c.painter.draw_polygon_shape(4, xs, ys, 0, -1, 5);
        EXPECT_EQ(c.ink() > 0, k.drawn) << k.where;
        Canvas line;  // the closed outline as a polyline
        line.painter.draw_clipped_polyline(5, xs, ys, 0, 5);
        EXPECT_EQ(line.ink() > 0, k.drawn) << k.where << " (polyline)";
    }
}

TEST(OverlayShapes, NothingIsDrawnWithoutAScaleOrBeyondTheArrays) {
    // Four vertices around the window's lower left corner (without a pixel
    // size they would map to the far ends of the pixel range, a shape over the
    // whole picture); the spans below hold fewer than n.
    const std::array<double, 5> xs = {-10, 60, 60, -10, -10}, ys = {-10, -10, 40, 40, -10};
    const std::span<const double> x(xs), y(ys);
    struct Case {
        const char* what;
        std::span<const double> x, y;
        double pixel_size;
    };
    // Exactly sized copies, so that a read past their end is one the sanitizers see.
    const std::vector<double> short_x(xs.begin(), xs.begin() + 3), short_y(ys.begin(), ys.begin() + 3);
    const Case cases[] = {
        {"no pixel size", x.first(4), y.first(4), 0},
        {"x holds three", x.first(3), y.first(4), 1},
        {"y holds three", x.first(4), y.first(3), 1},
        {"both hold three", short_x, short_y, 1},
        {"x alone holds three", short_x, y.first(4), 1},
    };
    for (const Case& k : cases) {
        Canvas c;
        c.view.pixel_size = k.pixel_size;
        c.painter.draw_polygon_shape(4, k.x, k.y, 0, 0xFF, 3);
        c.painter.draw_clipped_polyline(4, k.x, k.y, 0, 3);
        EXPECT_EQ(c.ink(), 0) << k.what;
    }
    Canvas c;  // the same shapes with every point present
    c.painter.draw_polygon_shape(4, x.first(4), y.first(4), 0, 0xFF, 3);
    EXPECT_GT(c.ink(), 0);
    // A line along the window's lower edge: without a pixel size its first end
    // would land on the picture's corner pixel and run along the row.
    const std::array<double, 2> lx = {-10, 210}, ly = {0, 0};
    for (const double pixel_size : {0.0, 1.0}) {
        Canvas edge;
        edge.view.pixel_size = pixel_size;
        edge.painter.draw_clipped_polyline(2, lx, ly, 0, 3);
        EXPECT_EQ(edge.ink() > 0, pixel_size > 0) << pixel_size;
    }
}

// Every primitive draws nothing, and reads nothing it has not got, without a
// view, without a surface (or with an empty one), without a pixel size, or at
// a point that is not a number.
TEST(OverlayShapes, EveryPrimitiveNeedsAViewASurfaceAScaleAndFinitePoints) {
    const double nan = std::nan("");
    struct Case {
        const char* what;
        bool view, surface, empty_surface;
        double pixel_size;
        double x;  // the first coordinate of every primitive
    };
    const Case cases[] = {
        {"no view", false, true, false, 1, 60},       {"no surface", true, false, false, 1, 60},
        {"an empty surface", true, true, true, 1, 60}, {"no pixel size", true, true, false, 0, 60},
        {"x not a number", true, true, false, 1, nan},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Canvas c;
        QImage empty;
        c.view.pixel_size = k.pixel_size;
        if (!k.view) c.painter.set_view(nullptr);
        if (!k.surface) c.painter.set_target(nullptr, false);
        if (k.empty_surface) c.painter.set_target(&empty, false);
        c.painter.set_font(QFont("DejaVu Sans"));
        const std::array<double, 4> xs = {k.x, 90, 90, 40}, ys = {40, 40, 70, 70};
        c.painter.draw_clipped_line(k.x, 50, 150, 60, 0, 3);
        for (const int32_t marker : {1, 3, 6, -1}) c.painter.draw_marker_symbol(k.x, 50, marker, 0);
        c.painter.draw_marker_symbols(1, std::span(xs).first(1), std::span(ys).first(1), 2, 0);
        c.painter.draw_polygon_shape(4, xs, ys, 0, 0xFF, 1);
        c.painter.draw_rectangle_shape(k.x, 10, 120, 30, 0, 0xFF, 1);
        c.painter.draw_clipped_polyline(4, xs, ys, 0, 2);
        c.painter.draw_box(k.x, 50, 8);
        c.painter.draw_text_string(k.x, 50, 0, 10, "Text", 0);
        EXPECT_EQ(c.ink(), 0);
    }
    // The limits of no points leave the four values alone; of one point they are it.
    double xmin = 7, ymin = 7, xmax = 7, ymax = 7;
    const std::array<double, 2> px = {3, 9}, py = {4, 1};
    get_polyline_limits(0, px, py, xmin, ymin, xmax, ymax);
    get_polyline_limits(2, {}, py, xmin, ymin, xmax, ymax);
    get_polyline_limits(2, px, {}, xmin, ymin, xmax, ymax);
    EXPECT_EQ((std::array<double, 4>{xmin, ymin, xmax, ymax}), (std::array<double, 4>{7, 7, 7, 7}));
    get_polyline_limits(1, px, py, xmin, ymin, xmax, ymax);
    EXPECT_EQ((std::array<double, 4>{xmin, ymin, xmax, ymax}), (std::array<double, 4>{3, 4, 3, 4}));
    get_polyline_limits(2, px, py, xmin, ymin, xmax, ymax);
    EXPECT_EQ((std::array<double, 4>{xmin, ymin, xmax, ymax}), (std::array<double, 4>{3, 1, 9, 4}));
}

TEST(OverlayLines, ALineLeavingTheWindowEndsAtItsEdge) {
    Canvas c;
    c.painter.draw_clipped_line(100, 50, 10000, 50, 0, 1);
    const QRect box = c.ink_box();
    EXPECT_EQ(box.left(), 100);
    EXPECT_GE(box.right(), 198);
    Canvas d;
    d.painter.draw_clipped_line(-50, 10, -5, 90, 0, 1);
    EXPECT_EQ(d.ink(), 0);
}

// A one-pixel line leaves out its last pixel, as move-to/line-to draws; a
// wider one has capped ends that reach past both end points.
TEST(OverlayLines, ThinLinesStopShortWideLinesReachPastTheirEnds) {
    Canvas thin;
    thin.painter.draw_clipped_line(10, 50, 50, 50, 0, 1);
    const QRect t = thin.ink_box();
    EXPECT_EQ(t, QRect(QPoint(10, 50), QPoint(49, 50)));
    Canvas wide;
    wide.painter.draw_clipped_line(10, 50, 50, 50, 0, 5);
    const QRect w = wide.ink_box();
    EXPECT_LT(w.left(), 10);
    EXPECT_GT(w.right(), 50);
    EXPECT_EQ(w.height(), 5);
}

TEST(OverlayLines, PolylinesDrawEachJointOnce) {
    // On the not-XOR surface a joint drawn twice would be restored: a polyline
    // shows every pixel of its path.
    Canvas c;
    c.painter.set_target(&c.image, true);
    const std::array<double, 4> xs = {10, 50, 50, 90}, ys = {50, 50, 20, 20};
    c.painter.draw_clipped_polyline(4, xs, ys, 0, 1);
    c.painter.end();
    EXPECT_EQ(c.image.pixel(50, 50), qRgb(0, 0, 0));
    EXPECT_EQ(c.image.pixel(50, 80), qRgb(0, 0, 0));  // the second joint (50, 20)
}

TEST(OverlayLines, APolylineEndsAtItsLastPoint) {
    // Three points held, two drawn: nothing runs on towards the third.
    const std::array<double, 3> held_x = {10, 50, 150}, held_y = {50, 50, 20};
    const std::vector<double> exact_x = {10, 50}, exact_y = {50, 50};  // a read past these the sanitizers see
    for (const bool exact : {false, true}) {
        Canvas c;
        c.painter.draw_clipped_polyline(2, exact ? std::span<const double>(exact_x) : std::span<const double>(held_x),
                                        exact ? std::span<const double>(exact_y) : std::span<const double>(held_y), 0, 1);
        const QRect box = c.ink_box();
        EXPECT_EQ(box.left(), 10) << exact;
        EXPECT_LE(box.right(), 50) << exact;
        EXPECT_EQ(box.top(), 50) << exact;
        EXPECT_EQ(box.bottom(), 50) << exact;
    }
}

TEST(OverlayTexts, UprightTextRunsUpwards) {
    Canvas c;
    c.painter.set_font(QFont("DejaVu Sans"));
    c.painter.draw_text_string(100, 20, 90, 8, "HELLO", 0);  // 8 x 96 / 72 x 1 = 11 pixels high
    const QRect box = c.ink_box();
    ASSERT_FALSE(box.isEmpty());
    EXPECT_GT(box.height(), box.width());
    EXPECT_LE(box.bottom(), 81);  // starts at its point (row 80) and goes up
    Canvas d;
    d.painter.draw_text_string(100, 20, 0, 8, "HELLO", 0);
    const QRect flat = d.ink_box();
    EXPECT_GT(flat.width(), flat.height());
}

// A text has no visibility test: one starting left of the window shows the
// part the surface holds. A size that rounds to no pixel height keeps the
// font's own height.
TEST(OverlayTexts, TextsOutsideTheWindowOrTinyAreDrawn) {
    Canvas left;
    left.painter.set_font(QFont("DejaVu Sans"));
    left.painter.draw_text_string(-20, 40, 0, 20, "WWWWW", 0);
    const QRect shown = left.ink_box();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.left(), 0);

    QFont own("DejaVu Sans");
    own.setPixelSize(13);
    const auto picture = [&](float size) {
        Canvas c;
        c.painter.set_font(own);
        c.painter.draw_text_string(20, 40, 0, size, "HELLO", 0);
        return c.ink_box();
    };
    const QRect tiny = picture(0.3f);  // 0.3 x 96 / 72 rounds to 0 pixels
    ASSERT_FALSE(tiny.isEmpty());
    EXPECT_EQ(tiny, picture(0.0f));
    EXPECT_EQ(tiny, picture(9.75f));  // 13 pixels, the font's own
    EXPECT_NE(tiny, picture(6.0f));   // 8 pixels
}

TEST(OverlaySurface, EverythingDrawnTwiceOnTheWindowSurfaceRestoresIt) {
    Canvas c;
    // A picture under the overlay.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) c.image.setPixel(x, y, qRgb(x, y * 2, (x * y) & 255));
    const QImage before = c.image.copy();
    c.painter.set_target(&c.image, true);
    c.painter.set_font(QFont("DejaVu Sans"));
    const auto draw_all = [&] {
        c.painter.draw_box(100, 50, 8);
        c.painter.draw_marker_symbol(30, 30, 3, 0x00FF00);
        c.painter.draw_clipped_line(-10, -10, 150, 90, 0x123456, 3);
        const std::array<double, 5> xs = {20, 60, 90, 40, 20}, ys = {80, 90, 60, 50, 80};
        c.painter.draw_clipped_polyline(5, xs, ys, 0xFF0000, 2);
        c.painter.draw_rectangle_shape(120, 10, 180, 40, 0x0000FF, -1, 1);
        c.painter.draw_text_string(10, 10, 30, 10, "Text", 0x00FFFF);
    };
    draw_all();
    c.painter.end();
    EXPECT_NE(c.image, before);
    draw_all();
    c.painter.end();
    EXPECT_EQ(c.image, before);
}

TEST(OverlaySurface, HighlightBoxCorners) {
    ViewState v;
    v.picture_height = 100;
    v.pixel_size = 1;
    v.visible_window = {0, 200, 0, 100};
    const auto corners = draw_box_corners(v, 50, 50, 8);  // pixel (50, 50)
    EXPECT_EQ(corners[0], QPoint(43, 43));
    EXPECT_EQ(corners[1], QPoint(58, 43));
    EXPECT_EQ(corners[2], QPoint(58, 58));
    EXPECT_EQ(corners[3], QPoint(43, 58));
    // A window away from the origin, two map units a pixel: the point falls on
    // column 50.5, whose corners round half to even (43.5 to 44, 58.5 to 58).
    v.pixel_size = 2;
    v.visible_window = {10, 410, 20, 220};
    const auto shifted = draw_box_corners(v, 111, 120, 8);
    EXPECT_EQ(shifted, (std::array<QPoint, 4>{QPoint(44, 43), QPoint(58, 43), QPoint(58, 58), QPoint(44, 58)}));
}

// Colours are 0x00BBGGRR.
TEST(OverlaySurface, ColoursAreBlueGreenRed) {
    const std::pair<int32_t, QRgb> cases[] = {{0x0000FF, qRgb(255, 0, 0)},   {0x00FF00, qRgb(0, 255, 0)},
                                              {0xFF0000, qRgb(0, 0, 255)},   {0x123456, qRgb(0x56, 0x34, 0x12)},
                                              {0x000000, qRgb(0, 0, 0)},     {0xFFFFFF, qRgb(255, 255, 255)}};
    for (const auto& [colour, rgb] : cases) EXPECT_EQ(rgb_of_colour(colour), rgb) << std::hex << colour;
}

// The fill is painted after the outline and covers its inner half; the outer
// half shows the border colour.
TEST(OverlayShapes, TheFillCoversTheInnerHalfOfAWideBorder) {
    Canvas c;
    c.painter.draw_rectangle_shape(50, 20, 150, 80, 0x000000, 0x0000FF, 5);
    c.painter.end();
    const QRgb red = qRgb(255, 0, 0), black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    EXPECT_EQ(c.image.pixel(100, 50), red);
    EXPECT_EQ(c.image.pixel(49, 50), black);   // outside the left edge
    EXPECT_EQ(c.image.pixel(151, 50), black);  // outside the right edge
    EXPECT_EQ(c.image.pixel(52, 50), red);     // inside it
    EXPECT_EQ(c.image.pixel(45, 50), white);
}

// A set of markers draws the first n points, and no more than the arrays hold.
TEST(OverlayMarkers, ASetDrawsItsFirstNPoints) {
    const std::array<double, 3> xs = {20, 100, 180}, ys = {50, 50, 50};
    const struct {
        int32_t n;
        size_t held;
        int drawn;
    } cases[] = {{2, 3, 2}, {3, 3, 3}, {5, 3, 3}, {3, 2, 2}, {0, 3, 0}};
    for (const auto& k : cases) {
        Canvas c;
        c.painter.draw_marker_symbols(k.n, std::span(xs).first(k.held), std::span(ys).first(k.held), 1, 0);
        c.painter.end();
        int drawn = 0;
        for (const double x : xs) drawn += c.image.pixel(static_cast<int>(x), 50) == qRgb(0, 0, 0);
        EXPECT_EQ(drawn, k.drawn) << k.n << " of " << k.held;
    }
}

} // namespace
