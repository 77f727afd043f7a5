// The annotation editor's frame driven as the user and the action-code driver
// drive it under Xvfb: the gestures of each tool against the same figures drawn
// straight on the still, the undo ring through the Edit commands, the polygon,
// curve (Bezier points against numpy) and text tools, the option panels and
// colours, the status bar, the action codes, and Save (read back by ImageMagick
// and PIL) with its failures.
#include "testsupport/ActiveWindow.h"
#include "app/presentation/AnnotationEditor.h"

#include "app/graphics/Module_output_VRML_defs.h"
#include "app/modelfiles/ViewpointFile.h"
#include "common/foundation/Module_GDI_decalres.h"
#include "common/foundation/Module_system_util.h"
#include "platform/ScriptedUiServices.h"
#include "testsupport/FileSizeLimit.h"
#include "testsupport/OracleCommand.h"
#include "testsupport/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

namespace {

namespace fs = std::filesystem;
using Pixels = std::set<std::pair<int, int>>;

constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kBlue = 0xFF0000;

Pixels changed(const QImage& before, const QImage& after) {
    Pixels out;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) out.insert({x, y});
    return out;
}

QImage noise(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 random(11);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, 0xFF000000u | (random() & 0xFFFFFFu));
    return image;
}

QImage plain(int w, int h, std::uint32_t colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(AnnotationCanvas::rgb_of(colour));
    return image;
}

class AnnotationEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_options = Module_output_VRML_defs::display_options();
        Module_output_VRML_defs::display_options().inverse_video = 0;  // a white canvas background
        editor = std::make_unique<AnnotationEditor>();
        editor->resize(900, 700);
        editor->open_editor = [this] {
            ++openings;
            editor->open(still);
        };
        editor->exit_editor = [this] {
            ++exits;
            editor->annotation_active = false;
        };
        ASSERT_TRUE(testsupport::activate_window(editor.get()));
        open_on(noise(400, 300));
    }
    void TearDown() override {
        editor.reset();
        Module_output_VRML_defs::display_options() = saved_options;
    }
    void open_on(const QImage& picture) {
        still = picture;
        editor->open(still);
    }
    QImage canvas() const { return editor->canvas.image; }
    // One gesture of the left button through the canvas's handlers.
    void drag(std::vector<QPoint> path, std::int16_t shift = 0) {
        editor->Picture_save_MouseDown(1, shift, path.front().x(), path.front().y());
        for (std::size_t i = 1; i < path.size(); ++i)
            editor->Picture_save_MouseMove(1, shift, path[i].x(), path[i].y());
        editor->Picture_save_MouseUp(1, shift, path.back().x(), path.back().y());
    }
    void click(int x, int y) { drag({{x, y}}); }
    void tool(std::int32_t code) { editor->optTools_Click(code); }
    // A canvas holding `picture` with the editor's present colours, for drawing
    // the figure the tools should leave.
    AnnotationCanvas expected_on(const QImage& picture) const {
        AnnotationCanvas c;
        c.set_picture(picture);
        c.pen_colour = editor->fore_colour();
        c.fill_colour = editor->fill_colour();
        c.pen_width = editor->paint.dot_size + 1;
        return c;
    }
    std::string panel(int i) const { return editor->StatusBar_paint_panels[static_cast<std::size_t>(i)]->text().toStdString(); }

    Module_output_VRML_defs::DisplayOptions saved_options;
    platform::ScopedScriptedUi ui;
    std::unique_ptr<AnnotationEditor> editor;
    QImage still;
    int openings = 0;
    int exits = 0;
    testsupport::TempDir folder;
};

TEST_F(AnnotationEditorTest, OpeningTakesTheStillAndResetsTheDrawingStateTheRingAndTheStatusBar) {
    tool(PaintTool::kEllipse);
    editor->fraOptDot_MouseDown(1, 0, 400, 700);
    editor->fraOptFill_MouseDown(1, 0, 100, 500);
    editor->imgBrush_Click(6);
    drag({{10, 10}, {50, 40}});
    ASSERT_EQ(editor->ring.position, 1);
    Module_output_VRML_defs::display_options().inverse_video = -1;
    open_on(plain(320, 200, 0x123456));
    EXPECT_EQ(canvas(), plain(320, 200, 0x123456));
    EXPECT_EQ(editor->Picture_world, canvas());
    EXPECT_EQ(editor->Picture_save->size(), QSize(320, 200));
    EXPECT_EQ(editor->paint.tool, PaintTool::kPencil);
    EXPECT_EQ(editor->paint.dot_size, 0);
    EXPECT_EQ(editor->paint.fill_type, 0);
    EXPECT_EQ(editor->paint.brush_shape, 0);
    EXPECT_EQ(editor->paint.fill_style, 0);
    EXPECT_EQ(editor->canvas_background, 0u);  // black under inverse video
    EXPECT_EQ(editor->ring.position, 0);
    EXPECT_FALSE(editor->menu_annotate_edit_undo->isEnabled());
    EXPECT_FALSE(editor->menu_annotate_edit_redo->isEnabled());
    EXPECT_TRUE(editor->annotation_active);
    EXPECT_EQ(panel(0), "Draws using a pencil with the selected dot size");
    EXPECT_EQ(panel(1), "0,0");
    EXPECT_EQ(editor->cursor_picture, 6);
    EXPECT_TRUE(editor->optTools[PaintTool::kPencil]->isChecked());
    EXPECT_EQ(editor->canvas.font, editor->txtText->font());
}

TEST_F(AnnotationEditorTest, TheNinthStateDropsTheOpeningStillAndUndoWalksBackToTheFirstStep) {
    std::vector<QImage> states{canvas()};
    for (int k = 0; k < 8; ++k) {
        click(20 + 30 * k, 50);
        states.push_back(canvas());
    }
    EXPECT_EQ(editor->ring.position, 7);
    for (int k = 0; k < 7; ++k) {
        EXPECT_TRUE(editor->menu_annotate_edit_undo->isEnabled());
        editor->menu_annotate_edit_undo->trigger();
        EXPECT_EQ(canvas(), states[static_cast<std::size_t>(7 - k)]) << "undo " << k + 1;
    }
    EXPECT_EQ(canvas(), states[1]);
    EXPECT_FALSE(editor->menu_annotate_edit_undo->isEnabled());
    editor->menu_annotate_edit_undo_Click();  // nothing further back
    EXPECT_EQ(canvas(), states[1]);
    // Redo comes forward again; undo twice then draw cuts the way forward.
    for (int k = 0; k < 7; ++k) editor->menu_annotate_edit_redo_Click();
    EXPECT_EQ(canvas(), states[8]);
    EXPECT_FALSE(editor->menu_annotate_edit_redo->isEnabled());
    editor->menu_annotate_edit_undo_Click();
    editor->menu_annotate_edit_undo_Click();
    EXPECT_TRUE(editor->menu_annotate_edit_redo->isEnabled());
    click(380, 250);
    EXPECT_FALSE(editor->menu_annotate_edit_redo->isEnabled());
    editor->menu_annotate_edit_redo_Click();
    EXPECT_EQ(changed(states[6], canvas()).size(), 1u);  // the new dot only
    // New puts the opening still back and empties the ring.
    editor->menu_annotate_file_new_Click();
    EXPECT_EQ(canvas(), states[0]);
    EXPECT_EQ(editor->ring.position, 0);
    EXPECT_FALSE(editor->menu_annotate_edit_undo->isEnabled());
}

TEST_F(AnnotationEditorTest, EachDragLeavesTheFinalFigureAloneOverItsPreviews) {
    struct Case {
        std::int32_t tool;
        std::int32_t fill_type;
        std::function<void(AnnotationCanvas&)> figure;
    };
    const std::vector<QPoint> path{{100, 100}, {120, 90}, {180, 160}, {40, 200}, {150, 140}};
    const std::vector<Case> cases{
        {PaintTool::kLine, 0, [](AnnotationCanvas& c) { c.line(100, 100, 150, 140); }},
        {PaintTool::kRectangle, 0, [](AnnotationCanvas& c) { c.rectangle(100, 100, 150, 140); }},
        {PaintTool::kRectangle, 1, [](AnnotationCanvas& c) { c.rectangle(100, 100, 150, 140); }},
        {PaintTool::kRectangle, 2, [](AnnotationCanvas& c) { c.rectangle(100, 100, 150, 140); }},
        {PaintTool::kEllipse, 1, [](AnnotationCanvas& c) { c.ellipse(100, 100, 150, 140); }},
        {PaintTool::kRoundedRectangle, 0, [](AnnotationCanvas& c) { c.round_rect(100, 100, 150, 140, 10, 10); }},
        {PaintTool::kArrow, 0,
         [](AnnotationCanvas& c) {
             c.line(100, 100, 150, 140);
             const BarbEnds b = arrow_barb_ends(100, 100, 150, 140);
             c.line(150, 140, b.x1, b.y1);
             c.line(150, 140, b.x2, b.y2);
         }},
    };
    editor->set_fill_colour(0x00C0C0);
    for (const Case& c : cases) {
        for (std::int16_t dot : {0, 3}) {
            editor->menu_annotate_file_new_Click();
            tool(c.tool);
            editor->paint.fill_type = c.fill_type;
            editor->paint.dot_size = dot;
            drag(path);
            AnnotationCanvas expected = expected_on(still);
            expected.fill_transparent = c.fill_type == 0 || c.tool == PaintTool::kArrow || c.tool == PaintTool::kLine;
            if (c.fill_type == 2) expected.pen_colour = editor->fill_colour();
            c.figure(expected);
            EXPECT_EQ(canvas(), expected.image) << "tool " << c.tool << " fill " << c.fill_type << " dot " << dot;
            EXPECT_EQ(editor->ring.position, 1);
        }
    }
}

TEST_F(AnnotationEditorTest, OnlyTheLeftButtonDrawsAndOnlyPickColorTakesARightPress) {
    // A drag through a point straight below the start leaves no preview behind.
    for (std::int32_t t : {PaintTool::kRectangle, PaintTool::kSelectArea}) {
        editor->menu_annotate_file_new_Click();
        tool(t);
        drag({{100, 100}, {100, 100}, {100, 150}, {160, 100}, {160, 140}});
        AnnotationCanvas expected = expected_on(still);
        if (t == PaintTool::kSelectArea) {
            expected.mode = AnnotationCanvas::Mode::Xor;
            expected.pen_colour = kWhite;
            expected.pen_style = AnnotationCanvas::PenStyle::Dotted;
        }
        expected.rectangle(100, 100, 160, 140);
        EXPECT_EQ(canvas(), expected.image) << "tool " << t;
    }
    // A right press with another tool takes no colour; a right release does not
    // end a left drag.
    editor->menu_annotate_file_new_Click();
    tool(PaintTool::kPencil);
    const std::uint32_t fill = editor->fill_colour(), fore = editor->fore_colour();
    editor->Picture_save_MouseDown(2, 0, 50, 50);
    editor->Picture_save_MouseDown(4, 0, 50, 50);
    EXPECT_EQ(editor->fill_colour(), fill);
    EXPECT_EQ(editor->fore_colour(), fore);
    EXPECT_EQ(canvas(), still);
    tool(PaintTool::kRectangle);
    editor->Picture_save_MouseDown(1, 0, 20, 20);
    editor->Picture_save_MouseMove(1, 0, 60, 60);
    editor->Picture_save_MouseUp(2, 0, 60, 60);
    EXPECT_NE(editor->paint.drawing, 0);
    EXPECT_EQ(editor->ring.position, 0);
    editor->Picture_save_MouseUp(1, 0, 60, 60);
    EXPECT_EQ(editor->paint.drawing, 0);
    EXPECT_EQ(editor->ring.position, 1);
    // Moves draw only between a left press and its release: a move with the left
    // button and no press on the canvas before it, or one with no button during a
    // drag, draws nothing.
    editor->menu_annotate_file_new_Click();
    tool(PaintTool::kPencil);
    editor->Picture_save_MouseMove(1, 0, 70, 70);
    editor->Picture_save_MouseMove(1, 0, 90, 95);
    EXPECT_EQ(canvas(), still);
    editor->Picture_save_MouseDown(1, 0, 20, 20);
    const QImage pressed = canvas();
    editor->Picture_save_MouseMove(0, 0, 80, 80);
    EXPECT_EQ(canvas(), pressed);
    editor->Picture_save_MouseUp(1, 0, 20, 20);
}

TEST_F(AnnotationEditorTest, AFrameDraggedStraightDownOrAcrossIsAFrameOfNoWidth) {
    for (std::int32_t t : {PaintTool::kRectangle, PaintTool::kSelectArea}) {
        for (const QPoint end : {QPoint(100, 160), QPoint(170, 100)}) {
            editor->menu_annotate_file_new_Click();
            tool(t);
            drag({{100, 100}, {130, 130}, end});
            AnnotationCanvas expected = expected_on(still);
            if (t == PaintTool::kSelectArea) {
                expected.mode = AnnotationCanvas::Mode::Xor;
                expected.pen_colour = kWhite;
                expected.pen_width = 1;
                expected.pen_style = AnnotationCanvas::PenStyle::Dotted;
            }
            expected.rectangle(100, 100, end.x(), end.y());
            EXPECT_EQ(canvas(), expected.image) << "tool " << t << " to " << end.x() << "," << end.y();
            EXPECT_NE(canvas(), still);
        }
    }
}

TEST_F(AnnotationEditorTest, ThePreviewIsTheFigureInExclusiveOrAndSelectAreaLeavesItsDottedFrame) {
    tool(PaintTool::kRectangle);
    editor->Picture_save_MouseDown(1, 0, 50, 60);
    editor->Picture_save_MouseMove(1, 0, 90, 80);
    EXPECT_EQ(panel(2), "40x20");
    AnnotationCanvas preview = expected_on(still);
    preview.mode = AnnotationCanvas::Mode::Xor;
    preview.pen_colour = editor->fore_colour() ^ kWhite;
    preview.rectangle(50, 60, 90, 80);
    EXPECT_EQ(canvas(), preview.image);
    editor->Picture_save_MouseMove(1, 0, 30, 70);
    EXPECT_EQ(panel(2), "-20x10");
    editor->Picture_save_MouseUp(1, 0, 30, 70);
    EXPECT_EQ(panel(1), "0,0");
    EXPECT_EQ(panel(2), "");

    editor->menu_annotate_file_new_Click();
    tool(PaintTool::kSelectArea);
    drag({{20, 20}, {60, 50}, {80, 90}});
    AnnotationCanvas frame = expected_on(still);
    frame.mode = AnnotationCanvas::Mode::Xor;
    frame.pen_colour = kWhite;
    frame.pen_width = 1;
    frame.pen_style = AnnotationCanvas::PenStyle::Dotted;
    frame.rectangle(20, 20, 80, 90);
    EXPECT_EQ(canvas(), frame.image);
    EXPECT_EQ(editor->ring.position, 0);  // Select Area stores no step
    // On a black canvas the frame is drawn XOR black: nothing shows.
    Module_output_VRML_defs::display_options().inverse_video = -1;
    open_on(noise(200, 150));
    tool(PaintTool::kSelectArea);
    drag({{20, 20}, {60, 50}, {80, 90}});
    EXPECT_EQ(canvas(), still);
}

TEST_F(AnnotationEditorTest, TheEndPointConstraintFollowsShiftAndCtrl) {
    struct Case {
        std::int16_t shift;
        bool ctrl_allowed;
        double x, y;
        int x2, y2;
    };
    const std::vector<Case> cases{
        {1, true, 130, 110, 110, 110}, {2, true, 130, 110, 130, 100}, {3, true, 130, 110, 130, 110},
        {0, true, 130, 110, 130, 110}, {1, false, 110, 60, 110, 90},  {1, false, 70, 80, 80, 80},
        {1, false, 90, 140, 90, 110},  {2, false, 130, 110, 130, 110}, {2, true, 105, 160, 100, 160},
        {1, true, 100, 100, 100, 100}, {0, false, 100.5, 99.5, 100, 100},
    };
    for (const Case& c : cases) {
        editor->paint.x1 = 100;
        editor->paint.y1 = 100;
        editor->AdjustP2(c.x, c.y, c.shift, c.ctrl_allowed);
        EXPECT_EQ(editor->paint.x2, c.x2) << c.shift << " " << c.x << "," << c.y;
        EXPECT_EQ(editor->paint.y2, c.y2) << c.shift << " " << c.x << "," << c.y;
    }
    // Through a Line drag with Shift held: a 45-degree line.
    tool(PaintTool::kLine);
    drag({{100, 100}, {130, 110}}, 1);
    AnnotationCanvas expected = expected_on(still);
    expected.line(100, 100, 110, 110);
    EXPECT_EQ(canvas(), expected.image);
}

TEST_F(AnnotationEditorTest, FiguresWithoutExtentDrawNothingButStoreAStep) {
    for (std::int32_t t : {PaintTool::kRectangle, PaintTool::kEllipse, PaintTool::kArrow}) {
        editor->menu_annotate_file_new_Click();
        tool(t);
        if (t == PaintTool::kEllipse)
            drag({{100, 100}, {100, 140}, {100, 180}});  // a vertical drag: no width
        else
            click(100, 100);
        EXPECT_EQ(canvas(), still) << t;
        EXPECT_EQ(editor->ring.position, 1) << t;
    }
}

TEST_F(AnnotationEditorTest, PencilBrushAirBrushFillEraserAndPickColorDrawWhereTheyShould) {
    open_on(plain(300, 200, kWhite));
    // Pencil: a dot at the press, then lines to each position.
    tool(PaintTool::kPencil);
    drag({{10, 10}, {40, 10}, {40, 30}});
    AnnotationCanvas expected = expected_on(still);
    expected.rectangle(10, 10, 10, 10);
    expected.line(10, 10, 40, 10);
    expected.line(40, 10, 40, 30);
    EXPECT_EQ(canvas(), expected.image);

    // Air brush: pen width 8 sprays 256 dots in a 32 x 32 square; width 1, 4 in 4 x 4.
    for (const auto& [dot, side, dots] : {std::tuple{7, 32, 256}, std::tuple{0, 4, 4}}) {
        editor->menu_annotate_file_new_Click();
        tool(PaintTool::kAirBrush);
        editor->paint.dot_size = static_cast<std::int16_t>(dot);
        editor->canvas.pen_width = dot + 1;
        EXPECT_EQ(editor->draw_airbrush(150, 100, static_cast<std::int16_t>(side)), dots);
        const Pixels sprayed = changed(still, canvas());
        EXPECT_GT(sprayed.size(), 0u);
        EXPECT_LE(sprayed.size(), static_cast<std::size_t>(dots));
        for (const auto& [x, y] : sprayed) {
            EXPECT_GE(x, 150 - side / 2);
            EXPECT_LT(x, 150 + side / 2);
            EXPECT_GE(y, 100 - side / 2);
            EXPECT_LT(y, 100 + side / 2);
        }
        EXPECT_EQ(editor->canvas.pen_width, dot + 1);
    }

    // Brush: each stamp is its figure 3 x the pen width each side of the point,
    // drawn one pixel wide in the foreground.
    tool(PaintTool::kBrush);
    editor->paint.dot_size = 1;
    for (std::int32_t shape = 0; shape < 10; ++shape) {
        editor->menu_annotate_file_new_Click();
        editor->imgBrush_Click(shape);
        click(100, 100);
        AnnotationCanvas stamp = expected_on(still);
        stamp.pen_width = 1;
        stamp.fill_colour = editor->fore_colour();
        stamp.fill_transparent = shape > 1;
        const int l = 94, r = 106, c = 100;
        switch (shape) {
        case 0:
        case 2: stamp.rectangle(l, l, r, r); break;
        case 1:
        case 3: stamp.ellipse(l, l, r, r); break;
        case 4:
            stamp.line(l, c, r, c);
            stamp.line(c, l, c, r);
            break;
        case 5:
            stamp.line(l, r, r, l);
            stamp.line(l, l, r, r);
            break;
        case 6: stamp.line(l, r, r, l); break;
        case 7: stamp.line(l, l, r, r); break;
        case 8: stamp.line(l, c, r, c); break;
        default: stamp.line(c, l, c, r); break;
        }
        EXPECT_EQ(canvas(), stamp.image) << "shape " << shape;
        EXPECT_EQ(editor->canvas.pen_width, 2) << "the pen width comes back";
    }

    // Fill: a click on a canvas of one colour fills all of it.
    editor->menu_annotate_file_new_Click();
    tool(PaintTool::kFill);
    click(5, 5);
    EXPECT_EQ(canvas(), plain(300, 200, editor->fore_colour()));
    EXPECT_EQ(editor->ring.position, 1);

    // Eraser (reached through the action codes): the canvas background in a square.
    editor->paint.dot_size = 3;
    editor->set_annotation_state(1, PaintTool::kEraser, 0, 0, 0, "");
    editor->action_scale = 1.0f;
    editor->set_annotation_state(8, 0, 0, 100, 100, "");
    editor->set_annotation_state(10, 0, 0, 100, 100, "");
    AnnotationCanvas erased = expected_on(plain(300, 200, editor->fore_colour()));
    erased.pen_colour = kWhite;
    erased.rectangle(100, 100, 104, 96);
    EXPECT_EQ(canvas(), erased.image);

    // Pick Color: the pixel 15 right and 16 below the point; off the canvas nothing.
    open_on(noise(300, 200));
    tool(PaintTool::kPickColor);
    click(50, 60);
    EXPECT_EQ(editor->fore_colour(), AnnotationCanvas::colour_of(still.pixel(65, 76)));
    editor->Picture_save_MouseDown(2, 0, 10, 20);
    EXPECT_EQ(editor->fill_colour(), AnnotationCanvas::colour_of(still.pixel(25, 36)));
    const std::uint32_t fore = editor->fore_colour();
    click(290, 190);
    EXPECT_EQ(editor->fore_colour(), fore);
    EXPECT_EQ(canvas(), still);
    EXPECT_EQ(editor->ring.position, 2);  // Pick Color stores a step
}

TEST_F(AnnotationEditorTest, APolygonOfThreeClicksAndADoubleClickIsClosedFilledAndAloneOnThePicture) {
    editor->set_fill_colour(0x00FF00);
    for (std::int32_t fill : {0, 1, 2}) {
        editor->menu_annotate_file_new_Click();
        tool(PaintTool::kPolygon);
        editor->paint.fill_type = fill;
        click(100, 50);
        drag({{200, 60}, {210, 70}, {220, 80}});  // the vertex follows the held button
        click(180, 200);
        click(60, 150);
        EXPECT_EQ(editor->ring.position, 0);
        editor->Picture_save_DblClick();
        AnnotationCanvas expected = expected_on(still);
        expected.fill_transparent = fill == 0;
        if (fill == 2) expected.pen_colour = editor->fill_colour();
        expected.polygon({{100, 50}, {220, 80}, {180, 200}, {60, 150}});
        EXPECT_EQ(canvas(), expected.image) << "fill " << fill;
        EXPECT_EQ(editor->ring.position, 1);
        EXPECT_EQ(editor->paint.polygon_open, 0);
    }
    // A double click after one press: two vertices, drawn as a closed outline.
    editor->menu_annotate_file_new_Click();
    click(30, 30);
    click(90, 30);
    EXPECT_EQ(editor->paint.polygon_points.size(), 2u) << "one vertex a click";
    editor->Picture_save_DblClick();
    AnnotationCanvas line = expected_on(still);
    line.fill_transparent = false;
    line.fill_colour = editor->fill_colour();
    line.pen_colour = editor->fill_colour();
    line.polygon({{30, 30}, {90, 30}});
    EXPECT_EQ(canvas(), line.image);
    // A colour chosen while a polygon is open redraws its edges in that colour.
    editor->menu_annotate_file_new_Click();
    click(20, 100);
    click(120, 110);
    drag({{90, 170}, {90, 180}});  // the third vertex follows; the first edge stays
    editor->lblColor_MouseDown(9, 1, 0, 0, 0);
    AnnotationCanvas recoloured = expected_on(still);
    recoloured.mode = AnnotationCanvas::Mode::Xor;
    recoloured.pen_colour = 0x00FF00 ^ kWhite;
    recoloured.line(20, 100, 120, 110);
    recoloured.line(120, 110, 90, 180);
    EXPECT_EQ(canvas(), recoloured.image);
    editor->Picture_save_DblClick();
    // Choosing a tool closes an open polygon first; the Polygon button keeps the tool.
    editor->menu_annotate_file_new_Click();
    click(10, 10);
    click(50, 10);
    click(50, 50);
    tool(PaintTool::kPolygon);
    EXPECT_EQ(editor->paint.polygon_open, 0);
    EXPECT_EQ(editor->paint.tool, PaintTool::kPolygon);
    EXPECT_EQ(editor->ring.position, 1);
}

TEST_F(AnnotationEditorTest, TheCurveFollowsItsHandlesTheDotSizeAndThePaletteAndLiesOnNumpysBezier) {
    open_on(plain(400, 300, kWhite));
    tool(PaintTool::kCurve);
    click(200, 150);
    ASSERT_TRUE(editor->curve_shown());
    const auto handles = editor->handle_positions();
    EXPECT_EQ(handles[0], (AnnotationCanvas::Point{150, 100}));
    EXPECT_EQ(handles[1], (AnnotationCanvas::Point{250, 100}));
    EXPECT_EQ(handles[2], (AnnotationCanvas::Point{150, 200}));
    EXPECT_EQ(handles[3], (AnnotationCanvas::Point{250, 200}));
    for (QLabel* h : editor->imgBezier) EXPECT_TRUE(h->isVisible());
    // The curve runs through the handles' centres, 4 pixels into each 8-pixel handle.
    EXPECT_EQ(editor->curve_points()[0], (AnnotationCanvas::Point{154, 104}));
    EXPECT_EQ(editor->curve_points()[2], (AnnotationCanvas::Point{154, 204}));
    EXPECT_EQ(editor->curve_points()[3], (AnnotationCanvas::Point{254, 204}));
    EXPECT_EQ(panel(0), "Press ENTER or double-click to finish drawing the curve");
    const auto preview_of = [this](std::uint32_t colour, int width) {
        AnnotationCanvas c = expected_on(still);
        c.mode = AnnotationCanvas::Mode::Xor;
        c.pen_colour = colour ^ kWhite;
        c.pen_width = width;
        const auto p = editor->curve_points();
        c.bezier(p[0], p[1], p[2], p[3]);
        return c.image;
    };
    EXPECT_EQ(canvas(), preview_of(editor->fore_colour(), 1));
    // A drag anywhere moves the whole curve.
    drag({{200, 150}, {210, 160}, {230, 170}});
    EXPECT_EQ(editor->handle_positions()[0], (AnnotationCanvas::Point{180, 120}));
    EXPECT_EQ(editor->imgBezier[3]->pos(), QPoint(280, 220));
    EXPECT_EQ(canvas(), preview_of(editor->fore_colour(), 1));
    // One handle dragged: the grabbed point stays under the pointer.
    editor->imgBezier_MouseDown(1, 1, 0, 3, 4);
    editor->imgBezier_MouseMove(1, 1, 0, 23, -36);
    editor->imgBezier_MouseUp(1, 1, 0, 23, -36);
    EXPECT_EQ(editor->handle_positions()[1], (AnnotationCanvas::Point{300, 80}));
    EXPECT_EQ(canvas(), preview_of(editor->fore_colour(), 1));
    // A new dot size and a new colour redraw the work in progress.
    editor->fraOptDot_MouseDown(1, 0, 400, 700);
    EXPECT_EQ(editor->paint.dot_size, 5);
    EXPECT_EQ(canvas(), preview_of(editor->fore_colour(), 6));
    editor->lblColor_MouseDown(13, 1, 0, 0, 0);
    EXPECT_EQ(editor->fore_colour(), kBlue);
    EXPECT_EQ(canvas(), preview_of(kBlue, 6));
    editor->lblColor_MouseDown(5, 2, 0, 0, 0);
    EXPECT_EQ(editor->fill_colour(), kRed);
    EXPECT_EQ(canvas(), preview_of(kBlue, 6));
    // Enter finishes it in its true colour.
    editor->Picture_save_KeyUp(13, 0);
    EXPECT_FALSE(editor->curve_shown());
    for (QLabel* h : editor->imgBezier) EXPECT_FALSE(h->isVisible());
    EXPECT_EQ(editor->ring.position, 1);
    AnnotationCanvas final_curve = expected_on(still);
    final_curve.pen_width = 6;
    const auto p = editor->curve_points();
    final_curve.bezier(p[0], p[1], p[2], p[3]);
    EXPECT_EQ(canvas(), final_curve.image);

    // The thin curve's pixels and numpy's cubic Bezier through the same points
    // lie within a pixel of each other.
    editor->menu_annotate_file_new_Click();
    editor->fraOptDot_MouseDown(1, 0, 100, 200);
    EXPECT_EQ(editor->paint.dot_size, 0);
    click(120, 140);
    editor->Picture_save_DblClick();
    const auto q = editor->curve_points();
    std::ostringstream args;
    for (const auto& pt : q) args << pt.x << ' ' << pt.y << ' ';
    const auto out = oracle::run_python(folder, R"(
import numpy as np, sys
p = np.array(sys.argv[1:], dtype=float).reshape(4, 2) + 0.5
t = np.linspace(0, 1, 2001)[:, None]
b = (1-t)**3*p[0] + 3*(1-t)**2*t*p[1] + 3*(1-t)*t**2*p[2] + t**3*p[3]
for x, y in sorted(set((int(np.floor(x)), int(np.floor(y))) for x, y in b)):
    print(x, y)
)", args.str());
    ASSERT_TRUE(out) << "numpy is needed";
    Pixels numpy;
    for (const std::string& line : oracle::lines_of(*out)) {
        std::istringstream in(line);
        int x = 0, y = 0;
        in >> x >> y;
        numpy.insert({x, y});
    }
    const Pixels ours = changed(still, canvas());
    ASSERT_GT(ours.size(), 100u);
    const auto near = [](const Pixels& to, std::pair<int, int> p) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (to.count({p.first + dx, p.second + dy})) return true;
        return false;
    };
    for (const auto& pt : ours) EXPECT_TRUE(near(numpy, pt)) << pt.first << "," << pt.second;
    for (const auto& pt : numpy) EXPECT_TRUE(near(ours, pt)) << pt.first << "," << pt.second;
}

TEST_F(AnnotationEditorTest, ADotSizeChangeWithoutWorkInProgressLeavesTheCanvasAndPanelsPressedOffTheirCellsNothing) {
    editor->fraOptDot_MouseDown(1, 0, 400, 700);
    EXPECT_EQ(editor->paint.dot_size, 5);
    EXPECT_EQ(editor->canvas.pen_width, 6);
    EXPECT_EQ(canvas(), still);
    editor->fraOptDot_MouseDown(1, 0, 50, 700);
    EXPECT_EQ(editor->paint.dot_size, 5);
    editor->fraOptDot_MouseDown(2, 0, 100, 200);
    EXPECT_EQ(editor->paint.dot_size, 5);
    EXPECT_EQ(editor->lblDot->geometry().topLeft(),
              QPoint(static_cast<int>(325 / Module_GDI_decalres::twips_per_pixel_x() + 0.5),
                     static_cast<int>(650 / Module_GDI_decalres::twips_per_pixel_y() + 0.5)));
    editor->fraOptFill_MouseDown(1, 0, 100, 600);
    EXPECT_EQ(editor->paint.fill_type, 1);
    editor->fraOptFill_MouseDown(1, 0, 100, 430);
    EXPECT_EQ(editor->paint.fill_type, 1);
    editor->fraOptFill_MouseDown(2, 0, 100, 900);
    EXPECT_EQ(editor->paint.fill_type, 1);
    // The panels each tool shows.
    tool(PaintTool::kBrush);
    EXPECT_TRUE(editor->fraBrush->isVisible());
    EXPECT_TRUE(editor->fraOptDot->isVisible());
    EXPECT_FALSE(editor->fraOptFill->isVisible());
    tool(PaintTool::kRectangle);
    EXPECT_TRUE(editor->fraOptFill->isVisible());
    EXPECT_FALSE(editor->fraBrush->isVisible());
    tool(PaintTool::kText);
    EXPECT_FALSE(editor->fraOptDot->isVisible());
    EXPECT_EQ(editor->cursor_picture, 8);
    editor->imgBrush_Click(7);
    EXPECT_EQ(editor->lblBrush->pos(), editor->imgBrush[7]->pos() - QPoint(4, 4));
}

TEST_F(AnnotationEditorTest, TheControlsAnswerTheMouseAndShowWhatTheyHold) {
    // The tool buttons in their rows of two; the Eraser's button hidden.
    const std::int32_t rows[7][2] = {{0, 1}, {4, 16}, {10, 3}, {5, 9}, {6, 11}, {7, 12}, {8, 13}};
    int previous_y = -1;
    for (const auto& row : rows) {
        const QRect left = editor->optTools[static_cast<std::size_t>(row[0])]->geometry();
        const QRect right = editor->optTools[static_cast<std::size_t>(row[1])]->geometry();
        EXPECT_EQ(left.y(), right.y()) << row[0];
        EXPECT_LT(left.right(), right.left()) << row[0];
        EXPECT_GT(left.y(), previous_y) << row[0];
        previous_y = left.y();
    }
    EXPECT_TRUE(editor->optTools[PaintTool::kEraser]->isHidden());
    // The canvas's pointer of a tool.
    const std::vector<std::pair<std::int32_t, Qt::CursorShape>> pointers{
        {0, Qt::CrossCursor}, {13, Qt::CrossCursor}, {8, Qt::IBeamCursor}, {17, Qt::OpenHandCursor},
        {4, Qt::BitmapCursor}, {1, Qt::BitmapCursor}, {6, Qt::BitmapCursor}};
    for (const auto& [code, shape] : pointers) {
        editor->set_annotation_state(1, code, 0, 0, 0, "");
        EXPECT_EQ(editor->Picture_save->cursor().shape(), shape) << code;
    }
    // The swatches show their colours.
    editor->set_fore_colour(kBlue);
    const QImage fore = editor->lblForeColor->grab().toImage();
    EXPECT_EQ(fore.pixelColor(fore.width() / 2, fore.height() / 2), QColor(0, 0, 255));
    const QImage swatch = editor->lblColor[7]->grab().toImage();
    EXPECT_EQ(swatch.pixelColor(swatch.width() / 2, swatch.height() / 2), QColor(255, 255, 0));
    // Real presses: the panels of the Rectangle tool, the palette, a brush.
    tool(PaintTool::kRectangle);
    QApplication::processEvents();
    const auto px = [](double twips) { return static_cast<int>(twips / Module_GDI_decalres::twips_per_pixel_x()); };
    const auto py = [](double twips) { return static_cast<int>(twips / Module_GDI_decalres::twips_per_pixel_y()); };
    QTest::mouseClick(editor->fraOptFill, Qt::LeftButton, {}, QPoint(px(300), py(925)));
    EXPECT_EQ(editor->paint.fill_type, 2);
    EXPECT_EQ(editor->paint.dot_size, 0);
    QTest::mouseClick(editor->fraOptDot, Qt::LeftButton, {}, QPoint(px(450), py(525)));
    EXPECT_EQ(editor->paint.dot_size, 3);
    EXPECT_EQ(editor->paint.fill_type, 2);
    QTest::mouseClick(editor->lblColor[13], Qt::LeftButton);
    EXPECT_EQ(editor->fore_colour(), kBlue);
    QTest::mouseClick(editor->lblColor[5], Qt::RightButton);
    EXPECT_EQ(editor->fill_colour(), kRed);
    EXPECT_EQ(editor->fore_colour(), kBlue);
    tool(PaintTool::kBrush);
    QApplication::processEvents();
    QTest::mouseClick(editor->imgBrush[4], Qt::LeftButton);
    EXPECT_EQ(editor->paint.brush_shape, 4);
    // Hovering over the palette shows its help.
    QTest::mouseMove(editor->lblColor[3], QPoint(5, 5));
    QTest::mouseMove(editor->lblColor[3], QPoint(6, 6));
    EXPECT_EQ(panel(0), "Click to set the foreground color; Right-click to set the background color");
    // The foreground swatch opens the colour dialog on a double click only; the
    // fill swatch on a click.
    QTest::mouseClick(editor->lblForeColor, Qt::LeftButton);
    EXPECT_TRUE(ui->calls_of(platform::ScriptedUiServices::Kind::ChooseColour).empty());
    QTest::mouseDClick(editor->lblForeColor, Qt::LeftButton);
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::ChooseColour).size(), 1u);
    QTest::mouseClick(editor->lblFillColor, Qt::LeftButton);
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::ChooseColour).size(), 2u);
}

TEST_F(AnnotationEditorTest, TheFrameIsLaidOutInItsTwipsFromTheBottomUp) {
    editor->resize(900, 700);
    QApplication::processEvents();
    const double tx = Module_GDI_decalres::twips_per_pixel_x(), ty = Module_GDI_decalres::twips_per_pixel_y();
    const int status = static_cast<int>(330 / ty + 0.5), colours = static_cast<int>(860 / ty + 0.5),
              tools = static_cast<int>(855 / tx + 0.5);
    EXPECT_EQ(editor->StatusBar_paint->geometry(), QRect(0, 700 - status, 900, status));
    EXPECT_EQ(editor->Frame_Color->geometry(), QRect(0, 700 - status - colours, 900, colours));
    EXPECT_EQ(editor->Frame_Tools->geometry(), QRect(0, 0, tools, 700 - colours - status));
    EXPECT_EQ(editor->canvas_area->geometry(), QRect(tools, 0, 900 - tools, 700 - colours - status));
    EXPECT_EQ(editor->StatusBar_paint_panels[1]->x(), 900 - 220);
    EXPECT_EQ(editor->StatusBar_paint_panels[2]->x(), 900 - 110);
    EXPECT_EQ(editor->StatusBar_paint_panels[2]->width(), 110);
}

TEST_F(AnnotationEditorTest, TheColourDialogsChangeAColourOnlyForAnotherColour) {
    tool(PaintTool::kCurve);
    click(200, 150);
    const QImage red_preview = canvas();
    // The same colour: nothing redrawn, nothing changed.
    ui->plan_colour({true, editor->fore_colour(), {}});
    editor->lblForeColor_DblClick();
    EXPECT_EQ(canvas(), red_preview);
    // Cancelled: nothing.
    ui->plan_colour({false, 0, {}});
    editor->lblForeColor_DblClick();
    EXPECT_EQ(editor->fore_colour(), kRed);
    // Another colour: the preview follows it.
    ui->plan_colour({true, 0x00FF00, {}});
    editor->lblForeColor_DblClick();
    EXPECT_EQ(editor->fore_colour(), 0x00FF00u);
    EXPECT_NE(canvas(), red_preview);
    ui->plan_colour({true, 0x808000, {}});
    editor->lblFillColor_Click();
    EXPECT_EQ(editor->fill_colour(), 0x808000u);
    const auto dialogs = ui->calls_of(platform::ScriptedUiServices::Kind::ChooseColour);
    ASSERT_EQ(dialogs.size(), 4u);
    EXPECT_EQ(dialogs[0].colour.initial_colour, kRed);
    EXPECT_EQ(dialogs[3].colour.initial_colour, kWhite);
    // The palette's help text while the pointer is over it.
    editor->lblColor_MouseMove(3);
    EXPECT_EQ(panel(0), "Click to set the foreground color; Right-click to set the background color");
    EXPECT_EQ(panel(1), "");
}

TEST_F(AnnotationEditorTest, TextIsPrintedOnEnterDroppedOnEscapeAndAPressMovesTheBoxWithItsText) {
    open_on(plain(400, 300, kWhite));
    tool(PaintTool::kText);
    // Two letters and Escape: nothing printed, no step.
    QTest::mouseClick(editor->Picture_save, Qt::LeftButton, {}, QPoint(50, 60));
    ASSERT_TRUE(editor->text_box_shown());
    EXPECT_EQ(editor->txtText->pos(), QPoint(50, 60));
    EXPECT_TRUE(editor->txtText->hasFocus());
    EXPECT_EQ(panel(0), "Press ENTER or double-click to finish inserting the text");
    QTest::keyClicks(editor->txtText, "ab");
    EXPECT_GT(editor->txtText->width(), editor->txtText->fontMetrics().horizontalAdvance("ab"));
    QTest::keyClick(editor->txtText, Qt::Key_Escape);
    EXPECT_FALSE(editor->text_box_shown());
    EXPECT_EQ(canvas(), still);
    EXPECT_EQ(editor->ring.position, 0);
    // A press while the box is shown moves it and keeps its text; Enter prints it
    // at the box's corner.
    QTest::mouseClick(editor->Picture_save, Qt::LeftButton, {}, QPoint(50, 60));
    QTest::keyClicks(editor->txtText, "Map");
    QTest::mouseClick(editor->Picture_save, Qt::LeftButton, {}, QPoint(200, 120));
    ASSERT_TRUE(editor->text_box_shown());
    EXPECT_EQ(editor->txtText->text(), "Map");
    EXPECT_EQ(editor->txtText->pos(), QPoint(200, 120));
    EXPECT_EQ(canvas(), still);
    QTest::keyClick(editor->txtText, Qt::Key_Return);
    EXPECT_FALSE(editor->text_box_shown());
    EXPECT_EQ(editor->ring.position, 1);
    AnnotationCanvas expected = expected_on(still);
    expected.font = editor->canvas.font;
    expected.text_colour = editor->fore_colour();
    expected.text(200, 120, "Map");
    EXPECT_EQ(canvas(), expected.image);
    const Pixels ink = changed(still, canvas());
    ASSERT_FALSE(ink.empty());
    for (const auto& [x, y] : ink) {
        EXPECT_GE(x, 200);
        EXPECT_GE(y, 120);
    }
    // Any other loss of focus commits.
    QTest::mouseClick(editor->Picture_save, Qt::LeftButton, {}, QPoint(20, 200));
    QTest::keyClicks(editor->txtText, "x");
    editor->txtText_LostFocus();
    EXPECT_FALSE(editor->text_box_shown());
    EXPECT_EQ(editor->ring.position, 2);
}

TEST_F(AnnotationEditorTest, TheTextToolsFontDialogGivesItsFontAndColourEvenWhenCancelled) {
    tool(PaintTool::kText);
    platform::FontDialogResult chosen;
    chosen.accepted = false;
    chosen.font = {"DejaVu Serif", 18.0, true, true, false, true};
    chosen.colour = 0x00AA00;
    ui->plan_font(chosen);
    editor->optTools_DblClick(PaintTool::kText);
    const auto dialogs = ui->calls_of(platform::ScriptedUiServices::Kind::ChooseFont);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].font.colour, kRed);
    EXPECT_EQ(dialogs[0].font.font.name, "Arial");
    EXPECT_EQ(editor->canvas.font.family(), "DejaVu Serif");
    EXPECT_TRUE(editor->canvas.font.bold());
    EXPECT_TRUE(editor->canvas.font.underline());
    EXPECT_EQ(editor->txtText->font(), editor->canvas.font);
    EXPECT_EQ(editor->fore_colour(), 0x00AA00u);
    // Another tool's double click asks nothing.
    tool(PaintTool::kLine);
    editor->optTools_DblClick(PaintTool::kLine);
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::ChooseFont).size(), 1u);
}

TEST_F(AnnotationEditorTest, ActionCodesDriveTheEditorAndOpenItWithThePaletteLocked) {
    editor->annotation_active = false;
    editor->Frame_Tools->setEnabled(true);
    // A code that opens the editor: the frames are locked; the scale starts at 0,
    // so the dot panel is pressed at (0, 0), outside every cell.
    editor->action_scale = 0.0f;
    editor->set_annotation_state(5, 0, 0, 400, 700, "");
    EXPECT_EQ(openings, 1);
    EXPECT_FALSE(editor->Frame_Tools->isEnabled());
    EXPECT_FALSE(editor->Frame_Color->isEnabled());
    EXPECT_EQ(editor->paint.dot_size, 0);
    // Codes with no action only open (here: nothing, the editor is open).
    const QImage before = canvas();
    for (std::int32_t code : {3, 21, 99, 102, -5}) editor->set_annotation_state(code, 1, 0, 10, 10, "x");
    EXPECT_EQ(openings, 1);
    EXPECT_EQ(canvas(), before);
    // Code 0 on an open editor is New; on opening it sets the scale, unless X is not above 0.
    editor->set_annotation_state(0, 0, 0, 200, 0, "");
    EXPECT_EQ(editor->action_scale, 0.0f);
    editor->annotation_active = false;
    editor->set_annotation_state(0, 0, 0, 0, 0, "");
    EXPECT_EQ(editor->action_scale, 0.0f);
    editor->annotation_active = false;
    editor->set_annotation_state(0, 0, 0, 200, 0, "");
    EXPECT_FLOAT_EQ(editor->action_scale, 2.0f);  // a 400-pixel canvas driven in 200 units
    // Tools, panels and drawing at the scaled point.
    editor->set_annotation_state(1, PaintTool::kRectangle, 0, 0, 0, "");
    EXPECT_EQ(editor->paint.tool, PaintTool::kRectangle);
    EXPECT_TRUE(editor->optTools[PaintTool::kRectangle]->isChecked());
    editor->set_annotation_state(5, 0, 0, 200, 350, "");
    EXPECT_EQ(editor->paint.dot_size, 5);
    editor->set_annotation_state(6, 0, 0, 50, 300, "");
    EXPECT_EQ(editor->paint.fill_type, 1);
    editor->set_annotation_state(19, 0x00FF00, 0, 0, 0, "");
    EXPECT_EQ(editor->fore_colour(), 0x00FF00u);
    editor->set_annotation_state(18, 13, 2, 0, 0, "");
    EXPECT_EQ(editor->fill_colour(), kBlue);
    editor->set_annotation_state(8, 0, 0, 10, 10, "");
    editor->set_annotation_state(9, 0, 0, 40, 30, "");
    editor->set_annotation_state(10, 0, 0, 40, 30, "");
    AnnotationCanvas expected = expected_on(before);
    expected.fill_transparent = false;
    expected.rectangle(20, 20, 80, 60);
    EXPECT_EQ(canvas(), expected.image);
    // Undo and redo by code, and nothing past either end.
    editor->set_annotation_state(100, 0, 0, 0, 0, "");
    EXPECT_EQ(canvas(), before);
    editor->set_annotation_state(100, 0, 0, 0, 0, "");
    EXPECT_EQ(canvas(), before);
    editor->set_annotation_state(101, 0, 0, 0, 0, "");
    editor->set_annotation_state(101, 0, 0, 0, 0, "");
    EXPECT_EQ(canvas(), expected.image);
    // Indices out of their range and points off the canvas change nothing or are clipped.
    for (std::int32_t index : {-5, 18, 99}) editor->set_annotation_state(1, index, 0, 0, 0, "");
    editor->set_annotation_state(4, 12, 0, 0, 0, "");
    editor->set_annotation_state(18, 26, 1, 0, 0, "");
    editor->set_annotation_state(19, -1, 0, 0, 0, "");
    editor->set_annotation_state(11, 4, 0, 0, 0, "");
    EXPECT_EQ(editor->paint.tool, PaintTool::kRectangle);
    EXPECT_EQ(editor->paint.brush_shape, 0);
    EXPECT_EQ(editor->fore_colour(), 0x00FF00u);
    editor->set_annotation_state(8, 0, 0, -500, -500, "");
    editor->set_annotation_state(9, 0, 0, 5000, 9000, "");
    editor->set_annotation_state(10, 0, 0, 5000, 9000, "");
    EXPECT_EQ(canvas().size(), QSize(400, 300));
    editor->set_annotation_state(8, 0, 0, 3e9, 0, "");  // a point past 32-bit pixels: a message
    ASSERT_FALSE(ui->messages().empty());
    EXPECT_EQ(ui->messages().back().rfind("An error occurred while drawing: ", 0), 0u);
    // Text through codes 15 to 17 and 14.
    editor->set_annotation_state(1, PaintTool::kText, 0, 0, 0, "");
    editor->set_annotation_state(8, 0, 0, 50, 50, "");
    editor->set_annotation_state(10, 0, 0, 50, 50, "");
    ASSERT_TRUE(editor->text_box_shown());
    editor->set_annotation_state(16, 'A', 0, 0, 0, "Label");
    EXPECT_EQ(editor->txtText->text(), "Label");
    const std::int32_t steps = editor->ring.position;
    editor->set_annotation_state(17, 0, 0, 0, 0, "");
    EXPECT_FALSE(editor->text_box_shown());
    EXPECT_EQ(editor->ring.position, steps + 1);
    // Code -1 leaves the editor and does nothing else.
    editor->set_annotation_state(-1, 0, 0, 0, 0, "");
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(editor->annotation_active);
}

// The curve and the text box through the remaining action codes and through
// the widgets' own events: a handle dragged by codes 11 to 13 and by the mouse,
// the curve finished by code 7 and by Enter released on the canvas, a key by
// code 15, the text committed by code 14, the font dialog by code 2, and the
// status bar emptied on request.
TEST_F(AnnotationEditorTest, HandlesTextAndTheFontAnswerTheirCodesAndTheirEvents) {
    open_on(plain(400, 300, kWhite));
    editor->action_scale = 1.0f;
    editor->set_annotation_state(1, PaintTool::kCurve, 0, 0, 0, "");
    editor->set_annotation_state(8, 0, 0, 200, 150, "");
    editor->set_annotation_state(10, 0, 0, 200, 150, "");
    ASSERT_TRUE(editor->curve_shown());
    editor->set_annotation_state(11, 1, 0, 3, 4, "");
    editor->set_annotation_state(12, 1, 0, 23, -36, "");
    editor->set_annotation_state(13, 1, 0, 23, -36, "");
    EXPECT_EQ(editor->handle_positions()[1], (AnnotationCanvas::Point{270, 60}));
    // The mouse on handle 2: the grabbed point stays under the pointer.
    QWidget* handle = editor->imgBezier[2];
    auto send = [handle](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), handle->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    };
    const auto handles_before = editor->handle_positions();
    send(QEvent::MouseButtonPress, {3, 4}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(editor->paint.drawing, 0) << "a press on a handle is no press on the canvas";
    send(QEvent::MouseMove, {13, 24}, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {13, 24}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(editor->handle_positions()[2], (AnnotationCanvas::Point{160, 220}));
    // The handle's events stay with the handle: the canvas beneath does not take
    // them as a drag of the whole curve.
    for (const std::size_t other : {0u, 1u, 3u})
        EXPECT_EQ(editor->handle_positions()[other], handles_before[other]) << other;
    EXPECT_EQ(editor->imgBezier[2]->pos(), QPoint(160, 220));
    editor->set_annotation_state(7, 0, 0, 0, 0, "");
    EXPECT_FALSE(editor->curve_shown());
    EXPECT_EQ(editor->ring.position, 1);
    // A second curve finished by Enter released on the canvas.
    editor->set_annotation_state(8, 0, 0, 100, 100, "");
    editor->set_annotation_state(10, 0, 0, 100, 100, "");
    ASSERT_TRUE(editor->curve_shown());
    QKeyEvent enter(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor->Picture_save, &enter);
    EXPECT_FALSE(editor->curve_shown());
    EXPECT_EQ(editor->ring.position, 2);

    editor->set_annotation_state(1, PaintTool::kText, 0, 0, 0, "");
    editor->set_annotation_state(8, 0, 0, 50, 50, "");
    editor->set_annotation_state(10, 0, 0, 50, 50, "");
    ASSERT_TRUE(editor->text_box_shown());
    editor->set_annotation_state(15, 'N', 0, 0, 0, "");
    editor->set_annotation_state(16, 'N', 0, 0, 0, "Note");
    const QImage before = canvas();
    editor->set_annotation_state(14, 0, 0, 0, 0, "");
    EXPECT_FALSE(editor->text_box_shown());
    EXPECT_EQ(editor->ring.position, 3);
    EXPECT_FALSE(changed(before, canvas()).empty()) << "the text is printed into the picture";

    platform::FontDialogResult chosen;
    chosen.accepted = true;
    chosen.font = {"DejaVu Serif", 14.0, false, false, false, false};
    chosen.colour = kRed;
    ui->plan_font(chosen);
    editor->set_annotation_state(2, PaintTool::kText, 0, 0, 0, "");
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::ChooseFont).size(), 1u);
    EXPECT_EQ(editor->canvas.font.family(), "DejaVu Serif");

    editor->UpdateStatusBar(0, 12, 34, 0, false);
    ASSERT_FALSE(panel(0).empty());
    editor->UpdateStatusBar(0, 0, 0, 0, true);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(panel(k), "") << k;
}

// The widgets' own events carry their buttons, modifiers and keys to the
// handlers: Shift, Ctrl and Alt as the handlers' shift codes, the middle button
// as no left button, keypad Enter as Enter and a key outside the character range
// as no key; double clicks on the canvas, the text box and the Text tool's button
// do what those commands do. Sent straight to the widgets, so the pointer stays
// where it is.
TEST_F(AnnotationEditorTest, TheWidgetsEventsCarryTheirModifiersButtonsKeysAndDoubleClicks) {
    const auto send = [](QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                         Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) {
        QMouseEvent e(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, modifiers);
        QApplication::sendEvent(widget, &e);
    };
    QWidget* picture = editor->Picture_save;
    const auto real_drag = [&](QPoint from, QPoint to, Qt::KeyboardModifiers modifiers) {
        send(picture, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
        send(picture, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
        send(picture, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
    };
    tool(PaintTool::kLine);
    const struct {
        Qt::KeyboardModifiers modifiers;
        std::int16_t shift;
    } cases[] = {{Qt::NoModifier, 0},
                 {Qt::ShiftModifier, 1},
                 {Qt::ControlModifier, 2},
                 {Qt::AltModifier, 4},
                 {Qt::ShiftModifier | Qt::AltModifier, 5},
                 {Qt::ShiftModifier | Qt::ControlModifier, 3}};
    std::map<int, QImage> by_code;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        editor->menu_annotate_file_new_Click();
        drag({{100, 100}, {130, 110}}, c.shift);
        by_code[c.shift] = canvas();
        editor->menu_annotate_file_new_Click();
        real_drag({100, 100}, {130, 110}, c.modifiers);
        EXPECT_EQ(canvas(), by_code[c.shift]);
    }
    // Shift and Ctrl each bend the line their own way; Alt with Shift leaves it.
    EXPECT_NE(by_code[1], by_code[0]);
    EXPECT_NE(by_code[2], by_code[0]);
    EXPECT_NE(by_code[2], by_code[1]);
    EXPECT_EQ(by_code[5], by_code[0]);

    // The middle button draws nothing; the right one with Shift neither.
    editor->menu_annotate_file_new_Click();
    tool(PaintTool::kPencil);
    for (const Qt::MouseButton button : {Qt::MiddleButton, Qt::RightButton}) {
        send(picture, QEvent::MouseButtonPress, {50, 50}, button, button, Qt::ShiftModifier);
        send(picture, QEvent::MouseMove, {90, 80}, Qt::NoButton, button, Qt::ShiftModifier);
        send(picture, QEvent::MouseButtonRelease, {90, 80}, button, Qt::NoButton, Qt::ShiftModifier);
        EXPECT_EQ(canvas(), still) << button;
        EXPECT_EQ(editor->ring.position, 0) << button;
    }

    // A move with no button shows where the pointer is over the picture.
    send(picture, QEvent::MouseMove, {37, 52}, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(panel(1), "37,52");

    // A curve: an arrow key released on the canvas leaves it open, keypad Enter
    // finishes it.
    tool(PaintTool::kCurve);
    click(200, 150);
    ASSERT_TRUE(editor->curve_shown());
    QKeyEvent left(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(picture, &left);
    EXPECT_TRUE(editor->curve_shown());
    QKeyEvent keypad_enter(QEvent::KeyRelease, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::sendEvent(picture, &keypad_enter);
    EXPECT_FALSE(editor->curve_shown());
    EXPECT_EQ(editor->ring.position, 1);

    // A polygon closed by a double click on the canvas.
    tool(PaintTool::kPolygon);
    click(50, 50);
    click(120, 50);
    click(90, 110);
    ASSERT_NE(editor->paint.polygon_open, 0);
    send(picture, QEvent::MouseButtonDblClick, {90, 110}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(editor->paint.polygon_open, 0);
    EXPECT_EQ(editor->ring.position, 2);

    // Text committed by a double click in its box.
    tool(PaintTool::kText);
    click(60, 200);
    ASSERT_TRUE(editor->text_box_shown());
    // The box shows what it holds.
    editor->txtText->clear();
    const QImage empty_box = editor->txtText->grab().toImage();
    editor->txtText->setText("Note");
    EXPECT_NE(editor->txtText->grab().toImage(), empty_box);
    send(editor->txtText, QEvent::MouseButtonDblClick, {2, 2}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(editor->text_box_shown());
    EXPECT_EQ(editor->ring.position, 3);

    // A double click on the Text tool's button opens the font dialog.
    platform::FontDialogResult font;
    font.accepted = true;
    font.font = {"DejaVu Serif", 12.0, false, false, false, false};
    font.colour = kRed;
    ui->plan_font(font);
    send(editor->optTools[PaintTool::kText], QEvent::MouseButtonDblClick, {3, 3}, Qt::LeftButton, Qt::LeftButton,
         Qt::NoModifier);
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::ChooseFont).size(), 1u);
    EXPECT_EQ(editor->canvas.font.family(), "DejaVu Serif");
}

// Code 20 asks for the fill colour; a code that cannot open the editor does
// nothing else, and leaves the palette as it was.
TEST_F(AnnotationEditorTest, TheFillColourCodeAndACodeThatCannotOpenTheEditor) {
    ui->plan_colour({true, 0x808000, {}});
    editor->set_annotation_state(20, 0, 0, 0, 0, "");
    EXPECT_EQ(ui->calls_of(platform::ScriptedUiServices::Kind::ChooseColour).size(), 1u);
    EXPECT_EQ(editor->fill_colour(), 0x808000u);

    editor->annotation_active = false;
    editor->open_editor = [this] { ++openings; };  // the view cannot give a still
    const std::int32_t tool_before = editor->paint.tool;
    editor->set_annotation_state(1, PaintTool::kRectangle, 0, 0, 0, "");
    EXPECT_EQ(openings, 1);
    EXPECT_FALSE(editor->annotation_active);
    EXPECT_EQ(editor->paint.tool, tool_before);
    EXPECT_TRUE(editor->Frame_Tools->isEnabled());
    EXPECT_TRUE(editor->Frame_Color->isEnabled());
}

class AnnotationSaveTest : public AnnotationEditorTest {
protected:
    void save_as(const std::string& path) {
        ui->plan_save_file({true, path, 1});
        editor->menu_annotate_file_save_Click();
    }
    std::string identify(const std::string& path) {
        const auto out = oracle::run("identify -format '%m %[type] %w %h' '" + path + "' 2>/dev/null");
        return out ? *out : std::string("(identify failed)");
    }
};

TEST_F(AnnotationSaveTest, SavesABitmapOrAJpegWithItsViewpointFileBeside) {
    tool(PaintTool::kRectangle);
    editor->paint.fill_type = 1;
    drag({{20, 20}, {200, 150}});
    const std::string stem = folder.file("picture");
    // No extension: a bitmap named .bmp.
    save_as(stem);
    ASSERT_EQ(ui->messages().size(), 1u);
    EXPECT_EQ(ui->messages()[0], "Image export complete");
    const auto dialogs = ui->calls_of(platform::ScriptedUiServices::Kind::SaveFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].file.title, "Select the file to create");
    EXPECT_EQ(dialogs[0].file.initial_name, "*.bmp");
    EXPECT_EQ(dialogs[0].file.default_extension, "bmp");
    ASSERT_TRUE(fs::exists(stem + ".bmp"));
    EXPECT_EQ(identify(stem + ".bmp"), "BMP3 TrueColor 400 300");  // a 40-byte info header
    EXPECT_EQ(testsupport::TempDir::read(stem + ".bmp").substr(28, 2), std::string("\x18\x00", 2));  // 24 bits
    EXPECT_EQ(testsupport::TempDir::read(stem + ".vpt"), modelfiles::viewpoint_text());
    // PIL reads the canvas's pixels back.
    const auto pixels = oracle::run_python(folder, R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1]); print(im.format, im.mode, *im.size)
for x, y in ((20, 20), (21, 21), (100, 80), (300, 250)):
    print(*im.getpixel((x, y)))
)", "'" + stem + ".bmp'");
    ASSERT_TRUE(pixels) << "PIL is needed";
    const std::vector<std::string> lines = oracle::lines_of(*pixels);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "BMP RGB 400 300");
    const int xy[4][2] = {{20, 20}, {21, 21}, {100, 80}, {300, 250}};
    for (int k = 0; k < 4; ++k) {
        const QRgb p = canvas().pixel(xy[k][0], xy[k][1]);
        EXPECT_EQ(lines[static_cast<std::size_t>(k) + 1],
                  std::to_string(qRed(p)) + " " + std::to_string(qGreen(p)) + " " + std::to_string(qBlue(p)));
    }
    // ".jpg" and ".jpeg" save JPEG; the viewpoint takes the stem.
    for (const char* name : {"photo.jpg", "photo2.JPEG"}) {
        save_as(folder.file(name));
        EXPECT_EQ(identify(folder.file(name)).rfind("JPEG ", 0), 0u) << name;
    }
    EXPECT_TRUE(fs::exists(folder.file("photo.vpt")));
    EXPECT_TRUE(fs::exists(folder.file("photo2.vpt")));
    // A cancelled dialog writes nothing and says nothing.
    const std::size_t said = ui->messages().size();
    ui->plan_save_file({false, "", 1});
    editor->menu_annotate_file_save_Click();
    EXPECT_EQ(ui->messages().size(), said);
}

TEST_F(AnnotationSaveTest, AFailedWriteSaysSoAndLeavesTheOldFilesOrNone) {
    // A folder that cannot take files (skipped as root, where permissions do not hold).
    const std::string locked = folder.file("locked");
    fs::create_directory(locked);
    if (geteuid() != 0) {
        chmod(locked.c_str(), 0500);
        save_as(locked + "/picture.bmp");
        chmod(locked.c_str(), 0700);
        ASSERT_FALSE(ui->messages().empty());
        EXPECT_EQ(ui->messages().back().rfind("An error occurred while writing the image file: ", 0), 0u);
        EXPECT_TRUE(fs::is_empty(locked));
    }
    // A missing folder.
    save_as(folder.file("missing/picture.bmp"));
    EXPECT_EQ(ui->messages().back().rfind("An error occurred while writing the image file: ", 0), 0u);
    EXPECT_FALSE(fs::exists(folder.file("missing")));
    // A disk that fills: the old picture and viewpoint stay as they were.
    const std::string stem = folder.file("old");
    { std::ofstream(stem + ".bmp") << "old picture"; }
    { std::ofstream(stem + ".vpt") << "old viewpoint"; }
    {
        testsupport::FileSizeLimit limit(100000);
        ASSERT_TRUE(limit.active());
        save_as(stem + ".bmp");
    }
    EXPECT_EQ(ui->messages().back().rfind("An error occurred while writing the image file: ", 0), 0u);
    EXPECT_EQ(testsupport::TempDir::read(stem + ".bmp"), "old picture");
    EXPECT_EQ(testsupport::TempDir::read(stem + ".vpt"), "old viewpoint");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++files;
    EXPECT_EQ(files, 3u);  // old.bmp, old.vpt and the locked folder: no temporary file left
    for (const std::string& m : ui->messages()) EXPECT_NE(m, "Image export complete");
}

} // namespace
