// The GridViewer control on a real window: start-up values and persisted
// properties, dropped files, the composed view of the visible block against
// the bitmap, overlay items with their store members, the back buffer's
// timed copy and the not-XOR marks compared image to image.
#include "GridViewerViewTestSupport.h"

#include "gridview/viewer/ViewerGeorefSettings.h"

#include "common/foundation/Module_API_utilities.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/OracleCommand.h"

#include <QAction>

#include <gtest/gtest.h>

#include <array>

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

namespace {

using A = GridViewerTestAccess;
using namespace Tessaly;

QAction* menu_item(GridViewer& v, const QString& name, int index = 0) {
    for (QAction* action : A::menu(v)->findChildren<QAction*>())
        if ((action->objectName() == name || action->objectName() == name + "_" + QString::number(index)) &&
            action->data().toInt() == index)
            return action;
    return nullptr;
}

// The view zoomed to scale 2 about the grid point (1150, 5120), as a peer's zoom is replayed.
void zoom_steps_of_two(GridViewer& v) {
    int32_t ierr = 0;
    double two = 2;
    v.setViewerSettingsD(GridViewer::MouseZoomChange, 0, two, 1150, 5120, 0, 0, 0, 0, ierr);
    ASSERT_EQ(ierr, 0);
}

TEST(GridViewerLifeCycle, StartUpValuesControlsAndProperties) {
    testsupport::TempConfigHome home;
    GridViewer viewer;
    for (const char* name : {"Toolbar_Kestrin", "Picture_grid", "StatusBar_coords", "ProgressBar", "Graph_profile",
                             "Picture_profile", "mnuPopup", "Timer_repaint", "Timer_resize"})
        EXPECT_NE(viewer.findChild<QObject*>(name), nullptr) << name;
    EXPECT_EQ(viewer.findChild<QStatusBar*>("StatusBar_coords")->findChildren<QLabel*>().size(), 7);
    // The status bar is the control's own: no grip that would size the host's window.
    EXPECT_FALSE(viewer.findChild<QStatusBar*>("StatusBar_coords")->isSizeGripEnabled());
    EXPECT_EQ(A::repaint_timer(viewer)->interval(), 20);
    EXPECT_TRUE(A::repaint_timer(viewer)->isSingleShot());
    EXPECT_EQ(A::resize_timer(viewer)->interval(), 100);
    EXPECT_EQ(A::view(viewer).zoom_scale, 1);
    {
        // A view without a zoom scale has no settings to share.
        int32_t id = 0;
        int16_t button = 0;
        double zoom = 0, x = 0, y = 0, x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        A::view(viewer).zoom_scale = 0;
        EXPECT_EQ(viewer.ViewerSettingsD(id, button, zoom, x, y, x0, x1, y0, y1), -1);
        A::view(viewer).zoom_scale = 1;
    }
    EXPECT_EQ(viewer.MarkerSize(), 5);
    EXPECT_EQ(viewer.DrawWidth(), 1);
    EXPECT_TRUE(viewer.DoUpdates().toBool());
    EXPECT_EQ(viewer.colour_state().sun_azimuth, 90);
    EXPECT_EQ(viewer.colour_state().sun_inclination, 45);
    EXPECT_NEAR(viewer.sun_sine_table()[0], -0.99970, 1e-5);
    EXPECT_NEAR(viewer.sun_sine_table()[31], -0.02454, 1e-5);
    EXPECT_NEAR(viewer.sun_sine_table()[32], 0.02454, 1e-5);
    EXPECT_NEAR(viewer.sun_sine_table()[63], 0.99970, 1e-5);
    EXPECT_EQ(A::cursor_mode(viewer), GridViewer::CursorModeSelect);
    EXPECT_TRUE(A::toolbar(viewer)->findChild<QAction*>("select")->isChecked());
    EXPECT_TRUE(A::wheel_hooked(viewer));
    ASSERT_NE(menu_item(viewer, "mnuSaveGrid", 13), nullptr);
    EXPECT_FALSE(menu_item(viewer, "mnuSaveGrid", 13)->isVisible());  // "Newmont"
    EXPECT_TRUE(menu_item(viewer, "mnuSaveGrid", 12)->isVisible());
}

TEST(GridViewerLifeCycle, ReadPropertiesOfAHostThatKeepsOnlyTheTitleFont) {
    GridViewer viewer;
    PropertyBag bag;
    bag.WriteProperty("titlefont", QFont("MS Sans Serif", 8));
    viewer.ReadProperties(bag);
    EXPECT_EQ(viewer.FONT().family(), "MS Sans Serif");
    EXPECT_EQ(viewer.MarkerSize(), 5);
    EXPECT_EQ(viewer.DrawWidth(), 1);
    EXPECT_EQ(viewer.grid_state().MaxCells, 0);
    EXPECT_TRUE(viewer.colour_state().HistogramEqualise);
    EXPECT_FALSE(viewer.colour_state().InvertColour);
    EXPECT_FALSE(viewer.colour_state().SunIlluminated);
    EXPECT_EQ(viewer.colour_state().ColourMap, 1);
    EXPECT_TRUE(menu_item(viewer, "menu_apply_histogram")->isChecked());
    EXPECT_TRUE(menu_item(viewer, "mnuColourMap", 1)->isChecked());

    struct Case {
        int cells, stored;
    };
    for (const Case c : {Case{31, 0}, Case{32, 32}, Case{0, 0}}) {
        PropertyBag b;
        b.WriteProperty("MaxCells", c.cells);
        b.WriteProperty("ImageColourStyle", 4);
        b.WriteProperty("SunIlluminated", true);
        viewer.ReadProperties(b);
        EXPECT_EQ(viewer.grid_state().MaxCells, c.stored);
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(menu_item(viewer, "mnuColourMap", i)->isChecked(), i == 4);
    EXPECT_TRUE(menu_item(viewer, "menu_sun_illuminated")->isChecked());

    PropertyBag out;
    viewer.WriteProperties(out);
    EXPECT_EQ(out.ReadProperty("ImageColourStyle", 1).toInt(), 4);
    EXPECT_FALSE(out.contains("MarkerSize"));  // at its default
    EXPECT_TRUE(out.ReadProperty("SunIlluminated", false).toBool());
}

TEST(GridViewerLifeCycle, WrittenPropertiesAreThoseOffTheirDefaultsAndReadBackWhole) {
    GridViewer fresh;
    PropertyBag empty;
    fresh.WriteProperties(empty);
    EXPECT_EQ(empty.count(), 0);  // a newly placed control keeps nothing but its defaults

    PropertyBag saved;
    saved.WriteProperty("TitleFont", QFont("DejaVu Serif", 11));
    saved.WriteProperty("MarkerSize", 7);
    saved.WriteProperty("DrawWidth", 2);
    saved.WriteProperty("MaxCells", 64);
    saved.WriteProperty("HistogramEqualise", false);
    saved.WriteProperty("InvertColour", true);
    saved.WriteProperty("SunIlluminated", true);
    saved.WriteProperty("ImageColourStyle", 3);
    GridViewer first;
    first.ReadProperties(saved);
    PropertyBag out;
    first.WriteProperties(out);
    EXPECT_EQ(out.count(), 8);
    for (const char* name : {"MarkerSize", "DrawWidth", "MaxCells", "HistogramEqualise", "InvertColour",
                             "SunIlluminated", "ImageColourStyle"})
        EXPECT_EQ(out.ReadProperty(name), saved.ReadProperty(name)) << name;
    EXPECT_EQ(out.ReadProperty("TitleFont").value<QFont>().family(), "DejaVu Serif");

    GridViewer second;
    second.ReadProperties(out);
    EXPECT_EQ(second.FONT().family(), "DejaVu Serif");
    EXPECT_EQ(second.MarkerSize(), 7);
    EXPECT_EQ(second.DrawWidth(), 2);
    EXPECT_EQ(second.grid_state().MaxCells, 64);
    EXPECT_FALSE(second.colour_state().HistogramEqualise);
    EXPECT_TRUE(second.colour_state().InvertColour);
    EXPECT_TRUE(second.colour_state().SunIlluminated);
    EXPECT_EQ(second.colour_state().ColourMap, 3);
    EXPECT_TRUE(menu_item(second, "menu_invert_colour")->isChecked());
    EXPECT_FALSE(menu_item(second, "menu_apply_histogram")->isChecked());
}

TEST(GridViewerLifeCycle, SmallMembersAndPropertyChanges) {
    GridViewer viewer;
    QStringList changed;
    QObject::connect(&viewer, &GridViewer::PropertyChanged, [&](const QString& name) { changed << name; });
    viewer.setDrawWidth(1);
    viewer.setDrawWidth(3);
    viewer.setMarkerSize(9);
    viewer.setFONT(QFont("DejaVu Sans", 10));
    viewer.setFONT(QFont("DejaVu Sans", 20));  // same face: ignored
    EXPECT_EQ(changed, (QStringList{"DrawWidth", "MarkerSize", "Font"}));
    EXPECT_EQ(viewer.FONT().pointSize(), 10);
    // A font given to the control some other way gives way to the title font when it is read.
    viewer.setFont(QFont("DejaVu Serif", 12));
    EXPECT_EQ(viewer.FONT().family(), "DejaVu Sans");
    EXPECT_EQ(viewer.font().family(), "DejaVu Sans");
    EXPECT_EQ(changed.size(), 3);

    float a = 7, b = 7, c = 7, d = 7;
    int32_t ierr = 99;
    viewer.GetDXFLimits(a, b, c, d, ierr);  // no DXF file: untouched
    EXPECT_EQ(a, 7);
    viewer.setDxfFile("overlay.dxf");
    EXPECT_EQ(viewer.DxfFile(), "overlay.dxf");
    viewer.GetDXFLimits(a, b, c, d, ierr);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(ierr, 99);
    // The shape overlay's limits likewise: untouched without a file, all 0 with one.
    float sf[4] = {7, 7, 7, 7};
    double sd[4] = {7, 7, 7, 7};
    viewer.GetShapeLimits(sf[0], sf[1], sf[2], sf[3], ierr);
    viewer.GetShapeLimitsD(sd[0], sd[1], sd[2], sd[3], ierr);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(sf[k] + sd[k], 14) << k;
    viewer.setShapeFile("overlay.shp");
    EXPECT_EQ(viewer.ShapeFile(), "overlay.shp");
    viewer.SetDisplayLimitsD(1000, 2000, 5000, 6000, 10, 10);  // the host's display limits are other values
    viewer.GetShapeLimits(sf[0], sf[1], sf[2], sf[3], ierr);
    viewer.GetShapeLimitsD(sd[0], sd[1], sd[2], sd[3], ierr);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(sf[k] + sd[k], 0) << k;
    EXPECT_EQ(ierr, 99);
    EXPECT_EQ(viewer.LoadDXF(), 0);
    EXPECT_EQ(viewer.LoadShape(), 0);
    viewer.ClearDXF();
    EXPECT_EQ(viewer.DxfFile(), "");
}

TEST(GridViewerLifeCycle, DroppedFilesTakeTheFirstListedExtension) {
    GridViewer viewer;
    std::vector<std::string> assigned;
    int loads = 0;
    std::vector<std::string> changed;
    A::data_side(viewer).set_gridfile = [&](const std::string& name) {
        assigned.push_back(name);
        viewer.grid_state().gridfile = name;
    };
    A::data_side(viewer).LoadGrid = [&](bool reload) {
        EXPECT_TRUE(reload);
        ++loads;
        return 0;
    };
    QObject::connect(&viewer, &GridViewer::GridFileChanged, [&](std::string* name) { changed.push_back(*name); });
    A::drop(viewer, {"/data/a.txt", "/data/b.ers", "/data/c.grd"});
    EXPECT_EQ(assigned, std::vector<std::string>{"/data/b.ers"});
    EXPECT_EQ(changed, std::vector<std::string>{"/data/b.ers"});
    EXPECT_EQ(loads, 1);
    A::drop(viewer, {"/data/readme"});  // no extension: the substring test takes it
    EXPECT_EQ(assigned.back(), "/data/readme");
    // A file the assignment refuses: no event and no load.
    A::data_side(viewer).set_gridfile = [&](const std::string&) { viewer.grid_state().gridfile.clear(); };
    A::drop(viewer, {"/data/bad.grd"});
    EXPECT_EQ(loads, 2);
    A::drop(viewer, {"/data/x.txt", "/data/y.doc"});
    EXPECT_EQ(loads, 2);
}

TEST(GridViewerLifeCycle, DebugFileOnlyAfterItsStart) {
    testsupport::TempDir dir;
    testsupport::ScopedCurrentFolder here(dir.path());
    platform::ScopedScriptedUi ui;
    GridViewer viewer;
    viewer.log_debug_message(5, "early");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "qorgridview.debug"));
    viewer.log_debug_message(-1, "");
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0].rfind("Debug file: ", 0), 0u);
    viewer.log_debug_message(5, "a line");
    const std::string text = testsupport::TempDir::read(dir.file("qorgridview.debug"));
    EXPECT_EQ(text.rfind("Debug for libtessaly started at : ", 0), 0u);
    EXPECT_NE(text.find("a line\r\n"), std::string::npos);
}

TEST(GridViewerLifeCycle, SharedSettingsByTheirRules) {
    testsupport::TempConfigHome home;
    namespace api = Module_API_utilities;
    int32_t status = 0;
    struct Case {
        const char* text;
        int32_t epsg;
    };
    for (const Case c : {Case{"28355", 28355}, Case{"28355.5", 28356}, Case{"abc", 7}, Case{"0", 7}, Case{"-3", 7}}) {
        api::save_setting(api::kDefaultTree, "Varnholm", "QORGridViewer", "EPSG_Code", c.text, status);
        int32_t epsg = 7;
        std::string datum = "old", projection = "old";
        read_viewer_georef_settings(epsg, datum, projection);
        EXPECT_EQ(epsg, c.epsg) << c.text;
        EXPECT_EQ(datum, "old");  // missing: unchanged
    }
    save_viewer_georef_settings(32755, "WGS84", "SUTM55");
    int32_t epsg = 0;
    std::string datum, projection;
    read_viewer_georef_settings(epsg, datum, projection);
    EXPECT_EQ(epsg, 32755);
    EXPECT_EQ(datum, "WGS84");
    EXPECT_EQ(projection, "SUTM55");
}

// ---- the composed view

TEST(GridViewerRender, WholeExtentShowsEveryBitmapPixelNearestNeighbour) {
    // Either row order, and cells twice as tall as wide.
    for (const auto& [bottom_up, dy] : {std::pair{true, 0.0}, {false, 0.0}, {true, 20.0}}) {
        gvtest::GridSpec spec;
        spec.bottom_up = bottom_up;
        spec.dy = dy;
        gvtest::ShownViewer shown(spec);
        GridViewer& v = shown.viewer();
        ASSERT_TRUE(A::view_dc(v));
        const QImage& view = *A::view_dc(v);
        // Every node's pixel shows its colour at the node's own map point.
        for (int row = 0; row < spec.ny; row += 7) {
            for (int col = 0; col < spec.nx; col += 5) {
                const QPoint p =
                    shown.pixel_of(spec.x0 + col * spec.d, spec.y0 + (spec.ny - 1 - row) * spec.row_spacing());
                EXPECT_EQ(view.pixel(p), gvtest::colour_of(col, row))
                    << col << "," << row << " bottom_up " << bottom_up << " dy " << dy;
            }
        }
        // Outside the grid the background stays white.
        EXPECT_EQ(view.pixel(0, 0) == qRgb(255, 255, 255) || view.pixel(view.width() - 1, 0) == qRgb(255, 255, 255),
                  true);
        // The window shows the composed view (no items yet).
        gvtest::settle(40);
        EXPECT_EQ(A::window(v).image.pixel(shown.pixel_of(spec.x0, spec.y0)), gvtest::colour_of(0, spec.ny - 1));
    }
}

// A block with more cells than the picture has pixels, covering the whole
// picture, is reduced; the picture must not depend on whether the bitmap keeps
// its rows bottom-up or top-down (the bottom-up one is drawn another way), nor
// on whether they hold 32 or 24 bits a pixel (a 24-bit BMP file's).
TEST(GridViewerRender, ReducedCoveringBlockIsTheSameFromEitherRowOrder) {
    std::optional<QImage> pictures[3];
    struct Rows {
        bool bottom_up, bgr;
    };
    const Rows kinds[] = {{true, false}, {false, false}, {true, true}};
    for (int kind = 0; kind < 3; ++kind) {
        gvtest::GridSpec spec;
        spec.nx = 1500;
        spec.ny = 1100;
        spec.working_grid = false;
        spec.bottom_up = kinds[kind].bottom_up;
        spec.bgr = kinds[kind].bgr;
        gvtest::ShownViewer shown(spec);
        GridViewer& v = shown.viewer();
        int32_t status = -9;
        // A window of about twice as many cells as the picture has pixels.
        const double xmin = spec.x0 + 101.3 * spec.d, ymin = spec.y0 + 57.6 * spec.d;
        v.setImageLimits(static_cast<float>(xmin), static_cast<float>(xmin + 1250 * spec.d),
                         static_cast<float>(ymin), static_cast<float>(ymin + 900 * spec.d), status);
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(A::view_dc(v));
        const QImage& view = *A::view_dc(v);
        ASSERT_LT(view.width(), 1250);  // fewer pixels than cells: reduced
        // No white background: the block covers the picture.
        for (const QPoint corner : {QPoint(0, 0), QPoint(view.width() - 1, view.height() - 1)})
            EXPECT_NE(view.pixel(corner), qRgb(255, 255, 255));
        pictures[kind] = view;
    }
    // Each pixel shows the cell under its centre. The window's left edge is a
    // cell edge, so the block starts at pixel 0; over the picture's first
    // eighth the rounding of the block's width to whole pixels moves a centre
    // by less than a quarter of a cell. Columns are told apart by their red.
    for (const bool bgr : {false, true}) {
        SCOPED_TRACE(bgr ? "24-bit rows" : "32-bit rows");
        gvtest::GridSpec spec;
        spec.nx = 1500;
        spec.ny = 1100;
        spec.working_grid = false;
        spec.bgr = bgr;
        gvtest::ShownViewer shown(spec);
        GridViewer& v = shown.viewer();
        int32_t status = -9;
        const double xmin = spec.x0 + 199.5 * spec.d, xmax = xmin + 1250 * spec.d;
        const double ymid = spec.y0 + 550 * spec.d;
        v.setImageLimits(static_cast<float>(xmin), static_cast<float>(xmax), static_cast<float>(ymid - 50 * spec.d),
                         static_cast<float>(ymid + 50 * spec.d), status);
        ASSERT_EQ(status, 0);
        const auto& state = A::view(v);
        ASSERT_DOUBLE_EQ(state.visible_window[kXmin], xmin);  // the width governs
        ASSERT_DOUBLE_EQ(state.visible_window[kXmax], xmax);
        const QImage& view = *A::view_dc(v);
        ASSERT_LT(view.width() * 3, 1250 * 2);  // more than 1.5 cells a pixel: reduced
        for (const int y : {0, view.height() / 2, view.height() - 1}) {
            for (int x = 0; x < view.width() / 8; ++x) {
                // The cell count from the west edge of column 0 to the pixel's centre.
                const double u = (xmin + (x + 0.5) * state.pixel_size - (spec.x0 - spec.d / 2)) / spec.d;
                const int shown_red = qRed(view.pixel(x, y));
                bool found = false;
                for (int col = static_cast<int>(std::floor(u - 0.25)); col <= static_cast<int>(std::floor(u + 0.25)); ++col)
                    found = found || ((col * 37) & 255) == shown_red;
                EXPECT_TRUE(found) << "pixel " << x << "," << y << ": centre at column " << u;
            }
        }
    }
    for (int kind = 1; kind < 3; ++kind) {
        ASSERT_EQ(pictures[0]->size(), pictures[kind]->size());
        for (int y = 0; y < pictures[0]->height(); ++y)
            for (int x = 0; x < pictures[0]->width(); ++x)
                if (pictures[0]->pixel(x, y) != pictures[kind]->pixel(x, y))
                    FAIL() << "rows " << kind << ": first difference at " << x << "," << y;
    }
}

TEST(GridViewerRender, ZoomedBlockAgreesWithGdalTranslateNearest) {
    if (!oracle::program_exists("/usr/bin/gdal_translate")) GTEST_FAIL() << "gdal-bin is needed";
    gvtest::GridSpec spec;
    gvtest::ShownViewer shown(spec);
    GridViewer& v = shown.viewer();
    int32_t status = -9;
    // A window of whole cells: columns 10..19, rows (from the top) 5..14.
    const double xmin = spec.x0 + 9.5 * spec.d, ymax = spec.y0 + (spec.ny - 1 - 4.5) * spec.d;
    v.setImageLimits(static_cast<float>(xmin), static_cast<float>(xmin + 10 * spec.d),
                     static_cast<float>(ymax - 10 * spec.d), static_cast<float>(ymax), status);
    ASSERT_EQ(status, 0);
    const auto& view_state = A::view(v);
    const QImage view = *A::view_dc(v);
    // The destination of those cells on the picture.
    const QPoint top_left = shown.pixel_of(xmin, ymax);
    const int size = Tessaly::round_pixel(10 * spec.d / view_state.pixel_size);
    testsupport::TempDir dir;
    const auto out = oracle::run("gdal_translate -q -of BMP -srcwin 10 5 10 10 -outsize " + std::to_string(size) + " " +
                                 std::to_string(size) + " -r nearest " + v.grid_state().bitmap_file + " " +
                                 dir.file("block.bmp"));
    ASSERT_TRUE(out);
    QImage expected(QString::fromStdString(dir.file("block.bmp")));
    ASSERT_FALSE(expected.isNull());
    int different = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (view.pixel(top_left.x() + x, top_left.y() + y) != expected.pixel(x, y)) ++different;
    // Cell edges may fall a pixel apart where a cell boundary lands on a half pixel.
    EXPECT_LT(different, size * 4) << "of " << size * size;
}

TEST(GridViewerRender, WindowsOutsideOrEmptyKeepThePicture) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    const QImage before = *A::view_dc(v);
    int32_t status = 0;
    v.setImageLimits(0, 10, 0, 10, status);  // far from the grid
    EXPECT_EQ(status, 0);
    EXPECT_EQ(*A::view_dc(v), before);
    v.setImageLimits(5, 5, 0, 10, status);
    EXPECT_EQ(status, -1);
    float a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(v.ImageLimits(a, b, c, d), 0);
    EXPECT_LE(a, 0);  // the last accepted window, widened to the picture's aspect
    EXPECT_GE(b, 10);
    double e1 = 0, e2 = 0, e3 = 0, e4 = 0;
    EXPECT_EQ(v.ImageLimitsD(e1, e2, e3, e4), 0);
    EXPECT_LE(e1, shown.spec.x0 - 5);
    v.setImageLimitsD(1, 0, 0, 1, status);
    EXPECT_EQ(status, -1);
    // A header without a positive column or row spacing draws nothing.
    v.setImageLimits(1000, 1200, 5000, 5200, status);
    const QImage shown_block = *A::view_dc(v);
    for (const int spacing : {4, 5}) {
        auto& r = v.grid_state().real_header;
        const double kept = r[spacing];
        r[spacing] = 0;
        v.setImageLimits(1100, 1300, 5050, 5250, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(*A::view_dc(v), shown_block) << "spacing " << spacing;
        r[spacing] = kept;
        v.setImageLimits(1000, 1200, 5000, 5200, status);
    }
    // Nor does a bitmap file that has gone.
    std::filesystem::remove(v.grid_state().bitmap_file);
    v.setImageLimits(1100, 1300, 5050, 5250, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(*A::view_dc(v), shown_block);
}

// The picture extent set by a host: widened to the picture's aspect about the
// limits' centre (here the width governs), shown whole at zoom 1. A viewer
// that was never laid out has no window and no extent to report.
TEST(GridViewerRender, ImageLimitsSetTheExtentAtThePicturesAspect) {
    GridViewer fresh;
    float a = 7, b = 7, c = 7, d = 7;
    EXPECT_EQ(fresh.ImageLimits(a, b, c, d), -1);
    double e1 = 7, e2 = 7, e3 = 7, e4 = 7;
    EXPECT_EQ(fresh.ImageLimitsD(e1, e2, e3, e4), -1);
    EXPECT_EQ(e1, 7);

    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    const auto& view = A::view(v);
    ASSERT_GT(view.picture_width, view.picture_height);
    ASSERT_LT(view.picture_width, 3 * view.picture_height);
    int32_t status = -5;
    v.setImageLimitsD(1000, 1300, 5000, 5100, status);  // aspect 3: wider than the picture
    EXPECT_EQ(status, 0);
    ASSERT_EQ(v.ImageLimitsD(e1, e2, e3, e4), 0);
    EXPECT_DOUBLE_EQ(e1, 1000);
    EXPECT_DOUBLE_EQ(e2, 1300);
    EXPECT_NEAR((e3 + e4) / 2, 5050, 1e-9);
    EXPECT_NEAR((e2 - e1) / (e4 - e3), static_cast<double>(view.picture_width) / view.picture_height, 1e-9);
    EXPECT_NEAR(view.pixel_size, 300.0 / view.picture_width, 1e-12);
    EXPECT_EQ(view.zoom_scale, 1);
    EXPECT_EQ(view.visible_window, view.layout_extent);
}

// The single-precision host members: the settings read back as the double
// ones give them (all seven reals 0 when there is nothing to give), a replay
// in singles zooms like one in doubles, and the display transform defined in
// singles maps like the one in doubles. A window or extent empty in y alone is
// not reported; a replay at an infinite zoom is refused, one before any
// layout ignored.
TEST(GridViewerRender, SinglePrecisionHostMembers) {
    GridViewer fresh;
    A::view(fresh).zoom_scale = 0;
    int32_t id = 0;
    int16_t button = 7;
    float z = 7, x = 7, y = 7, x0 = 7, x1 = 7, y0 = 7, y1 = 7;
    EXPECT_EQ(fresh.ViewerSettings(id, button, z, x, y, x0, x1, y0, y1), -1);
    for (float f : {z, x, y, x0, x1, y0, y1}) EXPECT_EQ(f, 0);
    int32_t ierr = 5;
    fresh.setViewerSettings(GridViewer::MouseZoomChange, 0, 1.0f, 1150.0f, 5120.0f, 0, 0, 0, 0, ierr);
    EXPECT_EQ(ierr, 5);  // no picture laid out: nothing replayed, the status untouched

    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    int32_t status = 5;
    v.setViewerSettings(GridViewer::MouseZoomChange, 0, 2.0f, 1150.0f, 5120.0f, 0, 0, 0, 0, status);
    EXPECT_EQ(status, 0);
    double dz = 0, dx = 0, dy = 0, dx0 = 0, dx1 = 0, dy0 = 0, dy1 = 0;
    ASSERT_EQ(v.ViewerSettingsD(id, button, dz, dx, dy, dx0, dx1, dy0, dy1), 0);
    EXPECT_EQ(dz, 2);
    EXPECT_DOUBLE_EQ(dx, 1150);
    EXPECT_DOUBLE_EQ(dy, 5120);
    button = 3;
    ASSERT_EQ(v.ViewerSettings(id, button, z, x, y, x0, x1, y0, y1), 0);
    EXPECT_EQ(button, 0);
    EXPECT_EQ(z, static_cast<float>(dz));
    EXPECT_EQ(x, static_cast<float>(dx));
    EXPECT_EQ(y, static_cast<float>(dy));
    EXPECT_EQ(x0, static_cast<float>(dx0));
    EXPECT_EQ(x1, static_cast<float>(dx1));
    EXPECT_EQ(y0, static_cast<float>(dy0));
    EXPECT_EQ(y1, static_cast<float>(dy1));
    double infinite = std::numeric_limits<double>::infinity();
    v.setViewerSettingsD(GridViewer::MouseZoomChange, 0, infinite, 1150, 5120, 0, 0, 0, 0, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(A::view(v).zoom_scale, 2);

    v.DefineCoordDisplayTransform(0, 0, 100, 200, 10, 0, 100, 220, ierr);
    EXPECT_EQ(ierr, 0);
    double tx = 10, ty = 0;
    v.TransformCoordPointD(1, tx, ty);
    EXPECT_NEAR(tx, 100, 1e-4);
    EXPECT_NEAR(ty, 220, 1e-4);

    const Tessaly::MapRect window = A::view(v).visible_window, extent = A::view(v).layout_extent;
    A::view(v).visible_window[kYmax] = A::view(v).visible_window[kYmin];
    x0 = 7;
    EXPECT_EQ(v.ImageLimits(x0, x1, y0, y1), -1);
    EXPECT_EQ(x0, 7);
    A::view(v).visible_window = window;
    A::view(v).layout_extent[kYmax] = A::view(v).layout_extent[kYmin];
    dx0 = 7;
    EXPECT_EQ(v.ImageLimitsD(dx0, dx1, dy0, dy1), -1);
    EXPECT_EQ(dx0, 7);
    A::view(v).layout_extent = extent;
}

// A wheel turn while the mouse is busy with another action, or with no image
// shown, leaves the view as it was.
TEST(GridViewerRender, AWheelTurnWaitsForTheMouseAndAnImage) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    zoom_steps_of_two(v);
    const Tessaly::ViewState before = A::view(v);
    const int x = before.picture_width / 3, y = before.picture_height / 3;
    for (const bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "mouse busy" : "no image");
        v.grid_state().mouse_busy = busy;
        v.grid_state().image_shown = busy;
        A::wheel(v, 0, 120, x, y);
        EXPECT_EQ(A::view(v).zoom_scale, 2);
        EXPECT_EQ(A::view(v).visible_window, before.visible_window);
        EXPECT_EQ(v.grid_state().mouse_busy, busy);
    }
    v.grid_state().mouse_busy = false;
    v.grid_state().image_shown = true;
    A::wheel(v, 0, 120, x, y);
    EXPECT_NE(A::view(v).zoom_scale, 2);
}

// A resize keeps the map scale and the view centre: the window grows by the
// new pixels, half on each side, and the picture-sized surfaces follow. A
// control narrower than the details frame, or no taller than its status bar,
// keeps its picture as it was; one whose toolbar is hidden gives the picture
// its whole width.
TEST(GridViewerRender, AResizeKeepsTheScaleAndTheCentreUnlessTheControlIsTooNarrow) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    zoom_steps_of_two(v);
    const auto centre = [](const Tessaly::MapRect& w) {
        return std::pair{(w[kXmin] + w[kXmax]) / 2, (w[kYmin] + w[kYmax]) / 2};
    };
    QWidget* window = v.window();
    // Wider, taller, and smaller both ways: each side of the window moves by
    // half the pixels gained or lost.
    const struct {
        int dw, dh;
    } steps[] = {{100, 0}, {0, 80}, {-60, -40}};
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.dw << " x " << s.dh);
        const Tessaly::ViewState before = A::view(v);
        window->resize(window->width() + s.dw, window->height() + s.dh);
        QApplication::processEvents();
        A::repaint_view(v);  // at a size other than the laid-out one: a layout
        const auto& after = A::view(v);
        EXPECT_EQ(after.picture_width, before.picture_width + s.dw);
        EXPECT_EQ(after.picture_height, before.picture_height + s.dh);
        EXPECT_EQ(A::picture(v)->height(), after.picture_height);
        EXPECT_NEAR(after.pixel_size, before.pixel_size, before.pixel_size * 1e-9);
        EXPECT_EQ(after.zoom_scale, 2);
        EXPECT_NEAR(after.visible_window[kXmin], before.visible_window[kXmin] - s.dw / 2.0 * before.pixel_size, 1e-6);
        EXPECT_NEAR(after.visible_window[kXmax], before.visible_window[kXmax] + s.dw / 2.0 * before.pixel_size, 1e-6);
        EXPECT_NEAR(after.visible_window[kYmin], before.visible_window[kYmin] - s.dh / 2.0 * before.pixel_size, 1e-6);
        EXPECT_NEAR(after.visible_window[kYmax], before.visible_window[kYmax] + s.dh / 2.0 * before.pixel_size, 1e-6);
        EXPECT_NEAR(centre(after.visible_window).first, centre(before.visible_window).first, 1e-6);
        EXPECT_NEAR(centre(after.visible_window).second, centre(before.visible_window).second, 1e-6);
        ASSERT_TRUE(A::view_dc(v).has_value());
        EXPECT_EQ(A::view_dc(v)->size(), QSize(after.picture_width, after.picture_height));
        EXPECT_EQ(A::window(v).image.size(), QSize(after.picture_width, after.picture_height));
    }

    const QRect picture = A::picture(v)->geometry();
    const Tessaly::ViewState kept = A::view(v);
    A::data_side(v).details_resize_width = [&] { return window->width() + 500; };
    window->resize(window->width() - 150, window->height());
    QApplication::processEvents();
    A::layout_controls(v);
    EXPECT_EQ(A::picture(v)->geometry(), picture);
    EXPECT_EQ(A::view(v).picture_width, kept.picture_width);
    EXPECT_NEAR(A::view(v).pixel_size, kept.pixel_size, kept.pixel_size * 1e-9);

    // A control just taller than its status bar still lays its picture out
    // over what the status bar leaves; one no taller keeps it.
    A::data_side(v).details_resize_width = nullptr;
    const int status_height = v.findChild<QStatusBar*>("StatusBar_coords")->sizeHint().height();
    window->resize(window->width(), window->height() + status_height + 30 - v.height());
    QApplication::processEvents();
    A::layout_controls(v);
    ASSERT_EQ(v.height(), status_height + 30);
    EXPECT_EQ(A::picture(v)->height(), 30);
    EXPECT_EQ(A::view(v).picture_height, 30);
    const QRect low = A::picture(v)->geometry();
    window->resize(window->width(), window->height() - 30);
    QApplication::processEvents();
    A::layout_controls(v);
    ASSERT_EQ(v.height(), status_height);
    EXPECT_EQ(A::picture(v)->geometry(), low);

    // A hidden toolbar leaves the whole width to the picture.
    ASSERT_GT(A::picture(v)->x(), 0);
    A::toolbar(v)->setVisible(false);
    window->resize(window->width(), window->height() + 100);
    QApplication::processEvents();
    A::layout_controls(v);
    EXPECT_EQ(A::picture(v)->x(), 0);
    EXPECT_EQ(A::picture(v)->width(), v.width());
    EXPECT_EQ(A::picture(v)->height(), 100);
}

// ---- overlay items

TEST(GridViewerOverlay, ItemsAreStoredNumberedAndRedrawn) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    const double cx = 1300, cy = 5050;  // clear of the other items
    EXPECT_EQ(v.DrawMarkerD(cx, cy, 1, 0x0000FF, 1), 1);
    EXPECT_EQ(v.DrawLineD(1000, 5000, 1300, 5250, 0x00FF00, 2, 0), 2);
    const std::vector<double> xs = {1050, 1150, 1200}, ys = {5050, 5150, 5020};
    EXPECT_EQ(v.DrawPolygonD(3, xs, ys, 0, 0xFFFF00, 1, 1), 3);
    EXPECT_EQ(v.DrawPolygonD(1, xs, ys, 0, 0, 1, 1), 0);  // too few points
    EXPECT_EQ(v.DrawPolyLineD(4, xs, ys, 0, 1, 1), 0);    // more points than the arrays hold
    EXPECT_EQ(v.DrawPolygonD(4, xs, ys, 0, 0, 1, 1), 0);
    EXPECT_EQ(v.DrawPolyMarkerD(4, xs, ys, 0, 3, 1), 0);
    EXPECT_EQ(v.DrawPolyMarkerD(0, xs, ys, 0, 3, 1), 0);  // no point
    EXPECT_EQ(v.DrawPolyMarkerD(1, xs, ys, 0, 3, 1), 4);
    EXPECT_EQ(v.DrawTextD(1010, 5200, 0, 10, 0, "label", 0), 5);
    EXPECT_EQ(v.DrawMarkerD(cx, cy, 8, 0, 1), 6);  // stored, drawn as nothing
    gvtest::settle(40);
    A::repaint_view(v);
    gvtest::settle(10);
    EXPECT_EQ(A::window(v).image.pixel(shown.pixel_of(cx, cy)), qRgb(255, 0, 0));  // the filled square, redrawn
    v.DeleteGraphicsItem(1);
    EXPECT_EQ(A::store(v).item_count(), 5);
    // A mark drawn straight onto the window since the redraw (mixed with the
    // picture) stays as it is: deleting no item redraws nothing.
    EXPECT_EQ(v.DrawMarkerD(1250, 5200, 1, 0x00FF00, 0), 1);
    A::flush(v);
    const QImage with_mark = A::window(v).image.copy();
    v.DeleteGraphicsItem(7);  // never given
    v.DeleteGraphicsItem(0);
    v.DeleteGraphicsItem(999);
    A::flush(v);
    EXPECT_EQ(A::window(v).image, with_mark);
    EXPECT_EQ(A::store(v).item_count(), 6);
    v.DeleteGraphicsItem(1);  // the mark itself
    v.DeleteGraphicsItem(1);  // already deleted
    EXPECT_EQ(A::store(v).item_count(), 5);
    EXPECT_NE(A::window(v).image.pixel(shown.pixel_of(cx, cy)), qRgb(255, 0, 0));
    EXPECT_EQ(v.DrawMarkerD(cx, cy, 1, 0x0000FF, 1), 1);  // the lowest free number again

    v.MoveGraphicsItemD(2, 0, 1002, 5003);
    const auto& line = A::store(v).line(A::store(v).entry(2).slot);
    EXPECT_EQ(line.x1, 1002);
    EXPECT_EQ(line.x2, 1302);
    EXPECT_EQ(line.y2, 5253);
    v.MoveGraphicsItemD(2, 3, 0, 0);  // no such end: nothing moves
    EXPECT_EQ(line.x1, 1002);
    v.MoveGraphicsItemD(3, 4, 0, 0);  // vertex beyond np
    v.MoveGraphicsItemD(3, -1, 0, 0);  // no vertex before the first
    EXPECT_EQ(A::store(v).poly(A::store(v).entry(3).slot).X, xs);
    EXPECT_EQ(A::store(v).poly(A::store(v).entry(3).slot).Y, ys);

    v.DeleteGraphics();
    EXPECT_EQ(A::store(v).item_count(), 0);
    EXPECT_EQ(v.DrawMarkerD(cx, cy, 1, 0, 1), 1);
}

// The picture the window shows once the view has been redrawn.
QImage redrawn_picture(GridViewer& v) {
    gvtest::settle(40);
    A::repaint_view(v);
    A::flush(v);
    return A::window(v).image.copy();
}

TEST(GridViewerOverlay, SinglePrecisionPolyMembersDrawWhatTheDoubleFormsDraw) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    const QImage bare = redrawn_picture(v);
    const std::vector<double> xd = {1050, 1250, 1200}, yd = {5050, 5100, 5250};
    const std::vector<float> xs(xd.begin(), xd.end()), ys(yd.begin(), yd.end());
    EXPECT_EQ(v.DrawPolygonD(3, xd, yd, 0x0000FF, 0x00FFFF, 2, 1), 1);
    EXPECT_EQ(v.DrawPolyLineD(2, xd, yd, 0xFF0000, 3, 1), 2);
    EXPECT_EQ(v.DrawPolyMarkerD(3, xd, yd, 0x00FF00, 2, 1), 3);
    const QImage expected = redrawn_picture(v);
    ASSERT_NE(expected, bare);

    v.DeleteGraphics();
    // Too few points: nothing stored, nothing drawn, whichever form is used.
    EXPECT_EQ(v.DrawPolygon(1, xs, ys, 0x0000FF, 0x00FFFF, 2, 1), 0);
    EXPECT_EQ(v.DrawPolyLine(1, xs, ys, 0xFF0000, 3, 1), 0);
    EXPECT_EQ(v.DrawPolyMarker(0, xs, ys, 0x00FF00, 2, 1), 0);
    EXPECT_EQ(v.DrawPolyLine(4, xs, ys, 0xFF0000, 3, 1), 0);  // more points than the arrays hold
    EXPECT_EQ(A::store(v).item_count(), 0);
    EXPECT_EQ(redrawn_picture(v), bare);
    // Two points make a polygon and a polyline in either precision.
    EXPECT_EQ(v.DrawPolygon(2, xs, ys, 0x0000FF, 0x00FFFF, 2, 1), 1);
    EXPECT_EQ(v.DrawPolygonD(2, xd, yd, 0x0000FF, 0x00FFFF, 2, 1), 2);
    EXPECT_EQ(v.DrawPolyLine(2, xs, ys, 0xFF0000, 3, 1), 3);
    EXPECT_EQ(A::store(v).item_count(), 3);
    v.DeleteGraphics();

    EXPECT_EQ(v.DrawPolygon(3, xs, ys, 0x0000FF, 0x00FFFF, 2, 1), 1);
    EXPECT_EQ(v.DrawPolyLine(2, xs, ys, 0xFF0000, 3, 1), 2);  // the fewest points a polyline takes
    EXPECT_EQ(v.DrawPolyMarker(3, xs, ys, 0x00FF00, 2, 1), 3);
    EXPECT_EQ(A::store(v).poly(A::store(v).entry(1).slot).X, xd);
    EXPECT_EQ(A::store(v).poly(A::store(v).entry(2).slot).Y, std::vector<double>(yd.begin(), yd.begin() + 2));
    EXPECT_EQ(redrawn_picture(v), expected);
    // Each kind keeps its colours, width and marker in its record's own fields.
    struct Fields {
        int32_t item, kind, lcol, fcol, lwid, mind;
    };
    for (const Fields f : {Fields{1, 22, 0x0000FF, 0x00FFFF, 2, 0}, Fields{2, 20, 0xFF0000, -1, 3, 0},
                           Fields{3, 21, 0x00FF00, -1, -1, 2}}) {
        const auto& p = A::store(v).poly(A::store(v).entry(f.item).slot);
        EXPECT_EQ(A::store(v).entry(f.item).type, f.kind) << f.item;
        EXPECT_EQ(p.iType, f.kind) << f.item;
        EXPECT_EQ(p.lcol, f.lcol) << f.item;
        EXPECT_EQ(p.fCol, f.fcol) << f.item;
        EXPECT_EQ(p.lwid, f.lwid) << f.item;
        EXPECT_EQ(p.mInd, f.mind) << f.item;
    }
}

// With recording off every member draws and stores nothing; with updates off
// every member stores its item and draws nothing.
TEST(GridViewerOverlay, RecordingOffDrawsWithoutStoringAndUpdatesOffStoresWithoutDrawing) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    const std::vector<double> xs = {1050, 1150, 1200}, ys = {5050, 5150, 5020};
    const std::vector<float> xf(xs.begin(), xs.end()), yf(ys.begin(), ys.end());
    const std::vector<std::pair<const char*, std::function<int32_t()>>> members = {
        {"DrawLine", [&] { return v.DrawLine(1000, 5000, 1300, 5250, 0xFF, 1, 1); }},
        {"DrawLineD", [&] { return v.DrawLineD(1000, 5000, 1300, 5250, 0xFF, 1, 1); }},
        {"DrawMarker", [&] { return v.DrawMarker(1100, 5100, 1, 0xFF, 1); }},
        {"DrawMarkerD", [&] { return v.DrawMarkerD(1100, 5100, 1, 0xFF, 1); }},
        {"DrawRectangle", [&] { return v.DrawRectangle(1050, 5050, 1100, 5100, 0xFF, 0xFF00, 1, 1); }},
        {"DrawRectangleD", [&] { return v.DrawRectangleD(1050, 5050, 1100, 5100, 0xFF, 0xFF00, 1, 1); }},
        {"DrawText", [&] { return v.DrawText(1010, 5200, 0, 10, 0, "label", 1); }},
        {"DrawTextD", [&] { return v.DrawTextD(1010, 5200, 0, 10, 0, "label", 1); }},
        {"DrawPolyLine", [&] { return v.DrawPolyLine(3, xf, yf, 0xFF, 1, 1); }},
        {"DrawPolyLineD", [&] { return v.DrawPolyLineD(3, xs, ys, 0xFF, 1, 1); }},
        {"DrawPolyMarker", [&] { return v.DrawPolyMarker(3, xf, yf, 0xFF, 1, 1); }},
        {"DrawPolyMarkerD", [&] { return v.DrawPolyMarkerD(3, xs, ys, 0xFF, 1, 1); }},
        {"DrawPolygon", [&] { return v.DrawPolygon(3, xf, yf, 0xFF, 0xFF00, 1, 1); }},
        {"DrawPolygonD", [&] { return v.DrawPolygonD(3, xs, ys, 0xFF, 0xFF00, 1, 1); }},
    };
    for (const auto& [name, draw] : members) {
        const QImage bare = redrawn_picture(v);
        A::store(v).recording = false;
        EXPECT_EQ(draw(), 0) << name;
        A::flush(v);
        EXPECT_NE(A::window(v).image, bare) << name;  // drawn all the same
        A::store(v).recording = true;
        EXPECT_EQ(A::store(v).item_count(), 0) << name;
    }
    const QImage bare = redrawn_picture(v);
    v.setDoUpdates(false);
    int32_t item = 0;
    for (const auto& [name, draw] : members) {
        EXPECT_EQ(draw(), ++item) << name;
        A::flush(v);
        EXPECT_EQ(A::window(v).image, bare) << name;
    }
    EXPECT_FALSE(A::repaint_timer(v)->isActive());
    v.setDoUpdates(true);
}

TEST(GridViewerOverlay, MovingAVertexRedrawsTheShapeThroughItsNewPlace) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    const std::vector<double> xs = {1050, 1250, 1200}, ys = {5050, 5100, 5250};
    // Vertex 0 moves the whole shape: its first vertex to the point, the others with it.
    for (int32_t vertex = 0; vertex <= 3; ++vertex) {
        std::vector<double> moved_x = xs, moved_y = ys;
        if (vertex == 0) {
            for (size_t k = 0; k < xs.size(); ++k) {
                moved_x[k] += 1100 - xs[0];
                moved_y[k] += 5200 - ys[0];
            }
        } else {
            moved_x[vertex - 1] = 1100;
            moved_y[vertex - 1] = 5200;
        }
        v.DeleteGraphics();
        v.DrawPolygonD(3, moved_x, moved_y, 0x0000FF, 0x00FFFF, 2, 1);
        const QImage expected = redrawn_picture(v);
        v.DeleteGraphics();
        const int32_t item = v.DrawPolygonD(3, xs, ys, 0x0000FF, 0x00FFFF, 2, 1);
        const QImage before = redrawn_picture(v);
        ASSERT_NE(before, expected);
        v.MoveGraphicsItem(item, vertex, 1100, 5200);
        A::flush(v);
        EXPECT_EQ(A::window(v).image, expected) << "vertex " << vertex;
        EXPECT_EQ(A::store(v).poly(A::store(v).entry(item).slot).X, moved_x) << "vertex " << vertex;
    }
}

// A line or rectangle moves whole (index 0), by its first or second corner (1,
// 2) or not at all (any other index); a marker or text goes to the point
// whatever the index. A deleted item moves nothing.
TEST(GridViewerOverlay, EachKindMovesByItsIndex) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    struct Case {
        bool rectangle;
        int32_t index;
        std::array<double, 4> corners;
    };
    const Case cases[] = {
        {false, 0, {1100, 5200, 1400, 5450}}, {false, 1, {1100, 5200, 1300, 5250}},
        {false, 2, {1000, 5000, 1100, 5200}}, {false, 3, {1000, 5000, 1300, 5250}},
        {true, 0, {1100, 5200, 1400, 5450}},  {true, 1, {1100, 5200, 1300, 5250}},
        {true, 2, {1000, 5000, 1100, 5200}},  {true, -1, {1000, 5000, 1300, 5250}},
    };
    for (const Case& c : cases) {
        v.DeleteGraphics();
        const int32_t item = c.rectangle ? v.DrawRectangleD(1000, 5000, 1300, 5250, 0x00FF00, 0x0000FF, 1, 0)
                                         : v.DrawLineD(1000, 5000, 1300, 5250, 0x00FF00, 2, 0);
        ASSERT_EQ(item, 1);
        v.MoveGraphicsItemD(item, c.index, 1100, 5200);
        const auto slot = A::store(v).entry(item).slot;
        std::array<double, 4> now{};
        if (c.rectangle) {
            const auto& r = A::store(v).rectangle(slot);
            now = {r.x1, r.y1, r.x2, r.y2};
        } else {
            const auto& l = A::store(v).line(slot);
            now = {l.x1, l.y1, l.x2, l.y2};
        }
        EXPECT_EQ(now, c.corners) << (c.rectangle ? "rectangle " : "line ") << c.index;
    }
    v.DeleteGraphics();
    const int32_t marker = v.DrawMarkerD(1000, 5000, 1, 0, 1);
    const int32_t text = v.DrawTextD(1010, 5010, 0, 10, 0, "label", 0);
    v.MoveGraphicsItem(marker, 7, 1150, 5150);
    v.MoveGraphicsItemD(text, 0, 1160, 5160);
    EXPECT_EQ(A::store(v).marker(A::store(v).entry(marker).slot).X, 1150);
    EXPECT_EQ(A::store(v).marker(A::store(v).entry(marker).slot).Y, 5150);
    EXPECT_EQ(A::store(v).text(A::store(v).entry(text).slot).X, 1160);
    EXPECT_EQ(A::store(v).text(A::store(v).entry(text).slot).Y, 5160);
    const auto marker_slot = A::store(v).entry(marker).slot;
    v.DeleteGraphicsItem(marker);
    v.MoveGraphicsItemD(marker, 0, 1, 1);
    EXPECT_EQ(A::store(v).marker(marker_slot).X, 1150);

    // A store's sole item can be selected.
    v.DeleteGraphics();
    const int32_t sole = v.DrawMarkerD(1200, 5150, 3, 0, 1);
    v.setSelectPoint(sole, 0, true);
    int32_t selected = 0, vertex = -1;
    EXPECT_TRUE(v.SelectPoint(selected, vertex));
    EXPECT_EQ(selected, sole);
    v.setSelectPoint(sole, 0, false);
    // Deleting another item keeps the selection; deleting the selected item
    // ends it.
    v.DeleteGraphics();
    const int32_t kept = v.DrawMarkerD(1200, 5150, 3, 0, 1);
    const int32_t other = v.DrawMarkerD(1250, 5150, 3, 0, 1);
    v.setSelectPoint(kept, 0, true);
    v.DeleteGraphicsItem(other);
    selected = 0;
    EXPECT_TRUE(v.SelectPoint(selected, vertex));
    EXPECT_EQ(selected, kept);
    v.DeleteGraphicsItem(kept);
    EXPECT_FALSE(v.SelectPoint(selected, vertex));
    // The item numbered at the top of the index is redrawn with the others.
    v.DeleteGraphics();
    int32_t last = 0;
    for (int32_t k = 0; k < GraphicsItemStore::kIndexGrowth; ++k)
        last = k + 1 < GraphicsItemStore::kIndexGrowth ? v.DrawMarkerD(1000, 5000, 3, 0, 1)
                                                       : v.DrawMarkerD(1300, 5050, 1, 0x0000FF, 1);
    EXPECT_EQ(last, A::store(v).upper_bound());
    A::repaint_view(v);
    A::flush(v);
    EXPECT_EQ(A::window(v).image.pixel(shown.pixel_of(1300, 5050)), qRgb(255, 0, 0));
}

TEST(GridViewerOverlay, SelectPointDrawsAndRemovesTheHighlightBox) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    const int32_t hidden = v.DrawMarkerD(1100, 5100, 3, 0, 0);
    const int32_t marker = v.DrawMarkerD(1200, 5150, 3, 0, 1);
    gvtest::settle(40);
    A::repaint_view(v);
    A::flush(v);
    const QImage before = A::window(v).image.copy();
    int32_t item = -5, index = -5;
    EXPECT_FALSE(v.SelectPoint(item, index));
    EXPECT_EQ(item, -5);
    v.setSelectPoint(hidden, -1, true);  // not selectable
    EXPECT_FALSE(v.SelectPoint(item, index));
    v.setSelectPoint(marker, -1, true);
    A::flush(v);
    EXPECT_NE(A::window(v).image, before);
    EXPECT_TRUE(v.SelectPoint(item, index));
    EXPECT_EQ(item, marker);
    v.setSelectPoint(marker, -1, false);
    A::flush(v);
    EXPECT_EQ(A::window(v).image, before);  // the box drawn twice is gone
    v.setSelectPoint(marker, -1, true);
    v.DeleteGraphicsItem(marker);
    EXPECT_FALSE(v.SelectPoint(item, index));
}

TEST(GridViewerOverlay, BackBufferIsCopiedOnceAfterABurst) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    // Draw into a new back buffer, as before the first redraw: making the buffer
    // lets go of a presentation held until then.
    A::buffer_dc(v).reset();
    A::batch_drawing(v) = true;
    A::prepare_draw_buffer(v);
    const QImage shown_before = A::window(v).image.copy();
    for (int i = 0; i < 50; ++i) v.DrawMarkerD(1010 + i * 5, 5100, 1, 0xFF0000, 0);
    EXPECT_TRUE(A::repaint_timer(v)->isActive());
    EXPECT_EQ(A::window(v).image, shown_before);  // nothing on the window yet
    gvtest::settle(60);
    EXPECT_FALSE(A::repaint_timer(v)->isActive());
    EXPECT_NE(A::window(v).image, shown_before);
    EXPECT_EQ(A::window(v).image.pixel(shown.pixel_of(1010, 5100)), qRgb(0, 0, 255));
}

// A window surface of another size than the back buffer (the control grown
// before the picture is laid out again) gets the buffer's pixels where both
// reach and white beyond them.
TEST(GridViewerOverlay, AWindowOfAnotherSizeGetsTheBufferWhereBothReach) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    v.DrawMarkerD(1100, 5100, 1, 0xFF, 1);
    const int32_t other = v.DrawMarkerD(1200, 5150, 1, 0xFF, 1);
    A::flush(v);
    ASSERT_TRUE(A::buffer_dc(v).has_value());
    const QSize buffer_size = A::buffer_dc(v)->size();
    A::window(v).image = QImage(buffer_size + QSize(7, 5), QImage::Format_RGB32);
    A::window(v).image.fill(Qt::black);
    v.DeleteGraphicsItem(other);
    const QImage& buffer = *A::buffer_dc(v);
    const QImage& window = A::window(v).image;
    ASSERT_EQ(window.size(), buffer_size + QSize(7, 5));
    ASSERT_EQ(buffer.size(), buffer_size);
    int differing = 0;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x) {
            const bool inside = x < buffer.width() && y < buffer.height();
            differing += window.pixel(x, y) != (inside ? buffer.pixel(x, y) : qRgb(255, 255, 255));
        }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(window.pixel(shown.pixel_of(1100, 5100)), qRgb(255, 0, 0));
}

TEST(GridViewerOverlay, DoUpdatesOffStoresButDrawsNothing) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    gvtest::settle(40);
    A::flush(v);
    const QImage before = A::window(v).image.copy();
    v.setDoUpdates(false);
    EXPECT_EQ(v.DrawMarkerD(1100, 5100, 1, 0xFF, 1), 1);
    A::repaint_view(v);
    gvtest::settle(40);
    A::flush(v);
    EXPECT_EQ(A::window(v).image, before);
    // Nor does the back buffer's timed copy reach the screen while updates are off.
    A::window(v).image.fill(Qt::black);
    A::fire_repaint_timer(v);
    EXPECT_EQ(A::window(v).image.pixel(shown.pixel_of(1100, 5100)), qRgb(0, 0, 0));
    // The back buffer is neither made nor restored from the view meanwhile.
    A::buffer_dc(v).reset();
    A::prepare_draw_buffer(v);
    EXPECT_FALSE(A::buffer_dc(v).has_value());
    A::window(v).image = before;
    v.setDoUpdates(true);
    A::flush(v);
    EXPECT_EQ(A::window(v).image.pixel(shown.pixel_of(1100, 5100)), qRgb(255, 0, 0));
    // With no back buffer the timed copy has nothing to show.
    A::buffer_dc(v).reset();
    A::window(v).image.fill(Qt::black);
    A::fire_repaint_timer(v);
    EXPECT_EQ(A::window(v).image.pixel(shown.pixel_of(1100, 5100)), qRgb(0, 0, 0));
}

TEST(GridViewerOverlay, ClearAllEmptiesEverythingButTheProfileLine) {
    gvtest::ShownViewer shown;
    GridViewer& v = shown.viewer();
    v.DrawMarkerD(1100, 5100, 1, 0, 1);
    int32_t ierr = 0;
    v.DefineCoordDisplayTransformD(0, 0, 100, 200, 10, 0, 100, 220, ierr);
    A::profile(v).profile_point_count = 2;
    v.ClearAll();
    EXPECT_EQ(A::store(v).item_count(), 0);
    EXPECT_FALSE(A::transform(v).on);
    EXPECT_FALSE(v.grid_state().image_shown);
    EXPECT_EQ(A::profile(v).profile_point_count, 2);
    EXPECT_EQ(A::rubber(v).rubber_shape[0], kNoPoint);
}

TEST(GridViewerOverlay, TransformMessagesGoThroughTheUserInterface) {
    platform::ScopedScriptedUi ui;
    GridViewer v;
    int32_t ierr = 0;
    v.DefineCoordDisplayTransformD(0, 0, 0, 0, 0.5, 0, 0.5, 0, ierr);
    EXPECT_EQ(ierr, -1);
    EXPECT_EQ(ui->messages(), (std::vector<std::string>{"The start and end grid coordinates cannot be identical",
                                                        "The start and end map coordinates cannot be identical"}));
    EXPECT_EQ(ui->calls[0].title, "");
    double x = 10, y = 0;
    v.DefineCoordDisplayTransformD(0, 0, 100, 200, 10, 0, 100, 220, ierr);
    EXPECT_EQ(ierr, 0);
    v.TransformCoordPointD(1, x, y);
    EXPECT_NEAR(x, 100, 1e-4);
    EXPECT_NEAR(y, 220, 1e-4);
    v.ClearCoordDisplayTransform();
    float fx = 3, fy = 4;
    v.TransformCoordPoint(1, fx, fy);
    EXPECT_EQ(fx, 3);
}

} // namespace
