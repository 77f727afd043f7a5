// GridViewer's data side: the members that assign, render, colour, equalise
// and save the grid or image shown, forwarded to the GridViewerData that does
// the work; the control's half of that work's host interface; and the panels
// and menus the data side adds to the control.
#include "gridview/viewer/GridViewer.h"

#include "gridview/coordsys/Module_projections_coordsys.h"
#include "gridview/data/Frame_colour_table.h"
#include "gridview/data/Frame_details.h"
#include "gridview/data/Frame_histogram.h"
#include "gridview/data/GridViewerData.h"
#include "gridview/data/GridViewerMenus.h"
#include "gridview/data/HistogramGraph.h"
#include "gridview/data/HistogramShapes.h"
#include "gridview/data/ViewerDataHost.h"
#include "gridview/data/ViewerLibraryState.h"
#include "gridview/viewer/Grapher.h"
#include "gridview/viewer/PictureBox.h"
#include "gridview/viewer/ViewerGeorefSettings.h"

#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

// The histogram panel's graph: the viewer's plot widget in the role
// qrgraph_histogram (bars, no zoom, the null value and marker size of its
// design settings).
class HistogramGrapher final : public Tessaly::HistogramGraph {
public:
    // The plot widget is created without a parent, so nothing in this class deletes it; it relies
    // on the panel that places it to take ownership.
    HistogramGrapher() : graph_(new Tessaly::Grapher) {
        graph_->setcharttype(Tessaly::Grapher::kChartBars);
        graph_->setzoomenabled(false);
        graph_->setdatanull(-999);
        graph_->setmarkersize(35);
    }
    // Gives the concrete widget, which connect_data_side needs for the PointerPosition signal; the
    // HistogramGraph interface exposes only a plain QWidget.
    Tessaly::Grapher* grapher() const { return graph_; }
    QWidget* widget() override { return graph_; }
    void set_data(const std::vector<double>& x, const std::vector<double>& y) override {
        int32_t flag = 0;
        graph_->SetData(flag, x, y);
    }
    void set_x_axis(double minimum, double maximum, double step) override {
        graph_->setxaxismin(minimum);
        graph_->setxaxismax(maximum);
        graph_->setxaxisstep(step);
    }
    void set_y_axis(double minimum, double maximum, double step) override {
        graph_->setyaxismin(minimum);
        graph_->setyaxismax(maximum);
        graph_->setyaxisstep(step);
    }
    void redraw() override {
        graph_->Draw();
        graph_->Redraw(0);
    }

private:
    Tessaly::Grapher* graph_;  // owned by the panel once it takes the widget
};

} // namespace

// The control's side of the data side's host interface: each need answered
// by the control's own operation of that name.
class GridViewer::DataHost final : public Tessaly::ViewerDataHost {
public:
    // Holds only a reference. The viewer owns this host through data_host_, so the viewer outlives
    // it.
    explicit DataHost(GridViewer& viewer) : v_(viewer) {}

    void Refresh() override { v_.Refresh(); }
    void repaint_view() override { v_.repaint_view(); }
    void show_image_view() override { v_.show_image_view(); }
    void reset_zoom_scale() override { v_.view_.zoom_scale = 0; }
    void set_picture_layout_using_grid_limits(const std::array<double, 4>& limits) override {
        v_.set_picture_layout_using_grid_limits(limits);
    }
    void set_cursor_mode(bool from_user, int16_t code) override { v_.set_cursor_mode(from_user, code); }
    void release_memory_dcs() override { v_.release_memory_dcs(); }
    void stop_repaint_timer() override { v_.Timer_repaint->stop(); }
    void clear_picture_grid() override { v_.clear_picture(); }
    // Any pointer other than the hourglass gives the cross, so there is no way back to the default
    // arrow through this call.
    void set_picture_pointer(Pointer pointer) override {
        v_.Picture_grid->setCursor(pointer == Pointer::hourglass ? Qt::WaitCursor : Qt::CrossCursor);
    }
    // The widgets, the shown flag and the handle are reset together, so that the flag never claims
    // a profile whose widgets are hidden here.
    void close_profile_display() override {
        v_.Graph_profile->setVisible(false);
        v_.Picture_profile->setVisible(false);
        v_.profile_shown = false;
        v_.profile_handle = 0;
    }
    void forget_profile_line() override {
        constexpr double kUnset = -99999;
        // The line's two ends sit at indices 1 and 2; index 0 is left alone.
        for (int k : {1, 2}) {
            v_.profile_.profile_x[static_cast<size_t>(k)] = kUnset;
            v_.profile_.profile_y[static_cast<size_t>(k)] = kUnset;
        }
    }
    bool clearing_all() const override { return v_.clearing_all; }
    void PropertyChanged(const std::string& name) override { emit v_.PropertyChanged(QString::fromStdString(name)); }

    // QWidget::isVisible is also false while a parent is hidden, so a panel that was switched on
    // still counts as not visible until the control itself is on screen.
    bool panel_visible(Panel panel) const override {
        const QWidget* frame = frame_of(panel);
        return frame && frame->isVisible();
    }
    void set_panel_visible(Panel panel, bool visible) override {
        QWidget* frame = frame_of(panel);
        if (!frame) return;
        frame->setVisible(visible);
        // The panels are siblings that may overlap other children of the control; raising puts the
        // one just shown on top.
        if (visible) frame->raise();
    }
    void open_histogram_panel() override {
        if (v_.Frame_histogram) v_.Frame_histogram->open_panel(v_.size(), v_.StatusBar_coords->height());
    }
    void details_boxes_changed() override {
        if (v_.Frame_details) v_.Frame_details->show_boxes();
    }
    void set_toolbar_visible(bool visible) override { v_.Toolbar_Kestrin->setVisible(visible); }
    void set_status_panel_text(int panel, const std::string& text) override { v_.set_panel(panel, text); }
    // The progress bar and the status bar take turns: one is shown exactly when the other is
    // hidden. The value goes back to 0 on both showing and hiding, so a new run never starts from
    // the percentage of the last one.
    void show_progress_bar(bool show) override {
        v_.ProgressBar->setValue(0);
        v_.ProgressBar->setVisible(show);
        v_.StatusBar_coords->setVisible(!show);
        if (show) v_.ProgressBar->raise();
    }
    void set_progress_value(int percent) override { v_.ProgressBar->setValue(percent); }
    QWidget* dialog_parent() override { return &v_; }

private:
    // Looks the panel up at each call rather than storing pointers, because the host is created
    // before the panels and outlives them. A null result means there is no panel, and the callers
    // must test for it.
    QWidget* frame_of(Panel panel) const {
        switch (panel) {
        case Panel::colour_table: return v_.Frame_colour_table;
        case Panel::histogram: return v_.Frame_histogram;
        case Panel::details: return v_.Frame_details;
        }
        return nullptr;
    }
    GridViewer& v_;
};

// The order matters: connect_data_side dereferences mnuPopup, so the controls must exist by then,
// and Initialize runs last, when the data side's entries are already filled in.
GridViewer::GridViewer(QWidget* parent) : QWidget(parent) {
    build_controls();
    connect_data_side();
    Initialize();
}

// Terminate runs while the data side is still connected; only afterwards are the panels and the
// data object taken down.
GridViewer::~GridViewer() {
    Terminate();
    disconnect_data_side();
}

// Builds the data side from the inside out: the host first, since GridViewerData takes it, then
// the data object, then the panels and menus that refer to it, and last the entries through which
// the rest of the control calls it. disconnect_data_side undoes this.
void GridViewer::connect_data_side() {
    data_host_ = std::make_unique<DataHost>(*this);
    // The getters further down read grid_ and colour_ directly, the same two members handed over
    // here, while the setters go through data_.
    data_ = std::make_unique<Tessaly::GridViewerData>(grid_, colour_, *data_host_);

    auto graph = std::make_unique<HistogramGrapher>();
    // Taken now because the unique_ptr is moved away before the signal is connected; the widget
    // itself does not move.
    Tessaly::Grapher* grapher = graph->grapher();
    Frame_histogram = new Tessaly::Frame_histogram(*data_, graph.get(), this);
    // The panel was given the bare pointer, so the wrapper has to live at least as long as the
    // panel. Moving the unique_ptr leaves the object's address unchanged.
    histogram_graph_ = std::move(graph);
    // With the panel as context object, Qt drops the connection when the panel is deleted, so the
    // lambda cannot run on a deleted panel.
    connect(grapher, &Tessaly::Grapher::PointerPosition, Frame_histogram,
            [this](int32_t* flag, double* x, double* y) { Frame_histogram->histogram_graph_position(*flag, *x, *y); });
    Frame_colour_table = new Tessaly::Frame_colour_table(*data_, this);
    Frame_details = new Tessaly::Frame_details(*data_, this);
    // A child widget would otherwise appear together with its parent, so the panels are hidden
    // explicitly until they are asked for. The casts give the list the single element type it
    // needs.
    for (QWidget* frame : {static_cast<QWidget*>(Frame_histogram), static_cast<QWidget*>(Frame_colour_table),
                           static_cast<QWidget*>(Frame_details)})
        frame->setVisible(false);

    Tessaly::add_data_menus(*mnuPopup, *data_);

    // These lambdas look up data_ when they are called, not now; they are usable only until
    // disconnect_data_side clears them.
    data_side_.LoadGrid = [this](bool doReload) { return data_->LoadGrid(doReload); };
    data_side_.ClearGrid = [this] { data_->ClearGrid(); };
    data_side_.set_gridfile = [this](const std::string& name) { data_->setgridfile(name); };
    data_side_.layout_panels = [this](int w, int h) {
        Frame_details->place_in(QSize(w, h));
        // A hidden toolbar takes no room: with a 40 pixel wide toolbar the colour table is given
        // 40 when it is visible and 0 when it is not. The layout has to run again after the
        // toolbar is switched for the panel to follow.
        const int toolbar_width = Toolbar_Kestrin->isVisible() ? Toolbar_Kestrin->width() : 0;
        Frame_colour_table->place_in(toolbar_width, StatusBar_coords->y(), w);
        Frame_histogram->place_in(QSize(w, h), StatusBar_coords->height());
    };
    data_side_.details_resize_width = [this] {
        // The resize handle may be absent, and its width then counts as 0.
        return Frame_details->Frame_details_resize ? Frame_details->Frame_details_resize->width() : 0;
    };
    data_side_.hide_panels = [this] {
        Frame_histogram->setVisible(false);
        Frame_details->setVisible(false);
        Frame_colour_table->setVisible(false);
    };
    // The georeferencing values every viewer of the library shares: read at
    // each control's start and written at its end.
    data_side_.read_shared_settings = [] {
        auto& library = Tessaly::viewer_library_state();
        // The three values go straight into state shared by the whole library, so starting another
        // viewer reads them again for every viewer in the process.
        Tessaly::read_viewer_georef_settings(Module_projections::coordsys_state().viewer_epsg_code,
                                             library.ermapper_datum, library.ermapper_projection);
    };
    // Must pass the same three values in the same order as the read entry above; neither lambda
    // captures the viewer.
    data_side_.save_shared_settings = [] {
        const auto& library = Tessaly::viewer_library_state();
        Tessaly::save_viewer_georef_settings(Module_projections::coordsys_state().viewer_epsg_code,
                                             library.ermapper_datum, library.ermapper_projection);
    };
}

void GridViewer::disconnect_data_side() {
    // The panels hold the data side by reference: they go before it does.
    delete Frame_histogram;
    delete Frame_colour_table;
    delete Frame_details;
    // Nulling the pointers makes the host's panel calls do nothing from here on, should the data
    // object still make one while it is being destroyed.
    Frame_histogram = nullptr;
    Frame_colour_table = nullptr;
    Frame_details = nullptr;
    // The entries go before data_ because their lambdas dereference it.
    data_side_ = DataSideEntries{};
    // data_host_ is left standing here, so the host outlives the data object that was given it.
    data_.reset();
}

// ---------------------------------------------------------------- members

std::string GridViewer::gridfile() const { return grid_.gridfile; }
// Goes through the entry table, unlike most setters here, so it works only between
// connect_data_side and disconnect_data_side.
void GridViewer::setgridfile(const std::string& path) { data_side_.set_gridfile(path); }
void GridViewer::ClearGrid() { ClearGrid_entry(); }

void GridViewer::GetGridLimits(float& xmin, float& xmax, float& dx, int32_t& nx, float& ymin, float& ymax, float& dy,
                               int32_t& ny, float& zmin, float& zmax, float& znull, int32_t& ierr) {
    data_->GetGridLimits(xmin, xmax, dx, nx, ymin, ymax, dy, ny, zmin, zmax, znull, ierr);
}

void GridViewer::GetGridLimitsD(double& xmin, double& xmax, double& dx, int32_t& nx, double& ymin, double& ymax,
                                double& dy, int32_t& ny, float& zmin, float& zmax, float& znull, int32_t& ierr) {
    data_->GetGridLimitsD(xmin, xmax, dx, nx, ymin, ymax, dy, ny, zmin, zmax, znull, ierr);
}

// LoadGrid and ClearGrid are forwarded to the control's own _entry members rather than to data_
// directly; keep that path when changing either.
int32_t GridViewer::LoadGrid(bool doReload) { return LoadGrid_entry(doReload); }
int32_t GridViewer::MaxCells() const { return grid_.MaxCells; }
void GridViewer::setMaxCells(int32_t value) { data_->setMaxCells(value); }

void GridViewer::GetGridValues(int32_t nx, std::span<const float> xvec, std::span<const float> yvec,
                               std::span<float> ZVec, int32_t& ierr) {
    data_->GetGridValues(nx, xvec, yvec, ZVec, ierr);
}

// Differs from GetGridValues in the precision of the positions only; the grid values come back in
// single precision from both.
void GridViewer::GetGridValueD(int32_t nx, std::span<const double> xvec, std::span<const double> yvec,
                               std::span<float> ZVec, int32_t& ierr) {
    data_->GetGridValueD(nx, xvec, yvec, ZVec, ierr);
}

void GridViewer::DefineColourMap(int32_t ncol, const Tessaly::ColourTableRows& tableValues, int32_t& ierr) {
    data_->DefineColourMap(ncol, tableValues, ierr);
}

void GridViewer::GetColourMap(int32_t& ncol, Tessaly::ColourTableRows& tableValues, int32_t& ierr) {
    data_->GetColourMap(ncol, tableValues, ierr);
}

int32_t GridViewer::ColourMap() const { return colour_.ColourMap; }
void GridViewer::setColourMap(int32_t value) { data_->setColourMap(value); }
std::string GridViewer::ColourMapFile() const { return colour_.ColourMapFile; }
void GridViewer::setColourMapFile(const std::string& path) { data_->setColourMapFile(path); }
bool GridViewer::HistogramEqualise() const { return colour_.HistogramEqualise; }
void GridViewer::setHistogramEqualise(bool value) { data_->setHistogramEqualise(value); }
bool GridViewer::InvertColour() const { return colour_.InvertColour; }
void GridViewer::setInvertColour(bool value) { data_->setInvertColour(value); }
bool GridViewer::SunIlluminated() const { return colour_.SunIlluminated; }
void GridViewer::setSunIlluminated(bool value) { data_->setSunIlluminated(value); }

// This and the next three tables come from free functions that receive only the caller's
// arguments, so neither data_ nor the viewer's colour state is involved.
void GridViewer::DefineElevationTable(int32_t& ncol, Tessaly::ColourTableRows& tableValues) {
    Tessaly::DefineElevationTable(ncol, tableValues);
}
void GridViewer::DefineGreyTable(int32_t& ncol, Tessaly::ColourTableRows& tableValues) {
    Tessaly::DefineGreyTable(ncol, tableValues);
}
void GridViewer::DefineRainbowTable(int32_t& ncol, Tessaly::ColourTableRows& tableValues) {
    Tessaly::DefineRainbowTable(ncol, tableValues);
}
void GridViewer::DefineSeismicTable(int32_t& ncol, Tessaly::ColourTableRows& tableValues) {
    Tessaly::DefineSeismicTable(ncol, tableValues);
}

void GridViewer::SaveHistogram() { data_->SaveHistogram(); }
void GridViewer::ReadHistogram(int32_t& ierr) { data_->ReadHistogram(ierr); }
void GridViewer::DefineHistogramFile(const std::string& HistFile, int32_t& ierr) {
    data_->DefineHistogramFile(HistFile, ierr);
}
void GridViewer::GetHistogramFile(const std::string& HistFile, int32_t& ierr) {
    data_->GetHistogramFile(HistFile, ierr);
}
void GridViewer::GetHistogram(float& grmin, float& grmax, std::span<int32_t> cumHist, int32_t& ierr) {
    data_->GetHistogram(grmin, grmax, cumHist, ierr);
}
void GridViewer::DefineHistogram(float& grmin, float& grmax, std::span<const int32_t> cumHist, int32_t& ierr) {
    data_->DefineHistogram(grmin, grmax, cumHist, ierr);
}
// Also free of viewer state. For an empty range it sets zstep to 1 and leaves zmin and zmax as the
// caller passed them.
void GridViewer::SetPlotSteps(float& datamin, float& datamax, int32_t& nlmax, float& zstep, float& zmin,
                              float& zmax) {
    Tessaly::SetPlotSteps(datamin, datamax, nlmax, zstep, zmin, zmax);
}
void GridViewer::DefineOutputGridFileName(const std::string& fname) { data_->DefineOutputGridFileName(fname); }
