#pragma once
// Grapher: the viewer's plot widget, in the place of the maker's graph
// control. It plots a two-row table (row 0 x, row 1 y; column 0 a header the
// plot skips) as y against x, leaving out points equal to the null value (the
// line breaks there), or as bars (chart type 2); the axes take the limits and
// steps given, and the pointer's position over the plot is reported in data
// units. Members are named after the roles the viewer uses: the profile graph
// and the histogram graph.
#include "gridview/viewer/TessalyExport.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

namespace Tessaly {

class TESSALY_EXPORT Grapher : public QWidget {
    Q_OBJECT
public:
    // Chart types: 0 a line through the points, 2 bars from the x axis.
    enum ChartType : int32_t { kChartLine = 0, kChartBars = 2 };

    explicit Grapher(QWidget* parent = nullptr);

    // Hands over the table: x(0), y(0) is the header, columns 1..n the points.
    void SetData(int32_t& flag, const std::vector<double>& x, const std::vector<double>& y);
    int32_t point_count() const { return static_cast<int32_t>(x_.size() > 0 ? x_.size() - 1 : 0); }

    void settitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }
    void setdatanull(double value) { data_null_ = value; }
    double datanull() const { return data_null_; }
    void setcharttype(int32_t type) { chart_type_ = type; }
    int32_t charttype() const { return chart_type_; }
    void setmarkersize(int32_t size) { marker_size_ = size; }
    void setzoomenabled(bool enabled) { zoom_enabled_ = enabled; }

    void setxaxismin(double v) { x_min_ = v; }
    void setxaxismax(double v) { x_max_ = v; }
    void setxaxisstep(double v) { x_step_ = v; }
    void setyaxismin(double v) { y_min_ = v; }
    void setyaxismax(double v) { y_max_ = v; }
    void setyaxisstep(double v) { y_step_ = v; }
    double xaxismin() const { return x_min_; }
    double xaxismax() const { return x_max_; }
    double xaxisstep() const { return x_step_; }
    double yaxismin() const { return y_min_; }
    double yaxismax() const { return y_max_; }
    double yaxisstep() const { return y_step_; }

    // Draws the plot with the data and axes given; Redraw(0) shows it again
    // with the marker line, if one was drawn since BeforeMarker.
    void Draw();
    void Redraw(int16_t mode);
    // Before a marker line: forgets the previous one.
    void BeforeMarker();
    // A line over the plot in data units (colour 0x00BBGGRR, width in pixels).
    void DrawMarkerLine(double x1, double y1, double x2, double y2, int32_t colour, int16_t width);

    // The text of an axis label at a value: whole numbers for steps of 1 or
    // more, enough decimals to tell steps below 1 apart (at most 6), and an
    // exponent form from 1e7 on.
    static QString tick_label(double value, double step);

    // The plot area inside the widget, and data units to pixels and back.
    QRectF plot_area() const;
    QPointF to_pixels(double x, double y) const;
    QPointF to_data(QPointF pixel) const;

signals:
    // The pointer moved over the graph: flag 0 and its data position when it is
    // over the plot area, a non-zero flag otherwise.
    void PointerPosition(int32_t* flag, double* x, double* y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::vector<double> x_, y_;
    QString title_;
    double data_null_ = -999;
    int32_t chart_type_ = kChartLine;
    int32_t marker_size_ = 0;
    bool zoom_enabled_ = false;
    double x_min_ = 0, x_max_ = 1, x_step_ = 1;
    double y_min_ = 0, y_max_ = 1, y_step_ = 1;
    struct MarkerLine {
        double x1, y1, x2, y2;
        int32_t colour;
        int16_t width;
    };
    std::optional<MarkerLine> marker_;
};

} // namespace Tessaly
