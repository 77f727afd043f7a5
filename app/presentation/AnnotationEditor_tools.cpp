// The annotation editor's canvas at work: the press, move and release of the
// one-gesture tools (Select Area, Pick Color, Eraser, Fill, Pencil, Line,
// Rectangle, Ellipse, Arrow, Air Brush, Rounded Rectangle, Brush), the end-point
// constraint, the arrow, the air brush and the brush stamps.
#include "app/presentation/AnnotationEditor.h"

#include <QLineEdit>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <exception>

#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace {

// Takes the text of the errors caught in the mouse handlers and drawing routines below.
void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

// Canvas coordinates are taken to whole pixels, halves to even.
std::int32_t whole(double value) { return base::CLng(value); }

// The pick point lies 15 pixels right of and 16 below the pointer's hot spot,
// under the tip of the dropper the Pick Color cursor draws there.
constexpr std::int32_t kPickOffsetX = 15;
constexpr std::int32_t kPickOffsetY = 16;
// The rounded rectangle's corner ellipse, pixels.
constexpr std::int32_t kCornerEllipse = 10;

} // namespace

void AnnotationEditor::Picture_save_MouseDown(std::int16_t Button, std::int16_t, double X, double Y) {
    using namespace PaintTool;
    try {
        if (Button == 1) {
            // Opens the gesture: moves and the release are ignored while this is 0. The press also
            // sets the pen up for the whole gesture, since most moves draw with the mode, colours
            // and width they find.
            paint.drawing = -1;
            // The anchor has several uses: the fixed corner of a figure, the pencil's last
            // position, and the point from which a drag of the whole curve is measured.
            paint.x1 = whole(X);
            paint.y1 = whole(Y);
            if (paint.tool == kSelectArea) {
                canvas.pen_style = AnnotationCanvas::PenStyle::Dotted;
                canvas.pen_width = 1;
            } else {
                canvas.pen_style = AnnotationCanvas::PenStyle::Solid;
                canvas.pen_width = pen_width();
            }
            const std::uint32_t back = canvas_background;
            switch (paint.tool) {
            case kPickColor:
                // If no colour comes back for that point, the current one stays.
                if (auto colour = canvas.pixel(whole(X) + kPickOffsetX, whole(Y) + kPickOffsetY))
                    set_fore_colour(*colour);
                break;
            case kEraser:
                canvas.mode = AnnotationCanvas::Mode::Copy;
                // Erasing is painting in the background colour; erase_at takes the size of its
                // block from the pen width set above.
                canvas.pen_colour = back;
                erase_at(X, Y);
                break;
            case kFill:
                canvas.mode = AnnotationCanvas::Mode::Copy;
                canvas.fill_colour = fore_colour_;
                canvas.fill_transparent = false;
                canvas.flood_fill(whole(X), whole(Y));
                break;
            case kPencil:
                canvas.mode = AnnotationCanvas::Mode::Copy;
                canvas.pen_colour = fore_colour_;
                // A rectangle whose corners coincide marks the pressed pixel, so that a click
                // without any movement still leaves a dot.
                canvas.rectangle(whole(X), whole(Y), whole(X), whole(Y));
                break;
            case kAirBrush:
                canvas.mode = AnnotationCanvas::Mode::Copy;
                canvas.pen_colour = fore_colour_;
                spray_at(X, Y);
                break;
            case kBrush:
                stamp_brush_at(X, Y);
                break;
            case kText: {
                // The first press opens an empty box at the pointer, and a press while it is open
                // moves it. Text from an earlier use is cleared only on opening.
                if (!text_box_shown_) {
                    QPalette p = txtText->palette();
                    p.setColor(QPalette::Base, QColor::fromRgb(AnnotationCanvas::rgb_of(back)));
                    p.setColor(QPalette::Text, QColor::fromRgb(AnnotationCanvas::rgb_of(fore_colour_)));
                    txtText->setPalette(p);
                    text_left_ = whole(X);
                    text_top_ = whole(Y);
                    txtText->clear();
                    text_box_shown_ = true;
                    place_text_box();
                    // Starts the box at its smallest width; the key handlers widen it as text
                    // comes in.
                    size_text_box(QString());
                    txtText->show();
                } else {
                    // The box moves and keeps its text: the focus it keeps is no
                    // focus loss, and one the move may cause does not commit.
                    text_box_tag = "moving";
                    text_left_ = whole(X);
                    text_top_ = whole(Y);
                    place_text_box();
                }
                // The focus is set while the "moving" tag still stands; clearing the tag first
                // would let a focus loss here commit the text.
                txtText->setFocus();
                text_box_tag.clear();
                break;
            }
            case kPolygon:
                // The opening press replaces the vertex list, which drops the corners of the
                // polygon before it. Later presses add a vertex, which then follows the pointer
                // until the button is released.
                if (paint.polygon_open == 0) {
                    paint.polygon_open = -1;
                    paint.polygon_points.assign(1, {whole(X), whole(Y)});
                } else {
                    paint.polygon_points.push_back({whole(X), whole(Y)});
                    // The new edge is drawn before the settings below are made, so it relies on
                    // the mode and pen left by the polygon's previous press.
                    DrawPolygon(false, true);
                }
                canvas.mode = AnnotationCanvas::Mode::Xor;
                canvas.fill_transparent = true;
                // XOR with the background makes the preview show in its true colour on empty
                // canvas. With fore colour 0x0000FF on background 0xFFFFFF the pen is 0xFFFF00:
                // drawn once on the background it gives 0x0000FF, drawn again it gives 0xFFFFFF
                // back.
                canvas.pen_colour = fore_colour_ ^ back;
                break;
            case kCurve:
                // Only the first press lays out a curve. With one already shown, the press just
                // notes the position, and the drag that follows moves the whole curve.
                if (!curve_shown_) {
                    canvas.mode = AnnotationCanvas::Mode::Xor;
                    canvas.pen_colour = fore_colour_ ^ back;
                    DrawCurveBezier(true, false, X, Y);
                }
                paint.x1 = whole(X);
                paint.y1 = whole(Y);
                break;
            default:
                canvas.mode = AnnotationCanvas::Mode::Xor;
                // Select Area, Line and Arrow have no interior, so they take the outline branch
                // whatever the fill type. All the colours here are stored already XORed with the
                // background; the release has to undo that before it draws in Copy mode.
                if (paint.tool == kSelectArea || paint.tool == kLine || paint.tool == kArrow || paint.fill_type == 0) {
                    canvas.pen_colour = fore_colour_ ^ back;
                    canvas.fill_transparent = true;
                } else if (paint.fill_type == 1) {
                    canvas.fill_transparent = false;
                    canvas.pen_colour = fore_colour_ ^ back;
                    canvas.fill_colour = fill_colour_ ^ back;
                } else {
                    canvas.fill_transparent = false;
                    canvas.pen_colour = fill_colour_ ^ back;
                    canvas.fill_colour = fill_colour_ ^ back;
                }
                // Both ends start at the press point, so that the removal on the first move works
                // on a figure without extent and not on the end point of an earlier gesture.
                paint.x2 = paint.x1;
                paint.y2 = paint.y1;
                break;
            }
            // The picture needs the focus to receive the Enter that finishes a polygon or curve;
            // an open text box keeps it for typing.
            if (!text_box_shown_) Picture_save->setFocus();
        } else if (Button == 2 && paint.tool == kPickColor) {
            // The other button picks the fill colour from the same offset point. It never sets the
            // drawing flag, so no gesture begins.
            if (auto colour = canvas.pixel(whole(X) + kPickOffsetX, whole(Y) + kPickOffsetY))
                set_fill_colour(*colour);
        }
        show_canvas();
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while drawing: ") + e.what());
    }
}

void AnnotationEditor::Picture_save_MouseMove(std::int16_t Button, std::int16_t Shift, double X, double Y) {
    using namespace PaintTool;
    try {
        if (Button == 1 && paint.drawing != 0) {
            switch (paint.tool) {
            case kSelectArea:
            case kLine:
            case kRectangle:
            case kEllipse:
            case kArrow:
            case kRoundedRectangle:
                // On background pixels this colour XORs to 0. It is set before the removal as well
                // as the redraw, so both use the same pen.
                if (paint.tool == kSelectArea) canvas.pen_colour = canvas_background;
                // The exclusive-or preview drawn once more where it stands removes
                // it; it is drawn again at the end point's new place.
                draw_figure(paint.tool);
                // Changes only the end point in paint, so it must stand between the two drawings:
                // the first needs the old end, the second the new one.
                AdjustP2(X, Y, Shift, ends_on_axes(paint.tool));
                draw_figure(paint.tool);
                break;
            case kEraser:
                erase_at(X, Y);
                break;
            case kPencil:
                // Each move joins the last position to the new one, so a fast stroke stays a
                // connected line and not a row of dots.
                paint.x2 = paint.x1;
                paint.y2 = paint.y1;
                paint.x1 = whole(X);
                paint.y1 = whole(Y);
                canvas.line(paint.x2, paint.y2, paint.x1, paint.y1);
                break;
            case kAirBrush:
                spray_at(X, Y);
                break;
            case kBrush:
                stamp_brush_at(X, Y);
                break;
            case kPolygon: {
                std::vector<AnnotationEditorState::Vertex>& points = paint.polygon_points;
                // After the press at A the list is [A]. A move to B makes it [A, B] and draws that
                // edge; a move to C removes A-B, changes the list to [A, C] and draws A-C. The
                // last vertex is thus the loose end, and the earlier edges are not touched.
                if (points.size() == 1) {
                    points.push_back({whole(X), whole(Y)});
                } else if (!points.empty()) {
                    DrawPolygon(false, true);
                    points.back() = {whole(X), whole(Y)};
                }
                DrawPolygon(false, true);
                break;
            }
            case kCurve: {
                // The old curve is removed before the handles shift. All four move by the same
                // amount, which keeps the shape, and the anchor then advances so that the next
                // move adds just its own step.
                DrawCurveBezier(false, false, X, Y);
                const std::int32_t dx = whole(X - paint.x1), dy = whole(Y - paint.y1);
                for (AnnotationCanvas::Point& h : handles_) {
                    h.x += dx;
                    h.y += dy;
                }
                place_handles();
                DrawCurveBezier(false, false, X, Y);
                paint.x1 = whole(X);
                paint.y1 = whole(Y);
                break;
            }
            default: break;
            }
            program::state().busy_flag = program::kFalse;
            show_canvas();
        }
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while drawing: ") + e.what());
    }
    // Stands outside the button test and the try block, so the position is reported for moves
    // without drawing too.
    UpdateStatusBar(0, X, Y, 0, false);
}

void AnnotationEditor::Picture_save_MouseUp(std::int16_t Button, std::int16_t Shift, double X, double Y) {
    using namespace PaintTool;
    try {
        if (Button == 1 && paint.drawing != 0) {
            paint.x2 = whole(X);
            paint.y2 = whole(Y);
            const std::int32_t tool = paint.tool;
            if (tool == kLine || tool == kRectangle || tool == kEllipse || tool == kArrow ||
                tool == kRoundedRectangle) {
                canvas.mode = AnnotationCanvas::Mode::Copy;
                // The line takes its colour directly from the fore colour; the other figures
                // recover theirs, fill included, from the preview pen.
                if (tool == kLine) {
                    canvas.pen_colour = fore_colour_;
                } else {
                    // The preview's colours XOR the background once more: the
                    // true colours of the press.
                    canvas.pen_colour ^= canvas_background;
                    canvas.fill_colour ^= canvas_background;
                }
                // The same constraint as during the drag, so that the stored figure has the shape
                // the preview showed. It replaces the raw end point set above.
                AdjustP2(X, Y, Shift, ends_on_axes(tool));
                draw_figure(tool);
            }
            paint.drawing = 0;
            // Polygon, curve and text are not finished by a release; they store their undo step on
            // the double click or when the text is committed.
            if (tool != kSelectArea && tool != kText && tool != kPolygon && tool != kCurve && tool != kZoom)
                SetImageBuffer();
            show_canvas();
        }
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while drawing: ") + e.what());
    }
    UpdateStatusBar(0, 0, 0, 0, false);
}

// Snapping to an axis would take away one extent of a rectangle or ellipse, so it is kept for
// figures that are a single stroke.
bool AnnotationEditor::ends_on_axes(std::int32_t tool) { return tool == PaintTool::kLine || tool == PaintTool::kArrow; }

// Draws from the points in paint with the canvas's current mode and pen. Preview, removal and
// final figure all pass through here, so that in exclusive-or mode a removal covers exactly the
// pixels of the preview.
void AnnotationEditor::draw_figure(std::int32_t tool) {
    using namespace PaintTool;
    const std::int32_t x1 = paint.x1, y1 = paint.y1, x2 = paint.x2, y2 = paint.y2;
    switch (tool) {
    case kSelectArea:
    case kRectangle:
        // A frame is drawn only while its corners differ: the press draws no
        // preview, so the first move's removal of one would leave a dot behind.
        if (x2 != x1 || y2 != y1) canvas.rectangle(x1, y1, x2, y2);
        break;
    case kLine: canvas.line(x1, y1, x2, y2); break;
    case kEllipse:
        // Without width there is nothing to draw; this also covers the first move, before which no
        // preview exists.
        if (x2 != x1) canvas.ellipse(x1, y1, x2, y2);
        break;
    case kArrow: draw_arrow(x1, y1, x2, y2); break;
    case kRoundedRectangle: canvas.round_rect(x1, y1, x2, y2, kCornerEllipse, kCornerEllipse); break;
    default: break;
    }
}

void AnnotationEditor::erase_at(double X, double Y) {
    const std::int32_t w = canvas.pen_width;
    // The block extends right and up from the pointer: with width 8 at (100, 60) its corners are
    // (100, 60) and (108, 52).
    canvas.rectangle(whole(X), whole(Y), whole(X) + w, whole(Y) - w);
}

void AnnotationEditor::spray_at(double X, double Y) {
    // The spray square is four pen widths wide, so width 3 gives a size of 12.
    draw_airbrush(whole(X), whole(Y), static_cast<std::int16_t>(4 * canvas.pen_width));
}

void AnnotationEditor::stamp_brush_at(double X, double Y) {
    // Mode and colours are set for each stamp, because the press sets none for this tool.
    canvas.mode = AnnotationCanvas::Mode::Copy;
    canvas.pen_colour = fore_colour_;
    canvas.fill_colour = fore_colour_;
    draw_brush(paint.brush_shape, X, Y);
}

void AnnotationEditor::AdjustP2(double X, double Y, std::int16_t Shift, bool ctrl_allowed) {
    try {
        const double dx = std::fabs(X - paint.x1);
        const double dy = std::fabs(Y - paint.y1);
        // The modifier is compared as a whole value, so a combination of keys falls through to the
        // free end point.
        if (Shift == 1) {
            // The shorter extent wins: a square, a circle or a 45-degree line.
            if (dy >= dx) {
                paint.x2 = whole(X);
                // With the press at (10, 10) and the pointer at (40, 90), dx is 30 and dy 80: x2
                // follows the pointer to 40 and y2 stops at 10 + 30 = 40. The comparison with y1
                // keeps the figure on the pointer's side.
                paint.y2 = Y <= paint.y1 ? whole(paint.y1 - dx) : whole(paint.y1 + dx);
            } else {
                paint.y2 = whole(Y);
                paint.x2 = X <= paint.x1 ? whole(paint.x1 - dy) : whole(paint.x1 + dy);
            }
        } else if (Shift == 2 && ctrl_allowed) {
            // Here the longer extent wins: from (10, 10) the pointer at (40, 90) gives a vertical
            // line to (10, 90). Equal extents also go to the vertical.
            if (dy >= dx) {
                paint.x2 = paint.x1;
                paint.y2 = whole(Y);
            } else {
                paint.x2 = whole(X);
                paint.y2 = paint.y1;
            }
        } else {
            paint.x2 = whole(X);
            paint.y2 = whole(Y);
        }
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while drawing in AdjustP2 : ") + e.what());
    }
}

void AnnotationEditor::draw_arrow(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    try {
        canvas.line(x1, y1, x2, y2);
        // Both barbs start at the end point, so the tip lies where the drag ends.
        const BarbEnds barbs = arrow_barb_ends(x1, y1, x2, y2);
        canvas.line(x2, y2, barbs.x1, barbs.y1);
        canvas.line(x2, y2, barbs.x2, barbs.y2);
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while drawing the arrow : ") + e.what());
    }
}

std::int32_t AnnotationEditor::draw_airbrush(std::int32_t x, std::int32_t y, std::int16_t size) {
    std::int32_t dots = 0;
    const std::int32_t saved = canvas.pen_width;
    try {
        canvas.pen_width = 1;
        // Reseeding from the clock varies the pattern from call to call. With the flag set the
        // generator runs on from its present state, so a known seed gives a repeatable sequence.
        if (!airbrush_seed_fixed)
            airbrush_random.seed(
                static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        const double s = size;
        // A quarter as many dots as the square has pixels: size 12 gives 144 * 0.25 = 36. Dots may
        // fall on the same pixel, so fewer may show than the count returned.
        dots = base::CLng(s * s * 0.25);
        for (std::int32_t k = 0; k < dots; ++k) {
            const double r1 = uniform(airbrush_random);
            const double r2 = uniform(airbrush_random);
            // The random values lie from 0 up to but not including 1, so with size 12 the dots
            // fall from x - 6 to x + 5.
            canvas.set_pixel(static_cast<std::int32_t>(std::floor(x - s / 2 + s * r1)),
                             static_cast<std::int32_t>(std::floor(y - s / 2 + s * r2)));
        }
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while drawing the airbrush : ") + e.what());
    }
    // Restored after the try block, so an error cannot skip it. spray_at works out its size from
    // this width on each move; left at 1, it would shrink the spray from 12 to 4 for the rest of a
    // drag at width 3.
    canvas.pen_width = saved;
    return dots;
}

void AnnotationEditor::draw_brush(std::int32_t shape, double X, double Y) {
    const std::int32_t saved = canvas.pen_width;
    const bool saved_transparent = canvas.fill_transparent;
    try {
        canvas.pen_width = 1;
        // The pen width sets the stamp's reach, while the stamp itself is drawn one pixel thick:
        // width 2 gives h = 6 and a stamp spanning 12 pixels. It must use the saved value, since
        // the canvas width is already 1.
        const std::int32_t h = 3 * saved;
        const std::int32_t x = whole(X), y = whole(Y);
        // Shapes 0 and 1 are the filled square and circle, 2 and 3 the hollow ones, 4 an upright
        // cross, 5 a diagonal one, and 6 to 9 single strokes. Any other number draws nothing.
        switch (shape) {
        case 0:
            canvas.fill_transparent = false;
            canvas.fill_colour = canvas.pen_colour;
            canvas.rectangle(x - h, y - h, x + h, y + h);
            break;
        case 1:
            canvas.fill_transparent = false;
            canvas.ellipse(x - h, y - h, x + h, y + h);
            break;
        case 2:
            canvas.fill_transparent = true;
            canvas.rectangle(x - h, y - h, x + h, y + h);
            break;
        case 3:
            canvas.fill_transparent = true;
            canvas.ellipse(x - h, y - h, x + h, y + h);
            break;
        case 4:
            canvas.line(x - h, y, x + h, y);
            canvas.line(x, y - h, x, y + h);
            break;
        case 5:
            canvas.line(x - h, y + h, x + h, y - h);
            canvas.line(x - h, y - h, x + h, y + h);
            break;
        case 6: canvas.line(x - h, y + h, x + h, y - h); break;
        case 7: canvas.line(x - h, y - h, x + h, y + h); break;
        case 8: canvas.line(x - h, y, x + h, y); break;
        case 9: canvas.line(x, y - h, x, y + h); break;
        default: break;
        }
    } catch (const std::exception& e) {
        tell(std::string("An error occurred while drawing the brush : ") + e.what());
    }
    // The next stamp of the same drag reads the width again for its reach, so it has to be put
    // back even after an error.
    canvas.pen_width = saved;
    canvas.fill_transparent = saved_transparent;
}
