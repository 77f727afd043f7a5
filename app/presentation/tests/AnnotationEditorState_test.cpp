// The annotation editor's records without a window: the undo ring's buffers step
// by step, the status bar's help texts, the palette, the cursors and option
// panels of each tool, the dot and fill panels' cells, the arrow's barbs (against
// numpy) and the logo's size.
#include "app/presentation/AnnotationEditorState.h"

#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Slots = std::array<std::int32_t, kUndoSlots>;

// In the ring, `slot` lists the picture buffers from the oldest state to the newest and `position`
// marks the current one; -1 is an unused place. A store, undo or redo returns the buffer to use,
// or -1 when there is no step to take. The sequence goes past the ring's capacity, then all the
// way back and forward again.
TEST(AnnotationUndoRingTest, StepsUndoAndRedoMoveThroughTheBuffersAsTheTableSays) {
    AnnotationUndoRing ring;
    // Starts from a ring that is already in use, so the checks after clear show that it resets
    // both the slots and the position.
    ring.slot = {3, 4, 5, 6, 7, 0, 1, 2};
    ring.position = 5;
    ring.clear();
    EXPECT_EQ(ring.position, 0);
    EXPECT_EQ(ring.slot, (Slots{0, -1, -1, -1, -1, -1, -1, -1}));
    EXPECT_FALSE(ring.can_undo());
    EXPECT_FALSE(ring.can_redo());
    // Seven steps fill the ring; the eighth and ninth drop the oldest states and
    // reuse their buffers.
    const std::vector<std::int32_t> buffers{1, 2, 3, 4, 5, 6, 7, 0, 1};
    for (std::size_t k = 0; k < buffers.size(); ++k) {
        EXPECT_EQ(ring.store(), buffers[k]) << "step " << k + 1;
        EXPECT_TRUE(ring.can_undo());
        EXPECT_FALSE(ring.can_redo());
    }
    EXPECT_EQ(ring.position, 7);
    EXPECT_EQ(ring.slot, (Slots{2, 3, 4, 5, 6, 7, 0, 1}));
    // Seven Undo steps lead back to the oldest kept state; no eighth.
    for (std::int32_t expected : {0, 7, 6, 5, 4, 3, 2}) EXPECT_EQ(ring.undo(), expected);
    EXPECT_EQ(ring.position, 0);
    EXPECT_FALSE(ring.can_undo());
    EXPECT_TRUE(ring.can_redo());
    // A refused step returns -1 and must leave the position alone, or the redo sequence below
    // would start in the wrong place.
    EXPECT_EQ(ring.undo(), -1);
    EXPECT_EQ(ring.position, 0);
    for (std::int32_t expected : {3, 4, 5, 6, 7, 0, 1}) EXPECT_EQ(ring.redo(), expected);
    EXPECT_EQ(ring.redo(), -1);
    EXPECT_EQ(ring.position, 7);
}

// Storing after an undo starts a new branch. Two undo steps go from position 4 to 2, which leaves
// buffers 3 and 4 undone; the store takes buffer 3 for position 3, and the place that held 4
// becomes -1. Redo then has nowhere to go.
TEST(AnnotationUndoRingTest, ADrawingAfterTwoUndoStepsCutsTheRedoPathAndReusesTheOlderUndoneBuffer) {
    AnnotationUndoRing ring;
    ring.clear();
    for (int k = 0; k < 4; ++k) ring.store();  // buffers 1 to 4, position 4
    EXPECT_EQ(ring.undo(), 3);
    EXPECT_EQ(ring.undo(), 2);
    EXPECT_TRUE(ring.can_redo());
    EXPECT_EQ(ring.store(), 3);
    EXPECT_EQ(ring.position, 3);
    EXPECT_EQ(ring.slot, (Slots{0, 1, 2, 3, -1, -1, -1, -1}));
    EXPECT_FALSE(ring.can_redo());
    EXPECT_EQ(ring.redo(), -1);
}

// The help number decides which inputs count. With 0 the text follows the tool and its state, 1 to
// 3 are fixed texts, and 4 and 5 insert the percentage. The expected strings are compared letter
// for letter.
TEST(AnnotationStatusTest, PanelOneHasTheTextOfTheToolAndOfTheOtherHelpNumbers) {
    struct Case {
        std::int32_t info;
        PaintStatusContext context;
        std::int16_t percentage;
        const char* expected;
    };
    // Passed in as the text already on the panel. Getting it back means the panel keeps its text,
    // as with an open polygon or tool 18, whereas the unknown help numbers 6 and -1 give an empty
    // text.
    const std::string kept = "kept text";
    const auto tool = [](std::int32_t t, bool dragging = false) {
        PaintStatusContext c;
        c.tool = t;
        c.dragging = dragging;
        return c;
    };
    PaintStatusContext text_shown = tool(PaintTool::kText);
    // These three states are flags of their own beside dragging, so each needs a context that the
    // helper doesn't build.
    text_shown.text_box_shown = true;
    PaintStatusContext polygon_open = tool(PaintTool::kPolygon);
    polygon_open.polygon_open = true;
    PaintStatusContext curve_shown = tool(PaintTool::kCurve);
    curve_shown.curve_shown = true;
    const std::vector<Case> cases{
        {0, tool(0), 0, "Selects a rectangular part of the picture to move or delete"},
        {0, tool(0, true), 0, "Press and hold down SHIFT to select a square part"},
        {0, tool(1, true), 0,
         "Picks up a foreground color (click) or background color (right-click) from the picture for drawing"},
        {0, tool(2), 0, "Erases a partion of the picture using the selected eraser width"},
        {0, tool(3), 0, "Fills an area"},
        {0, tool(4, true), 0, "Draws using a pencil with the selected dot size"},
        {0, tool(5), 0, "Draws a straight line with the selected line width"},
        {0, tool(5, true), 0,
         "Press and hold down CTRL to draw a horizontal or vertical line; SHIFT to draw a 45-degree line"},
        {0, tool(6), 0, "Draws a rectangle with the selected outline width and fill style"},
        {0, tool(6, true), 0, "Press and hold down SHIFT to draw a square"},
        {0, tool(7), 0, "Draws an ellips with the selected outline width and fill style"},
        {0, tool(7, true), 0, "Press and hold down SHIFT to draw a circle"},
        {0, tool(8), 0, "Insert text into the picture"},
        {0, text_shown, 0, "Press ENTER or double-click to finish inserting the text"},
        {0, tool(9), 0, "Draws an arrow with the selected arrow width"},
        {0, tool(9, true), 0,
         "Press and hold down CTRL to draw a horizontal or vertical arrow; SHIFT to draw a 45-degree arrow"},
        {0, tool(10), 0, "Draws using an airbrush with the selected airbrush size"},
        {0, tool(11), 0, "Draws a rounded rectangle with the selected outline width and fill style"},
        {0, tool(11, true), 0, "Press and hold down SHIFT to draw a rounded-square"},
        {0, tool(12), 0,
         "Draws a polygon with the selected outline width and fill area. Double-click to finish drawing the polygon"},
        {0, polygon_open, 0, "kept text"},
        {0, tool(13), 0, "Draws a bezier curve with the selected curve width"},
        {0, curve_shown, 0, "Press ENTER or double-click to finish drawing the curve"},
        {0, tool(14), 0, "Apply the selected filter to the image"},
        {0, tool(15), 0, "Zoom in or zoom out the image 1.25x (press and hold down CTRL to zoom out)"},
        {0, tool(16), 0, "Draws using a brush with the selected shape"},
        {0, tool(17), 0, "Pan to see other part of the picture"},
        {0, tool(18), 0, "kept text"},
        {1, tool(4), 0, "Click to set the foreground color; Right-click to set the background color"},
        {2, tool(4), 0, "Double-click to set the foreground color with custom color"},
        {3, tool(4), 0, "Double-click to set the background color with custom color"},
        {4, tool(4), 37, "Filtering... (37% complete)"},
        {5, tool(4), 100, "Retrieving color information... (100% complete)"},
        {6, tool(4), 0, ""},
        {-1, tool(4), 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paint_status_text(c.info, c.context, c.percentage, kept), c.expected)
            << "info " << c.info << " tool " << c.context.tool;
    // Runs through every tool number from 0 to 18, so a tool that wrongly shows a size is caught
    // as well as one that fails to.
    for (std::int32_t t = 0; t <= 18; ++t)
        EXPECT_EQ(shows_drag_size(t), t == 0 || t == 5 || t == 6 || t == 7 || t == 9 || t == 11) << t;
}

TEST(AnnotationPaletteTest, TheTwentySixColoursHoldRedInTheLowByte) {
    // Red, green, blue of each index, as the palette's table lists them.
    const int table[26][3] = {{0, 0, 0},       {255, 255, 255}, {128, 128, 128}, {192, 192, 192}, {128, 0, 0},
                              {255, 0, 0},     {128, 128, 0},   {255, 255, 0},   {0, 128, 0},     {0, 255, 0},
                              {0, 128, 128},   {0, 255, 255},   {0, 0, 128},     {0, 0, 255},     {128, 0, 128},
                              {255, 0, 255},   {64, 64, 0},     {255, 255, 192}, {0, 64, 0},      {128, 255, 128},
                              {128, 128, 255}, {192, 255, 255}, {64, 0, 64},     {255, 128, 255}, {128, 64, 0},
                              {255, 128, 0}};
    // Builds the expected number from the three parts: index 5, pure red, gives 255, while index
    // 13, pure blue, gives 255 x 65536 = 0xFF0000.
    for (std::size_t i = 0; i < 26; ++i)
        EXPECT_EQ(kPaletteColours[i], static_cast<std::uint32_t>(table[i][0] + 256 * table[i][1] + 65536 * table[i][2]))
            << "index " << i;
    EXPECT_EQ(kPaletteColours[5], 255u) << "red in the low byte";
}

// Picture and panels are checked together for each tool. The last two cases, 18 and -5, fall
// outside the tools with entries of their own: they get picture 11 and no panels.
TEST(AnnotationPaletteTest, EachToolHasItsCursorPictureAndItsOptionPanels) {
    // tool: cursor picture, dot size, fill type, brush shape
    struct Case {
        std::int32_t tool, picture;
        bool dot, fill, brush;
    };
    const std::vector<Case> cases{
        {0, 0, false, false, false},   {1, 7, false, false, false},  {2, 3, true, false, false},
        {3, 4, false, false, false},   {4, 6, true, false, false},   {5, 11, true, false, false},
        {6, 11, true, true, false},    {7, 11, true, true, false},   {8, 8, false, false, false},
        {9, 11, true, false, false},   {10, 1, true, false, false},  {11, 11, true, true, false},
        {12, 11, true, true, false},   {13, 0, true, false, false},  {14, 5, true, false, false},
        {15, 9, false, false, false},  {16, 2, true, false, true},   {17, 10, false, false, false},
        {18, 11, false, false, false}, {-5, 11, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(paint_tool_cursor_picture(c.tool), c.picture) << c.tool;
        const ToolPanels p = tool_panels(c.tool);
        EXPECT_EQ(p.dot_size, c.dot) << c.tool;
        EXPECT_EQ(p.fill_type, c.fill) << c.tool;
        EXPECT_EQ(p.brush_shape, c.brush) << c.tool;
    }
}

// The dot panel has two columns and four rows of cells 250 twips on a side, starting at 75,150,
// numbered along the rows. For 400,700 the column is 1 and the row is 550 / 250 = 2, so the cell
// is 2 x 2 + 1 = 5. A cell includes its left edge but not its right: 325 is already column 1, and
// 575 is outside.
TEST(AnnotationPaletteTest, DotAndFillPanelsAreHitInTwips) {
    EXPECT_EQ(dot_cell_at(400, 700), 5);
    EXPECT_EQ(dot_cell_at(50, 700), -1);
    EXPECT_EQ(dot_cell_at(75, 150), 0);
    EXPECT_EQ(dot_cell_at(324.9, 399.9), 0);
    EXPECT_EQ(dot_cell_at(325, 150), 1);
    EXPECT_EQ(dot_cell_at(574.9, 1149.9), 7);
    EXPECT_EQ(dot_cell_at(575, 1000), -1);
    EXPECT_EQ(dot_cell_at(200, 1150), -1);
    EXPECT_EQ(dot_cell_at(200, 149), -1);
    EXPECT_EQ(dot_cell_at(0, 0), -1);
    // The fill bands are 300 twips tall and begin every 325, at 125, 450 and 775. Unlike the dot
    // cells they include both ends, so 425 and 1075 are hits, and the gaps between them give -1.
    EXPECT_EQ(fill_band_at(430), -1);
    EXPECT_EQ(fill_band_at(125), 0);
    EXPECT_EQ(fill_band_at(425), 0);
    EXPECT_EQ(fill_band_at(450), 1);
    EXPECT_EQ(fill_band_at(750), 1);
    EXPECT_EQ(fill_band_at(760), -1);
    EXPECT_EQ(fill_band_at(775), 2);
    EXPECT_EQ(fill_band_at(1075), 2);
    EXPECT_EQ(fill_band_at(1076), -1);
    EXPECT_EQ(fill_band_at(124), -1);
}

// Checks the barbs against a separate calculation. For the shaft from 10,10 to 100,10 each barb
// goes 16 x 0.7071 = 11.31 back and to one side, so the ends are 88.69,21.31 and 88.69,-1.31,
// rounded to 89,21 and 89,-1. Where start and end coincide there is no direction, and both barbs
// end at the tip.
TEST(AnnotationArrowTest, TheBarbsEndWhereNumpyPutsThemAndAnArrowWithoutLengthHasNone) {
    struct Shaft {
        int x1, y1, x2, y2;
    };
    const std::vector<Shaft> shafts{{10, 10, 100, 10}, {100, 10, 10, 10}, {50, 10, 50, 90}, {50, 90, 50, 10},
                                    {10, 10, 60, 60},  {60, 60, 10, 10}, {13, 77, 101, 29}, {40, 40, 40, 40},
                                    {5, 90, 7, 3},     {200, 3, 150, 41}};
    testsupport::TempDir dir;
    std::ostringstream points;
    // One shaft per line, in the order of the list, because the answers are matched to the shafts
    // by line number.
    for (const Shaft& s : shafts) points << s.x1 << ' ' << s.y1 << ' ' << s.x2 << ' ' << s.y2 << '\n';
    dir.write("shafts.txt", points.str());
    // Barbs 16 long at 45 degrees to the shaft, back towards the start, rounded
    // half to even (numpy's rint).
    const auto out = oracle::run_python(dir, R"(
import numpy as np, sys
for line in open(sys.argv[1]):
    x1, y1, x2, y2 = map(float, line.split())
    d = np.array([x1 - x2, y1 - y2])
    n = np.hypot(*d)
    if n == 0:
        print(int(x2), int(y2), int(x2), int(y2)); continue
    u = d / n
    ends = []
    for a in (np.pi / 4, -np.pi / 4):
        r = np.array([[np.cos(a), -np.sin(a)], [np.sin(a), np.cos(a)]])
        ends.append(np.rint(np.array([x2, y2]) + 16 * r @ u).astype(int))
    ends.sort(key=lambda p: (p[0], p[1]))
    print(*ends[0], *ends[1])
)", "'" + dir.file("shafts.txt") + "'");
    ASSERT_TRUE(out) << "numpy is needed (scripts/install-deps installs it)";
    const std::vector<std::string> lines = oracle::lines_of(*out);
    // Stops here if a line is missing, since the loop below indexes both lists together.
    ASSERT_EQ(lines.size(), shafts.size());
    for (std::size_t i = 0; i < shafts.size(); ++i) {
        const Shaft& s = shafts[i];
        const BarbEnds b = arrow_barb_ends(s.x1, s.y1, s.x2, s.y2);
        std::array<std::pair<int, int>, 2> ours{std::pair{b.x1, b.y1}, std::pair{b.x2, b.y2}};
        // Which barb comes first isn't part of the check, so both sides are sorted by x and then y
        // before they are compared.
        std::sort(ours.begin(), ours.end());
        std::istringstream in(lines[i]);
        std::array<std::pair<int, int>, 2> numpy{};
        in >> numpy[0].first >> numpy[0].second >> numpy[1].first >> numpy[1].second;
        EXPECT_EQ(ours, numpy) << "shaft " << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;
    }
}

// The picture is scaled to touch the 60 by 45 box on one side. Relatively wider than 4:3, it gets
// width 60: 120x30 gives 60 x 30 / 120 = 15. Otherwise it gets height 45. Small pictures are
// enlarged too, as 10x10 becomes 45x45. The other side is rounded half to even, so 1.5 gives 2 but
// 4.5 gives 4, and it may reach 0 for a very thin picture. A width of zero gives 0 by 0.
TEST(AnnotationLogoTest, TheLogoKeepsItsShapeInSixtyByFortyFivePixels) {
    struct Case {
        std::int32_t w, h, width, height;
    };
    for (const Case& c : std::vector<Case>{{120, 30, 60, 15},
                                           {30, 120, 11, 45},  // 45 x 0.25 = 11.25
                                           {60, 45, 45 * 60 / 45, 45},
                                           {600, 450, 60, 45},
                                           {10, 10, 45, 45},
                                           {61, 45, 60, 44},   // 44.26
                                           {1, 1000, 0, 45},   // 0.045
                                           {46, 100, 21, 45},  // 20.7
                                           {100, 45, 60, 27},
                                           {200, 5, 60, 2},    // 1.5: halves to even
                                           {200, 15, 60, 4},   // 4.5
                                           {0, 10, 0, 0}}) {
        const LogoSize s = fit_logo(c.w, c.h);
        EXPECT_EQ(s.width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(s.height, c.height) << c.w << "x" << c.h;
    }
}

} // namespace
