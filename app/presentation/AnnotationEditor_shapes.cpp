// The annotation editor's tools that take more than one gesture: the polygon
// (vertices click by click, closed by a double click), the Bezier curve (four
// handles dragged until a double click) and the text box (printed into the
// picture on Enter), with the font dialog of the Text tool. Work in progress is
// drawn in exclusive-or mode, so that it can be taken away and drawn again in
// another pen; only the finished figure is stored as an undo step.
#include "app/presentation/AnnotationEditor.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

#include <exception>

#include "base/BasicNumbers.h"
#include "platform/UiServices.h"

namespace {

// The catch blocks that call this turn an error into a message box, so that it does not travel on
// into Qt's event loop, which does not support exceptions passing through event handlers.
void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

// Where a new curve's handles go about the press point (their top left corners).
constexpr std::int32_t kHandleSpread = 50;
// Key codes the editor reads.
constexpr std::int16_t kKeyEnter = 13;
constexpr std::int16_t kKeyEscape = 27;

} // namespace

// ---- polygon ------------------------------------------------------------------------

void AnnotationEditor::DrawPolygon(bool final_shape, bool last_only) {
    try {
        const std::vector<AnnotationEditorState::Vertex>& points = paint.polygon_points;
        // The final figure sets its own mode and colours. The pending one further down draws with
        // whatever the canvas holds, so the caller must have left exclusive-or mode and the
        // preview pen there; drawing the same edges twice then removes them.
        if (final_shape) {
            canvas.mode = AnnotationCanvas::Mode::Copy;
            // Type 0 gives an outline alone, 1 an outline in the fore colour round the fill
            // colour, and any other value uses the fill colour for both.
            switch (paint.fill_type) {
            case 0:
                canvas.fill_transparent = true;
                canvas.pen_colour = fore_colour_;
                break;
            case 1:
                canvas.fill_transparent = false;
                canvas.pen_colour = fore_colour_;
                canvas.fill_colour = fill_colour_;
                break;
            default:
                canvas.fill_transparent = false;
                canvas.pen_colour = fill_colour_;
                canvas.fill_colour = fill_colour_;
                break;
            }
            std::vector<AnnotationCanvas::Point> corners;
            corners.reserve(points.size());
            for (const auto& p : points) corners.push_back({p.x, p.y});
            canvas.polygon(corners);
            show_canvas();
            return;
        }
        // A single vertex has no edge yet, and the unsigned size() - 2 below would wrap round.
        if (points.size() < 2) return;
        // With four vertices, last_only starts at index 2 and draws the one edge from 2 to 3;
        // without it the loop starts at 0 and draws three. The edge back to the first vertex is
        // not drawn while the polygon is pending.
        const std::size_t first = last_only ? points.size() - 2 : 0;
        for (std::size_t i = first; i + 1 < points.size(); ++i)
            canvas.line(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
    } catch (const std::exception& e) {
        tell(std::string("An error occurred in DrawPolygon : ") + e.what());
    }
}

// ---- Bezier curve ------------------------------------------------------------------------

std::array<AnnotationCanvas::Point, 4> AnnotationEditor::curve_points() const {
    // A handle's centre: its corner plus half the size of handle 0.
    const QSize size = imgBezier[0]->size();
    // CLng takes halves to even: a handle 7 pixels wide gives 3.5 and so 4, one 5 wide gives 2.5
    // and so 2. The same offset serves all four handles, so they are expected to share one size.
    const std::int32_t half_w = base::CLng(size.width() / 2.0), half_h = base::CLng(size.height() / 2.0);
    std::array<AnnotationCanvas::Point, 4> points{};
    for (std::size_t i = 0; i < points.size(); ++i) points[i] = {handles_[i].x + half_w, handles_[i].y + half_h};
    return points;
}

// The positions live in handles_ and the labels merely follow. Change handles_ first and then call
// this, or the curve, which is computed from handles_, parts from the handles on screen.
void AnnotationEditor::place_handles() {
    for (std::size_t i = 0; i < imgBezier.size(); ++i) imgBezier[i]->move(handles_[i].x, handles_[i].y);
}

// X and Y count only when place is set; otherwise the curve comes from the handles as they stand,
// and callers may pass zeros.
void AnnotationEditor::DrawCurveBezier(bool place, bool final_shape, double X, double Y) {
    try {
        if (place) {
            const std::int32_t x = base::CLng(X), y = base::CLng(Y);
            // A press at (200, 120) puts the corners at (150, 70), (250, 70), (150, 170) and (250,
            // 170), in the order in which the points go to the curve.
            handles_ = {AnnotationCanvas::Point{x - kHandleSpread, y - kHandleSpread},
                        AnnotationCanvas::Point{x + kHandleSpread, y - kHandleSpread},
                        AnnotationCanvas::Point{x - kHandleSpread, y + kHandleSpread},
                        AnnotationCanvas::Point{x + kHandleSpread, y + kHandleSpread}};
            place_handles();
            curve_shown_ = true;
            for (QLabel* handle : imgBezier) handle->show();
        }
        const std::array<AnnotationCanvas::Point, 4> p = curve_points();
        // Without final_shape the mode is left as found. In exclusive-or mode a second call with
        // unmoved handles therefore takes the curve away again.
        if (final_shape) canvas.mode = AnnotationCanvas::Mode::Copy;
        canvas.bezier(p[0], p[1], p[2], p[3]);
        show_canvas();
    } catch (const std::exception& e) {
        tell(std::string("An error occurred in DrawCurveBezier : ") + e.what());
    }
}

// Works as a toggle: in exclusive-or mode one call removes the pending figure and the next puts it
// back. Mode and pen are not set here, so a change of pen belongs between the two calls.
void AnnotationEditor::redraw_pending_shape() {
    try {
        if (paint.tool == PaintTool::kPolygon && paint.polygon_open != 0)
            DrawPolygon(false, false);
        else if (paint.tool == PaintTool::kCurve && curve_shown_)
            DrawCurveBezier(false, false, 0, 0);
        show_canvas();
    } catch (const std::exception& e) {
        tell(std::string("an error occurred while updating the drawing : ") + e.what());
    }
}

void AnnotationEditor::imgBezier_MouseDown(std::int32_t Index, std::int16_t, std::int16_t, double X, double Y) {
    (void)Index;
    try {
        // Remembers where inside the handle it was taken hold of; the moves are measured against
        // this point.
        paint.grab_x = base::CLng(X);
        paint.grab_y = base::CLng(Y);
        paint.handle_dragging = -1;
    } catch (const std::exception& e) {
        tell(std::string("An error occurred selecting the Bezier point : ") + e.what());
    }
}

void AnnotationEditor::imgBezier_MouseMove(std::int32_t Index, std::int16_t, std::int16_t, double X, double Y) {
    // The index test guards the access to the four elements of handles_.
    if (paint.handle_dragging == 0 || Index < 0 || Index > 3) return;
    try {
        // Removal has to come before the handles change, since it must retrace exactly the curve
        // now on the canvas.
        DrawCurveBezier(false, false, 0, 0);
        AnnotationCanvas::Point& h = handles_[static_cast<std::size_t>(Index)];
        // The grab point is not renewed, because the coordinates count from the handle, which
        // moves along. Grabbed at 3 with the pointer now at 8, the handle moves by 5 and the
        // pointer is at 3 in it again.
        h.x += base::CLng(X - paint.grab_x);
        h.y += base::CLng(Y - paint.grab_y);
        place_handles();
        DrawCurveBezier(false, false, 0, 0);
    } catch (const std::exception& e) {
        tell(std::string("An error occurred moving the Bezier point : ") + e.what());
    }
}

void AnnotationEditor::imgBezier_MouseUp(std::int32_t, std::int16_t, std::int16_t, double, double) {
    // Ends the drag but not the curve, which stays pending and can be adjusted further until the
    // double click.
    paint.handle_dragging = 0;
}

// ---- finishing --------------------------------------------------------------------------------

void AnnotationEditor::Picture_save_DblClick() {
    try {
        if (paint.tool == PaintTool::kPolygon && paint.polygon_open != 0) {
            // Takes the last edge away while the canvas is still in exclusive-or mode; the final
            // drawing switches to Copy, after which nothing can be removed by redrawing.
            DrawPolygon(false, true);
            DrawPolygon(true, false);
            paint.polygon_open = 0;
            SetImageBuffer();
        } else if (paint.tool == PaintTool::kCurve && curve_shown_) {
            // The preview must go before mode and pen change, because only the same pen in
            // exclusive-or mode restores the pixels beneath it.
            DrawCurveBezier(false, false, 0, 0);
            canvas.mode = AnnotationCanvas::Mode::Copy;
            canvas.pen_colour = fore_colour_;
            DrawCurveBezier(false, true, 0, 0);
            // With the flag down, the next press of the tool lays out a new curve instead of
            // dragging this one.
            curve_shown_ = false;
            for (QLabel* handle : imgBezier) handle->hide();
            SetImageBuffer();
        }
    } catch (const std::exception& e) {
        tell(std::string("An error occurred in Picture_save_DblClick : ") + e.what());
    }
}

void AnnotationEditor::Picture_save_KeyUp(std::int16_t KeyCode, std::int16_t) {
    // Enter finishes a pending polygon or curve just as the double click does; with neither
    // pending it has no effect.
    if (KeyCode == kKeyEnter) Picture_save_DblClick();
}

// ---- text ------------------------------------------------------------------------------------

void AnnotationEditor::place_text_box() { txtText->move(text_left_, text_top_); }

void AnnotationEditor::size_text_box(const QString& caption) {
    // The label takes the size of its caption in the box's font; the box takes it.
    lblTextSize->setFont(txtText->font());
    lblTextSize->setText(caption);
    const QFontMetrics metrics(txtText->font());
    // A caption 40 pixels wide in a font 15 high gives a box of 44 by 17. An empty caption still
    // leaves a width of 4.
    const QSize size(metrics.horizontalAdvance(caption) + 4, metrics.height() + 2);
    lblTextSize->resize(size);
    txtText->resize(size);
}

void AnnotationEditor::commit_text() {
    canvas.text_colour = fore_colour_;
    const QString text = txtText->text();
    // Hidden first: the focus loss that hiding causes finds nothing to commit.
    text_box_shown_ = false;
    txtText->hide();
    canvas.text(text_left_, text_top_, text);
    SetImageBuffer();
    show_canvas();
}

void AnnotationEditor::txtText_KeyDown(std::int16_t, std::int16_t) {
    try {
        // The key's character is not in the text yet, so room for one more wide letter is added
        // before it arrives.
        size_text_box(txtText->text() + "M");
    } catch (const std::exception& e) {
        tell(std::string("An error occurred drawing the text : ") + e.what());
    }
}

void AnnotationEditor::txtText_KeyUp(std::int16_t KeyCode, std::int16_t) {
    try {
        if (KeyCode == kKeyEnter) {
            if (text_box_shown_) commit_text();
        } else if (KeyCode == kKeyEscape) {
            // Escape drops the text: the flag is cleared before hiding, so the focus loss finds
            // nothing to commit.
            text_box_shown_ = false;
            txtText->hide();
        } else {
            size_text_box(txtText->text() + "O");
        }
        // Once the box is gone, the picture must have the focus for its own Enter handling to
        // work.
        if (!text_box_shown_) Picture_save->setFocus();
    } catch (const std::exception& e) {
        tell(std::string("An error occurred drawing the text : ") + e.what());
    }
}

void AnnotationEditor::txtText_DblClick() {
    try {
        if (text_box_shown_) commit_text();
    } catch (const std::exception& e) {
        tell(std::string("An error occurred drawing the text : ") + e.what());
    }
}

void AnnotationEditor::txtText_LostFocus() {
    try {
        // Leaving the box commits its text, except while a press is moving it. The tag is cleared
        // either way, so it covers one focus loss at most.
        if (text_box_tag != "moving" && text_box_shown_) commit_text();
        text_box_tag.clear();
    } catch (const std::exception& e) {
        tell(std::string("An error occurred drawing the text : ") + e.what());
    }
}

void AnnotationEditor::optTools_DblClick(std::int32_t Index) {
    (void)Index;
    if (paint.tool != PaintTool::kText) return;
    try {
        platform::FontDialogRequest request;
        request.font.name = canvas.font.family().toStdString();
        request.font.size = canvas.font.pointSizeF();
        request.font.bold = canvas.font.bold();
        request.font.italic = canvas.font.italic();
        request.font.strikethrough = canvas.font.strikeOut();
        request.font.underline = canvas.font.underline();
        request.colour = fore_colour_;
        // Confirmed or cancelled, the dialog's font and colour are taken.
        const platform::FontDialogResult chosen = platform::ui().choose_font(request);
        QFont font(QString::fromStdString(chosen.font.name));
        // Qt rejects point sizes of zero or less, and pointSizeF gives -1 for a font set in
        // pixels; the new font then keeps its default size.
        if (chosen.font.size > 0) font.setPointSizeF(chosen.font.size);
        font.setBold(chosen.font.bold);
        font.setItalic(chosen.font.italic);
        font.setStrikeOut(chosen.font.strikethrough);
        font.setUnderline(chosen.font.underline);
        canvas.font = font;
        canvas.pen_colour = chosen.colour;
        // Canvas, box and measuring label get the same font, so that the printed text matches what
        // was typed and measured.
        txtText->setFont(font);
        lblTextSize->setFont(font);
        QPalette p = txtText->palette();
        p.setColor(QPalette::Text, QColor::fromRgb(AnnotationCanvas::rgb_of(chosen.colour)));
        txtText->setPalette(p);
        // commit_text prints in the fore colour, so it has to follow the colour just given to the
        // box.
        set_fore_colour(chosen.colour);
        size_text_box(txtText->text() + "M");
    } catch (const std::exception&) {
    }
}
