// The annotation canvas's drawing surface: every figure drawn twice in
// exclusive-or mode leaves the picture as it was; figures cover the pixels
// ImageMagick draws for the same figure (within a pixel); the surface fill fills
// the pixels ImageMagick's floodfill fills; copy-mode colours, clipping at the
// edges and the colour numbers.
#include "app/presentation/AnnotationCanvas.h"

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Opaque random pixels: the low 24 bits come from the generator and the alpha is fixed at full.
// The same seed gives the same picture on every run, so a failure can be repeated.
QImage noise(int w, int h, unsigned seed) {
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
    return image;
}

// The pixels of `after` that differ from `before`.
Pixels changed(const QImage& before, const QImage& after) {
    // The loops follow the size of `before`, so `after` must be at least as large.
    Pixels out;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) out.insert({x, y});
    return out;
}

// The pixels of a picture that are not white.
Pixels inked(const QImage& image) {
    // The alpha byte is masked off, so only the colour decides whether a pixel counts as ink.
    Pixels out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu) out.insert({x, y});
    return out;
}

// Every pixel of `a` has a pixel of `b` within one pixel (across, down or both).
bool within_one_pixel(const Pixels& a, const Pixels& b, std::string& first_miss) {
    // An empty `a` passes without a single comparison, so callers must check separately that
    // something was drawn. The text in first_miss is written only on failure.
    for (const auto& [x, y] : a) {
        bool near = false;
        // Searches the 3 by 3 block around the pixel; the test of near in both loop conditions
        // stops the search at the first hit.
        for (int dy = -1; dy <= 1 && !near; ++dy)
            for (int dx = -1; dx <= 1 && !near; ++dx) near = b.count({x + dx, y + dy}) > 0;
        if (!near) {
            first_miss = std::to_string(x) + "," + std::to_string(y);
            return false;
        }
    }
    return true;
}

AnnotationCanvas white_canvas(int w, int h) {
    AnnotationCanvas c;
    c.clear(w, h, 0xFFFFFF);
    return c;
}

// One figure in two notations. The draw function gives only the geometry: each test sets the pen
// width and fill from the other fields first, so the same entry serves both exclusive-or and copy
// mode.
struct Figure {
    const char* name;
    int pen_width;
    bool filled;
    std::function<void(AnnotationCanvas&)> draw;
    // ImageMagick's -draw primitive of the same figure.
    std::string magick;
};

// The two notations differ for some shapes. The canvas takes an ellipse by its bounding box,
// ImageMagick by centre and radii: 10,20 to 70,50 becomes centre 40,35 with radii 30,15. The last
// pair of round_rect is twice ImageMagick's corner radii, 10 against 5. The thick rectangle is
// given with its corners reversed, so swapped corners are covered as well, and the polygon crosses
// itself, so the filling of its overlaps is compared too.
const std::vector<Figure>& figures() {
    static const std::vector<Figure> list{
        {"thin line", 1, false, [](AnnotationCanvas& c) { c.line(10, 12, 70, 45); }, "line 10,12 70,45"},
        {"steep line", 1, false, [](AnnotationCanvas& c) { c.line(40, 5, 44, 70); }, "line 40,5 44,70"},
        {"thick line", 5, false, [](AnnotationCanvas& c) { c.line(12, 60, 68, 18); }, "line 12,60 68,18"},
        {"rectangle", 1, false, [](AnnotationCanvas& c) { c.rectangle(10, 10, 60, 40); }, "rectangle 10,10 60,40"},
        {"thick rectangle", 4, false, [](AnnotationCanvas& c) { c.rectangle(60, 50, 15, 12); },
         "rectangle 15,12 60,50"},
        {"filled rectangle", 3, true, [](AnnotationCanvas& c) { c.rectangle(12, 14, 66, 58); },
         "rectangle 12,14 66,58"},
        {"ellipse", 1, false, [](AnnotationCanvas& c) { c.ellipse(10, 20, 70, 50); }, "ellipse 40,35 30,15 0,360"},
        {"filled ellipse", 2, true, [](AnnotationCanvas& c) { c.ellipse(20, 10, 60, 70); },
         "ellipse 40,40 20,30 0,360"},
        {"rounded rectangle", 1, false, [](AnnotationCanvas& c) { c.round_rect(10, 10, 70, 60, 10, 10); },
         "roundrectangle 10,10 70,60 5,5"},
        {"polygon", 1, true,
         [](AnnotationCanvas& c) { c.polygon({{10, 70}, {40, 5}, {70, 70}, {10, 30}, {70, 30}}); },
         "polygon 10,70 40,5 70,70 10,30 70,30"},
        {"bezier", 1, false, [](AnnotationCanvas& c) { c.bezier({10, 10}, {70, 10}, {10, 70}, {70, 70}); },
         "bezier 10,10 70,10 10,70 70,70"},
        {"thick bezier", 3, false, [](AnnotationCanvas& c) { c.bezier({10, 60}, {30, 0}, {50, 80}, {70, 20}); },
         "bezier 10,60 30,0 50,80 70,20"},
    };
    return list;
}

// Exclusive-or drawing undoes itself only if both passes touch the same pixels with the same
// colours. The noise background gives each pixel its own old value, so a pixel that is not
// restored shows up in the comparison.
TEST(AnnotationCanvasTest, EveryFigureDrawnTwiceInExclusiveOrLeavesThePictureAsItWas) {
    for (const Figure& f : figures()) {
        for (bool dotted : {false, true}) {
            // The dotted style is tried only with pens one pixel wide.
            if (dotted && f.pen_width != 1) continue;
            AnnotationCanvas c;
            c.set_picture(noise(80, 80, 7));
            // A deep copy, so that drawing on the canvas can't alter the reference picture.
            const QImage before = c.image.copy();
            c.mode = AnnotationCanvas::Mode::Xor;
            c.pen_colour = 0x12A5F0;
            c.fill_colour = 0x8040C3;
            c.pen_width = f.pen_width;
            c.fill_transparent = !f.filled;
            c.pen_style = dotted ? AnnotationCanvas::PenStyle::Dotted : AnnotationCanvas::PenStyle::Solid;
            f.draw(c);
            // Neither colour is zero, so a pixel touched once must differ from before. One touched
            // twice in the same colour would fall out of this set.
            const Pixels once = changed(before, c.image);
            EXPECT_FALSE(once.empty()) << f.name;
            // Each pixel was touched once: it holds the old pixel XOR one colour.
            for (const auto& [x, y] : once) {
                // Old XOR new gives back the colour that was applied. If the outline and the fill
                // both hit a pixel, the result would be the XOR of the two colours, which equals
                // neither and fails. The remainder by 0x1000000 drops the alpha byte that rgb_of
                // sets.
                const std::uint32_t delta = (before.pixel(x, y) ^ c.image.pixel(x, y)) & 0xFFFFFFu;
                EXPECT_TRUE(delta == AnnotationCanvas::rgb_of(0x12A5F0) % 0x1000000u ||
                            delta == AnnotationCanvas::rgb_of(0x8040C3) % 0x1000000u)
                    << f.name << " at " << x << "," << y;
            }
            f.draw(c);
            EXPECT_TRUE(changed(before, c.image).empty()) << f.name << (dotted ? " dotted" : "");
        }
    }
}

// Compares the figures with an independent renderer. One pixel of tolerance allows for different
// rounding along slanted and curved edges.
TEST(AnnotationCanvasTest, FiguresCoverThePixelsImageMagickDrawsForThemWithinAPixel) {
    testsupport::TempDir dir;
    for (const Figure& f : figures()) {
        AnnotationCanvas c = white_canvas(80, 80);
        c.pen_colour = 0;
        c.fill_colour = 0;
        c.pen_width = f.pen_width;
        c.fill_transparent = !f.filled;
        f.draw(c);
        const std::string out = dir.file("magick.png");
        // The same file name serves every figure, so the old picture is removed first; otherwise a
        // convert that wrote nothing would leave the previous figure to be compared.
        std::remove(out.c_str());
        const std::string fill = f.filled ? "black" : "none";
        // Smoothing is switched off with +antialias, because inked counts any pixel that isn't
        // pure white and grey fringes would widen the figure. Round caps and joins are asked for
        // explicitly.
        const auto ran = oracle::run("convert -size 80x80 xc:white +antialias -fill " + fill +
                                     " -stroke black -strokewidth " + std::to_string(f.pen_width) +
                                     " -draw 'stroke-linecap round stroke-linejoin round " + f.magick + "' '" +
                                     out + "' 2>&1");
        ASSERT_TRUE(ran) << "ImageMagick's convert is needed (scripts/install-deps installs it)";
        QImage magick(QString::fromStdString(out));
        ASSERT_FALSE(magick.isNull()) << f.name;
        const Pixels ours = inked(c.image), theirs = inked(magick.convertToFormat(QImage::Format_RGB32));
        // Without this check an empty drawing would pass the first of the two comparisons below.
        ASSERT_FALSE(ours.empty()) << f.name;
        std::string miss;
        // Both directions are needed: this one catches pixels drawn where ImageMagick has none
        // nearby, the next one catches parts of the figure that are missing.
        EXPECT_TRUE(within_one_pixel(ours, theirs, miss)) << f.name << ": ours at " << miss;
        EXPECT_TRUE(within_one_pixel(theirs, ours, miss)) << f.name << ": ImageMagick's at " << miss;
    }
}

// Unlike the figure comparison, this one allows no tolerance: a fill depends only on the pixels
// already there, so both programs must reach exactly the same set.
TEST(AnnotationCanvasTest, TheSurfaceFillFillsThePixelsImageMagicksFloodfillFills) {
    testsupport::TempDir dir;
    // Rings, bars and diagonal steps: regions touching only at corners stay apart.
    AnnotationCanvas c = white_canvas(120, 90);
    c.pen_colour = 0x202020;
    c.pen_width = 1;
    c.ellipse(10, 10, 70, 70);
    c.ellipse(25, 25, 55, 55);
    c.rectangle(80, 5, 110, 80);
    c.line(0, 85, 119, 40);
    // A staircase from 30,5 to 49,24 whose pixels touch only at their corners. A fill that moved
    // diagonally would leak through it.
    for (int k = 0; k < 20; ++k) c.set_pixel(30 + k, 5 + k);
    c.pen_colour = 0x00FF00;
    // Drawn last and over the full height, so the column at x = 60 is unbroken green and can
    // itself be a region to fill.
    c.line(60, 0, 60, 89);
    const std::string input = dir.file("before.bmp");
    ASSERT_TRUE(c.image.save(QString::fromStdString(input), "BMP"));
    struct Seed {
        int x, y;
    };
    // The seeds lie inside the inner ring, in the top left corner, in the rectangle above the
    // slanted line, on the green line and below the rectangle. The fourth shows that the region is
    // defined by the seed's own colour, not by white.
    for (const Seed seed : {Seed{40, 40}, Seed{5, 5}, Seed{95, 40}, Seed{60, 10}, Seed{100, 88}}) {
        AnnotationCanvas filled;
        // Each seed starts again from the unfilled picture, so the fills don't build on one
        // another.
        filled.set_picture(c.image);
        filled.fill_colour = 0x0000FF;  // red
        filled.flood_fill(seed.x, seed.y);
        const std::string output = dir.file("after.bmp");
        std::remove(output.c_str());
        // ImageMagick reads the saved copy of the same picture. BMP keeps the colours exactly,
        // which the equality test below relies on.
        const auto ran = oracle::run("convert '" + input + "' -fill '#FF0000' -draw 'color " + std::to_string(seed.x) +
                                     "," + std::to_string(seed.y) + " floodfill' 'BMP3:" + output + "' 2>&1");
        ASSERT_TRUE(ran) << "ImageMagick's convert is needed";
        QImage magick(QString::fromStdString(output));
        ASSERT_FALSE(magick.isNull());
        magick = magick.convertToFormat(QImage::Format_RGB32);
        // Both results are measured against the same starting picture, so only the filled pixels
        // are compared.
        const Pixels ours = changed(c.image, filled.image), theirs = changed(c.image, magick);
        EXPECT_FALSE(ours.empty());
        EXPECT_EQ(ours, theirs) << "seed " << seed.x << "," << seed.y;
    }
}

// Starts in the top right corner and checks the opposite one, so the fill has to cross the whole
// canvas, 120000 pixels.
TEST(AnnotationCanvasTest, AFillOfAUniformCanvasFillsItAllAndAFillOfItsOwnColourNothing) {
    AnnotationCanvas c = white_canvas(400, 300);
    c.fill_colour = 0x336699;
    c.flood_fill(399, 0);
    EXPECT_EQ(c.image.pixel(0, 299), AnnotationCanvas::rgb_of(0x336699));
    QImage all(400, 300, QImage::Format_RGB32);
    all.fill(AnnotationCanvas::rgb_of(0x336699));
    EXPECT_EQ(c.image, all);
    // The seed already has the fill colour, so the call must end without changing anything.
    c.flood_fill(10, 10);
    EXPECT_EQ(c.image, all);
    // A seed off the canvas fills nothing.
    c.fill_colour = 0;
    c.flood_fill(-1, 5);
    // The rows run from 0 to 299, so 300 is the first one off the canvas.
    c.flood_fill(5, 300);
    EXPECT_EQ(c.image, all);
}

// Checks where the outline ends and the fill begins. With a pen of 3 on the left edge at x = 5,
// columns 4 to 6 are pen and the fill starts at 7.
TEST(AnnotationCanvasTest, CopyModeDrawsTheOutlineInThePenAndTheInsideInTheFill) {
    AnnotationCanvas c = white_canvas(40, 40);
    c.pen_colour = 0x0000FF;
    c.fill_colour = 0x00FF00;
    c.fill_transparent = false;
    c.pen_width = 3;
    c.rectangle(5, 5, 30, 25);
    // The pen is centred on the edges: one pixel outside, one inside.
    EXPECT_EQ(c.pixel(4, 15), 0x0000FFu);
    EXPECT_EQ(c.pixel(6, 15), 0x0000FFu);
    EXPECT_EQ(c.pixel(7, 15), 0x00FF00u);
    EXPECT_EQ(c.pixel(3, 15), 0xFFFFFFu);
    // The outermost pixel of the bottom right corner, one beyond 30,25 both ways: the corner is
    // square, not rounded off.
    EXPECT_EQ(c.pixel(31, 26), 0x0000FFu);
    EXPECT_EQ(c.pixel(32, 26), 0xFFFFFFu);
    // A zero-size rectangle is one dot of the pen's width.
    AnnotationCanvas dot = white_canvas(20, 20);
    dot.pen_colour = 0;
    dot.pen_width = 4;
    dot.rectangle(10, 10, 10, 10);
    // An even width can't be centred: a pen of 4 at 10 covers 9 to 12, one pixel before the point
    // and two after it.
    EXPECT_EQ(inked(dot.image), (Pixels{{9, 9}, {10, 9}, {11, 9}, {12, 9}, {9, 10}, {10, 10}, {11, 10}, {12, 10},
                                        {9, 11}, {10, 11}, {11, 11}, {12, 11}, {9, 12}, {10, 12}, {11, 12}, {12, 12}}));
    // A line of no length draws nothing; a pixel takes the pen whatever its width.
    dot.clear(20, 20, 0xFFFFFF);
    dot.line(5, 5, 5, 5);
    EXPECT_TRUE(inked(dot.image).empty());
    // The pen is still 4 wide here, yet a single pixel is expected.
    dot.set_pixel(3, 4);
    EXPECT_EQ(inked(dot.image), (Pixels{{3, 4}}));
}

// The rectangle is flat, with its top and bottom in the same row, so the row must be walked once
// only. Its ten pixels show dots at steps 0, 3, 6 and 9, which are x = 2, 5, 8 and 11.
TEST(AnnotationCanvasTest, TheDottedPenShowsOnePixelInThree) {
    AnnotationCanvas c = white_canvas(30, 30);
    c.pen_style = AnnotationCanvas::PenStyle::Dotted;
    c.pen_colour = 0;
    c.rectangle(2, 2, 11, 2);
    EXPECT_EQ(inked(c.image), (Pixels{{2, 2}, {5, 2}, {8, 2}, {11, 2}}));
}

// Mixes figures that cross the edges, lie wholly outside or have huge coordinates. The order
// matters for the pixels checked at the end, since later figures cover earlier ones.
TEST(AnnotationCanvasTest, FiguresPartlyOrWhollyOffTheCanvasAreClipped) {
    AnnotationCanvas c = white_canvas(50, 40);
    c.pen_colour = 0;
    c.fill_colour = 0x808080;
    c.fill_transparent = false;
    c.pen_width = 6;
    c.polygon({{-50, -50}, {100, -20}, {60, 200}});
    c.rectangle(-100, -100, 20, 20);
    c.ellipse(30, 30, 400, 90);
    c.bezier({-10, -10}, {200, 0}, {0, 200}, {300, 300});
    // Two million pixels long, of which 50 columns are on the canvas.
    c.line(-1000000, 5, 1000000, 5);
    c.rectangle(500, 500, 600, 600);
    c.set_pixel(-1, 0);
    c.set_pixel(50, 39);
    c.text(45, 35, "clipped text");
    EXPECT_EQ(c.image.size(), QSize(50, 40));
    // Grey because the corner is inside the filled rectangle, whose own edges are either off the
    // canvas or at 20.
    EXPECT_EQ(c.pixel(0, 0), 0x808080u);
    // The long line was drawn after the fills and covers this point.
    EXPECT_EQ(c.pixel(25, 5), 0u);
    // Reading off the canvas gives no value, rather than a colour that could be mistaken for a
    // pixel; 50 is the first column outside.
    EXPECT_FALSE(c.pixel(50, 0).has_value());
    EXPECT_FALSE(c.pixel(0, -1).has_value());
}

// The pen and text colours differ, so text printed in the pen's colour would fail. Each inked
// pixel must hold the text colour exactly, which also rules out smoothed edges.
TEST(AnnotationCanvasTest, TextIsPrintedInTheTextColourOverTheBackground) {
    AnnotationCanvas c = white_canvas(120, 40);
    c.pen_colour = 0x00FF00;
    c.text_colour = 0x0000FF;
    c.mode = AnnotationCanvas::Mode::Xor;  // text is drawn in copy mode whatever the mode
    c.font = QFont("DejaVu Sans", 14);
    c.text(10, 5, "Hi");
    const Pixels ink = inked(c.image);
    ASSERT_FALSE(ink.empty());
    for (const auto& [x, y] : ink) {
        EXPECT_EQ(c.pixel(x, y), 0x0000FFu);
        EXPECT_GE(x, 10);
        EXPECT_GE(y, 5);
        EXPECT_LT(y, 5 + 25);
    }
    // Every pixel of the text, from its first column to its last: the pixels Qt
    // prints for it unsmoothed with its top left at the point.
    QFont plain = c.font;
    plain.setStyleStrategy(QFont::NoAntialias);
    QImage reference(120, 40, QImage::Format_RGB32);
    reference.fill(Qt::white);
    {
        QPainter p(&reference);
        p.setFont(plain);
        p.setPen(Qt::black);
        // Qt places text by its baseline, so the ascent is added to put the top of the line at y =
        // 5.
        p.drawText(QPoint(10, 5 + QFontMetrics(plain).ascent()), "Hi");
    }
    EXPECT_EQ(ink, inked(reference));
}

// The two conversions swap the red and blue bytes. From 0xFF123456 colour_of drops the alpha and
// turns 12, 34, 56 into 0x563412; rgb_of adds full alpha, and the round trip must return the same
// number.
TEST(AnnotationCanvasTest, ColourNumbersHoldRedInTheLowByte) {
    EXPECT_EQ(AnnotationCanvas::rgb_of(0x0000FF), 0xFFFF0000u);
    EXPECT_EQ(AnnotationCanvas::rgb_of(0x00FF00), 0xFF00FF00u);
    EXPECT_EQ(AnnotationCanvas::rgb_of(0xFF0000), 0xFF0000FFu);
    EXPECT_EQ(AnnotationCanvas::colour_of(0xFF123456u), 0x563412u);
    for (std::uint32_t colour : {0u, 0x123456u, 0xFFFFFFu, 0xA0B0C0u})
        EXPECT_EQ(AnnotationCanvas::colour_of(AnnotationCanvas::rgb_of(colour)), colour);
}

// Both end points belong to a line, so 10 to 20 lights eleven pixels. The second line is drawn
// upwards to show that the direction makes no difference to the pixels lit.
TEST(AnnotationCanvasTest, OnePixelLinesAndDottedFramesLightExactlyTheirPixels) {
    AnnotationCanvas c = white_canvas(40, 40);
    c.pen_colour = 0;
    c.line(10, 5, 20, 5);
    Pixels expected;
    for (int x = 10; x <= 20; ++x) expected.insert({x, 5});
    EXPECT_EQ(inked(c.image), expected);
    c.clear(40, 40, 0xFFFFFF);
    c.line(7, 30, 7, 22);
    expected.clear();
    for (int y = 22; y <= 30; ++y) expected.insert({7, y});
    EXPECT_EQ(inked(c.image), expected);
    c.clear(40, 40, 0xFFFFFF);
    c.line(3, 3, 9, 9);
    expected.clear();
    for (int k = 3; k <= 9; ++k) expected.insert({k, k});
    EXPECT_EQ(inked(c.image), expected);
    // A dotted frame: one pixel in three round the outline from its top left
    // corner, clockwise; filled, its inside takes the fill.
    c.clear(40, 40, 0xFFFFFF);
    c.pen_style = AnnotationCanvas::PenStyle::Dotted;
    c.rectangle(2, 2, 8, 6);
    // The outline has 20 pixels, counted clockwise from 2,2: the top row is 0 to 6, the right
    // column 7 to 10, the bottom row 11 to 16 and the left column 17 to 19. Every third one is
    // lit, so 9 falls on 8,5, then 12 on 6,6, 15 on 3,6 and 18 on 2,4. The count runs on round the
    // corners.
    EXPECT_EQ(inked(c.image), (Pixels{{2, 2}, {5, 2}, {8, 2}, {8, 5}, {6, 6}, {3, 6}, {2, 4}}));
    c.clear(40, 40, 0xFFFFFF);
    c.fill_transparent = false;
    c.fill_colour = 0x00FF00;
    c.rectangle(12, 10, 15, 12);
    EXPECT_EQ(c.pixel(13, 11), 0x00FF00u);
    EXPECT_EQ(c.pixel(14, 11), 0x00FF00u);
    // The gaps between dots keep the old background: the fill stops inside the frame and doesn't
    // show through it.
    EXPECT_EQ(c.pixel(13, 10), 0xFFFFFFu) << "the top row is the frame's, between its dots";
    // Ten pixels make up this outline, and the left column's middle one is number 9, a multiple of
    // three.
    EXPECT_EQ(c.pixel(12, 11), 0u) << "a dot of the left column";
    // A solid frame one pixel across inside: the inside column takes the fill.
    c.clear(40, 40, 0xFFFFFF);
    c.pen_style = AnnotationCanvas::PenStyle::Solid;
    c.pen_colour = 0;
    c.rectangle(5, 5, 7, 9);
    for (int y = 6; y <= 8; ++y) EXPECT_EQ(c.pixel(6, y), 0x00FF00u) << y;
    EXPECT_EQ(c.pixel(6, 5), 0u);
    EXPECT_EQ(c.pixel(7, 7), 0u);
    // A dotted frame of no width (Select Area dragged straight down), in
    // exclusive-or as the preview draws it: its one column holds each dot once.
    c.clear(40, 40, 0xFFFFFF);
    c.pen_style = AnnotationCanvas::PenStyle::Dotted;
    c.fill_transparent = true;
    c.mode = AnnotationCanvas::Mode::Xor;
    c.pen_colour = 0xFFFFFF;
    c.rectangle(20, 10, 20, 19);
    // The white pen inverts the white background to black, so the dots count as ink. Going down
    // the column and back up would have cancelled dots or added others.
    EXPECT_EQ(inked(c.image), (Pixels{{20, 10}, {20, 13}, {20, 16}, {20, 19}}));
}

// Covers horizontal and vertical runs that are cut by an edge or lie exactly on the first or last
// row or column.
TEST(AnnotationCanvasTest, RunsReachTheCanvasEdgesAndStopThere) {
    AnnotationCanvas c = white_canvas(50, 40);
    c.pen_colour = 0;
    c.rectangle(-5, 10, 60, 20);
    EXPECT_EQ(c.pixel(49, 10), 0u);
    EXPECT_EQ(c.pixel(0, 20), 0u);
    // The right side of the frame is at x = 60, off the canvas; it must be cut away, not moved to
    // the last column.
    EXPECT_EQ(c.pixel(49, 15), 0xFFFFFFu);
    c.rectangle(10, 35, 20, 39);
    EXPECT_EQ(c.pixel(15, 39), 0u);
    // The top edge is above the canvas, so only the two sides can light row 0.
    c.rectangle(20, -3, 25, 2);
    EXPECT_EQ(c.pixel(20, 0), 0u);
    EXPECT_EQ(c.pixel(25, 0), 0u);
    // Drawn figures reach the top and left rows too.
    c.line(5, 0, 15, 0);
    c.line(0, 25, 0, 30);
    for (int x = 5; x <= 15; ++x) EXPECT_EQ(c.pixel(x, 0), 0u) << x;
    for (int y = 25; y <= 30; ++y) EXPECT_EQ(c.pixel(0, y), 0u) << y;
    // A dotted, filled frame partly above the canvas fills the rows on it.
    c.pen_style = AnnotationCanvas::PenStyle::Dotted;
    c.fill_transparent = false;
    c.fill_colour = 0x0000FF;
    c.rectangle(30, -20, 40, 5);
    // Clipping must not lose the inside: the frame starts at row -20 and its bottom is row 5, so
    // rows 0 to 4 take the fill and row 6 is outside.
    EXPECT_EQ(c.pixel(35, 0), 0x0000FFu);
    EXPECT_EQ(c.pixel(35, 4), 0x0000FFu);
    EXPECT_NE(c.pixel(35, 6), 0x0000FFu);
}

} // namespace
