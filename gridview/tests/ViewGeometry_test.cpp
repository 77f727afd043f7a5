// View geometry of the grid viewer: fitting the picture to limits, the visible
// window at the picture's aspect, zooms, wheel steps, resizes, the block of the
// bitmap a window shows and the coordinate display transform; the worked cases
// as tables, and the refusal of empty and non-finite input.
#include "gridview/viewer/ViewGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace {

using namespace Tessaly;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

ViewState picture(int32_t w, int32_t h) {
    ViewState v;
    v.picture_width = w;
    v.picture_height = h;
    return v;
}

TEST(ViewFit, WorkedCaseWidensTheGovernedAxis) {
    ViewState v;  // picture size taken from the picture box
    ASSERT_TRUE(set_picture_layout_using_grid_limits(v, {0, 100, 0, 50}, 400, 400));
    EXPECT_EQ(v.picture_width, 400);
    EXPECT_DOUBLE_EQ(v.pixel_size, 0.25);
    EXPECT_DOUBLE_EQ(v.layout_extent[kYmin], -25);
    EXPECT_DOUBLE_EQ(v.layout_extent[kYmax], 75);
    EXPECT_DOUBLE_EQ(v.layout_extent[kXmin], 0);
    EXPECT_EQ(v.visible_window, v.layout_extent);
    EXPECT_EQ(v.zoom_scale, 1);
}

TEST(ViewFit, TiesAndDegenerateRangesAndRefusals) {
    struct Case {
        MapRect limits;
        bool fitted;
        double pixel_size;
    };
    const Case cases[] = {
        {{0, 400, 0, 200}, true, 1.0},   // aspect 2 = picture aspect: the height governs
        {{0, 0, 0, 200}, true, 1.0},     // no width: data aspect 1, height governs
        {{0, 400, 0, 0}, false, 0.0},    // no height and the height governs: refused
        {{0, 400, 0, -5}, false, 0.0},
        {{kNaN, 400, 0, 200}, false, 0.0},
        {{0, kInf, 0, 200}, false, 0.0},
        {{0, 400, kNaN, 200}, false, 0.0},
        {{0, 400, 0, kInf}, false, 0.0},
        {{-1e308, 1e308, 0, 200}, false, 0.0},  // a width beyond a double's range governs: refused
        {{0, 400, -1e308, 1e308}, false, 0.0},  // the same for the height
        {{0, 2, 0, 0.5}, true, 0.005},   // a height below 1 still gives the data aspect (4): the width governs
    };
    for (const Case& c : cases) {
        ViewState v = picture(400, 200);
        v.layout_extent = {1, 2, 3, 4};
        const bool fitted = set_picture_layout_using_grid_limits(v, c.limits, 0, 0);
        EXPECT_EQ(fitted, c.fitted) << c.limits[0] << " " << c.limits[1] << " " << c.limits[3];
        if (fitted) {
            EXPECT_DOUBLE_EQ(v.pixel_size, c.pixel_size);
        } else {
            EXPECT_EQ(v.layout_extent, (MapRect{1, 2, 3, 4}));  // left as it was
            EXPECT_EQ(v.pixel_size, 0.0);
        }
    }
}

TEST(ViewFit, ZoomedWindowSurvivesAFitOnlyAwayFromScalesZeroAndOne) {
    struct Case {
        double zoom;
        MapRect window;
        bool survives;
    };
    const Case cases[] = {
        {0.0, {10, 20, 10, 20}, false},
        {1.0, {10, 20, 10, 20}, false},
        {2.0, {10, 20, 10, 20}, true},
        {2.0, {10, 20, 20, 20}, false},  // an empty window is reset whatever the scale
        {2.0, {10, 20, 20, 10}, false},
    };
    for (const Case& c : cases) {
        ViewState v = picture(100, 100);
        v.zoom_scale = c.zoom;
        v.visible_window = c.window;
        set_picture_layout_using_grid_limits(v, {0, 100, 0, 100}, 0, 0);
        if (c.survives) {
            EXPECT_EQ(v.visible_window, (MapRect{10, 20, 10, 20}));
            EXPECT_EQ(v.zoom_scale, 2.0);
        } else {
            EXPECT_EQ(v.visible_window, v.layout_extent);
            EXPECT_EQ(v.zoom_scale, 1.0);
        }
    }
}

TEST(ViewFit, FitVisibleWindowPadsToTheAspectOrResets) {
    ViewState v = picture(200, 100);
    v.picture_aspect = 2;
    v.layout_extent = {0, 200, 0, 100};
    v.visible_window = {0, 100, 0, 100};  // square: the height governs, padded in x
    fit_visible_window(v);
    EXPECT_DOUBLE_EQ(v.pixel_size, 1.0);
    EXPECT_EQ(v.visible_window, (MapRect{-50, 150, 0, 100}));
    v.visible_window = {0, 400, 0, 100};  // wide: the width governs, padded in y
    fit_visible_window(v);
    EXPECT_DOUBLE_EQ(v.pixel_size, 2.0);
    EXPECT_EQ(v.visible_window, (MapRect{0, 400, -50, 150}));
    {
        // A picture one pixel high still fits: 10 map units a pixel, padded in x.
        ViewState strip = picture(100, 1);
        strip.picture_aspect = 100;
        strip.zoom_scale = 3;
        strip.visible_window = {0, 100, 0, 10};
        fit_visible_window(strip);
        EXPECT_DOUBLE_EQ(strip.pixel_size, 10.0);
        EXPECT_EQ(strip.visible_window, (MapRect{-450, 550, 0, 10}));
        EXPECT_EQ(strip.zoom_scale, 3.0);
    }
    for (const MapRect bad : {MapRect{5, 5, 0, 1}, MapRect{0, 1, kNaN, 1}, MapRect{0, kInf, 0, 1}, MapRect{0, 1, 1, 1},
                              MapRect{0, 1, 0, kInf}}) {
        v.zoom_scale = 3;
        v.visible_window = bad;
        v.pixel_size = 7;
        fit_visible_window(v);
        EXPECT_EQ(v.visible_window, v.layout_extent);
        EXPECT_EQ(v.zoom_scale, 1.0);
        EXPECT_EQ(v.pixel_size, 7.0);  // not changed
    }
    // No picture to fit to (no aspect, no width or no height): reset as well.
    struct NoPicture {
        int32_t w, h;
        float aspect;
    };
    for (const NoPicture& n : {NoPicture{200, 100, 0.0f}, NoPicture{0, 100, 2.0f}, NoPicture{200, 0, 2.0f}}) {
        ViewState none = picture(n.w, n.h);
        none.picture_aspect = n.aspect;
        none.layout_extent = {0, 200, 0, 100};
        none.zoom_scale = 3;
        none.pixel_size = 7;
        none.visible_window = {0, 100, 0, 100};
        fit_visible_window(none);
        EXPECT_EQ(none.visible_window, none.layout_extent) << n.w << " " << n.h << " " << n.aspect;
        EXPECT_EQ(none.zoom_scale, 1.0);
        EXPECT_EQ(none.pixel_size, 7.0);
    }
}

// A 400 x 200 picture showing 0..400 x 0..200 at zoom 1.
ViewState fitted_view() {
    ViewState v = picture(400, 200);
    set_picture_layout_using_grid_limits(v, {0, 400, 0, 200}, 0, 0);
    return v;
}

TEST(ViewZoom, ZoomToScaleAndBackToTheWholeExtent) {
    ViewState v = fitted_view();
    double scale = 4;
    zoom_to_scale_window(v, scale, 100, 50);
    EXPECT_EQ(v.zoom_scale, 4);
    EXPECT_EQ(v.visible_window, (MapRect{50, 150, 25, 75}));
    EXPECT_DOUBLE_EQ(v.pixel_size, 0.25);
    EXPECT_EQ(v.view_centre_x, 100);
    // An extent wider than a square picture: the window is the extent's width
    // over the scale, made as high as it is wide before the fit.
    ViewState square = picture(100, 100);
    square.picture_aspect = 1;
    square.layout_extent = {0, 300, 0, 70};
    scale = 2;
    zoom_to_scale_window(square, scale, 150, 35);
    const MapRect expected{75, 225, -40, 110};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(square.visible_window[i], expected[i]) << i;
    EXPECT_DOUBLE_EQ(square.pixel_size, 1.5);
    // A scale of 1 or less, or one that is not finite, or a centre that is not
    // finite: the whole extent.
    struct Reset {
        double scale, cx, cy;
    };
    for (const Reset& r : {Reset{0.8, 100, 50}, Reset{1, 100, 50}, Reset{kNaN, 100, 50}, Reset{kInf, 100, 50},
                           Reset{4, kNaN, 50}, Reset{4, 100, kInf}}) {
        zoom_to_scale_window(v, scale = 4, 100, 50);
        scale = r.scale;
        zoom_to_scale_window(v, scale, r.cx, r.cy);
        EXPECT_EQ(scale, 1.0);  // written back
        EXPECT_EQ(v.visible_window, v.layout_extent);
        EXPECT_EQ(v.view_centre_x, 200);
        EXPECT_EQ(v.view_centre_y, 100);
    }
}

TEST(ViewWheel, StepsOfTheWorkedCases) {
    ViewState v = fitted_view();
    EXPECT_DOUBLE_EQ(wheel_step(v, true, 120, 10, 10).zoom, 1.0);
    EXPECT_DOUBLE_EQ(wheel_step(v, true, -120, 10, 10).zoom, 1.1);
    EXPECT_DOUBLE_EQ(wheel_step(v, true, 0, 10, 10).zoom, 1.1);
    double zoom = 1;
    for (int i = 0; i < 10; ++i) {
        v.zoom_scale = zoom;
        zoom = wheel_step(v, true, -120, 10, 10).zoom;
    }
    EXPECT_NEAR(zoom, 2.5937, 1e-4);

    v = fitted_view();
    v.zoom_scale = 2;
    double two = 2;
    zoom_to_scale_window(v, two, 200, 100);
    const WheelStep centre = wheel_step(v, true, -120, 200, 100);  // pointer at the middle pixel
    EXPECT_DOUBLE_EQ(centre.centre_x, 200);
    EXPECT_DOUBLE_EQ(centre.centre_y, 100);
    const WheelStep replay = wheel_step(v, false, 120, 20, 30);  // a replay centres on the point
    EXPECT_DOUBLE_EQ(replay.zoom, 1.8);
    EXPECT_DOUBLE_EQ(replay.centre_x, replay.map_x);
    EXPECT_DOUBLE_EQ(replay.map_x, 100 + 20 * 0.5);
    EXPECT_DOUBLE_EQ(replay.map_y, 150 - 30 * 0.5);
    // A user step moves the centre by P f (column - W/2): the point drifts a little.
    const WheelStep user = wheel_step(v, true, -120, 300, 100);
    const double f = 2.2 / 2 - 1;
    EXPECT_NEAR(user.centre_x, 200 + 0.5 * f * 100, 1e-9);
    // Rows count down the picture: a pointer below the middle moves the centre south.
    const WheelStep below = wheel_step(v, true, -120, 200, 150);
    EXPECT_NEAR(below.centre_y, 100 - 0.5 * f * 50, 1e-9);
}

TEST(ViewImageLimits, EmptyWindowsAreRefusedAndTallOnesWidened) {
    ViewState v = fitted_view();
    EXPECT_FALSE(apply_image_limits(v, {10, 10, 0, 50}));
    EXPECT_FALSE(apply_image_limits(v, {0, kNaN, 0, 50}));
    EXPECT_EQ(v.visible_window, v.layout_extent);
    ASSERT_TRUE(apply_image_limits(v, {0, 50, 0, 100}));  // taller than 2:1, widened to 200 wide
    EXPECT_EQ(v.visible_window, (MapRect{-75, 125, 0, 100}));
    EXPECT_DOUBLE_EQ(v.zoom_scale, 2.0);
    // Before any layout there is no picture to fit to: the window is the (empty)
    // extent and the scale stays 1.
    ViewState bare;
    ASSERT_TRUE(apply_image_limits(bare, {0, 50, 0, 100}));
    EXPECT_EQ(bare.visible_window, bare.layout_extent);
    EXPECT_EQ(bare.zoom_scale, 1.0);
}

TEST(ViewResize, WindowFollowsThePictureAtTheSameScale) {
    ViewState v = picture(300, 200);
    v.pixel_size = 2;
    v.visible_window = {0, 600, 0, 400};
    follow_picture_resize(v, 400, 200);
    EXPECT_EQ(v.visible_window, (MapRect{-100, 700, 0, 400}));
    EXPECT_EQ(v.view_centre_x, 300);
    EXPECT_EQ(v.picture_width, 400);
    EXPECT_DOUBLE_EQ(v.pixel_size, 2);
    // Growing the height moves ymin and ymax alike.
    follow_picture_resize(v, 400, 300);
    EXPECT_EQ(v.visible_window, (MapRect{-100, 700, -100, 500}));
    EXPECT_EQ(v.view_centre_y, 200);
    // A view never fitted has no scale to keep: only the size is taken.
    ViewState bare = picture(300, 200);
    bare.visible_window = {0, 600, 0, 400};
    follow_picture_resize(bare, 400, 100);
    EXPECT_EQ(bare.visible_window, (MapRect{0, 600, 0, 400}));
    EXPECT_EQ(bare.picture_width, 400);
    EXPECT_EQ(bare.picture_height, 100);
}

TEST(ViewBlock, WholeExtentStretchesEveryBitmapPixelOverTheFittedArea) {
    // 10 x 5 nodes at spacing 1 from (0, 0): cell edges -0.5..9.5 x -0.5..4.5.
    const std::array<double, 6> nodes = {0, 9, 0, 4, 1, 1};
    ViewState v = picture(200, 200);
    set_picture_layout_using_grid_limits(v, {-0.5, 9.5, -0.5, 4.5}, 0, 0);
    const auto b = visible_block(v, nodes, 10, 5);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->c0, 0);
    EXPECT_EQ(b->c1, 9);
    EXPECT_EQ(b->r0, 0);
    EXPECT_EQ(b->r1, 4);
    EXPECT_DOUBLE_EQ(b->left, 0);
    EXPECT_DOUBLE_EQ(b->right, 200);
    EXPECT_DOUBLE_EQ(b->top, 50);
    EXPECT_DOUBLE_EQ(b->bottom, 150);
}

TEST(ViewBlock, PartialWindowsTruncateTowardZeroAndEmptyOnesDrawNothing) {
    const std::array<double, 6> nodes = {0, 9, 0, 4, 1, 1};
    ViewState v = picture(100, 100);
    v.pixel_size = 0.03;
    v.visible_window = {2.2, 5.2, 1.1, 4.1};
    auto b = visible_block(v, nodes, 10, 5);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->c0, 2);  // cell 2 covers 1.5..2.5
    EXPECT_EQ(b->c1, 5);
    EXPECT_EQ(b->r0, 1);
    EXPECT_EQ(b->r1, 4);
    v.visible_window = {5.2, 2.2, 4.1, 1.1};  // reversed: swapped first
    b = visible_block(v, nodes, 10, 5);
    ASSERT_TRUE(b);
    EXPECT_EQ(v.visible_window, (MapRect{2.2, 5.2, 1.1, 4.1}));
    v.visible_window = {-3, -0.6, 0, 4};  // only the margin left of the grid: no overlap with the nodes
    EXPECT_FALSE(visible_block(v, nodes, 10, 5));
    v.visible_window = {3, 3, 0, 4};
    EXPECT_FALSE(visible_block(v, nodes, 10, 5));
    v.visible_window = {20, 30, 0, 4};
    EXPECT_FALSE(visible_block(v, nodes, 10, 5));
    // A window that only touches the outermost nodes does not overlap them.
    for (const MapRect touching : {MapRect{-3, 0, 0, 4}, MapRect{9, 12, 0, 4}, MapRect{0, 9, -3, 0}, MapRect{0, 9, 4, 7}}) {
        v.visible_window = touching;
        EXPECT_FALSE(visible_block(v, nodes, 10, 5)) << touching[0] << " " << touching[1] << " " << touching[2];
    }
    v.visible_window = {0, 4, 20, 30};  // above the grid
    EXPECT_FALSE(visible_block(v, nodes, 10, 5));
    v.visible_window = {0, 4, -30, -20};  // below it
    EXPECT_FALSE(visible_block(v, nodes, 10, 5));
    v.visible_window = {0, 4, 3, 3};
    EXPECT_FALSE(visible_block(v, nodes, 10, 5));
    v.visible_window = {0, kNaN, 0, 4};
    EXPECT_FALSE(visible_block(v, nodes, 10, 5));
    v.visible_window = {0, 9, 0, 4};
    // Headers that give no cells: no spacing either way, spacings not finite,
    // no columns or rows.
    for (const auto& [bad, nx, ny] : {std::tuple{std::array<double, 6>{0, 9, 0, 4, 0, 1}, 10, 5},
                                      std::tuple{std::array<double, 6>{0, 9, 0, 4, 1, 0}, 10, 5},
                                      std::tuple{std::array<double, 6>{0, 9, 0, 4, kInf, 1}, 10, 5},
                                      std::tuple{std::array<double, 6>{0, 9, 0, 4, 1, kInf}, 10, 5},
                                      std::tuple{nodes, 0, 5}, std::tuple{nodes, 10, 0}})
        EXPECT_FALSE(visible_block(v, bad, nx, ny)) << bad[4] << " " << bad[5] << " " << nx << " " << ny;
    // A window past the last column or row that the header's counts hold.
    v.visible_window = {5.2, 8.2, 0, 4};
    EXPECT_FALSE(visible_block(v, nodes, 3, 5));
    v.visible_window = {0, 9, 3.2, 4};
    EXPECT_FALSE(visible_block(v, nodes, 10, 2));
    v.visible_window = {0, 9, 0, 4};
    v.pixel_size = 0;
    EXPECT_FALSE(visible_block(v, nodes, 10, 5));
    v.pixel_size = 0.03;
    v.pixel_size = 1000;  // the whole grid under one pixel
    EXPECT_FALSE(visible_block(v, nodes, 10, 5));
}

TEST(ViewBlock, ABlockMustCoverAWholePixelEachWay) {
    // One column 0.5 pixels wide and 100 pixels high: nothing.
    ViewState v = picture(100, 200);
    v.pixel_size = 2;
    v.visible_window = {-100, 100, -0.5, 399.5};
    EXPECT_FALSE(visible_block(v, {0, 0, 0, 199, 1, 1}, 1, 200));
    // One row half a pixel high (and 100 wide): nothing.
    v.visible_window = {-0.5, 199.5, -200, 200};
    EXPECT_FALSE(visible_block(v, {0, 99, 0, 0, 1, 1}, 100, 1));
    // One row exactly one pixel high (and 50 wide): drawn.
    v.pixel_size = 1;
    v.visible_window = {-0.5, 99.5, -100, 100};
    const auto row = visible_block(v, {0, 49, 0, 0, 1, 1}, 50, 1);
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ(row->bottom - row->top, 1);
    // One column exactly one pixel wide: drawn.
    v.visible_window = {-100, 100, -0.5, 199.5};
    const auto column = visible_block(v, {0, 0, 0, 49, 1, 1}, 1, 50);
    ASSERT_TRUE(column);
    EXPECT_DOUBLE_EQ(column->right - column->left, 1);
}

TEST(ViewZoomBox, ClicksBoxesQuickActionsAndTheCap) {
    struct Case {
        bool zoom_in;
        double w, h, aw, ah, zoom;
        bool quick;
        std::optional<double> scale;
    };
    const Case cases[] = {
        {true, 0, 0, 0, 0, 1, false, 2.0},       // click: twice
        {true, 8, 30, 8, 30, 1, false, 2.0},     // 8 pixels counts as a click
        {true, 8, 30, 8, 30, 1, true, std::nullopt},
        {true, 20, 10, 100, 25, 1, false, 4.0},  // min(400/100, 200/25)
        {true, 20, 10, 1, 1, 1, false, 100.0},   // capped
        {false, 0, 0, 0, 0, 2, false, 1.0},      // at 2 or less: the whole picture
        {false, 0, 0, 0, 0, 8, false, 4.0},
        {false, 0, 0, 0, 0, 3, false, 1.5},      // just above 2: still halved
        {false, 3, 3, 0, 0, 8, true, std::nullopt},
        {false, 20, 10, 800, 100, 1, false, 2.0},  // max(800/400, 100/200)
        {true, 30, 8, 30, 8, 1, false, 2.0},       // 8 pixels high counts as a click too
        {true, 30, -9, 30, 9, 1, false, std::min(400.0 / 30, 200.0 / 9)},  // a box dragged upwards
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zoom_box_scale(c.zoom_in, c.w, c.h, c.aw, c.ah, 400, 200, c.zoom, c.quick), c.scale)
            << c.zoom_in << " " << c.w << "x" << c.h;
    }
}

TEST(ViewCoordTransform, WorkedCaseAndRefusals) {
    CoordDisplayTransform t;
    bool grid_close = false, map_close = false;
    ASSERT_EQ(define_coord_display_transform(t, 0, 0, 100, 200, 10, 0, 100, 220, grid_close, map_close), 0);
    EXPECT_TRUE(t.on);
    EXPECT_FLOAT_EQ(t.rotation, -90);
    EXPECT_FLOAT_EQ(t.kx, 2);
    double x = 10, y = 0;
    transform_coord_point(t, 1, x, y);
    EXPECT_NEAR(x, 100, 1e-4);
    EXPECT_NEAR(y, 220, 1e-4);
    transform_coord_point(t, -1, x, y);
    EXPECT_NEAR(x, 10, 1e-4);
    EXPECT_NEAR(y, 0, 1e-4);
    // Any direction but -1 maps grid to display.
    for (const int32_t direction : {0, 2}) {
        x = 10;
        y = 0;
        transform_coord_point(t, direction, x, y);
        EXPECT_NEAR(x, 100, 1e-4) << direction;
        EXPECT_NEAR(y, 220, 1e-4) << direction;
    }

    // A display vector up and to the left (-x, +y): a turn of -135 degrees.
    CoordDisplayTransform left_up;
    ASSERT_EQ(define_coord_display_transform(left_up, 0, 0, 0, 0, 10, 0, -10, 10, grid_close, map_close), 0);
    EXPECT_FLOAT_EQ(left_up.rotation, -135);
    x = 10;
    y = 0;
    transform_coord_point(left_up, 1, x, y);
    EXPECT_NEAR(x, -10, 1e-4);
    EXPECT_NEAR(y, 10, 1e-4);
    CoordDisplayTransform left_down;  // (-x, -y): +135
    ASSERT_EQ(define_coord_display_transform(left_down, 0, 0, 0, 0, 10, 0, -10, -10, grid_close, map_close), 0);
    EXPECT_FLOAT_EQ(left_down.rotation, 135);

    // Identity pairs leave it off; so does a turn below half a degree.
    CoordDisplayTransform id;
    ASSERT_EQ(define_coord_display_transform(id, 0, 0, 0, 0, 10, 0, 10, 0, grid_close, map_close), 0);
    EXPECT_FALSE(id.on);
    x = 3;
    y = 4;
    transform_coord_point(id, 1, x, y);
    EXPECT_EQ(x, 3);
    const double a = 0.4 * M_PI / 180;
    CoordDisplayTransform turned;
    define_coord_display_transform(turned, 0, 0, 0, 0, 100, 0, 100 * std::cos(a), 100 * std::sin(a), grid_close,
                                   map_close);
    EXPECT_FALSE(turned.on);

    // A shift of y alone, a scale alone or a turn alone each turns it on, and
    // each maps the second grid point onto the second display point.
    struct One {
        double y0, t0, s2, t2;
    };
    for (const One& o : {One{0, 5, 10, 5}, One{0, 0, 20, 0}, One{0, 0, 0, 10}, One{0, 0, 10, 10}, One{0, 0, 0, -10}}) {
        CoordDisplayTransform single;
        ASSERT_EQ(define_coord_display_transform(single, 0, o.y0, 0, o.t0, 10, o.y0, o.s2, o.t2, grid_close, map_close),
                  0);
        EXPECT_TRUE(single.on) << o.t0 << " " << o.s2 << " " << o.t2;
        x = 10;
        y = o.y0;
        transform_coord_point(single, 1, x, y);
        EXPECT_NEAR(x, o.s2, 1e-4);
        EXPECT_NEAR(y, o.t2, 1e-4);
    }

    // A grid vector with a y part: (1, 2) -> (4, 6) is 5 long, shown 10 long
    // straight north.
    CoordDisplayTransform slanted;
    ASSERT_EQ(define_coord_display_transform(slanted, 1, 2, 10, 20, 4, 6, 10, 30, grid_close, map_close), 0);
    EXPECT_FLOAT_EQ(slanted.kx, 2);
    EXPECT_NEAR(slanted.rotation, -90 + std::atan2(4.0, 3.0) * 180 / M_PI, 1e-4);
    x = 4;
    y = 6;
    transform_coord_point(slanted, 1, x, y);
    EXPECT_NEAR(x, 10, 1e-4);
    EXPECT_NEAR(y, 30, 1e-4);

    // Points closer than 1, or not finite: both messages, the old transform kept.
    struct Bad {
        double x2, s2;
        bool grid, map;
    };
    const Bad bad[] = {{0.5, 500, true, false}, {10, 100.5, false, true}, {0.5, 100.5, true, true},
                       {kNaN, 500, true, false}, {10, kInf, false, true}, {1e200, 500, true, false}};
    for (const Bad& b : bad) {
        CoordDisplayTransform kept = t;
        EXPECT_EQ(define_coord_display_transform(kept, 0, 0, 100, 200, b.x2, 0, b.s2, 200, grid_close, map_close), -1);
        EXPECT_EQ(grid_close, b.grid);
        EXPECT_EQ(map_close, b.map);
        EXPECT_EQ(kept.rotation, t.rotation);
        EXPECT_TRUE(kept.on);
    }
}

TEST(ViewPixels, RoundingHalfToEvenAndHeldFarValues) {
    EXPECT_EQ(round_pixel(2.5), 2);
    EXPECT_EQ(round_pixel(3.5), 4);
    EXPECT_EQ(round_pixel(-0.5), 0);
    EXPECT_EQ(round_pixel(kNaN), 0);
    EXPECT_EQ(round_pixel(1e300), 1000000000);
    ViewState v = fitted_view();
    EXPECT_DOUBLE_EQ(map_x_of_pixel(v, pixel_x_of_map(v, 123.25)), 123.25);
    EXPECT_DOUBLE_EQ(map_y_of_pixel(v, pixel_y_of_map(v, 77.5)), 77.5);
}

} // namespace
