// The viewer's plot widget as the profile and histogram panels use it: data
// units to pixels over the axes given, the pointer's readout in data units,
// the line broken at every kind of null value, bars, the marker line, and the
// axis labels under their ticks, all read from the widget's own picture.
#include "gridview/viewer/Grapher.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Tessaly::Grapher;

// A 400 x 236 graph over x 0..100 (step 20) and y -50..50 (step 25): its plot
// area is 328 x 200 pixels from (60, 10), 3.28 pixels a unit across and 2 up.
struct Graph {
    Graph() {
        g.resize(400, 236);
        g.setxaxismin(0);
        g.setxaxismax(100);
        g.setxaxisstep(20);
        g.setyaxismin(-50);
        g.setyaxismax(50);
        g.setyaxisstep(25);
    }
    void set(const std::vector<double>& x, const std::vector<double>& y) {
        int32_t flag = -1;
        g.SetData(flag, x, y);
        EXPECT_EQ(flag, 0);
    }
    QImage picture() { return g.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    static int column(double x) { return static_cast<int>(std::lround(60 + x * 3.28)); }
    static int row(double y) { return static_cast<int>(std::lround(210 - (y + 50) * 2)); }
    Grapher g;
};

bool reddish(QRgb p) {
    return qRed(p) > qGreen(p) + 60 && qRed(p) > qBlue(p) + 60;
}
bool dark(QRgb p) {
    return qGray(p) < 128;
}
// Whether any pixel of column x between rows top and bottom passes the test.
template <typename Test>
bool any_in_column(const QImage& image, int x, int top, int bottom, Test test) {
    for (int y = top; y <= bottom; ++y)
        if (test(image.pixel(x, y))) return true;
    return false;
}
template <typename Test>
bool any_in_box(const QImage& image, QRect box, Test test) {
    for (int x = box.left(); x <= box.right(); ++x)
        if (any_in_column(image, x, box.top(), box.bottom(), test)) return true;
    return false;
}

TEST(Grapher, DataUnitsMapOntoThePlotAreaAndBack) {
    Graph graph;
    EXPECT_EQ(graph.g.plot_area(), QRectF(60, 10, 328, 200));
    struct Case {
        double x, y;
        QPointF pixel;
    };
    const Case cases[] = {
        {0, -50, {60, 210}}, {100, 50, {388, 10}}, {50, 0, {224, 110}}, {25, -25, {142, 160}}, {-10, 60, {27.2, -10}},
    };
    for (const Case& c : cases) {
        const QPointF p = graph.g.to_pixels(c.x, c.y);
        EXPECT_NEAR(p.x(), c.pixel.x(), 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(p.y(), c.pixel.y(), 1e-9) << c.x << "," << c.y;
        const QPointF back = graph.g.to_data(c.pixel);
        EXPECT_NEAR(back.x(), c.x, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(back.y(), c.y, 1e-9) << c.x << "," << c.y;
    }
    // Axes on another origin scale from their own minimum.
    graph.g.setxaxismin(1000);
    graph.g.setxaxismax(1100);
    graph.g.setyaxismin(200);
    graph.g.setyaxismax(300);
    EXPECT_NEAR(graph.g.to_pixels(1050, 250).x(), 224, 1e-9);
    EXPECT_NEAR(graph.g.to_pixels(1050, 250).y(), 110, 1e-9);
    EXPECT_NEAR(graph.g.to_data(QPointF(224, 110)).x(), 1050, 1e-9);
    EXPECT_NEAR(graph.g.to_data(QPointF(224, 110)).y(), 250, 1e-9);
}

TEST(Grapher, PointerReportsDataUnitsOverThePlotOnly) {
    Graph graph;
    struct Report {
        int32_t flag;
        double x, y;
    };
    std::vector<Report> reports;
    QObject::connect(&graph.g, &Grapher::PointerPosition,
                     [&](int32_t* flag, double* x, double* y) { reports.push_back({*flag, *x, *y}); });
    for (const QPointF at : {QPointF(224, 110), QPointF(142, 160), QPointF(20, 100), QPointF(224, 225)}) {
        QMouseEvent move(QEvent::MouseMove, at, graph.g.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&graph.g, &move);
    }
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0].flag, 0);
    EXPECT_NEAR(reports[0].x, 50, 1e-9);
    EXPECT_NEAR(reports[0].y, 0, 1e-9);
    EXPECT_EQ(reports[1].flag, 0);
    EXPECT_NEAR(reports[1].x, 25, 1e-9);
    EXPECT_NEAR(reports[1].y, -25, 1e-9);
    for (size_t k : {2u, 3u}) {  // left of the plot, and over the x labels
        EXPECT_NE(reports[k].flag, 0) << k;
        EXPECT_EQ(reports[k].x, 0) << k;
        EXPECT_EQ(reports[k].y, 0) << k;
    }
}

TEST(Grapher, TheLineSkipsTheHeaderAndBreaksAtEveryNull) {
    struct Case {
        const char* what;
        double null_value;  // the graph's null value
        double gap;         // the middle point's value
        bool broken;
    };
    const Case cases[] = {
        {"a value", -999, 20, false},
        {"the null value", -999, -999, true},
        {"the profile's null", -1e32, -1e32, true},
        {"no value, whatever the null", -999, -1e32, true},
        {"at the no-value limit", -999, -1e30, true},
        {"not a number", -999, std::nan(""), true},
        {"infinite", -999, HUGE_VAL, true},
    };
    for (const Case& c : cases) {
        Graph graph;
        graph.g.setdatanull(c.null_value);
        // Column 0 is the table's header (1, 0); the points run at y = 20.
        graph.set({1, 10, 30, 50, 70, 90}, {0, 20, 20, c.gap, 20, 20});
        const QImage image = graph.picture();
        const int top = Graph::row(20) - 8, bottom = Graph::row(20) + 8;
        EXPECT_TRUE(any_in_column(image, Graph::column(20), top, bottom, reddish)) << c.what;
        EXPECT_TRUE(any_in_column(image, Graph::column(80), top, bottom, reddish)) << c.what;
        EXPECT_EQ(any_in_column(image, Graph::column(40), top, bottom, reddish), !c.broken) << c.what;
        EXPECT_EQ(any_in_column(image, Graph::column(60), top, bottom, reddish), !c.broken) << c.what;
        // Nothing runs from the header's point towards the first point.
        EXPECT_FALSE(any_in_column(image, Graph::column(5), 10, 210, reddish)) << c.what;
    }
}

TEST(Grapher, BarsRiseFromTheAxisAndNullsHaveNone) {
    Graph graph;
    graph.g.setcharttype(Grapher::kChartBars);
    graph.set({1, 20, 40, 60, 80}, {0, 25, -25, -999, 40});
    const QImage image = graph.picture();
    const QRgb bar = qRgb(40, 90, 200), white = qRgb(255, 255, 255);
    // Each bar spans half the points' spacing either side of its x.
    EXPECT_EQ(image.pixel(Graph::column(20), Graph::row(12)), bar);
    EXPECT_EQ(image.pixel(Graph::column(20) + 30, Graph::row(12)), bar);
    // (White is looked for off the grid lines at the ticks.)
    EXPECT_EQ(image.pixel(Graph::column(20) + 5, Graph::row(30)), white);  // above its top
    EXPECT_EQ(image.pixel(Graph::column(40), Graph::row(-12)), bar);       // down from 0 to -25
    EXPECT_EQ(image.pixel(Graph::column(40) + 5, Graph::row(-30)), white);
    EXPECT_EQ(image.pixel(Graph::column(60) + 5, Graph::row(-12)), white);  // the null
    EXPECT_EQ(image.pixel(Graph::column(60) + 5, Graph::row(12)), white);
    EXPECT_EQ(image.pixel(Graph::column(80), Graph::row(38)), bar);
}

TEST(Grapher, MarkerLineShowsUntilTheNextMarkerOrData) {
    Graph graph;
    graph.set({1, 10, 90}, {0, -40, -40});
    const auto marker_shown = [&] {
        const QImage image = graph.picture();
        return any_in_column(image, Graph::column(50), Graph::row(30), Graph::row(30),
                             [](QRgb p) { return p == qRgb(255, 0, 0); });
    };
    EXPECT_FALSE(marker_shown());
    graph.g.DrawMarkerLine(50, -50, 50, 50, 0x0000FF, 3);  // 0x00BBGGRR: red
    EXPECT_TRUE(marker_shown());
    graph.g.BeforeMarker();
    EXPECT_FALSE(marker_shown());
    graph.g.DrawMarkerLine(50, -50, 50, 50, 0x0000FF, 3);
    graph.set({1, 10, 90}, {0, -40, -40});
    EXPECT_FALSE(marker_shown());
}

TEST(Grapher, LabelsSitUnderTheirTicksAndUnusableAxesDrawNothing) {
    Graph graph;
    graph.set({1, 10, 90}, {0, 20, 20});
    const QImage image = graph.picture();
    const QRgb grid = qRgb(200, 200, 200);
    for (int k = 0; k <= 5; ++k) {
        const int x = Graph::column(20.0 * k);
        // The x label is centred under its tick; none halfway to the next.
        EXPECT_TRUE(any_in_box(image, QRect(x - 10, 213, 21, 18), dark)) << "x label " << 20 * k;
        if (k < 5) EXPECT_FALSE(any_in_box(image, QRect(x + 28, 213, 10, 18), dark)) << "after x label " << 20 * k;
        if (k > 0 && k < 5)
            EXPECT_TRUE(any_in_box(image, QRect(x - 1, 100, 3, 1), [&](QRgb p) { return p == grid; })) << "x tick " << 20 * k;
    }
    for (int k = 0; k <= 4; ++k) {
        const int y = Graph::row(-50 + 25.0 * k);
        // The y label ends just left of the plot, at its tick's height.
        EXPECT_TRUE(any_in_box(image, QRect(40, y - 6, 16, 13), dark)) << "y label " << -50 + 25 * k;
        if (k < 4) EXPECT_FALSE(any_in_box(image, QRect(0, y - 40, 56, 20), dark)) << "above y label " << -50 + 25 * k;
        if (k > 0 && k < 4)
            EXPECT_TRUE(any_in_column(image, 100, y - 1, y + 1, [&](QRgb p) { return p == grid; })) << "y tick " << -50 + 25 * k;
    }
    EXPECT_TRUE(any_in_column(image, Graph::column(50), 60, 80, reddish));

    // A step that would give more than 200 ticks draws none on its axis.
    graph.g.setxaxisstep(0.1);
    graph.g.setyaxisstep(0.1);
    const QImage dense = graph.picture();
    EXPECT_FALSE(any_in_box(dense, QRect(61, 11, 326, 198), [&](QRgb p) { return p == grid; }));
    EXPECT_FALSE(any_in_box(dense, QRect(0, 213, 400, 18), dark));

    // Axes without a range, or one too wide to scale: the frame alone.
    struct Axes {
        const char* what;
        double x_min, x_max, y_min, y_max;
    };
    const Axes unusable[] = {
        {"no x range", 0, 0, -50, 50},
        {"no y range", 0, 100, 50, 50},
        {"y range reversed", 0, 100, 50, -50},
        {"x range beyond doubles", -1e308, 1e308, -50, 50},
        {"y range beyond doubles", 0, 100, -1e308, 1e308},
    };
    for (const Axes& k : unusable) {
        Graph flat;
        flat.set({1, 10, 90}, {0, 20, 20});
        flat.g.setxaxismin(k.x_min);
        flat.g.setxaxismax(k.x_max);
        flat.g.setyaxismin(k.y_min);
        flat.g.setyaxismax(k.y_max);
        const QImage empty = flat.picture();
        EXPECT_FALSE(any_in_box(empty, QRect(61, 11, 326, 198), [&](QRgb p) { return p != qRgb(255, 255, 255); }))
            << k.what;
        EXPECT_FALSE(any_in_box(empty, QRect(0, 213, 400, 18), dark)) << k.what;
    }
}

TEST(Grapher, TickLabelsShowTheStepsPrecision) {
    struct Case {
        double value, step;
        const char* text;
    };
    const Case cases[] = {
        {20, 20, "20"},          {3, 1, "3"},           {-50, 25, "-50"},         {0, 1, "0"},
        {1250, 250, "1250"},     {0.5, 0.5, "0.50"},    {0.25, 0.05, "0.250"},    {2.2, 0.2, "2.20"},
        {0.3, 0.1, "0.30"},      {0.05, 0.01, "0.050"},
        {3e-6, 1e-6, "0.000003"}, {0.1, 1e-9, "0.100000"}, {1.5e7, 1e6, "1.50E+07"}, {-2.5e8, 5e7, "-2.50E+08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Grapher::tick_label(c.value, c.step).toStdString(), c.text) << c.value << " step " << c.step;
}

} // namespace
