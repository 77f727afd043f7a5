/*
 * Runs a panel that shows a grid's value distribution as a graph and lets the user change its
 * range, style and bin count. The range, the cumulative counts and the changed flag live in the
 * shared GridViewerData; the handlers alter them there and then call draw_histogram, which reads
 * them back. open_panel clears the flag, and Done reloads the grid if it has been set since. The
 * graph is optional: without one the controls still work and the drawing is skipped.
 */
#include "gridview/data/Frame_histogram.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/BasicNumbers.h"
#include "gridview/data/GridViewerSupport.h"
#include "gridview/data/HistogramShapes.h"
#include "gridview/data/PanelGeometry.h"

namespace Tessaly {

namespace {

// Size in twips that the panel takes when place_in declines to fit it to the control.
constexpr int kPanelWidth = 11655, kPanelHeight = 8310;
// The control must exceed both of these, in twips, before place_in stretches the panel over it.
constexpr int kWideEnough = 5000, kTallEnough = 3500;

QLabel* make_label(QWidget* parent, int index, const char* caption, int left, int top) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString("Label_histogram_%1").arg(index));
    label->setGeometry(twips_to_pixels(left), twips_to_pixels(top), twips_to_pixels(600), twips_to_pixels(255));
    return label;
}

QLineEdit* make_box(QWidget* parent, const char* name, const char* tip, int left, int top) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setToolTip(tip);
    box->setGeometry(twips_to_pixels(left), twips_to_pixels(top), twips_to_pixels(1335), twips_to_pixels(285));
    return box;
}

} // namespace

// Either the graph or its widget may be null. A widget that is present becomes a child of this
// panel, so Qt destroys it together with the panel.
Frame_histogram::Frame_histogram(GridViewerData& data, HistogramGraph* graph, QWidget* parent)
    : QWidget(parent), qrgraph_histogram(graph), data_(data) {
    setObjectName("Frame_histogram");
    setAutoFillBackground(true);
    resize(twips_to_pixels(kPanelWidth), twips_to_pixels(kPanelHeight));
    if (graph && graph->widget()) {
        graph->widget()->setParent(this);
        graph->widget()->setObjectName("qrgraph_histogram");
        graph->widget()->setGeometry(twips_to_pixels(180), twips_to_pixels(180), twips_to_pixels(11280),
                                     twips_to_pixels(6830));
        // Stays hidden until place_in finds enough room and shows it.
        graph->widget()->setVisible(false);
    }
    Frame_histo_left = new QFrame(this);
    Frame_histo_left->setObjectName("Frame_histo_left");
    Frame_histo_left->setGeometry(twips_to_pixels(165), twips_to_pixels(7010), twips_to_pixels(6855),
                                  twips_to_pixels(1220));
    const char* read_tips[2] = {"Click on this button to read a histogram file",
                                "Click on this button to save a histogram file"};
    const char* read_captions[2] = {"Read", "Save"};
    const char* update_captions[2] = {"Reset", "Update"};
    // The index carries the meaning in the click handlers: 0 is Read and Reset, 1 is Save and
    // Update. Both rows share the same 900-twip step, so the buttons line up.
    for (int i = 0; i < 2; ++i) {
        auto* read = new QPushButton(read_captions[i], Frame_histo_left);
        read->setObjectName(QString("Command_read_histogram_%1").arg(i));
        read->setToolTip(read_tips[i]);
        read->setGeometry(twips_to_pixels(120 + 900 * i), twips_to_pixels(120), twips_to_pixels(855),
                          twips_to_pixels(315));
        Command_read_histogram[i] = read;
        connect(read, &QPushButton::clicked, this, [this, i] { Command_read_histogram_Click(i); });
        auto* update = new QPushButton(update_captions[i], Frame_histo_left);
        update->setObjectName(QString("Command_update_histogram_%1").arg(i));
        update->setGeometry(twips_to_pixels(120 + 900 * i), twips_to_pixels(600), twips_to_pixels(855),
                            twips_to_pixels(315));
        Command_update_histogram[i] = update;
        connect(update, &QPushButton::clicked, this, [this, i] { Command_update_histogram_Click(i); });
    }
    Label_histogram[1] = make_label(Frame_histo_left, 1, "Min", 2040, 150);
    Text_grid_minimum = make_box(Frame_histo_left, "Text_grid_minimum",
                                 "The smallest grid data value to include when calculating the data distribution", 2640,
                                 120);
    Label_histogram[3] = make_label(Frame_histo_left, 3, "Max", 2040, 630);
    Text_grid_maximum = make_box(Frame_histo_left, "Text_grid_maximum",
                                 "The largest grid data value to include when calculating the data distribution", 2640,
                                 600);
    Label_histogram[0] = make_label(Frame_histo_left, 0, "Style", 4140, 150);
    Combo_histogram_distribution = new QComboBox(Frame_histo_left);
    Combo_histogram_distribution->setObjectName("Combo_histogram_distribution");
    // The order matters: the chosen index goes to update_histogram as the style, and Reset selects
    // an entry by the number of DistributionStyle::FromGrid.
    Combo_histogram_distribution->addItems({"From Grid", "Gaussian", "Uniform", "Log", "Reverse Log"});
    // Nothing is selected at first, so an Update before a choice passes -1 as the style.
    Combo_histogram_distribution->setCurrentIndex(-1);
    Combo_histogram_distribution->setGeometry(twips_to_pixels(4740), twips_to_pixels(120), twips_to_pixels(1935),
                                              twips_to_pixels(315));
    Label_histogram[2] = make_label(Frame_histo_left, 2, "Bins", 4140, 630);
    Text_num_bins = make_box(Frame_histo_left, "Text_num_bins",
                             "Enter the number of bins to use for displaying the histogram (between 32 and 4096)", 4740,
                             600);
    // make_box gives 1335 twips, which would end at 4740 + 1335 = 6075 and run under the Done
    // button at 5880; 900 ends at 5640.
    Text_num_bins->resize(twips_to_pixels(900), Text_num_bins->height());
    // The text is set before textChanged is connected below, so the default does not start a draw
    // while the panel is still being built.
    Text_num_bins->setText("256");
    Command_done_histogram = new QPushButton("Done", Frame_histo_left);
    Command_done_histogram->setObjectName("Command_done_histogram");
    Command_done_histogram->setGeometry(twips_to_pixels(5880), twips_to_pixels(600), twips_to_pixels(855),
                                        twips_to_pixels(315));
    connect(Command_done_histogram, &QPushButton::clicked, this, &Frame_histogram::Command_done_histogram_Click);
    connect(Text_num_bins, &QLineEdit::textChanged, this, &Frame_histogram::Text_num_bins_Change);
    setVisible(false);
}

// Opens the panel over the picture. It is placed and drawn before it becomes visible, so the user
// does not see the earlier state.
void Frame_histogram::open_panel(const QSize& control, int status_bar_height) {
    data_.host.set_toolbar_visible(false);
    // A failed place_in has only moved the panel to the corner, so the size has to be set here.
    if (!place_in(control, status_bar_height)) resize(twips_to_pixels(kPanelWidth), twips_to_pixels(kPanelHeight));
    draw_histogram();
    // Starts a fresh session: Done should reload the grid only for changes made from now on.
    data_.histogram.changed = false;
    setVisible(true);
    raise();
    data_.host.set_panel_visible(ViewerDataHost::Panel::colour_table, false);
    data_.host.close_profile_display();
}

// Returns false when the control is too small; the panel then keeps its size and the graph its
// visibility, and the caller must choose a size.
bool Frame_histogram::place_in(const QSize& control, int status_bar_height) {
    QWidget* graph = qrgraph_histogram ? qrgraph_histogram->widget() : nullptr;
    if (control.width() > twips_to_pixels(kWideEnough) && control.height() > twips_to_pixels(kTallEnough)) {
        // Stops 30 twips short of the status bar, which stays visible because
        // histogram_graph_position writes its readout there.
        setGeometry(0, 0, control.width(), control.height() - status_bar_height - twips_to_pixels(30));
        if (graph) {
            // Uses the panel's new size, so it must follow setGeometry. The 1480 twips held back
            // are the 180 above the graph, the 1220 of the control strip and 80 to spare.
            graph->setGeometry(twips_to_pixels(144), twips_to_pixels(180), width() - twips_to_pixels(360),
                               height() - twips_to_pixels(1480));
            graph->setVisible(true);
            graph->raise();
            // The graph starts 180 twips down, so its height plus 180 is its lower edge, and the
            // strip begins right there.
            Frame_histo_left->move(Frame_histo_left->x(), graph->height() + twips_to_pixels(180));
        }
        return true;
    }
    move(0, 0);
    return false;
}

// Refreshes the range boxes and the graph from the shared data. It can be called at any time,
// since it leaves early when there is nothing to plot or no graph.
void Frame_histogram::draw_histogram() {
    try {
        const ViewerGridState& grid = data_.grid;
        // The range boxes are filled before the early returns, so they show the grid's range even
        // without a histogram. Each draw overwrites what was typed in them.
        Text_grid_minimum->setText(QString::fromStdString(base::Format(grid.R(14), "0.0")));
        Text_grid_maximum->setText(QString::fromStdString(base::Format(grid.R(15), "0.0")));
        // With no positive count in the last cumulative entry there is nothing to plot, and the
        // graph keeps what it showed before.
        if (data_.histogram.cum(4096) <= 0) return;
        const int32_t bins = histogram_bins_of(Text_num_bins->text().toStdString());
        const HistogramGraphData g = histogram_graph_data(grid.R(14), grid.R(15), data_.histogram.cumulative, bins);
        if (!qrgraph_histogram) return;
        qrgraph_histogram->set_data(g.x, g.y);
        float low = static_cast<float>(grid.R(14)), high = static_cast<float>(grid.R(15)), step = 0, zmin = 0,
              zmax = 0;
        int32_t steps = 6;
        SetPlotSteps(low, high, steps, step, zmin, zmax);
        // Takes just the step from SetPlotSteps and keeps the grid's own ends, so the curve fills
        // the whole width; zmin and zmax go unused.
        qrgraph_histogram->set_x_axis(grid.R(14), grid.R(15), step);
        float ylow = 0, yhigh = static_cast<float>(g.y_max), ystep = 0, ymin = 0, ymax = 0;
        // The variable is shared by both calls, so it is set again here: the y axis asks for 8
        // steps where the x axis asked for 6.
        steps = 8;
        SetPlotSteps(ylow, yhigh, steps, ystep, ymin, ymax);
        // Unlike the x axis, this one takes its ends from SetPlotSteps as well as its step.
        qrgraph_histogram->set_y_axis(ymin, ymax, ystep);
        qrgraph_histogram->redraw();
    } catch (const std::exception& e) {
        // Draws are started from Qt signal handlers, which an exception must not leave, so the
        // failure is turned into a message here.
        tell(std::string("An error occurred while displaying the histogram: ") + e.what());
    }
}

void Frame_histogram::Command_read_histogram_Click(int index) {
    if (index == 0) {
        // Starts as a failure, so a read that leaves the value untouched is not taken for a
        // success.
        int32_t ierr = -1;
        data_.ReadHistogram(ierr);
        if (ierr != 0) return;
        data_.histogram.changed = true;
        // The readout in histogram_graph_position divides the range by this width, so it has to
        // match the range now in force before the pointer moves over the new graph.
        data_.histogram.bin_width = histogram_bin_width(data_.grid.R(14), data_.grid.R(15));
        draw_histogram();
    } else {
        data_.SaveHistogram();
    }
}

void Frame_histogram::Command_update_histogram_Click(int index) {
    if (index == 1) {
        // On false the method leaves without a redraw, which would replace the typed limits with
        // the grid's and lose what the user was about to correct.
        if (!data_.update_histogram(Text_grid_minimum->text().toStdString(), Text_grid_maximum->text().toStdString(),
                                    Combo_histogram_distribution->currentIndex()))
            return;
    } else {
        // Sets the box to match the distribution that the reset brings back.
        Combo_histogram_distribution->setCurrentIndex(static_cast<int>(DistributionStyle::FromGrid));
        data_.reset_histogram();
    }
    draw_histogram();
}

// Restores the toolbar and hides the graph and the panel before any reload, so the panel is
// already closed while the grid is loaded.
void Frame_histogram::Command_done_histogram_Click() {
    data_.host.set_toolbar_visible(true);
    if (qrgraph_histogram && qrgraph_histogram->widget()) qrgraph_histogram->widget()->setVisible(false);
    data_.host.set_panel_visible(ViewerDataHost::Panel::histogram, false);
    setVisible(false);
    // The flag is read here and cleared right after, so the next Done without changes does not
    // load the grid again.
    if (data_.histogram.changed) data_.LoadGrid(false);
    data_.histogram.changed = false;
}

void Frame_histogram::Text_num_bins_Change() {
    const auto value = base::try_CDbl(Text_num_bins->text().toStdString());
    // Runs on each keystroke and waits for a usable number: typing 128 passes 1 and 12 without a
    // draw and draws at 128. An empty or unreadable text is ignored, leaving the last graph in
    // place.
    if (value && *value >= 32) draw_histogram();
}

// Writes the pointer's place on the graph to the host's status bar. Panels 6 and 7 are emptied in
// both cases; a flag other than 0 also clears panels 1 to 3, so no old reading is left behind.
void Frame_histogram::histogram_graph_position(long flag, double x, double y) {
    ViewerDataHost& host = data_.host;
    host.set_status_panel_text(6, "");
    host.set_status_panel_text(7, "");
    if (flag != 0) {
        for (int panel : {1, 2, 3}) host.set_status_panel_text(panel, "");
        return;
    }
    host.set_status_panel_text(1, base::Format(x, "0.0"));
    host.set_status_panel_text(2, base::Format(y, "0.0"));
    // Works from the lower limit, the bin width and the cumulative counts together, so these three
    // must describe the same histogram.
    host.set_status_panel_text(3, histogram_readout_percent(x, data_.grid.R(14), data_.histogram.bin_width,
                                                            data_.histogram.cumulative));
}

} // namespace Tessaly
