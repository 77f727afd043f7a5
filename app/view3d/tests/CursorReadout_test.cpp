// The cursor readout in the status panels (rounded texts, unchanged texts not
// written again, the point transform applied) and the collaboration cursor's
// crosshair and bands drawn on a still picture so that a second drawing removes
// them.
#include "app/graphics/tests/TestPictures.h"
#include "app/scene/ModelState.h"
#include "app/view3d/CursorReadout.h"
#include "app/view3d/ViewInteraction.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_point_transform.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CursorReadout, PanelsShowTheCursorToTwoDecimalsAndAreWrittenOnlyWhenTheyChange) {
    view3d::reset_view_interaction();
    modelfiles::model_point_transform() = PointTransform{};
    std::vector<int> written;
    view3d::ViewActions actions;
    actions.status_changed = [&written](int panel) { written.push_back(panel); };
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.cursor_world = {1234.5678, -2.0, 0.004};
    view3d::display_coords(actions);
    EXPECT_EQ(vi.status_text[0], "1234.57");
    EXPECT_EQ(vi.status_text[1], "-2.00");
    EXPECT_EQ(vi.status_text[2], "0.00");
    EXPECT_EQ(written, (std::vector<int>{1, 2, 3}));
    written.clear();
    vi.cursor_world = {1234.5701, -2.001, 0.0};
    view3d::display_coords(actions);
    EXPECT_TRUE(written.empty());
    vi.cursor_world = {1234.5701, 7.0, 0.0};
    view3d::display_coords(actions);
    EXPECT_EQ(written, (std::vector<int>{2}));

    // An active transform: shifted and turned coordinates, written back.
    PointTransform& t = modelfiles::model_point_transform();
    t.new_x_origin = 1000.0;
    t.new_y_origin = 500.0;
    t.elevation_shift = 10.0;
    Module_point_transform::prepare_transform(t);
    ASSERT_NE(t.active, 0);
    double x = 1.0, y = 2.0, z = 3.0;
    Module_point_transform::apply_transform(t, Module_point_transform::kForward, x, y, z);
    vi.cursor_world = {1.0, 2.0, 3.0};
    view3d::display_coords(actions);
    EXPECT_EQ(vi.status_text[0], "1001.00");
    EXPECT_EQ(vi.status_text[0], base::Format(x, "0.00"));
    EXPECT_EQ(vi.status_text[1], "502.00");
    EXPECT_DOUBLE_EQ(vi.cursor_world[2], z);
    modelfiles::model_point_transform() = PointTransform{};
}

class CollaborationCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        view3d::collaboration_cursor() = view3d::CollaborationCursor{};
        image = QImage(200, 150, QImage::Format_RGB32);
        image.fill(QColor(40, 60, 80));
        still = image;
        picture.image = &image;
        picture.show_picture = [this] { ++shows; };
    }
    int differing() const {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != still.pixel(x, y)) ++n;
        return n;
    }
    QImage image, still;
    view3d::CollaborationPicture picture;
    int shows = 0;
};

TEST_F(CollaborationCursorTest, OneCrosshairFollowsThePointerAndBandsStretchFromThePress) {
    // A press before any move starts no band.
    view3d::set_slave_cursor_line_mode(1, picture);
    EXPECT_EQ(view3d::collaboration_cursor().band_active, 0);

    view3d::display_slave_cursor(50, 40, picture);
    EXPECT_EQ(shows, 1);
    const int one_crosshair = differing();
    EXPECT_GT(one_crosshair, 40);
    EXPECT_NE(image.pixel(55, 40), still.pixel(55, 40));
    view3d::display_slave_cursor(120, 90, picture);
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(image.pixel(55, 40), still.pixel(55, 40));  // the old one is gone
    EXPECT_NE(image.pixel(125, 90), still.pixel(125, 90));
    EXPECT_EQ(differing(), one_crosshair);

    // Press (line band), release without moving: nothing more is drawn.
    view3d::set_slave_cursor_line_mode(1, picture);
    view3d::display_slave_cursor(120, 90, picture);
    EXPECT_EQ(differing(), one_crosshair);
    // Drag to (60, 90): a line band along the row.
    view3d::display_slave_cursor(60, 90, picture);
    EXPECT_NE(image.pixel(90, 90), still.pixel(90, 90));
    view3d::set_slave_cursor_line_mode(-1, picture);
    view3d::display_slave_cursor(30, 20, picture);
    EXPECT_NE(image.pixel(90, 90), still.pixel(90, 90));  // the release froze the band
    EXPECT_TRUE(graphics_test::save_picture(image, "view3d_collaboration_band.png"));
    // The next press erases it and starts a rectangle band.
    view3d::set_slave_cursor_line_mode(2, picture);
    EXPECT_EQ(image.pixel(90, 90), still.pixel(90, 90));
    EXPECT_EQ(differing(), one_crosshair);
    view3d::display_slave_cursor(30, 20, picture);
    view3d::display_slave_cursor(80, 70, picture);
    EXPECT_NE(image.pixel(55, 20), still.pixel(55, 20));  // top side
    EXPECT_NE(image.pixel(30, 45), still.pixel(30, 45));  // left side
    EXPECT_EQ(image.pixel(55, 45), still.pixel(55, 45));  // the inside is left alone
}

} // namespace
