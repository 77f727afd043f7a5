#pragma once
// Test support of the GridViewer's view side: access to the control's private
// state, a bitmap surface over an image held by the test, and a viewer shown
// in a window with a test grid "loaded" the way LoadGrid leaves it (header
// arrays, bitmap file and surface, the fit to the cell-edge extent).
#include "gridview/viewer/Grapher.h"
#include "gridview/viewer/GridViewer.h"
#include "gridview/viewer/PictureBox.h"

#include "testsupport/TempDir.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>
#include <string>
#include <vector>

struct GridViewerTestAccess {
    static Tessaly::ViewState& view(GridViewer& v) { return v.view_; }
    static Tessaly::GraphicsItemStore& store(GridViewer& v) { return v.store_; }
    static Tessaly::RubberBand& rubber(GridViewer& v) { return v.rubber_; }
    static Tessaly::WindowSurface& window(GridViewer& v) { return v.window_surface_; }
    static std::optional<QImage>& view_dc(GridViewer& v) { return v.view_dc; }
    static std::optional<QImage>& buffer_dc(GridViewer& v) { return v.buffer_dc; }
    static Tessaly::ProfileLine& profile(GridViewer& v) { return v.profile_; }
    static Tessaly::ProfileSamples& samples(GridViewer& v) { return v.samples_; }
    static bool& profile_shown(GridViewer& v) { return v.profile_shown; }
    static int32_t& cursor_mode(GridViewer& v) { return v.cursor_mode; }
    static bool& quick_action(GridViewer& v) { return v.quick_action; }
    static bool& line_in_progress(GridViewer& v) { return v.line_in_progress; }
    static std::array<double, 4>& drag_extent(GridViewer& v) { return v.drag_extent; }
    static std::array<float, 4>& drag_box(GridViewer& v) { return v.drag_box; }
    static std::array<int32_t, 2>& handle_last_pixel(GridViewer& v) { return v.handle_last_pixel; }
    static int32_t& profile_handle(GridViewer& v) { return v.profile_handle; }
    static bool& profile_marker_shown(GridViewer& v) { return v.profile_marker_shown; }
    static std::array<float, 2>& profile_marker(GridViewer& v) { return v.profile_marker; }
    static bool& batch_drawing(GridViewer& v) { return v.batch_drawing; }
    static GridViewer::DataSideEntries& data_side(GridViewer& v) { return v.data_side_; }
    static Tessaly::PictureBox* picture(GridViewer& v) { return v.Picture_grid; }
    static Tessaly::PictureBox* profile_picture(GridViewer& v) { return v.Picture_profile; }
    static Tessaly::Grapher* graph(GridViewer& v) { return v.Graph_profile; }
    static QToolBar* toolbar(GridViewer& v) { return v.Toolbar_Kestrin; }
    static QMenu* menu(GridViewer& v) { return v.mnuPopup; }
    static QTimer* repaint_timer(GridViewer& v) { return v.Timer_repaint; }
    static QTimer* resize_timer(GridViewer& v) { return v.Timer_resize; }
    static std::string panel(GridViewer& v, int k) { return v.panel(k); }
    static void set_panel(GridViewer& v, int k, const std::string& text) { v.set_panel(k, text); }
    static bool& drag_started(GridViewer& v) { return v.drag_started; }
    static void show_profile_panel(GridViewer& v, int32_t mode, int32_t x, int32_t y) {
        v.show_profile_panel(mode, x, y);
    }
    static void compute_profile(GridViewer& v) { v.compute_profile(); }
    static const Tessaly::CoordDisplayTransform& transform(GridViewer& v) { return v.coord_transform_; }
    static void repaint_view(GridViewer& v) { v.repaint_view(); }
    static void show_image_view(GridViewer& v) { v.show_image_view(); }
    static void fire_repaint_timer(GridViewer& v) { v.Timer_repaint_Timer(); }
    static void prepare_draw_buffer(GridViewer& v) { v.prepare_draw_buffer(); }
    static void layout_controls(GridViewer& v) { v.layout_controls(); }
    static void Picture_grid_Paint(GridViewer& v) { v.Timer_repaint->start(); }
    static void click_toolbar(GridViewer& v, const QString& key) { v.Toolbar_Kestrin_ButtonClick(key); }
    static void drop(GridViewer& v, const QStringList& files) { v.OLEDragDrop(files); }
    static void set_cursor_mode(GridViewer& v, bool menu, int16_t code) { v.set_cursor_mode(menu, code); }
    // The graph's pointer report: flag 0 over the plot area, else outside it.
    static void graph_position(GridViewer& v, double d, double value, int32_t flag = 0) {
        v.Graph_profile_position(&flag, &d, &value);
    }
    static void profile_picture_move(GridViewer& v, double x, double y) { v.Picture_profile_MouseMove(0, 0, x, y); }
    static void wheel(GridViewer& v, int16_t keys, int32_t delta, int32_t x, int32_t y) {
        v.handle_mouse_wheel(keys, delta, x, y);
    }
    static bool wheel_hooked(GridViewer& v) { return v.wheel_hooked_; }
    static void hook_wheel(GridViewer& v) { v.hook_window_proc(); }
    static void unhook_wheel(GridViewer& v) { v.unhook_window_proc(); }
    static void flush(GridViewer& v) { v.overlay_.end(); }
};

namespace gvtest {

// A bitmap surface over an image the test keeps: rows top first unless
// `bottom_up` (then the image holds the bitmap's rows from the bottom, as a
// BMP file does).
class ImageBitmapSurface final : public Tessaly::BitmapSurface {
public:
    ImageBitmapSurface(QImage image, bool bottom_up) : image_(std::move(image)), bottom_up_(bottom_up) {}
    bool valid() const override { return !image_.isNull(); }
    int32_t width() const override { return image_.width(); }
    int32_t height() const override { return image_.height(); }
    const QImage& rows_image() const override { return image_; }
    bool bottom_up() const override { return bottom_up_; }

private:
    QImage image_;
    bool bottom_up_;
};

// The test picture of an nx x ny grid: pixel (column, row from the top) gets a
// colour that names it.
inline QRgb colour_of(int column, int row_from_top) {
    return qRgb((column * 37) & 255, (row_from_top * 53) & 255, ((column + row_from_top) * 11) & 255);
}
QImage test_picture(int nx, int ny);

struct GridSpec {
    int nx = 40, ny = 30;
    double x0 = 1000, y0 = 5000, d = 10;  // first node and spacing
    double dy = 0;                        // the rows' spacing when not d
    double row_spacing() const { return dy > 0 ? dy : d; }
    bool bottom_up = true;
    bool bgr = false;                     // rows of 24 bits, as a 24-bit BMP file's
    bool working_grid = true;             // also write the working grid (readout, profile)
};

// A viewer in a shown top-level window whose "LoadGrid" entry puts the test
// grid in place as the data side's LoadGrid would.
class ShownViewer {
public:
    explicit ShownViewer(const GridSpec& spec = {}, QSize size = QSize(700, 500));
    ~ShownViewer();
    GridViewer& viewer() { return *viewer_; }
    // Pixel of a map point on Picture_grid, and back.
    QPoint pixel_of(double x, double y);
    void load();  // runs the LoadGrid entry (first display)
    std::vector<float> values;  // the working grid's values, rows from the south
    GridSpec spec;
    int load_calls = 0;
    int load_reload_false = 0;

private:
    testsupport::TempDir dir_;
    std::unique_ptr<QWidget> window_;
    GridViewer* viewer_ = nullptr;
};

// Waits for pending events and the view's timers.
void settle(int milliseconds = 0);

} // namespace gvtest
