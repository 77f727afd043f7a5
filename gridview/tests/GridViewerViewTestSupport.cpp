// Test support of the GridViewer's view side.
#include "GridViewerViewTestSupport.h"

#include "numlib/include/quantrel.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QVBoxLayout>

#include <cmath>

namespace gvtest {

// Row 0 is the top row of the image. In this format setPixel stores the colour itself, not an
// index into a palette.
QImage test_picture(int nx, int ny) {
    QImage image(nx, ny, QImage::Format_RGB32);
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) image.setPixel(c, r, colour_of(c, r));
    return image;
}

// Runs the event loop for at least the given time, so timers and repaints take effect before a
// test goes on. The body runs once even for 0 milliseconds, and the last call handles what came in
// at the end.
void settle(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (clock.elapsed() < milliseconds);
    QApplication::processEvents();
}

ShownViewer::ShownViewer(const GridSpec& grid_spec, QSize size) : spec(grid_spec) {
    // The window owns the viewer as its Qt parent, so viewer_ is a plain pointer that must not be
    // deleted separately.
    window_ = std::make_unique<QWidget>();
    window_->resize(size);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    viewer_ = new GridViewer(window_.get());
    layout->addWidget(viewer_);

    // The working grid and a bitmap file beside it.
    values.resize(static_cast<size_t>(spec.nx) * spec.ny);
    // Waves plus a slope make the values vary along both axes; the first node is 50*0 + 30*1 = 30.
    // Rows follow one another, with the column running fastest.
    for (int j = 0; j < spec.ny; ++j)
        for (int i = 0; i < spec.nx; ++i)
            values[static_cast<size_t>(j) * spec.nx + i] =
                static_cast<float>(50 * std::sin(i * 0.2) + 30 * std::cos(j * 0.15) + i - 0.5 * j);
    auto& grid = viewer_->grid_state();
    grid.temp_grid_file = dir_.file("~QOtest.tmp");
    if (spec.working_grid) {
        // GEOOUT takes its arguments by address, so it gets local copies and the specification
        // stays unchanged.
        int32_t source = 0, nx = spec.nx, ny = spec.ny, kx = -2, transform = 0, ierr = 0;
        double x0 = spec.x0, y0 = spec.y0, d = spec.d, dy = spec.row_spacing();
        float dummy = -1e32f, zmin = 0, zmax = 0;
        GEOOUT(grid.temp_grid_file.c_str(), static_cast<int32_t>(grid.temp_grid_file.size()), &source, &nx, &ny,
               values.data(), &kx, &x0, &y0, &d, &dy, &dummy, &transform, &zmin, &zmax, &ierr);
    }
    const std::string bitmap = dir_.file("QORtest.bmp");
    QImage picture = test_picture(spec.nx, spec.ny);
    picture.save(QString::fromStdString(bitmap), "BMP");

    auto& entries = GridViewerTestAccess::data_side(*viewer_);
    // The bitmap path and the picture are captured by value, because the function is called again
    // after this constructor's locals are gone.
    entries.LoadGrid = [this, bitmap, picture](bool reload) {
        ++load_calls;
        if (!reload) ++load_reload_false;
        auto& g = viewer_->grid_state();
        g.gridfile = "test.grd";
        if (spec.working_grid) {
            std::vector<char> text(16 * 512);
            int32_t status = 0;
            GRDRDH(g.temp_grid_file.c_str(), static_cast<int32_t>(g.temp_grid_file.size()), g.int_header.data(),
                   g.real_header.data(), text.data(), 512, &status);
        } else {
            // Without a working grid the header is filled by hand. The limits are those of the
            // outer nodes: 120 columns at a spacing of 5 end 595 beyond the first.
            g.I(1) = 15;
            g.I(8) = spec.nx;
            g.I(9) = spec.ny;
            g.R(1) = spec.x0;
            g.R(2) = spec.x0 + (spec.nx - 1) * spec.d;
            g.R(3) = spec.y0;
            g.R(4) = spec.y0 + (spec.ny - 1) * spec.row_spacing();
            g.R(5) = spec.d;
            g.R(6) = spec.row_spacing();
            g.temp_grid_file.clear();
            g.image_is_raster = true;
        }
        g.bitmap_file = bitmap;
        // For a bottom-up surface the rows are flipped here and the surface is told so, which
        // leaves the shown picture the same way up.
        QImage rows = picture;
        if (spec.bottom_up) rows = picture.mirrored(false, true);
        if (spec.bgr) rows = rows.convertToFormat(QImage::Format_BGR888);
        g.bitmap_dc = std::make_unique<ImageBitmapSurface>(rows, spec.bottom_up);
        // Zoom and layout are set only on the first load or after ClearGrid; a plain reload keeps
        // the current view. The limits are widened by half a cell on each side, from node centres
        // to cell edges, so 120 columns of 5 span 600, not 595.
        if (!g.image_shown) {
            auto& v = GridViewerTestAccess::view(*viewer_);
            v.zoom_scale = 0;
            viewer_->set_picture_layout_using_grid_limits({g.R(1) - g.R(5) / 2, g.R(2) + g.R(5) / 2,
                                                           g.R(3) - g.R(6) / 2, g.R(4) + g.R(6) / 2});
            GridViewerTestAccess::cursor_mode(*viewer_) = GridViewer::CursorModeSelect;
            g.image_shown = true;
        }
        GridViewerTestAccess::repaint_view(*viewer_);
        return 0;
    };
    entries.ClearGrid = [this] {
        auto& g = viewer_->grid_state();
        g.bitmap_dc.reset();
        g.gridfile.clear();
        g.image_shown = false;
    };
    window_->show();
    // A constructor cannot use the fatal assertions, which return from the function, so the
    // failure is recorded and the set-up goes on.
    if (!QTest::qWaitForWindowExposed(window_.get())) ADD_FAILURE() << "the test window was not shown";
    settle(150);  // the resize timer lays the control out
    // The first load comes after the layout has settled, since fitting the picture depends on the
    // control's size.
    load();
    settle(30);
}

ShownViewer::~ShownViewer() = default;

// Goes through the installed entry, so the load made by the constructor is counted in load_calls
// too.
void ShownViewer::load() {
    GridViewerTestAccess::data_side(*viewer_).LoadGrid(true);
}

// The result follows the present view; a pixel kept across a zoom or a new layout no longer
// matches its map point.
QPoint ShownViewer::pixel_of(double x, double y) {
    const auto& v = GridViewerTestAccess::view(*viewer_);
    return QPoint(Tessaly::round_pixel(Tessaly::pixel_x_of_map(v, x)), Tessaly::round_pixel(Tessaly::pixel_y_of_map(v, y)));
}

} // namespace gvtest
