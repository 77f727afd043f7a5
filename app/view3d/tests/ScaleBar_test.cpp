// The scale bar: its label texts, its stored setting, and the bars drawn into the
// corner of a real paint, found in the pixels where the corner unprojection and
// the view's perspective put them.
#include "app/view3d/tests/View3dTestScene.h"

#include "app/scene/OpenGL_fonts.h"
#include "app/view3d/ScaleBar.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using view3dtest::ViewSceneTest;

TEST(ScaleBarText, LabelsFollowTheUnitsAndDropTrailingZeros) {
    struct Case {
        double metres;
        std::int32_t units;
        const char* text;
    } cases[] = {
        {1000.0, view3d::kScaleBarKilometres, "1"},   // bar_length 5 at display scale 0.005
        {1000.0, view3d::kScaleBarMetres, "1000"},
        {1000.0, view3d::kScaleBarNoUnits, "1000"},
        {2500.0, view3d::kScaleBarKilometres, "2.5"},
        {3000.0, view3d::kScaleBarKilometres, "3"},
        {1250.0, view3d::kScaleBarKilometres, "1.25"},
        {400.0, view3d::kScaleBarKilometres, "0.4"},
        {12.6, view3d::kScaleBarMetres, "13"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view3d::scale_bar_value_text(c.metres, c.units), c.text) << c.metres << " " << c.units;
}

TEST(ScaleBarText, TheVerticalLabelIsDividedByTheVerticalExaggeration) {
    view3d::ScaleBarSettings s;
    s.bar_length = 5.0f;
    s.bar_height = 2.0f;
    s.units = view3d::kScaleBarMetres;
    auto labels = view3d::scale_bar_labels(s, 0.005, 1.0);
    EXPECT_EQ(labels.horizontal, "1000");
    EXPECT_EQ(labels.vertical, "400");
    labels = view3d::scale_bar_labels(s, 0.005, 2.0);
    EXPECT_EQ(labels.horizontal, "1000");
    EXPECT_EQ(labels.vertical, "200");
}

TEST(ScaleBarSetting, TheStoredTextRoundTripsAndStopsAtTheFirstFieldThatIsNotANumber) {
    view3d::ScaleBarSettings s;
    s.location = 4;
    s.bar_length = 7.5f;
    s.bar_height = 3.0f;
    s.units = 2;
    s.label_size = 1.5f;
    s.x_offset = -2.0f;
    s.z_offset = 0.5f;
    s.colour = 255;
    const std::string text = view3d::scalebar_format_text(s);
    EXPECT_EQ(text, "4 7.5 3.0 2 1.5 -2.0 0.5 255");
    view3d::ScaleBarSettings back;
    view3d::read_scalebar_format(text, back);
    EXPECT_EQ(view3d::scalebar_format_text(back), text);

    view3d::ScaleBarSettings partial;
    view3d::read_scalebar_format("2 9.0 x 1 3.0", partial);
    EXPECT_EQ(partial.location, 2);
    EXPECT_FLOAT_EQ(partial.bar_length, 9.0f);
    EXPECT_FLOAT_EQ(partial.bar_height, 2.0f);  // from here on the defaults stand
    EXPECT_EQ(partial.units, 0);
    view3d::ScaleBarSettings empty;
    view3d::read_scalebar_format("", empty);
    EXPECT_EQ(view3d::scalebar_format_text(empty), "0 5.0 2.0 0 2.0 0.0 0.0 0");
}

class ScaleBarTest : public ViewSceneTest {
protected:
    void SetUp() override {
        ViewSceneTest::SetUp();
        std::int32_t status = -9;
        OpenGL::Create3dFont(1, OpenGL::font_list_base(), "Arial", 36, 700, false, status);
        ASSERT_EQ(status, 0);
        view3d::scale_bar_settings() = view3d::ScaleBarSettings{};
    }
    void TearDown() override {
        view3d::scale_bar_settings() = view3d::ScaleBarSettings{};
        view3d::release_scale_bar_cylinder();
        OpenGL::release_3d_font(OpenGL::font_list_base());
        ViewSceneTest::TearDown();
    }
    // Pixels per display unit at the view distance (45 degrees vertically).
    double ppu() const { return height() / 2.0 / (std::tan(22.5 * 0.017453292) * view3dtest::kDistance); }
    // Any pixel of this colour within two pixels of (x, y) (y from the bottom).
    bool lit_near(double x, double y, int r, int g, int b) {
        const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) {
                const auto p = gl().pixel(px + dx, py + dy);
                if (view3dtest::is_colour(p, r, g, b, 40)) return true;
            }
        return false;
    }
    // Lit pixels in a box of pixels (y from the bottom).
    int lit_in(double x0, double y0, double x1, double y1) {
        int n = 0;
        for (int y = static_cast<int>(y0); y <= static_cast<int>(y1); ++y)
            for (int x = static_cast<int>(x0); x <= static_cast<int>(x1); ++x) {
                const auto p = gl().pixel(x, y);
                if (p[0] + p[1] + p[2] > 0) ++n;
            }
        return n;
    }
    bool any_lit() {
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) {
                const auto p = gl().pixel(x, y);
                if (p[0] + p[1] + p[2] > 0) return true;
            }
        return false;
    }
};

TEST_F(ScaleBarTest, TheBarsStartFiveUnitsInFromTheLowerLeftCornerAndRunTheirLengths) {
    view3d::ScaleBarSettings& s = view3d::scale_bar_settings();
    s.location = view3d::kScaleBarLowerLeft;
    s.bar_length = 10.0f;
    s.bar_height = 6.0f;
    s.units = view3d::kScaleBarKilometres;
    view3d::world_display().WorldScale = 0.005f;
    paint();
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_scale_bar_lower_left.png"));
    const double k = ppu();
    const double cx = 5 * k, cy = 20 + 5 * k;  // the corner point in pixels
    EXPECT_TRUE(lit_near(cx + 5 * k, cy, 255, 255, 255));       // middle of the horizontal bar
    EXPECT_TRUE(lit_near(cx + 9.5 * k, cy, 255, 255, 255));     // near its far end
    EXPECT_FALSE(lit_near(cx + 11.5 * k, cy, 255, 255, 255));   // past its end
    EXPECT_TRUE(lit_near(cx, cy + 3 * k, 255, 255, 255));       // middle of the vertical bar
    EXPECT_FALSE(lit_near(cx, cy + 7.5 * k, 255, 255, 255));    // above it
    EXPECT_FALSE(lit_near(width() / 2.0, height() / 2.0, 255, 255, 255));

    // On a white background the default colour is black; a colour of its own wins.
    view3d::view_rendering().black_background = false;
    paint();
    EXPECT_TRUE(lit_near(cx + 5 * k, cy, 0, 0, 0));
    s.colour = 0x0000FF;  // red in the low byte
    paint();
    EXPECT_TRUE(lit_near(cx + 5 * k, cy, 255, 0, 0));
    EXPECT_TRUE(lit_near(cx, cy + 3 * k, 255, 0, 0));
}

TEST_F(ScaleBarTest, UpperRightBarsRunLeftAndDownAndTheViewScaleLengthensThem) {
    view3d::ScaleBarSettings& s = view3d::scale_bar_settings();
    s.location = view3d::kScaleBarUpperRight;
    s.bar_length = 6.0f;
    s.bar_height = 4.0f;
    s.colour = 0x00FF00;
    view3d::current_view().scale = 1.0f;
    paint();
    const double k = ppu();
    const double cx = width() - 5 * k, cy = height() - 5 * k;
    EXPECT_TRUE(lit_near(cx - 3 * k, cy, 0, 255, 0));
    EXPECT_FALSE(lit_near(cx + 2 * k, cy, 0, 255, 0));
    EXPECT_TRUE(lit_near(cx, cy - 2 * k, 0, 255, 0));
    EXPECT_FALSE(lit_near(cx, cy - 5 * k, 0, 255, 0));
    // Twice the view scale: twice the drawn lengths (the eye moves in, the bars stay
    // at the view distance).
    view3d::current_view().scale = 2.0f;
    paint();
    EXPECT_TRUE(lit_near(cx - 10 * k, cy, 0, 255, 0));
    EXPECT_TRUE(graphics_test::save_picture(gl().image(), "view3d_scale_bar_upper_right.png"));
}

TEST_F(ScaleBarTest, AZeroLengthOrANonPositiveDisplayScaleDrawsLessOrNothing) {
    view3d::ScaleBarSettings& s = view3d::scale_bar_settings();
    s.location = view3d::kScaleBarLowerLeft;
    s.bar_length = 0.0f;
    s.bar_height = 4.0f;
    paint();
    const double k = ppu();
    const double cx = 5 * k, cy = 20 + 5 * k;
    EXPECT_FALSE(lit_near(cx + 3 * k, cy, 255, 255, 255));  // no horizontal bar
    EXPECT_TRUE(lit_near(cx, cy + 2 * k, 255, 255, 255));   // the vertical one
    // Its "0" below and left of the corner, nothing where the horizontal value would be.
    EXPECT_GT(lit_in(cx - 1.2 * k, cy - 2.2 * k, cx, cy - 0.4 * k), 10);
    EXPECT_EQ(lit_in(cx + 1 * k, cy - 2.2 * k, cx + 4 * k, cy - 0.4 * k), 0);

    view3d::world_display().WorldScale = 0.0f;
    paint();
    EXPECT_FALSE(any_lit());
    view3d::world_display().WorldScale = 1.0f;
    s.location = view3d::kScaleBarNone;
    paint();
    EXPECT_FALSE(any_lit());
    s.location = view3d::kScaleBarLowerLeft;
    s.bar_height = 0.0f;
    paint();
    EXPECT_FALSE(any_lit());
}

} // namespace
