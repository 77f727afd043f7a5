// Screen metrics: pixel sizes to twips in each direction, halves to even, the
// no-screen defaults, and the values measured on the running (Xvfb) screen.
#include "common/foundation/Module_GDI_decalres.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

namespace gdi = Module_GDI_decalres;

class ModuleGdiDecalres : public testing::Test {
protected:
    void TearDown() override { gdi::reset_state(); }
};

TEST_F(ModuleGdiDecalres, PixelSizesBecomeTwipsOfTheirDirection) {
    struct Case {
        gdi::ScreenPixelMetrics pixels;
        gdi::State expected;
    } cases[] = {
        // 96 dpi, a caption of 23 pixels: 345 twips.
        {{15.0f, 15.0f, 23, 4, 4, 17}, {15.0f, 345, 60, 60, 255}},
        // 120 dpi.
        {{12.0f, 12.0f, 23, 4, 4, 17}, {12.0f, 276, 48, 48, 204}},
        // Heights go by the vertical twips per pixel, widths by the horizontal.
        {{15.0f, 12.0f, 20, 5, 3, 10}, {15.0f, 240, 60, 45, 150}},
        // 128 dpi, 11.25 twips per pixel: 22.5 -> 22 and 67.5 -> 68 (halves to even).
        {{11.25f, 11.25f, 2, 6, 2, 6}, {11.25f, 22, 68, 22, 68}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pixels.twips_per_pixel_x << " x " << c.pixels.twips_per_pixel_y);
        gdi::apply_screen_metrics(c.pixels);
        const gdi::State& got = gdi::state();
        EXPECT_EQ(got.screen_twips_per_pixel_x, c.expected.screen_twips_per_pixel_x);
        EXPECT_EQ(got.caption_height_twips, c.expected.caption_height_twips);
        EXPECT_EQ(got.frame_height_twips, c.expected.frame_height_twips);
        EXPECT_EQ(got.frame_width_twips, c.expected.frame_width_twips);
        EXPECT_EQ(got.vscroll_width_twips, c.expected.vscroll_width_twips);
    }
}

TEST_F(ModuleGdiDecalres, WithoutAScreenTheStandardMetricsAt96DpiApply) {
    gdi::apply_screen_metrics(gdi::default_screen_pixel_metrics());
    EXPECT_EQ(gdi::state().screen_twips_per_pixel_x, 15.0f);
    EXPECT_EQ(gdi::state().caption_height_twips, 345);
    EXPECT_EQ(gdi::state().frame_height_twips, 60);
    EXPECT_EQ(gdi::state().frame_width_twips, 60);
    EXPECT_EQ(gdi::state().vscroll_width_twips, 255);
}

TEST_F(ModuleGdiDecalres, MeasuresTheRunningScreenAndStyle) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(gdi::twips_per_pixel_x(), 1440.0f / static_cast<float>(screen->logicalDotsPerInchX()));
    EXPECT_FLOAT_EQ(gdi::twips_per_pixel_y(), 1440.0f / static_cast<float>(screen->logicalDotsPerInchY()));

    gdi::init_screen_metrics();
    const QStyle* style = QApplication::style();
    const float down = gdi::twips_per_pixel_y();
    const float across = gdi::twips_per_pixel_x();
    EXPECT_EQ(gdi::state().screen_twips_per_pixel_x, across);
    EXPECT_NEAR(gdi::state().caption_height_twips, style->pixelMetric(QStyle::PM_TitleBarHeight) * down, 0.5);
    EXPECT_NEAR(gdi::state().frame_height_twips, style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) * down, 0.5);
    EXPECT_NEAR(gdi::state().frame_width_twips, style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth) * across, 0.5);
    EXPECT_NEAR(gdi::state().vscroll_width_twips, style->pixelMetric(QStyle::PM_ScrollBarExtent) * across, 0.5);
    EXPECT_GT(gdi::state().caption_height_twips, 0);
}

TEST_F(ModuleGdiDecalres, ResetClearsTheSharedValues) {
    gdi::init_screen_metrics();
    gdi::reset_state();
    EXPECT_EQ(gdi::state().screen_twips_per_pixel_x, 0.0f);
    EXPECT_EQ(gdi::state().caption_height_twips, 0);
    EXPECT_EQ(gdi::state().vscroll_width_twips, 0);
}

} // namespace
