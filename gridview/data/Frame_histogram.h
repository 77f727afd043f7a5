#pragma once
// The histogram panel ("Define Histogram") of a GridViewer: the graph of the
// cumulative histogram's rise per bar, the range and style from which it is
// rebuilt, Read and Save of .hst files, the bins box, the pointer readout and
// Done, which renders with the new equalisation when it changed. Built in code
// from its control table; the arithmetic is in HistogramShapes.h and the
// decisions in GridViewerData.
#include <QWidget>

#include "gridview/data/GridViewerData.h"
#include "gridview/data/HistogramGraph.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Tessaly {

class Frame_histogram : public QWidget {
    Q_OBJECT
public:
    // `graph` may be null (no graph is drawn); the graph object is not owned,
    // its widget becomes the panel's child.
    Frame_histogram(GridViewerData& data, HistogramGraph* graph, QWidget* parent = nullptr);

    HistogramGraph* qrgraph_histogram = nullptr;
    QFrame* Frame_histo_left = nullptr;
    QPushButton* Command_read_histogram[2] = {nullptr, nullptr};
    QPushButton* Command_update_histogram[2] = {nullptr, nullptr};
    QLabel* Label_histogram[4] = {nullptr, nullptr, nullptr, nullptr};
    QLineEdit* Text_grid_minimum = nullptr;
    QLineEdit* Text_grid_maximum = nullptr;
    QComboBox* Combo_histogram_distribution = nullptr;
    QLineEdit* Text_num_bins = nullptr;
    QPushButton* Command_done_histogram = nullptr;

    // Opening: toolbar hidden, laid out for a control of `control` pixels
    // whose status bar is `status_bar_height` high, drawn, flag cleared, shown.
    void open_panel(const QSize& control, int status_bar_height);
    // The panel's place for a control of `control` pixels: the whole control
    // above its status bar, the graph filling it, when the control is large
    // enough (true); otherwise the top left corner at the panel's own size.
    bool place_in(const QSize& control, int status_bar_height);
    void draw_histogram();

    void Command_read_histogram_Click(int index);
    void Command_update_histogram_Click(int index);
    void Command_done_histogram_Click();
    void Text_num_bins_Change();

public slots:
    // The graph's pointer position: flag non-zero when there is none to show.
    void histogram_graph_position(long flag, double x, double y);

private:
    GridViewerData& data_;
};

} // namespace Tessaly
