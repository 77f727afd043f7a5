// Rubber shapes on the window surface, compared image to image: a mark drawn
// twice restores the picture bit for bit, erasing forgets the shape, moving
// leaves no trace of the old position, and a line or box without its anchor is
// neither drawn nor erased.
#include "gridview/viewer/RubberBand.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace Tessaly;

class RubberBandImages : public testing::Test {
protected:
    void SetUp() override {
        surface_.image = QImage(160, 120, QImage::Format_RGB32);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) surface_.image.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, 90));
        blank_ = surface_.image.copy();
        band_.set_surface(&surface_);
    }
    QImage with_cross_at(int x, int y) const {
        QImage image = blank_.copy();
        draw_not_xor_figure(image, kRubberCross, x, y, 0, 0, 3);
        return image;
    }
    WindowSurface surface_;
    QImage blank_;
    RubberBand band_;
};

TEST_F(RubberBandImages, FiguresDrawnTwiceRestoreThePicture) {
    for (const int32_t kind : {kRubberCross, kRubberLine, kRubberBox}) {
        for (const int width : {1, 2, 3}) {
            draw_not_xor_figure(surface_.image, kind, 30, 40, 120, 90, width);
            EXPECT_NE(surface_.image, blank_) << kind;
            draw_not_xor_figure(surface_.image, kind, 30, 40, 120, 90, width);
            EXPECT_EQ(surface_.image, blank_) << kind << " width " << width;
        }
    }
    // A box drawn from its other corner covers the same pixels.
    draw_not_xor_figure(surface_.image, kRubberBox, 30, 40, 120, 90, 2);
    draw_not_xor_figure(surface_.image, kRubberBox, 120, 90, 30, 40, 2);
    EXPECT_EQ(surface_.image, blank_);
}

TEST_F(RubberBandImages, MarksOverWhiteAreWholeBlackPixels) {
    // Over white the not-XOR pen shows black with hard edges: a shaded edge
    // pixel would not come back to white exactly when drawn again elsewhere.
    for (const int32_t kind : {kRubberCross, kRubberLine, kRubberBox}) {
        QImage white(160, 120, QImage::Format_RGB32);
        white.fill(Qt::white);
        draw_not_xor_figure(white, kind, 30, 40, 117, 93, 3);
        int black = 0;
        for (int y = 0; y < white.height(); ++y)
            for (int x = 0; x < white.width(); ++x) {
                const QRgb p = white.pixel(x, y);
                black += p == qRgb(0, 0, 0);
                EXPECT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << kind << " at " << x << "," << y;
                if (HasFailure()) return;
            }
        EXPECT_GT(black, 100) << kind;
    }
    // Level and upright lines show as well as slanting ones.
    for (const auto& [x2, y2] : {std::pair{120, 40}, std::pair{30, 100}}) {
        QImage page(160, 120, QImage::Format_RGB32);
        page.fill(Qt::white);
        draw_not_xor_figure(page, kRubberLine, 30, 40, x2, y2, 3);
        EXPECT_EQ(page.pixel((30 + x2) / 2, (40 + y2) / 2), qRgb(0, 0, 0)) << x2 << "," << y2;
    }
    // The pen is three pixels wide, centred on the cross's arms.
    QImage white(160, 120, QImage::Format_RGB32);
    white.fill(Qt::white);
    draw_not_xor_figure(white, kRubberCross, 50, 60, 0, 0, 3);
    for (int offset = -2; offset <= 2; ++offset) {
        const QRgb expected = std::abs(offset) <= 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        EXPECT_EQ(white.pixel(50 + offset, 55), expected) << "across the upright arm at " << offset;
        EXPECT_EQ(white.pixel(45, 60 + offset), expected) << "across the level arm at " << offset;
    }
}

TEST_F(RubberBandImages, MovingACrossLeavesNoTraceOfTheOldOne) {
    band_.move_rubber_shape(50, 50);
    EXPECT_EQ(surface_.image, with_cross_at(50, 50));
    band_.move_rubber_shape(80, 60);
    EXPECT_EQ(surface_.image, with_cross_at(80, 60));
    band_.move_rubber_shape(static_cast<int32_t>(kNoPoint), 0);  // erase only
    EXPECT_EQ(surface_.image, blank_);
    EXPECT_EQ(band_.rubber_shape[0], 80);  // the record keeps the point; the figure is gone
    // With no shape on the screen an erase touches neither the picture nor the pen.
    band_.rubber_shape[0] = kNoPoint;
    surface_.draw_width = 2;
    band_.move_rubber_shape(static_cast<int32_t>(kNoPoint), 0);
    EXPECT_EQ(surface_.draw_width, 2);
    EXPECT_EQ(surface_.image, blank_);
}

TEST_F(RubberBandImages, EraseTwiceDrawsAgainAndForgets) {
    band_.move_rubber_shape(50, 50);
    band_.erase_rubber_shape(kRubberCross, band_.rubber_shape, 0);
    EXPECT_EQ(surface_.image, blank_);
    EXPECT_EQ(band_.rubber_shape[0], kNoPoint);
    // Erasing a figure that is not on the screen draws it (and forgets it).
    const PixelQuad ends = {20, 30, 100, 90};
    band_.erase_rubber_shape(kRubberCross, ends, 2);
    EXPECT_EQ(surface_.image, with_cross_at(100, 90));
    band_.move_rubber_shape(10, 10);  // forgotten: the moved cross does not remove it
    QImage both = with_cross_at(100, 90);
    draw_not_xor_figure(both, kRubberCross, 10, 10, 0, 0, 3);
    EXPECT_EQ(surface_.image, both);
}

TEST_F(RubberBandImages, LinesAndBoxesNeedTheirAnchor) {
    band_.rubber_kind = kRubberLine;
    band_.rubber_shape = {kNoPoint, 0, kNoPoint, 0};
    band_.move_rubber_shape(40, 40);  // no anchor: nothing drawn, the free point moves
    EXPECT_EQ(surface_.image, blank_);
    EXPECT_EQ(band_.rubber_shape[0], 40);
    band_.rubber_kind = kRubberBox;
    band_.rubber_shape[2] = 10;
    band_.rubber_shape[3] = 12;
    band_.move_rubber_shape(60, 70);
    band_.move_rubber_shape(90, 100);
    QImage expected = blank_.copy();
    draw_not_xor_figure(expected, kRubberBox, 40, 40, 10, 12, 3);  // the first, drawn without an anchor, was never there
    draw_not_xor_figure(expected, kRubberBox, 40, 40, 10, 12, 3);
    draw_not_xor_figure(expected, kRubberBox, 90, 100, 10, 12, 3);
    // First move removed the figure at (40, 40) that was never drawn: it draws it.
    QImage actual_model = blank_.copy();
    draw_not_xor_figure(actual_model, kRubberBox, 40, 40, 10, 12, 3);
    draw_not_xor_figure(actual_model, kRubberBox, 60, 70, 10, 12, 3);
    draw_not_xor_figure(actual_model, kRubberBox, 60, 70, 10, 12, 3);
    draw_not_xor_figure(actual_model, kRubberBox, 90, 100, 10, 12, 3);
    EXPECT_EQ(surface_.image, actual_model);
    EXPECT_EQ(surface_.draw_width, 3);
}

TEST_F(RubberBandImages, LineTakesItsAnchorFromTheFixedPositions) {
    const PixelQuad line = {20, 30, 100, 90};
    band_.draw_rubber_shape(kRubberLine, line, 0);
    QImage expected = blank_.copy();
    draw_not_xor_figure(expected, kRubberLine, 20, 30, 100, 90, 3);
    EXPECT_EQ(surface_.image, expected);
    band_.erase_rubber_shape(kRubberLine, line, 0);
    EXPECT_EQ(surface_.image, blank_);
    // The erased line's anchor is forgotten too: the free point moves alone.
    EXPECT_EQ(band_.rubber_shape[2], kNoPoint);
    band_.move_rubber_shape(40, 40);
    EXPECT_EQ(surface_.image, blank_);
    band_.clear();
    EXPECT_EQ(band_.rubber_kind, kRubberCross);
    EXPECT_EQ(band_.line_pixels[0], kNoPoint);
}

} // namespace
