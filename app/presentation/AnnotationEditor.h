#pragma once
// AnnotationEditor: the annotation editor's frame (the main window's
// `Frame_annotate`), a small paint program over a still of the 3D view. It holds
// the canvas `Picture_save` with its text box and curve handles, the tool palette
// `Frame_Tools` with the option panels, the colour bar `Frame_Color`, the status
// bar `StatusBar_paint`, the eight undo buffers and the opening still.
//
// The main window shows the frame in place of the view and swaps its menus for
// the editor's; it opens the editor with the still (open), and leaves it
// (exit_editor). The handlers below are the controls' events, named after them;
// tests and the action-code driver call them as the controls do. Mouse positions
// are canvas pixels for the canvas and the handles and twips for the dot and fill
// panels; `Button` 1 is the left, 2 the right button; `Shift` 1 Shift, 2 Ctrl.
//
// Drawing: a press-drag-release tool previews its figure in exclusive-or mode
// (drawn twice it is gone) and draws it in its true colours at the release; the
// polygon, the curve and the text stay in progress until finished. Every finished
// step is stored in the undo ring (up to seven earlier states).
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "app/presentation/AnnotationCanvas.h"
#include "app/presentation/AnnotationEditorState.h"

class QAction;
class QPainter;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;

class AnnotationEditor : public QWidget {
    Q_OBJECT

public:
    explicit AnnotationEditor(QWidget* parent = nullptr);
    ~AnnotationEditor() override;

    // ---- life cycle ----------------------------------------------------------
    // Takes `still` as the canvas and the opening still, resets the drawing state,
    // the canvas font and background, the status bar, the cursor and the undo
    // ring, and enables the palette and the colour bar. The caller shows the frame.
    void open(const QImage& still);
    // New: the canvas shows the opening still again and the undo ring is cleared.
    void menu_annotate_file_new_Click();
    // Save: the canvas as a bitmap (or JPEG for ".jpg" and ".jpeg") with a
    // viewpoint file of the same stem beside it, the two written together.
    void menu_annotate_file_save_Click();
    void menu_annotate_edit_undo_Click();
    void menu_annotate_edit_redo_Click();
    // Clears the ring and stores the canvas as its state 0; stores the canvas as a
    // new step.
    void init_edit_buffer();
    void SetImageBuffer();
    void UpdateStatusBar(std::int32_t intInfo, double X, double Y, std::int16_t intPercentage, bool blnClear);
    // The action-code entry (see the code table in the .cpp). `Index` carries a
    // whole colour number for code 19.
    void set_annotation_state(std::int32_t iAct, std::int32_t Index, std::int16_t Shift, double X, double Y,
                              const std::string& chstr);
    // Re-lays the controls inside the frame for its present size.
    void ResizePaintForm();
    // The canvas's paint: the picture one to one over `area` (canvas pixels).
    void paint_canvas(QPainter& painter, const QRect& area) const;

    // What the main window does for the editor: open it (its menus and panels
    // swapped, the still taken, open() called) and leave it; the main window's
    // pointer after a save.
    std::function<void()> open_editor;
    std::function<void()> exit_editor;
    std::function<void()> reset_main_pointer;

    // ---- the canvas (drawing tools) ---------------------------------------------
    void Picture_save_MouseDown(std::int16_t Button, std::int16_t Shift, double X, double Y);
    void Picture_save_MouseMove(std::int16_t Button, std::int16_t Shift, double X, double Y);
    void Picture_save_MouseUp(std::int16_t Button, std::int16_t Shift, double X, double Y);
    void Picture_save_DblClick();
    void Picture_save_KeyUp(std::int16_t KeyCode, std::int16_t Shift);
    void AdjustP2(double X, double Y, std::int16_t Shift, bool ctrl_allowed);
    void draw_arrow(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
    // One burst; returns the number of dots sprayed.
    std::int32_t draw_airbrush(std::int32_t x, std::int32_t y, std::int16_t size);
    void draw_brush(std::int32_t shape, double X, double Y);
    // The figure of a two-point tool (Select Area, Line, Rectangle, Ellipse, Arrow,
    // Rounded Rectangle) from the press to the end point, in the canvas's mode and
    // colours; whether the tool's end point may be held to an axis with Ctrl.
    void draw_figure(std::int32_t tool);
    static bool ends_on_axes(std::int32_t tool);
    // The tools' marks at (X, Y), as a press and each move of the drag make them:
    // the eraser's square in the pen colour (the background), one air-brush
    // burst, and a brush stamp in the foreground colour.
    void erase_at(double X, double Y);
    void spray_at(double X, double Y);
    void stamp_brush_at(double X, double Y);

    // ---- polygon, curve and text ---------------------------------------------------
    void DrawPolygon(bool final_shape, bool last_only);
    void DrawCurveBezier(bool place, bool final_shape, double X, double Y);
    void redraw_pending_shape();
    void imgBezier_MouseDown(std::int32_t Index, std::int16_t Button, std::int16_t Shift, double X, double Y);
    void imgBezier_MouseMove(std::int32_t Index, std::int16_t Button, std::int16_t Shift, double X, double Y);
    void imgBezier_MouseUp(std::int32_t Index, std::int16_t Button, std::int16_t Shift, double X, double Y);
    void txtText_KeyDown(std::int16_t KeyCode, std::int16_t Shift);
    void txtText_KeyUp(std::int16_t KeyCode, std::int16_t Shift);
    void txtText_DblClick();
    void txtText_LostFocus();
    void optTools_DblClick(std::int32_t Index);

    // ---- palette and options -------------------------------------------------------
    void optTools_Click(std::int32_t Index);
    void fraOptDot_MouseDown(std::int16_t Button, std::int16_t Shift, double X, double Y);
    void fraOptFill_MouseDown(std::int16_t Button, std::int16_t Shift, double X, double Y);
    void imgBrush_Click(std::int32_t Index);
    void lblColor_MouseDown(std::int32_t Index, std::int16_t Button, std::int16_t Shift, double X, double Y);
    void lblColor_MouseMove(std::int32_t Index);
    void lblForeColor_DblClick();
    void lblFillColor_Click();
    void set_paint_tool_cursor();

    // ---- state ---------------------------------------------------------------------
    bool annotation_active = false;
    float action_scale = 0.0f;
    AnnotationEditorState paint;
    AnnotationUndoRing ring;
    AnnotationCanvas canvas;
    std::array<QImage, kUndoSlots> Picture_buffer;
    QImage Picture_world;                 // the opening still
    std::uint32_t canvas_background = 0xFFFFFF;
    std::uint32_t fore_colour() const { return fore_colour_; }
    std::uint32_t fill_colour() const { return fill_colour_; }
    void set_fore_colour(std::uint32_t colour);
    void set_fill_colour(std::uint32_t colour);
    // A curve is being edited while its handles are shown.
    bool curve_shown() const { return curve_shown_; }
    std::array<AnnotationCanvas::Point, 4> handle_positions() const { return handles_; }
    // The points the curve is drawn through: the handles' centres.
    std::array<AnnotationCanvas::Point, 4> curve_points() const;
    bool text_box_shown() const { return text_box_shown_; }
    std::string text_box_tag;             // "moving" while a press on the canvas moves the box
    std::int32_t cursor_picture = 6;      // the canvas cursor's picture (0: crosshair)
    // The air brush's random numbers: seeded from the clock at each burst unless
    // a test fixes the seed.
    std::mt19937 airbrush_random;
    bool airbrush_seed_fixed = false;

    // ---- controls ------------------------------------------------------------------
    QScrollArea* canvas_area = nullptr;
    QWidget* Picture_save = nullptr;
    QLineEdit* txtText = nullptr;
    QLabel* lblTextSize = nullptr;
    std::array<QLabel*, 4> imgBezier{};
    QFrame* Frame_Tools = nullptr;
    std::array<QToolButton*, PaintTool::kLastCode + 1> optTools{};  // by tool code; none for 14, 15, 17
    QFrame* fraOptDot = nullptr;
    std::array<QLabel*, 8> shpDot{};
    QLabel* lblDot = nullptr;
    QFrame* fraOptFill = nullptr;
    std::array<QLabel*, 3> shpRect{};
    QLabel* lblFill = nullptr;
    QFrame* fraBrush = nullptr;
    std::array<QLabel*, 10> imgBrush{};
    QLabel* lblBrush = nullptr;
    QFrame* Frame_Color = nullptr;
    QLabel* lblForeColor = nullptr;
    QLabel* lblFillColor = nullptr;
    std::array<QLabel*, 26> lblColor{};
    QWidget* StatusBar_paint = nullptr;
    std::array<QLabel*, 3> StatusBar_paint_panels{};
    QAction* menu_annotate_edit_undo = nullptr;
    QAction* menu_annotate_edit_redo = nullptr;

    // Canvas pixels <-> panel twips.
    static double twips_x(double pixels);
    static double twips_y(double pixels);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build_tools();
    void build_colours();
    void build_canvas();
    void build_status_bar();
    void show_canvas();
    void show_option_panels();
    void show_dot_marker();
    void show_fill_marker();
    void show_brush_marker();
    void show_swatches();
    void place_handles();
    void place_text_box();
    void size_text_box(const QString& caption);
    void commit_text();
    void set_xor_foreground_pen();
    void copy_picture(const QImage& from, QImage& to);
    void update_undo_menu();
    // An Undo or a Redo: the ring's step, then the picture of the slot it reached
    // on the canvas (nothing when the ring has no step to take).
    void take_ring_step(std::int32_t (AnnotationUndoRing::*step)());
    std::int32_t pen_width() const { return paint.dot_size + 1; }
    bool mouse_event(QObject* watched, QEvent* event);

    std::uint32_t fore_colour_ = 255;      // red
    std::uint32_t fill_colour_ = 0xFFFFFF; // white
    bool curve_shown_ = false;
    bool text_box_shown_ = false;
    std::array<AnnotationCanvas::Point, 4> handles_{};
    std::int32_t text_left_ = 0, text_top_ = 0;
};
