#pragma once
// What the histogram panel needs of its graph control (the viewer's plot
// widget in the role qrgraph_histogram): the two-row data (x, y; column 0
// holding (1, 0)), the axes' limits and steps, a redraw, and the widget to
// place. The graph reports the pointer's data position to
// Frame_histogram::histogram_graph_position.
#include <vector>

class QWidget;

namespace Tessaly {

class HistogramGraph {
public:
    virtual ~HistogramGraph() = default;
    virtual QWidget* widget() = 0;
    virtual void set_data(const std::vector<double>& x, const std::vector<double>& y) = 0;
    virtual void set_x_axis(double minimum, double maximum, double step) = 0;
    virtual void set_y_axis(double minimum, double maximum, double step) = 0;
    virtual void redraw() = 0;
};

} // namespace Tessaly
