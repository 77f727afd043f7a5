// The annotation editor's frame: its controls and their layout, the events they
// pass on, and the editor's life cycle (opening, New, Save, the undo ring, the
// status bar and the action-code entry). The drawing tools are in
// AnnotationEditor_tools.cpp, the polygon, curve and text in
// AnnotationEditor_shapes.cpp, the palette and options in
// AnnotationEditor_palette.cpp.
#include "app/presentation/AnnotationEditor.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

#include <cstring>
#include <exception>
#include <filesystem>

#include "app/foundation/Module_debug.h"
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/modelfiles/ViewpointFile.h"
#include "app/view3d/CursorReadout.h"
#include "app/view3d/OpenGL_export_display.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_GDI_decalres.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace {

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

// Heights of the colour bar and the status bar, twips.
constexpr double kColourBarTwips = 860.0;
constexpr double kStatusBarTwips = 330.0;
// Width of the tool palette, twips.
constexpr double kToolsTwips = 855.0;
// The size of a shown still's drawing surface is the canvas's: no scaling.
constexpr int kStatusPositionWidth = 110;

// Packs buttons into a bit mask: left 1, right 2, middle 4. mouse_event passes either the one
// button that changed or the set still held, so left and right held together give 3 and no button
// gives 0.
std::int16_t vb_button(Qt::MouseButtons buttons) {
    std::int16_t b = 0;
    if (buttons & Qt::LeftButton) b |= 1;
    if (buttons & Qt::RightButton) b |= 2;
    if (buttons & Qt::MiddleButton) b |= 4;
    return b;
}

// Same packing for the modifiers: Shift 1, Control 2, Alt 4, so Shift with Control gives 3. Other
// modifiers, such as the keypad flag, are dropped.
std::int16_t vb_shift(Qt::KeyboardModifiers modifiers) {
    std::int16_t s = 0;
    if (modifiers & Qt::ShiftModifier) s |= 1;
    if (modifiers & Qt::ControlModifier) s |= 2;
    if (modifiers & Qt::AltModifier) s |= 4;
    return s;
}

// Qt puts Return, Enter and Escape above 0xFF, so they are mapped before the range test, which
// would turn them into 0. Codes below 0x100 pass unchanged: the A key gives 65 whether or not
// Shift is held, since Qt key codes name the key and not the typed character. Arrows and function
// keys give 0.
std::int16_t vb_key(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return 13;
    if (key == Qt::Key_Escape) return 27;
    if (key > 0 && key < 0x100) return static_cast<std::int16_t>(key);
    return 0;
}

} // namespace

// Horizontal and vertical factors are kept apart because a screen may have different resolutions
// in the two directions. At 15 twips per pixel, 10 pixels become 150 twips.
double AnnotationEditor::twips_x(double pixels) { return pixels * Module_GDI_decalres::twips_per_pixel_x(); }
double AnnotationEditor::twips_y(double pixels) { return pixels * Module_GDI_decalres::twips_per_pixel_y(); }

// The four build steps must come before ResizePaintForm(), which uses the frames, the status
// panels and the scroll area without testing them for null. Both actions start disabled and are
// enabled by update_undo_menu() once the ring has a step to offer.
AnnotationEditor::AnnotationEditor(QWidget* parent) : QWidget(parent) {
    setObjectName("Frame_annotate");
    setAutoFillBackground(true);
    build_canvas();
    build_tools();
    build_colours();
    build_status_bar();
    menu_annotate_edit_undo = new QAction("Undo", this);
    menu_annotate_edit_undo->setObjectName("menu_annotate_edit_undo");
    menu_annotate_edit_undo->setEnabled(false);
    menu_annotate_edit_redo = new QAction("Redo", this);
    menu_annotate_edit_redo->setObjectName("menu_annotate_edit_redo");
    menu_annotate_edit_redo->setEnabled(false);
    connect(menu_annotate_edit_undo, &QAction::triggered, this, &AnnotationEditor::menu_annotate_edit_undo_Click);
    connect(menu_annotate_edit_redo, &QAction::triggered, this, &AnnotationEditor::menu_annotate_edit_redo_Click);
    // Gives the canvas a one-pixel picture until open() supplies the still.
    canvas.clear(1, 1, canvas_background);
    ResizePaintForm();
}

AnnotationEditor::~AnnotationEditor() = default;

void AnnotationEditor::build_canvas() {
    canvas_area = new QScrollArea(this);
    canvas_area->setObjectName("canvas_area");
    // No border: the canvas has the whole area, which holds the still of the
    // view the editor covers.
    canvas_area->setFrameShape(QFrame::NoFrame);
    canvas_area->setFocusPolicy(Qt::NoFocus);
    // The picture widget keeps its own fixed size and the area scrolls over it. Letting the area
    // resize it would break the match of one widget pixel to one canvas pixel.
    canvas_area->setWidgetResizable(false);
    canvas_area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns and deletes it.
    Picture_save = new QWidget;
    Picture_save->setObjectName("Picture_save");
    // A press on the canvas never takes the focus from the text box; the handlers
    // give the canvas the focus themselves.
    Picture_save->setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt sends moves only while a button is down; with it,
    // Picture_save_MouseMove also runs with a button mask of 0.
    Picture_save->setMouseTracking(true);
    // Qt no longer erases the background before a paint, so paint_canvas() has to cover every
    // pixel of the area it is given.
    Picture_save->setAttribute(Qt::WA_OpaquePaintEvent);
    Picture_save->installEventFilter(this);
    canvas_area->setWidget(Picture_save);

    // The text box, the size label and the curve handles are children of the picture widget, so
    // they scroll with the picture and their positions are in canvas pixels.
    txtText = new QLineEdit(Picture_save);
    txtText->setObjectName("txtText");
    txtText->setFrame(false);
    txtText->setFont(QFont("Arial", 10));
    txtText->hide();
    txtText->installEventFilter(this);
    lblTextSize = new QLabel(Picture_save);
    lblTextSize->setObjectName("lblTextSize");
    // The font is copied here once. A later change to the text box's font does not reach this
    // label by itself.
    lblTextSize->setFont(txtText->font());
    lblTextSize->hide();
    for (std::size_t i = 0; i < imgBezier.size(); ++i) {
        QLabel* handle = new QLabel(Picture_save);
        handle->setObjectName(QString("imgBezier_%1").arg(i));
        handle->setFixedSize(8, 8);
        handle->setFrameShape(QFrame::Box);
        handle->setAutoFillBackground(true);
        QPalette p = handle->palette();
        // The first and last handles are black and the two between them dark grey, so the user can
        // tell them apart.
        p.setColor(QPalette::Window, i == 0 || i == 3 ? Qt::black : Qt::darkGray);
        p.setColor(QPalette::WindowText, Qt::white);
        handle->setPalette(p);
        handle->setCursor(Qt::SizeAllCursor);
        handle->hide();
        // Handles have no mouse code of their own: the filter sends their events through
        // mouse_event, which finds the index by comparing pointers in imgBezier.
        handle->installEventFilter(this);
        imgBezier[i] = handle;
    }
}

void AnnotationEditor::build_status_bar() {
    StatusBar_paint = new QWidget(this);
    StatusBar_paint->setObjectName("StatusBar_paint");
    for (std::size_t i = 0; i < StatusBar_paint_panels.size(); ++i) {
        auto* panel = new QLabel(StatusBar_paint);
        // Object names count from 1 while the array counts from 0, so StatusBar_paint_1 is panel
        // 0.
        panel->setObjectName(QString("StatusBar_paint_%1").arg(i + 1));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        StatusBar_paint_panels[i] = panel;
    }
}

void AnnotationEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ResizePaintForm();
}

void AnnotationEditor::ResizePaintForm() {
    // The status bar along the bottom, the colour bar above it, the tools down the
    // left side to the colour bar, the canvas in what remains.
    const int status = static_cast<int>(kStatusBarTwips / Module_GDI_decalres::twips_per_pixel_y() + 0.5);
    // Adding 0.5 before the cast rounds to the nearest pixel. At 15 twips per pixel the colour
    // bar's 860 twips are 57.33 pixels, which gives 57.
    const int colours = static_cast<int>(kColourBarTwips / Module_GDI_decalres::twips_per_pixel_y() + 0.5);
    const int tools = static_cast<int>(kToolsTwips / Module_GDI_decalres::twips_per_pixel_x() + 0.5);
    const int w = width(), h = height();
    StatusBar_paint->setGeometry(0, h - status, w, status);
    // The message panel takes what the two fixed panels leave: a width of 800 gives 800 - 220 =
    // 580, so the others start at 580 and 690. The lower limit of 1 here and below keeps a small
    // window from producing zero or negative sizes.
    const int rest = std::max(w - 2 * kStatusPositionWidth, 1);
    StatusBar_paint_panels[0]->setGeometry(0, 0, rest, status);
    StatusBar_paint_panels[1]->setGeometry(rest, 0, kStatusPositionWidth, status);
    StatusBar_paint_panels[2]->setGeometry(rest + kStatusPositionWidth, 0, kStatusPositionWidth, status);
    Frame_Color->setGeometry(0, h - status - colours, w, colours);
    Frame_Tools->setGeometry(0, 0, tools, std::max(h - colours - status, 1));
    canvas_area->setGeometry(tools, 0, std::max(w - tools, 1), std::max(h - colours - status, 1));
}

// ---- life cycle ---------------------------------------------------------------------

void AnnotationEditor::open(const QImage& still) {
    canvas.set_picture(still);
    // A deep copy of the converted picture, which New restores later. Taking it from the canvas
    // rather than from the still gives it the canvas's format, so copy_picture() can use its plain
    // memory copy.
    Picture_world = canvas.image.copy();
    // The widget is exactly as large as the picture, so mouse positions on it can be used as
    // canvas coordinates without conversion.
    Picture_save->setFixedSize(canvas.image.size());
    Frame_Tools->setEnabled(true);
    Frame_Color->setEnabled(true);
    annotation_active = true;
    program::state().busy_flag = program::kFalse;

    // The tool state goes back to its defaults before the button, option panels and markers below
    // are refreshed, since the button to check is looked up from paint.tool. Reversing the order
    // would show the previous session's choice.
    paint = AnnotationEditorState{};
    text_box_shown_ = false;
    txtText->hide();
    text_box_tag.clear();
    if (optTools[static_cast<std::size_t>(paint.tool)] != nullptr)
        optTools[static_cast<std::size_t>(paint.tool)]->setChecked(true);
    show_option_panels();
    show_dot_marker();
    show_fill_marker();
    show_brush_marker();

    canvas.font = txtText->font();
    // A canvas left in exclusive-or mode or with a dotted pen by an unfinished figure would carry
    // that into the new session, so the mode and pen are set afresh.
    canvas.mode = AnnotationCanvas::Mode::Copy;
    canvas.pen_style = AnnotationCanvas::PenStyle::Solid;
    canvas.pen_width = pen_width();
    canvas_background = Module_output_VRML_defs::display_options().inverse_video != 0 ? 0x000000 : 0xFFFFFF;

    curve_shown_ = false;
    for (QLabel* handle : imgBezier) handle->hide();
    UpdateStatusBar(0, 0, 0, 0, false);
    set_paint_tool_cursor();
    // Runs after set_picture(), because the undo buffers take their size, format and first content
    // from the canvas. Nothing from an earlier session can be undone into this one.
    init_edit_buffer();
    show_canvas();
}

// Goes back to the picture kept by open() and restarts the undo ring, so New itself cannot be
// undone. Before the first open() there is no kept picture, and the canvas stays as it is.
void AnnotationEditor::menu_annotate_file_new_Click() {
    view3d::CollaborationCursor& cross = view3d::collaboration_cursor();
    cross.cursor_x = view3d::kBandUnset;
    cross.cursor_y = view3d::kBandUnset;
    curve_shown_ = false;
    for (QLabel* handle : imgBezier) handle->hide();
    if (!Picture_world.isNull()) copy_picture(Picture_world, canvas.image);
    init_edit_buffer();
    show_canvas();
}

void AnnotationEditor::copy_picture(const QImage& from, QImage& to) {
    // Pictures of one size are copied row block by row block, without a new
    // allocation; another size makes a new picture.
    if (to.size() != from.size() || to.format() != from.format() || to.bytesPerLine() != from.bytesPerLine()) {
        to = from.copy();
        return;
    }
    // Equal size, format and row length make the two pixel blocks the same layout, so one copy of
    // the whole block is enough. bits() first detaches the target if it shares its pixels with
    // another QImage, so that other image is not changed.
    std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
}

void AnnotationEditor::update_undo_menu() {
    menu_annotate_edit_undo->setEnabled(ring.can_undo());
    menu_annotate_edit_redo->setEnabled(ring.can_redo());
}

// Starts the undo history again with the present canvas in buffer 0. Buffers are reallocated only
// when the picture's size or format has changed, and all are whitened so that no earlier picture
// remains in them.
void AnnotationEditor::init_edit_buffer() {
    for (QImage& buffer : Picture_buffer) {
        if (buffer.size() != canvas.image.size() || buffer.format() != canvas.image.format()) {
            buffer = QImage(canvas.image.size(), canvas.image.format());
        }
        buffer.fill(Qt::white);
    }
    ring.clear();
    copy_picture(canvas.image, Picture_buffer[0]);
    update_undo_menu();
}

// Records the present canvas as an undo state: the ring picks the buffer number and the pixels are
// copied there. The ring only does the counting; the pictures are in Picture_buffer, so each
// store() must be followed by its copy.
void AnnotationEditor::SetImageBuffer() {
    try {
        const std::int32_t buffer = ring.store();
        copy_picture(canvas.image, Picture_buffer[static_cast<std::size_t>(buffer)]);
        update_undo_menu();
    } catch (const std::exception&) {
        tell("An error occurred while saving the current image");
    }
}

void AnnotationEditor::menu_annotate_edit_undo_Click() { take_ring_step(&AnnotationUndoRing::undo); }

void AnnotationEditor::menu_annotate_edit_redo_Click() { take_ring_step(&AnnotationUndoRing::redo); }

// Undo and redo differ only in the ring method passed in. That method returns the buffer to show,
// or a negative number when there is no step, in which case canvas and menu stay untouched. The
// buffer is copied into the canvas, so later drawing does not alter the stored state.
void AnnotationEditor::take_ring_step(std::int32_t (AnnotationUndoRing::*step)()) {
    try {
        const std::int32_t buffer = (ring.*step)();
        if (buffer < 0) return;
        copy_picture(Picture_buffer[static_cast<std::size_t>(buffer)], canvas.image);
        update_undo_menu();
        show_canvas();
    } catch (const std::exception& e) {
        tell(std::string("An error occurred : ") + e.what());
    }
}

// Panel 0 holds the message, panel 1 the position and panel 2 the drag size. A clear request
// empties all three and ignores the other arguments.
void AnnotationEditor::UpdateStatusBar(std::int32_t intInfo, double X, double Y, std::int16_t intPercentage,
                                       bool blnClear) {
    try {
        if (blnClear) {
            for (QLabel* panel : StatusBar_paint_panels) panel->clear();
            return;
        }
        PaintStatusContext context;
        context.tool = paint.tool;
        context.dragging = paint.drawing != 0;
        context.text_box_shown = text_box_shown_;
        context.polygon_open = paint.polygon_open != 0;
        context.curve_shown = curve_shown_;
        // The text now on the panel is passed in along with the tool state, so the new text can
        // depend on what is already shown.
        const std::string text = paint_status_text(intInfo, context, intPercentage,
                                                   StatusBar_paint_panels[0]->text().toStdString());
        StatusBar_paint_panels[0]->setText(QString::fromStdString(text));
        // A nonzero intInfo is a message of its own, so position and size are blanked rather than
        // left stale beside it.
        if (intInfo != 0) {
            StatusBar_paint_panels[1]->clear();
            StatusBar_paint_panels[2]->clear();
        } else if (paint.drawing != 0 && shows_drag_size(paint.tool)) {
            // The size is a signed difference of the drag's corners: from (10, 20) to (110, 70) it
            // reads 100x50, and dragging left or up makes a part negative. Panel 1 is not written
            // here, so it keeps the position shown before.
            StatusBar_paint_panels[2]->setText(QString::fromStdString(base::CStr_integer(paint.x2 - paint.x1) + "x" +
                                                                      base::CStr_integer(paint.y2 - paint.y1)));
        } else {
            StatusBar_paint_panels[1]->setText(
                QString::fromStdString(base::CStr(X) + "," + base::CStr(Y)));
            StatusBar_paint_panels[2]->clear();
        }
    } catch (const std::exception& e) {
        tell(std::string("an error occurred in the paint routine: ") + e.what());
    }
}

void AnnotationEditor::menu_annotate_file_save_Click() {
    // Held for the whole method, on the cancelled path too, since the file dialog may change the
    // current folder.
    Module_QORVBUtils::CurrentFolderGuard folder;
    std::string name = "*.bmp";
    std::int32_t cancelled = 0;
    Module_API_utilities::save_file_dialog(name, "bmp", "Image Files (*.bmp)|*.bmp", "Select the file to create",
                                           cancelled);
    if (cancelled == 0 && !name.empty()) {
        std::string extension = Module_QORVBUtils::file_extension(name);
        if (extension.empty()) extension = "bmp";
        // Both files share folder and base name and differ only in extension: choosing view.jpg
        // writes view.jpg and view.vpt. A name without an extension gets bmp.
        const std::string stem = Module_QORVBUtils::folder_of_path(name) + Module_QORVBUtils::file_base_name(name);
        const std::string image_path = stem + "." + extension;
        const std::string viewpoint_path = stem + ".vpt";
        const std::string upper = base::UCase(extension);
        try {
            std::string image_bytes;
            // The extension decides the encoding, compared in upper case so that jpg and JPG are
            // treated alike.
            if (upper == "JPG" || upper == "JPEG") {
                QByteArray jpeg;
                QBuffer buffer(&jpeg);
                buffer.open(QIODevice::WriteOnly);
                if (!canvas.image.save(&buffer, "JPG", view3d::kSnapshotJpegQuality))
                    throw std::runtime_error("the picture could not be encoded as JPEG");
                image_bytes.assign(jpeg.constData(), static_cast<std::size_t>(jpeg.size()));
            } else {
                const std::vector<std::uint8_t> bmp = view3d::bmp24_of(canvas.image);
                image_bytes.assign(reinterpret_cast<const char*>(bmp.data()), bmp.size());
            }
            // The picture bytes and the viewpoint text are both complete before either file is
            // opened for writing, so a failure in encoding reaches the catch block with nothing on
            // disk begun.
            const std::string viewpoint = modelfiles::viewpoint_text();
            // The picture and its viewpoint are replaced together or not at all.
            base::AtomicFile picture_file{std::filesystem::path(image_path)};
            base::AtomicFile viewpoint_file{std::filesystem::path(viewpoint_path)};
            picture_file.stream().write(image_bytes.data(), static_cast<std::streamsize>(image_bytes.size()));
            viewpoint_file.stream() << viewpoint;
            base::commit_together(picture_file, viewpoint_file);
            tell("Image export complete");
        } catch (const std::exception& e) {
            tell(std::string("An error occurred while writing the image file: ") + e.what());
        }
    }
    // Reached after a save, a failure or a cancelled dialog alike, so the pointers are restored in
    // each case.
    setCursor(Qt::CrossCursor);
    if (reset_main_pointer) reset_main_pointer();
}

// ---- the action-code entry -------------------------------------------------------------
//
//   -1       leave the editor (nothing else)
//   0        New; when this call opened the editor, the action scale becomes the
//            canvas width / X (an X not above 0 leaves it)
//   1, 2     tool button Index clicked, double-clicked
//   4        brush shape Index
//   5, 6     dot-size, fill-type panel pressed at the scaled point
//   7        canvas double-clicked
//   8-10     canvas button down, move, up (left button, Shift) at the scaled point
//   11-13    curve handle Index button down, move, up at the scaled point
//   14-17    text box double-clicked, key Index down, text chstr and key Index up,
//            focus lost
//   18       palette colour Index pressed with the button in Shift
//   19       foreground colour set to the colour number Index
//   20       fill colour through the colour dialog
//   100, 101 Undo, Redo
// Any other code only opens the editor. A code that opens the editor leaves the
// tool palette and the colour bar disabled for the driver.
void AnnotationEditor::set_annotation_state(std::int32_t iAct, std::int32_t Index, std::int16_t Shift, double X,
                                            double Y, const std::string& chstr) {
    if (iAct == -1) {
        if (exit_editor) exit_editor();
        return;
    }
    bool opened_now = false;
    if (!annotation_active) {
        // The callback is expected to lead to open(), which sets annotation_active. If it is unset
        // or does not open the editor, the code is dropped, because the handlers below need a
        // picture.
        if (open_editor) open_editor();
        if (!annotation_active) return;
        // Must follow the callback, because open() enables both frames.
        Frame_Tools->setEnabled(false);
        Frame_Color->setEnabled(false);
        opened_now = true;
    }
    // The scale is read before the switch, so a new one set by code 0 first applies to the next
    // call. With a canvas 800 wide and X = 1600 it becomes 0.5, and a later X of 400 lands on
    // pixel 200. The same factor serves both axes.
    const double s = action_scale;
    const double sx = X * s, sy = Y * s;
    // Guards the array lookups in the handlers: Index comes from the caller and is tested at both
    // ends. A code with an index out of range does nothing.
    const auto index_in = [Index](std::int32_t last) { return Index >= 0 && Index <= last; };
    switch (iAct) {
    case 0:
        if (!opened_now)
            menu_annotate_file_new_Click();
        else if (X > 0.0)
            action_scale = static_cast<float>(canvas.width() / X);
        break;
    case 1:
        if (index_in(PaintTool::kLastCode)) {
            // setChecked() does not emit clicked, so the click handler is called separately. Some
            // entries of optTools may be null, and the handler still runs for those.
            if (QToolButton* button = optTools[static_cast<std::size_t>(Index)]) button->setChecked(true);
            optTools_Click(Index);
        }
        break;
    case 2:
        if (index_in(PaintTool::kLastCode)) optTools_DblClick(Index);
        break;
    case 4:
        if (index_in(9)) imgBrush_Click(Index);
        break;
    case 5: fraOptDot_MouseDown(1, 0, sx, sy); break;
    case 6: fraOptFill_MouseDown(1, 0, sx, sy); break;
    case 7: Picture_save_DblClick(); break;
    case 8: Picture_save_MouseDown(1, Shift, sx, sy); break;
    case 9: Picture_save_MouseMove(1, Shift, sx, sy); break;
    case 10: Picture_save_MouseUp(1, Shift, sx, sy); break;
    case 11:
        if (index_in(3)) imgBezier_MouseDown(Index, 1, Shift, sx, sy);
        break;
    case 12:
        if (index_in(3)) imgBezier_MouseMove(Index, 1, Shift, sx, sy);
        break;
    case 13:
        if (index_in(3)) imgBezier_MouseUp(Index, 1, Shift, sx, sy);
        break;
    case 14: txtText_DblClick(); break;
    case 15: txtText_KeyDown(static_cast<std::int16_t>(Index), Shift); break;
    case 16:
        // The text goes in before the key-up handler runs, matching real typing, where the line
        // edit already holds the new character when the key is released.
        txtText->setText(QString::fromStdString(chstr));
        txtText_KeyUp(static_cast<std::int16_t>(Index), Shift);
        break;
    case 17: txtText_LostFocus(); break;
    case 18:
        // For this code Shift carries the mouse button, so it goes into the button argument and
        // the modifier argument is 0.
        if (index_in(25)) lblColor_MouseDown(Index, Shift, 0, sx, sy);
        break;
    case 19:
        // 0xFFFFFF is the largest colour number, with red, green and blue all 255.
        if (index_in(0xFFFFFF)) {
            // The pending shape is redrawn on both sides of the colour change. In exclusive-or
            // mode the first drawing removes the shape in the old colour and the second puts it
            // back in the new one. Dropping either would leave a wrong trace on the canvas.
            redraw_pending_shape();
            set_fore_colour(static_cast<std::uint32_t>(Index));
            set_xor_foreground_pen();
            redraw_pending_shape();
        }
        break;
    case 20: lblFillColor_Click(); break;
    case 100: menu_annotate_edit_undo_Click(); break;
    case 101: menu_annotate_edit_redo_Click(); break;
    default: break;
    }
}

// ---- events of the controls -------------------------------------------------------------

bool AnnotationEditor::eventFilter(QObject* watched, QEvent* event) {
    // The picture widget is a plain QWidget, so its painting is done here. Returning true ends the
    // event, as there is nothing left for the widget to draw.
    if (watched == Picture_save && event->type() == QEvent::Paint) {
        QPainter p(Picture_save);
        paint_canvas(p, static_cast<QPaintEvent*>(event)->rect());
        return true;
    }
    if (watched == Picture_save && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key makes Qt send repeated releases; skipping them leaves one key-up for the real
        // release.
        if (!key->isAutoRepeat()) Picture_save_KeyUp(vb_key(key->key()), vb_shift(key->modifiers()));
        return false;
    }
    if (watched == txtText) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Runs before the line edit sees the key, and again for each repeat while it is held.
            // Returning false then lets the line edit insert the character.
            txtText_KeyDown(vb_key(key->key()), vb_shift(key->modifiers()));
            return false;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat()) txtText_KeyUp(vb_key(key->key()), vb_shift(key->modifiers()));
            return false;
        }
        // Consumed, so the line edit does not also select a word as it normally does on a double
        // click.
        case QEvent::MouseButtonDblClick: txtText_DblClick(); return true;
        case QEvent::FocusOut: txtText_LostFocus(); return false;
        default: return false;
        }
    }
    if (mouse_event(watched, event)) return true;
    return QWidget::eventFilter(watched, event);
}

bool AnnotationEditor::mouse_event(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF at = mouse->position();
    const std::int16_t shift = vb_shift(mouse->modifiers());
    // A press or release names the button that changed, but for a move Qt reports none, so moves
    // use the set held down. On release the held set no longer contains the released button, which
    // is why that case uses pressed.
    const std::int16_t pressed = vb_button(mouse->button());
    const std::int16_t held = vb_button(mouse->buttons());
    if (watched == Picture_save) {
        switch (type) {
        // Qt sends the second press of a double click as MouseButtonDblClick, so the canvas sees
        // down, up, double click, up, with only one down.
        case QEvent::MouseButtonPress: Picture_save_MouseDown(pressed, shift, at.x(), at.y()); break;
        case QEvent::MouseMove: Picture_save_MouseMove(held, shift, at.x(), at.y()); break;
        case QEvent::MouseButtonRelease: Picture_save_MouseUp(pressed, shift, at.x(), at.y()); break;
        default: Picture_save_DblClick(); break;
        }
        return true;
    }
    for (std::size_t i = 0; i < imgBezier.size(); ++i) {
        if (watched != imgBezier[i]) continue;
        const auto index = static_cast<std::int32_t>(i);
        switch (type) {
        // The position is relative to the handle, not to the canvas.
        case QEvent::MouseButtonPress: imgBezier_MouseDown(index, pressed, shift, at.x(), at.y()); break;
        case QEvent::MouseMove: imgBezier_MouseMove(index, held, shift, at.x(), at.y()); break;
        case QEvent::MouseButtonRelease: imgBezier_MouseUp(index, pressed, shift, at.x(), at.y()); break;
        default: break;
        }
        return true;
    }
    // The option panels and the palette work in twips, unlike the canvas and curve handles, which
    // take pixels, so the position is converted first.
    if (watched == fraOptDot && type == QEvent::MouseButtonPress) {
        fraOptDot_MouseDown(pressed, shift, twips_x(at.x()), twips_y(at.y()));
        return true;
    }
    if (watched == fraOptFill && type == QEvent::MouseButtonPress) {
        fraOptFill_MouseDown(pressed, shift, twips_x(at.x()), twips_y(at.y()));
        return true;
    }
    for (std::size_t i = 0; i < imgBrush.size(); ++i) {
        if (watched == imgBrush[i] && type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            imgBrush_Click(static_cast<std::int32_t>(i));
            return true;
        }
    }
    // Once a button goes down on a colour, Qt keeps sending moves to that same label until
    // release, even with the pointer elsewhere. Releases and double clicks are consumed without
    // action.
    for (std::size_t i = 0; i < lblColor.size(); ++i) {
        if (watched != lblColor[i]) continue;
        if (type == QEvent::MouseButtonPress)
            lblColor_MouseDown(static_cast<std::int32_t>(i), pressed, shift, twips_x(at.x()), twips_y(at.y()));
        else if (type == QEvent::MouseMove)
            lblColor_MouseMove(static_cast<std::int32_t>(i));
        return true;
    }
    if (watched == lblForeColor && type == QEvent::MouseButtonDblClick) {
        lblForeColor_DblClick();
        return true;
    }
    if (watched == lblFillColor && type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
        lblFillColor_Click();
        return true;
    }
    for (std::size_t i = 0; i < optTools.size(); ++i) {
        // Some tool slots have no button. Returning false after the handler lets the button
        // process the double click as usual.
        if (optTools[i] != nullptr && watched == optTools[i] && type == QEvent::MouseButtonDblClick) {
            optTools_DblClick(static_cast<std::int32_t>(i));
            return false;
        }
    }
    return false;
}

// update() only schedules a paint, and Qt merges several requests into one, so this can be called
// after each change at little cost.
void AnnotationEditor::show_canvas() { Picture_save->update(); }

void AnnotationEditor::paint_canvas(QPainter& painter, const QRect& area) const {
    // Source and target are the same rectangle, so only the exposed part is copied, pixel for
    // pixel, without scaling.
    painter.drawImage(area.topLeft(), canvas.image, area);
}
