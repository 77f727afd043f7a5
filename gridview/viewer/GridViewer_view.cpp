// GridViewer: view state, layout, rendering of the visible block, the timers,
// the clear members, zooms, the wheel, view limits, the display transform and
// the replay of another viewer's events.
#include "gridview/viewer/GridViewer.h"

#include "gridview/data/PanelGeometry.h"

#include "gridview/viewer/Grapher.h"
#include "gridview/viewer/PictureBox.h"

#include "common/foundation/Module_GDI_decalres.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "platform/UiServices.h"

#include <QPainter>

#include <cstring>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>

#include <cmath>
#include <vector>

using namespace Tessaly;

namespace {



// Copies `source` over `target` from the top left, pixel for pixel.
void copy_over(QImage& target, const QImage& source) {
    if (target.isNull() || source.isNull()) return;
    // Surfaces of one size and format (the usual case) are copied whole.
    if (target.size() == source.size() && target.format() == source.format() &&
        target.bytesPerLine() == source.bytesPerLine()) {
        // Equal row lengths are needed as well as equal sizes, since the whole block is copied
        // with its row padding.
        std::memcpy(target.bits(), source.constBits(), static_cast<size_t>(source.sizeInBytes()));
        return;
    }
    QPainter p(&target);
    // Source mode replaces pixels without blending. Where the source is smaller, the rest of the
    // target keeps its content; where it is larger, the excess is cut off.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), source);
}

// Nearest-neighbour reduction of `source` (rows of `rows`, bottom-up when
// `bottom_up`) onto `dest` of a 32-bit `target` that `dest` covers whole. A
// target pixel takes the cell under its centre: column source.left() +
// floor((x + 0.5) * w / dest_w), and likewise for rows counted from the
// block's top, exactly and in either row order. (Qt's scaled blits step in
// fixed point, and its mirrored one picks other rows at ties and runs at half
// the speed.) Answers false, drawing nothing, for a format it does not read.
bool reduce_block_nearest(const QImage& rows, const QRect& source, bool bottom_up, const QRect& dest,
                          QImage& target) {
    const bool bgr = rows.format() == QImage::Format_BGR888;
    if (!bgr && rows.format() != QImage::Format_RGB32) return false;
    // With dest over the whole target, x - dest.left() runs from 0 to less than dw, so each
    // computed column and row falls inside source. The caller must in turn keep source inside
    // rows.
    if (target.format() != QImage::Format_RGB32 || !dest.contains(target.rect())) return false;
    const int64_t sw = source.width(), sh = source.height(), dw = dest.width(), dh = dest.height();
    // Columns are worked out once and reused for each row. Doubling both sides expresses the half
    // pixel in integers: with source.left() = 100, sw = 10 and dw = 4, x = 0 gives 100 + 10 / 8 =
    // 101 and x = 3 gives 100 + 70 / 8 = 108. The 64-bit type keeps the product from overflowing.
    std::vector<int> column(static_cast<size_t>(target.width()));
    for (int x = 0; x < target.width(); ++x)
        column[static_cast<size_t>(x)] =
            source.left() + static_cast<int>((2 * static_cast<int64_t>(x - dest.left()) + 1) * sw / (2 * dw));
    for (int y = 0; y < target.height(); ++y) {
        const int from_top = static_cast<int>((2 * static_cast<int64_t>(y - dest.top()) + 1) * sh / (2 * dh));
        // QRect::bottom() is the last row inside the rectangle, so for rows 20 to 29 from_top = 0
        // gives row 29 when bottom-up and row 20 otherwise.
        const int row = bottom_up ? source.bottom() - from_top : source.top() + from_top;
        const uchar* in = rows.constScanLine(row);
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        if (bgr) {
            for (int x = 0; x < target.width(); ++x) {
                const uchar* p = in + 3 * static_cast<size_t>(column[static_cast<size_t>(x)]);
                out[x] = qRgb(p[2], p[1], p[0]);
            }
        } else {
            const auto* px = reinterpret_cast<const QRgb*>(in);
            // The top byte of an RGB32 pixel is expected to be 0xff, so it is set here whatever
            // the source holds.
            for (int x = 0; x < target.width(); ++x) out[x] = px[column[static_cast<size_t>(x)]] | 0xff000000u;
        }
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- sizes and paint

int GridViewer::picture_scale_width() const {
    return Picture_grid->width();
}

int GridViewer::picture_scale_height() const {
    return Picture_grid->height();
}

int GridViewer::twips_to_pixels(double twips) {
    return Tessaly::twips_to_pixels(twips);
}

void GridViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    control_Paint();
}

void GridViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    control_Paint();
}

// The control's Paint: a size other than the last layout's is laid out 100 ms
// after the last such paint; the same size repaints the view.
void GridViewer::control_Paint() {
    if (width() == laid_out_width && height() == laid_out_height) {
        repaint_view();
    } else {
        Timer_resize->start();
    }
}

void GridViewer::Timer_resize_Timer() {
    Timer_resize->stop();
    layout_controls();
}

void GridViewer::Timer_repaint_Timer() {
    Timer_repaint->stop();
    if (!do_updates_ || !buffer_dc) return;
    overlay_.end();
    // The buffer's pixels replace those of the window surface, so a mark drawn straight on the
    // window, such as the selection box, does not survive this copy.
    copy_over(window_surface_.image, *buffer_dc);
    present_window_surface();
}

void GridViewer::present_window_surface() {
    Picture_grid->update();
}

void GridViewer::clear_picture() {
    overlay_.end();
    window_surface_.image.fill(Qt::white);
    present_window_surface();
}

// ---------------------------------------------------------------- layout

void GridViewer::layout_controls() {
    const int w = width(), h = height();
    if (w == laid_out_width && h == laid_out_height) return;
    // A child reports itself hidden while the control is not shown, so before the first show the
    // toolbar's width is reserved anyway. Only a toolbar hidden in a visible control gives up its
    // width.
    const int toolbar_width = Toolbar_Kestrin->isVisible() || !isVisible() ? Toolbar_Kestrin->sizeHint().width() : 0;
    const int status_height = StatusBar_coords->sizeHint().height();
    const int details_width = data_side_.details_resize_width ? data_side_.details_resize_width() : 0;
    Toolbar_Kestrin->setGeometry(0, 0, toolbar_width, std::max(0, h - status_height));
    StatusBar_coords->setGeometry(0, h - status_height, w, status_height);
    // The height test holds exactly when h is greater than status_height: with a status bar of 20,
    // h = 21 gives 20 + 0 < 21 and h = 20 fails. In a control too low, or no wider than the
    // details panel, the picture keeps its former geometry and surface.
    if (w > details_width && status_height + (h - status_height) / 2 < h) {
        Picture_grid->setGeometry(toolbar_width, 0, std::max(1, w - toolbar_width), std::max(1, h - status_height));
        const int sw = picture_scale_width(), sh = picture_scale_height();
        if (view_.pixel_size > 0) follow_picture_resize(view_, sw, sh);
        overlay_.end();
        if (window_surface_.image.size() != QSize(sw, sh)) {
            window_surface_.image = QImage(sw, sh, QImage::Format_RGB32);
            window_surface_.image.fill(Qt::white);
        }
    }
    ProgressBar->setGeometry(0, h - ProgressBar->sizeHint().height(), w, ProgressBar->sizeHint().height());
    if (data_side_.layout_panels) data_side_.layout_panels(w, h);
    const int panel_height = twips_to_pixels(kProfilePanelTwips);
    const QRect panel(Picture_grid->x(), Picture_grid->height() - panel_height, w - toolbar_width, panel_height);
    Graph_profile->setGeometry(panel);
    Picture_profile->setGeometry(panel);
    if (profile_shown && !grid_.image_is_raster) {
        Graph_profile->Draw();
        Graph_profile->Redraw(0);
    }
    // The size is noted before the repaint below, because repaint_view comes back to
    // layout_controls while the sizes differ. It also makes a nested call for the same size return
    // at once.
    laid_out_width = w;
    laid_out_height = h;
    if (grid_.image_shown) {
        Tessaly::set_picture_layout_using_grid_limits(view_, view_.layout_extent, picture_scale_width(),
                                                      picture_scale_height());
        fit_visible_window(view_);
        // The memory images were made for the former picture size; render_visible_image and
        // prepare_draw_buffer make them anew. The view is laid out and fitted before that, since
        // the new images take their size from it.
        release_memory_dcs();
        Timer_repaint->stop();
        clear_picture();
        if (!grid_.bitmap_file.empty()) {
            repaint_view();
        } else {
            LoadGrid_entry(false);
        }
    }
    platform::ui().process_events();
}

void GridViewer::show_image_view() {
    Toolbar_Kestrin_ButtonClick("select");
    if (data_side_.hide_panels) data_side_.hide_panels();
    Graph_profile->setVisible(false);
    Picture_profile->setVisible(false);
    profile_shown = false;
    profile_handle = 0;
    Toolbar_Kestrin->setVisible(true);
    platform::ui().process_events();
    layout_controls();
}

void GridViewer::repaint_view() {
    if (width() == laid_out_width && height() == laid_out_height) {
        // The raster is drawn first, since redraw_graphics_items puts the items over a buffer
        // restored from it. On a changed size layout_controls takes over and may call back here
        // once it has noted the new size.
        render_visible_image();
        redraw_graphics_items();
    } else {
        layout_controls();
    }
}

void GridViewer::set_picture_layout_using_grid_limits(const std::array<double, 4>& newGridLimits) {
    // The qualified name is needed to reach the free function, which the member of the same name
    // hides here.
    Tessaly::set_picture_layout_using_grid_limits(view_, newGridLimits, picture_scale_width(),
                                                  picture_scale_height());
}

// ---------------------------------------------------------------- rendering

void GridViewer::render_visible_image() {
    // Pending events are handled before any state is read, because their handlers can change the
    // view or the grid.
    platform::ui().process_events();
    if (!profile_shown) rubber_.clear();
    if (!do_updates_) return;
    const auto& r = grid_.real_header;
    const int32_t nx = grid_.I(8), ny = grid_.I(9);
    // The conditions are written as !(a > b), so a value that is not a number is refused too. The
    // first four header values are the limits, the next two the cell sizes.
    if (!(r[1] > r[0] && r[3] > r[2] && r[4] > 0 && r[5] > 0) || nx <= 0 || ny <= 0) return;
    if (grid_.bitmap_file.empty() || Module_QORVBUtils::file_exists(grid_.bitmap_file).empty()) return;
    if (!grid_.bitmap_dc || !grid_.bitmap_dc->valid()) return;
    const auto block = visible_block(view_, {r[0], r[1], r[2], r[3], r[4], r[5]}, nx, ny);
    if (!block) return;
    const int w = view_.picture_width, h = view_.picture_height;
    if (w <= 0 || h <= 0) return;
    overlay_.end();
    // view_dc and background_dc are made together and dropped together in release_memory_dcs, so
    // testing one is enough. They keep their size until then, which is why a new layout has to
    // release them.
    if (!view_dc) {
        view_dc = QImage(w, h, QImage::Format_RGB32);
        background_dc = QImage(w, h, QImage::Format_RGB32);
        view_dc->fill(Qt::white);
        background_dc->fill(Qt::white);
        clear_picture();
    }
    // The block's rows counted from the top of the bitmap, drawn mirrored when
    // the bitmap keeps its rows bottom-up.
    const QImage& rows = grid_.bitmap_dc->rows_image();
    // Grid rows count from the bottom, source_top from the top of the bitmap. With ny = 100, r0 =
    // 40 and r1 = 89, source_top is 10 and source_h is 50.
    const int source_x = block->c0, source_top = ny - 1 - block->r1;
    const int source_w = block->c1 - block->c0 + 1, source_h = block->r1 - block->r0 + 1;
    const bool bottom_up = grid_.bitmap_dc->bottom_up();
    // For a bottom-up bitmap of 100 rows the same block starts at stored row 100 - 10 - 50 = 40,
    // which is r0 again.
    QRect source(source_x, bottom_up ? rows.height() - source_top - source_h : source_top, source_w, source_h);
    // A bitmap smaller than the header says gives a smaller or empty source, and reading stays
    // within its rows.
    source &= rows.rect();
    const int left = round_pixel(block->left), top = round_pixel(block->top);
    const int dest_w = round_pixel(block->right - block->left), dest_h = round_pixel(block->bottom - block->top);
    // The white background shows only where the block leaves the picture
    // uncovered: a block over the whole picture overwrites every pixel.
    const bool covered = !source.isEmpty() && QRect(left, top, dest_w, dest_h).contains(view_dc->rect());
    if (!covered) copy_over(*view_dc, *background_dc);
    if (!source.isEmpty() && dest_w > 0 && dest_h > 0) {
        const QRect dest(left, top, dest_w, dest_h);
        const bool reduced = static_cast<int64_t>(source.width()) * source.height() >
                             static_cast<int64_t>(dest_w) * dest_h;
        // A reduced block over the whole picture (the usual zoomed-in view of a
        // large grid) is sampled directly; the rest goes through QPainter.
        if (!(covered && reduced && reduce_block_nearest(rows, source, bottom_up, dest, *view_dc))) {
            QPainter p(&*view_dc);
            // The transform maps y to 2 * top + dest_h - y and so turns dest over onto itself:
            // with top = 10 and dest_h = 100, y = 10 goes to 110 and 110 to 10.
            if (bottom_up) p.setTransform(QTransform(1, 0, 0, -1, 0, 2.0 * top + dest_h));
            p.drawImage(dest, rows, source);
        }
    }
    // view_dc holds the raster alone. prepare_draw_buffer copies it under the items, so they can
    // be redrawn without sampling the bitmap again.
    copy_over(window_surface_.image, *view_dc);
    present_window_surface();
    prepare_draw_buffer();
}

void GridViewer::release_memory_dcs() {
    // The overlay may still point at buffer_dc, so it is moved to the window surface before the
    // buffer is freed.
    overlay_.set_target(&window_surface_.image, true);
    overlay_.end();
    view_dc.reset();
    buffer_dc.reset();
    background_dc.reset();
}

void GridViewer::prepare_draw_buffer() {
    // While updates are off nothing is drawn into the buffer, its restoring included.
    if (!do_updates_) return;
    overlay_.end();
    // A buffer made before the picture had its size (or for another size) is
    // made again at the picture's size.
    const int w = view_.picture_width > 0 ? view_.picture_width : std::max(1, picture_scale_width());
    const int h = view_.picture_height > 0 ? view_.picture_height : std::max(1, picture_scale_height());
    if (buffer_dc && buffer_dc->size() != QSize(w, h)) {
        overlay_.set_target(&window_surface_.image, true);
        buffer_dc.reset();
    }
    if (!buffer_dc) {
        buffer_dc = QImage(w, h, QImage::Format_RGB32);
        buffer_dc->fill(Qt::white);
        batch_drawing = false;
    }
    // A copy still pending would put the buffer on the window without its items, as the restored
    // buffer holds the raster alone.
    Timer_repaint->stop();
    if (view_dc) copy_over(*buffer_dc, *view_dc);
    overlay_.set_target(&*buffer_dc, false);
}

// ---------------------------------------------------------------- clear members

void GridViewer::ClearAll() {
    // Members that test the flag, such as DeleteGraphics, do not repaint a half-cleared view. Each
    // of the two steps has its own catch, so a failure in one neither stops the other nor leaves
    // clearing_all set.
    clearing_all = true;
    try {
        ClearGrid_entry();
    } catch (...) {
    }
    try {
        DeleteGraphics();
    } catch (...) {
    }
    display_limits_ = {};
    coord_transform_.on = false;
    clear_picture();
    rubber_.clear();
    clearing_all = false;
}

void GridViewer::ClearDXF() {
    dxf_file_.clear();
    if (!clearing_all) Refresh();
}

void GridViewer::ClearShape() {
    shape_file_.clear();
    if (!clearing_all) Refresh();
}

void GridViewer::ClearCoordDisplayTransform() {
    coord_transform_.on = false;
}

// ---------------------------------------------------------------- zoom

void GridViewer::zoom_to_full_extent() {
    // mouse_busy guards against overlap: a zoom that arrives while another is running, for
    // instance through the events handled during the render, is dropped.
    if (!grid_.image_shown || grid_.mouse_busy) return;
    grid_.mouse_busy = true;
    const MapRect extent = view_.layout_extent;
    view_.zoom_scale = 0;
    Tessaly::set_picture_layout_using_grid_limits(view_, extent, picture_scale_width(), picture_scale_height());
    view_.view_centre_x = (view_.visible_window[kXmin] + view_.visible_window[kXmax]) / 2;
    view_.view_centre_y = (view_.visible_window[kYmin] + view_.visible_window[kYmax]) / 2;
    repaint_view();
    cursor_mode = CursorModeSelect;
    quick_action = false;
    grid_.mouse_busy = false;
}

void GridViewer::zoom_to_scale(bool, double& scale, double cx, double cy) {
    zoom_to_scale_window(view_, scale, cx, cy);
    repaint_view();
}

void GridViewer::wheel_zoom(bool user_event, int16_t, int32_t delta, int32_t x, int32_t y) {
    if (!grid_.image_shown || grid_.mouse_busy) return;
    grid_.mouse_busy = true;
    // The step is worked out from the view as it is before the zoom, with x and y in pixels of the
    // picture.
    const WheelStep step = wheel_step(view_, user_event, delta, x, y);
    view_.cursor_x = step.map_x;
    view_.cursor_y = step.map_y;
    double zoom = step.zoom;
    zoom_to_scale(user_event, zoom, step.centre_x, step.centre_y);
    // A wheel zoom ends a line or drag in progress, whose stored pixel positions belong to the
    // former scale.
    cursor_mode = CursorModeSelect;
    line_in_progress = false;
    drag_started = false;
    grid_.mouse_busy = false;
}

// ---------------------------------------------------------------- wheel

void GridViewer::hook_window_proc() {
    if (wheel_hooked_) return;
    // The control's own window: a wheel turned over the picture (which takes no
    // wheel of its own) arrives here.
    installEventFilter(this);
    wheel_hooked_ = true;
}

void GridViewer::unhook_window_proc() {
    if (!wheel_hooked_) return;
    removeEventFilter(this);
    wheel_hooked_ = false;
}

bool GridViewer::eventFilter(QObject* watched, QEvent* event) {
    if (wheel_hooked_ && event->type() == QEvent::Wheel && watched == this) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        int16_t keys = 0;  // the wheel message's key flags
        if (wheel->buttons() & Qt::LeftButton) keys |= 0x1;
        if (wheel->buttons() & Qt::RightButton) keys |= 0x2;
        if (wheel->modifiers() & Qt::ShiftModifier) keys |= 0x4;
        if (wheel->modifiers() & Qt::ControlModifier) keys |= 0x8;
        if (wheel->buttons() & Qt::MiddleButton) keys |= 0x10;
        // The event's own position is relative to the control, while the zoom needs pixels from
        // the picture's corner, so both are taken in global coordinates and subtracted.
        const QPoint global = wheel->globalPosition().toPoint();
        const QPoint corner = Picture_grid->mapToGlobal(QPoint(0, 0));
        const int x = global.x() - corner.x(), y = global.y() - corner.y();
        // The right and bottom edges count as over the picture.
        if (x >= 0 && y >= 0 && x <= Picture_grid->width() && y <= Picture_grid->height())
            handle_mouse_wheel(keys, wheel->angleDelta().y(), x, y);
        return false;  // handed on, as the window's own procedure still sees it
    }
    return QWidget::eventFilter(watched, event);
}

void GridViewer::handle_mouse_wheel(int16_t keys, int32_t delta, int32_t column, int32_t row) {
    // While the flag is set, further wheel steps and the profile readouts return at once. It stays
    // set through the emit, so a directly connected receiver that calls back into them has no
    // effect.
    if (picture_event_busy) return;
    picture_event_busy = true;
    wheel_zoom(true, keys, delta, column, row);
    // A receiver can replay MouseZoomChange from zoom and centre alone, as apply_viewer_event
    // does, so the remaining values are sent as 0.
    emit ViewerEventActionD(MouseZoomChange, keys, view_.zoom_scale, view_.view_centre_x, view_.view_centre_y, 0, 0,
                            0, 0, 0);
    picture_event_busy = false;
}

// ---------------------------------------------------------------- limits and transform

int32_t GridViewer::ImageLimits(float& xmin, float& xmax, float& ymin, float& ymax) const {
    const MapRect& v = view_.visible_window;
    if (!(v[kXmin] < v[kXmax]) || !(v[kYmin] < v[kYmax])) return -1;
    xmin = static_cast<float>(v[kXmin]);
    xmax = static_cast<float>(v[kXmax]);
    ymin = static_cast<float>(v[kYmin]);
    ymax = static_cast<float>(v[kYmax]);
    return 0;
}

void GridViewer::setImageLimits(float xmin, float xmax, float ymin, float ymax, int32_t& status) {
    if (!apply_image_limits(view_, {xmin, xmax, ymin, ymax})) {
        status = -1;
        return;
    }
    status = 0;
    repaint_view();
}

int32_t GridViewer::ImageLimitsD(double& xmin, double& xmax, double& ymin, double& ymax) const {
    const MapRect& e = view_.layout_extent;
    if (!(e[kXmin] < e[kXmax]) || !(e[kYmin] < e[kYmax])) return -1;
    xmin = e[kXmin];
    xmax = e[kXmax];
    ymin = e[kYmin];
    ymax = e[kYmax];
    return 0;
}

void GridViewer::setImageLimitsD(double xmin, double xmax, double ymin, double ymax, int32_t& status) {
    if (!usable_rect({xmin, xmax, ymin, ymax})) {
        status = -1;
        return;
    }
    status = 0;
    set_picture_layout_using_grid_limits({xmin, xmax, ymin, ymax});
    repaint_view();
}

void GridViewer::SetDisplayLimits(float xmin, float xmax, float ymin, float ymax, float dx, float dy) {
    // The array is grouped by axis, with dx third and dy last, and so differs from the order of
    // the parameters. The limits are only stored; nothing is repainted here.
    display_limits_ = {xmin, xmax, dx, ymin, ymax, dy};
}

void GridViewer::SetDisplayLimitsD(double xmin, double xmax, double ymin, double ymax, double dx, double dy) {
    display_limits_ = {xmin, xmax, dx, ymin, ymax, dy};
}

void GridViewer::DefineCoordDisplayTransformD(double x1, double y1, double s1, double t1, double x2, double y2,
                                              double s2, double t2, int32_t& ierr) {
    bool grid_close = false, map_close = false;
    const int32_t status =
        define_coord_display_transform(coord_transform_, x1, y1, s1, t1, x2, y2, s2, t2, grid_close, map_close);
    // The two flags are tested separately, so one call can show both messages. ierr is set after
    // them.
    if (grid_close)
        platform::ui().message_box("The start and end grid coordinates cannot be identical", platform::vbOKOnly, "");
    if (map_close)
        platform::ui().message_box("The start and end map coordinates cannot be identical", platform::vbOKOnly, "");
    ierr = status;
}

void GridViewer::DefineCoordDisplayTransform(float x1s, float y1s, float s1s, float t1s, float x2s, float y2s,
                                             float s2s, float t2s, int32_t& ierr) {
    DefineCoordDisplayTransformD(x1s, y1s, s1s, t1s, x2s, y2s, s2s, t2s, ierr);
}

void GridViewer::TransformCoordPointD(int32_t iDir, double& xval, double& yval) const {
    transform_coord_point(coord_transform_, iDir, xval, yval);
}

void GridViewer::TransformCoordPoint(int32_t iDir, float& xval, float& yval) const {
    double x = xval, y = yval;
    transform_coord_point(coord_transform_, iDir, x, y);
    xval = static_cast<float>(x);
    yval = static_cast<float>(y);
}

// ---------------------------------------------------------------- synchronisation

int32_t GridViewer::ViewerSettingsD(int32_t&, int16_t& Button, double& zoomScale, double& xGrid, double& yGrid,
                                    double& cpxmin, double& cpxmax, double& cpymin, double& cpymax) const {
    // Without a positive zoom scale the call answers -1 and leaves the arguments alone. The event
    // argument has no name because it is not set here.
    if (!(view_.zoom_scale > 0)) return -1;
    Button = 0;
    zoomScale = view_.zoom_scale;
    xGrid = view_.view_centre_x;
    yGrid = view_.view_centre_y;
    cpxmin = view_.visible_window[kXmin];
    cpxmax = view_.visible_window[kXmax];
    cpymin = view_.visible_window[kYmin];
    cpymax = view_.visible_window[kYmax];
    return 0;
}

int32_t GridViewer::ViewerSettings(int32_t& ViewerEvent, int16_t& Button, float& zoomScale, float& xGrid,
                                   float& yGrid, float& cpxmin, float& cpxmax, float& cpymin, float& cpymax) const {
    // These zeros are what the caller receives on -1, because the copies below run whatever the
    // result was; Button then keeps its value.
    double z = 0, x = 0, y = 0, a = 0, b = 0, c = 0, d = 0;
    const int32_t result = ViewerSettingsD(ViewerEvent, Button, z, x, y, a, b, c, d);
    zoomScale = static_cast<float>(z);
    xGrid = static_cast<float>(x);
    yGrid = static_cast<float>(y);
    cpxmin = static_cast<float>(a);
    cpxmax = static_cast<float>(b);
    cpymin = static_cast<float>(c);
    cpymax = static_cast<float>(d);
    return result;
}

void GridViewer::setViewerSettingsD(int32_t ViewerEvent, int16_t Button, double& zoomScale, double xGrid,
                                    double yGrid, double cpxmin, double cpxmax, double cpymin, double cpymax,
                                    int32_t& status) {
    // Without a pixel size nothing is replayed, and status keeps the value it came with.
    if (!(view_.pixel_size > 0)) return;
    apply_viewer_event(ViewerEvent, Button, zoomScale, xGrid, yGrid, cpxmin, cpxmax, cpymin, cpymax, status);
}

void GridViewer::setViewerSettings(int32_t ViewerEvent, int16_t Button, float zoomScale, float xGrid, float yGrid,
                                   float cpxmin, float cpxmax, float cpymin, float cpymax, int32_t& status) {
    double z = zoomScale;
    setViewerSettingsD(ViewerEvent, Button, z, xGrid, yGrid, cpxmin, cpxmax, cpymin, cpymax, status);
}

void GridViewer::apply_viewer_event(int32_t ViewerEvent, int16_t Button, double& zoomScale, double& xGrid,
                                    double& yGrid, double& cpxmin, double& cpxmax, double& cpymin, double& cpymax,
                                    int32_t& ierr) {
    // A zoom that is not a positive number, or a map point that is not finite,
    // is refused as the empty replay it would be.
    const bool point_ok = std::isfinite(xGrid) && std::isfinite(yGrid);
    // Only a toolbar click, which needs no map point, passes with one that is not finite; its zoom
    // must still be positive.
    if (!(zoomScale > 0) || !std::isfinite(zoomScale) || (ViewerEvent != ToolbarClick && !point_ok)) {
        ierr = -1;
        grid_.mouse_busy = false;
        return;
    }
    ierr = 0;
    // A double click takes over the sender's whole view: scale, centre and window. It must precede
    // the pixel conversion, which reads visible_window and pixel_size.
    if (ViewerEvent == MouseDblClick) {
        view_.zoom_scale = zoomScale;
        view_.view_centre_x = xGrid;
        view_.view_centre_y = yGrid;
        view_.visible_window = {cpxmin, cpxmax, cpymin, cpymax};
        fit_visible_window(view_);
    }
    if (!(view_.pixel_size > 0)) {
        ierr = -1;
        grid_.mouse_busy = false;
        return;
    }
    if (ViewerEvent == ToolbarClick) {
        // For a toolbar click Button carries the cursor mode instead of mouse buttons.
        set_cursor_mode(false, Button);
        grid_.mouse_busy = false;
        return;
    }
    // With a left limit of 1000, a pixel size of 2 and xGrid = 1100, px is 50. Pixel rows count
    // down from the top, so with a lower limit of 0, yGrid = 300 and picture_height = 400, py is
    // 400 - 150 = 250.
    int32_t px = round_pixel((xGrid - view_.visible_window[kXmin]) / view_.pixel_size);
    int32_t py = round_pixel(view_.picture_height - (yGrid - view_.visible_window[kYmin]) / view_.pixel_size);
    switch (ViewerEvent) {
    case MouseMove: handle_mouse_move(false, Button, px, py); break;
    case MouseDown: handle_mouse_down(false, Button, px, py); break;
    case MouseUp: handle_mouse_up(false, Button, px, py); break;
    // The wheel's delta travels in cpxmin for this event, so that argument is no map limit here.
    case MouseScroll: wheel_zoom(false, Button, round_pixel(cpxmin), px, py); break;
    case MouseZoomChange: zoom_to_scale(false, zoomScale, xGrid, yGrid); break;
    case MouseDblClick: repaint_view(); break;
    default: break;
    }
    // Each way out of this member clears mouse_busy, though it is not set here.
    grid_.mouse_busy = false;
}

// The window limits are read at the moment of emitting, so a change of view has to be finished
// before the call if receivers are to see it.
void GridViewer::raise_event(int32_t event, int16_t button, double zoom, double xp, double yp, float zp) {
    emit ViewerEventActionD(event, button, zoom, xp, yp, zp, view_.visible_window[kXmin],
                            view_.visible_window[kXmax], view_.visible_window[kYmin], view_.visible_window[kYmax]);
}
