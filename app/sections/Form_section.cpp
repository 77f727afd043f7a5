/*
 * Builds and runs the section window and leads the windows that depend on it, the plan and the
 * slave section. Its controls write into shared state, mainly the section definition, and then ask
 * for a repaint or, where the proportions or zoom change, for a full resize_form. That layout
 * writes back into the boxes and pan bars under a filling flag, which keeps the change handlers
 * from answering it. Mouse events pass through eventFilter to the press, move and release
 * handlers, which work together through MouseAction and the Drag fields. The free functions at the
 * end find or create windows by kind.
 */
#include "app/sections/Form_section.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <filesystem>

#include "app/graphics/Module_OpenGL_utils.h"
#include "app/scene/ModelState.h"
#include "app/scene/SceneDrawState.h"
#include "app/scene/SectionState.h"
#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "app/sections/Form_drillhole_data_display.h"
#include "app/sections/Form_plan.h"
#include "app/sections/Form_section_digitise.h"
#include "app/sections/Form_slave_section.h"
#include "app/sections/OpenGL_section_start.h"
#include "app/sections/SectionFile.h"
#include "app/sections/SectionImageFiles.h"
#include "app/sections/SectionWindowGeometry.h"
#include "app/sections/SectionWindowParts.h"
#include "app/sections/SectionsHost.h"
#include "app/view3d/BmpExportPrompts.h"
#include "app/view3d/OpenGL_section_paint.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewPointer.h"
#include "base/BasicNumbers.h"
#include "base/FileBytes.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace sections {

namespace {

// Design size of the window: 11200 x 4920 twips.
constexpr int kDesignWidth = 11200 / 15;
// At 15 twips to the pixel the integer divisions drop the remainder, so the window starts at 746
// by 328 pixels.
constexpr int kDesignHeight = 4920 / 15;
constexpr int kResizeDelayMs = 250;
constexpr const char* kSectionFilter = "Section Files (*.sct)|*.sct|All files (*.*)|*.*";

bool filling() { return program::state().controls_filling != program::kFalse; }

// When frame is given it receives the frame around the caption and box, so that the caller can
// name it or watch it. The toolbar owns that frame and its contents.
QLineEdit* add_box(QToolBar* bar, const char* name, const char* label, const char* tip, QFrame** frame = nullptr) {
    // Each caption and box is one item of the toolbar, so that a narrow window
    // moves the last ones into the toolbar's extension menu.
    auto* pair = new QFrame(bar);
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(4, 2, 2, 2);
    auto* box = new QLineEdit(pair);
    box->setObjectName(name);
    box->setToolTip(tip);
    box->setFixedWidth(56);
    row->addWidget(new QLabel(label, pair));
    row->addWidget(box);
    bar->addWidget(pair);
    if (frame != nullptr) *frame = pair;
    return box;
}

// The initial name of the section file dialogs: "*.sct" in the model's folder.
std::string section_dialog_name() {
    const std::string model = modelfiles::model_file_state().current_model_path;
    if (model.empty()) return "*.sct";
    return (std::filesystem::path(model).parent_path() / "*.sct").string();
}

} // namespace

Form_section::Form_section(QWidget* parent) : view3d::SectionViewWindow(OpenGL::kSectionWindow, parent) {
    setObjectName("Form_section");
    setWindowTitle("Section display");
    // The controls must exist first: resize_form fills them, and both it and resizeEvent use
    // Timer_resize.
    build_controls();
    resize(kDesignWidth, kDesignHeight);

    // Load: laid out, no action, the digitising window and its activity off.
    view3d::view_interaction().section_pointer_stale = false;
    DigitisingState& ds = digitising_state();
    section_windows().digitise_open = digitise_window() != nullptr;
    ds.digitising_active = 0;
    section_windows().section_cursor_shown = false;
    // If the section cannot be laid out yet, this returns at once and the window keeps its design
    // size.
    resize_form();
}

// The companions are looked up here instead of being kept as pointers, so one that no longer
// exists gives null and is skipped.
Form_section::~Form_section() {
    // The companions close with the window.
    if (Form_plan* plan = plan_window()) delete plan;
    if (Form_slave_section* slave = slave_section_window()) delete slave;
    if (Form_section_digitise* digitise = digitise_window()) digitise->close();
    close_drillhole_data();
    SectionWindowsState& w = section_windows();
    w.section_select = kSelectNone;
    digitising_state().digitising_active = 0;
    // The optional host callback comes last, when the companions have been dealt with and the
    // selection and digitising state are reset.
    if (sections_host().section_closed) sections_host().section_closed();
}

void Form_section::build_controls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    menu_bar = new QMenuBar(this);
    menu_bar->setObjectName("menu_bar");
    QMenu* file = menu_bar->addMenu("File");
    menu_save_section = file->addAction("Save Section");
    menu_save_section->setObjectName("menu_save_section");
    menu_read_section = file->addAction("Read Section");
    menu_read_section->setObjectName("menu_read_section");
    connect(menu_save_section, &QAction::triggered, this, [this] { menu_save_section_Click(); });
    connect(menu_read_section, &QAction::triggered, this, [this] { menu_read_section_Click(); });
    QMenu* edit = menu_bar->addMenu("Edit");
    const char* copies[] = {"Copy", "Save Bitmap", "Save Inverted image Bitmap"};
    // The index is what tells the commands apart later: menu_copy_Click treats 0 as the clipboard
    // copy and 2 as the inverted image. Reordering the texts here alone would swap the commands.
    for (int i = 0; i < 3; ++i) {
        menu_copy[static_cast<std::size_t>(i)] = edit->addAction(copies[i]);
        connect(menu_copy[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] { menu_copy_Click(i); });
    }
    QMenu* display = menu_bar->addMenu("Display");
    const char* shows[] = {"Section plane", "Slave Section", "Plan View", "Inversion model section"};
    for (int i = 0; i < 4; ++i) {
        QAction* a = display->addAction(shows[i]);
        // The first three entries carry a check mark. The fourth does not, and it is hidden after
        // the loop.
        a->setCheckable(i < 3);
        menu_display_section[static_cast<std::size_t>(i)] = a;
        // The check mark is the handler's to set.
        connect(a, &QAction::triggered, this, [this, i, a] {
            // Qt has already flipped the mark of a checkable action when triggered arrives.
            // Flipping it back gives the handler the old state, which its "Section plane" case
            // inverts itself; without this the two flips would cancel out.
            if (a->isCheckable()) a->setChecked(!a->isChecked());
            menu_display_section_Click(i);
        });
    }
    menu_display_section[3]->setVisible(false);
    menu_section = menu_bar->addAction("Define section");
    menu_section->setObjectName("menu_section");
    connect(menu_section, &QAction::triggered, this, [] {
        std::int16_t mode = OpenGL::kSectionStartExisting;
        OpenGL::start_section_view(mode);
    });
    QMenu* digitise = menu_bar->addMenu("Start Digitising");
    digitise->setObjectName("menu_digitise");
    const char* modes[] = {"Point", "Surface"};
    for (int i = 0; i < 2; ++i) {
        menu_digitise_action[static_cast<std::size_t>(i)] = digitise->addAction(modes[i]);
        connect(menu_digitise_action[static_cast<std::size_t>(i)], &QAction::triggered, this,
                [this, i] { menu_digitise_action_Click(i); });
    }
    layout->setMenuBar(menu_bar);

    Toolbar_buttons = new QToolBar(this);
    Toolbar_buttons->setObjectName("Toolbar_buttons");
    struct ButtonText {
        const char* key;
        const char* tip;
    };
    // Row key - 1 belongs to button key, so the rows must stay in the order of the button
    // constants, which have to run from 1 without gaps.
    const ButtonText texts[] = {
        {"Select", "Select"},
        {"Show View", "Click on this button to show the current section view in the Orvelle"},
        {"Zoom Out", "Click to zoom in"},
        {"Zoom In", "Click to zoom out"},
        {"Pan", "Click to pan"},
        {"Identify", "Click to identify an object in the display"},
        {"Show Plan", "Click on this button to display the plan view"},
        {"Slave section", "Click on this button to display the slave section view"},
    };
    for (int key = kButtonSelect; key <= kButtonSlaveSection; ++key) {
        QAction* a = Toolbar_buttons->addAction(texts[key - 1].key);
        a->setObjectName(texts[key - 1].key);
        a->setToolTip(texts[key - 1].tip);
        // Select and the range from zoom out to identify are tools that stay pressed; the other
        // buttons act once. The range test relies on those constants being consecutive, and
        // press_only lists the same five keys, so a new tool has to be added in both places.
        const bool grouped = key == kButtonSelect || (key >= kButtonZoomOut && key <= kButtonIdentify);
        a->setCheckable(grouped);
        // The button is stored under the key itself, not under key - 1 as its text is.
        buttons[static_cast<std::size_t>(key)] = a;
        connect(a, &QAction::triggered, this, [this, key] { Toolbar_buttons_ButtonClick(key); });
    }
    buttons[kButtonSelect]->setChecked(true);
    layout->addWidget(Toolbar_buttons);

    Toolbar_section = new QToolBar(this);
    Toolbar_section->setObjectName("Toolbar_section");
    // The frame of this first pair is kept as Frame_toolbar, which gets the event filter further
    // down.
    Text_section_left = add_box(Toolbar_section, "Text_section_left", "Left",
                                "Section thickness to the left of the section line", &Frame_toolbar);
    Frame_toolbar->setObjectName("Frame_toolbar");
    Text_section_right = add_box(Toolbar_section, "Text_section_right", "Right",
                                 "Section thickness to the right of the section line");
    Text_section_step =
        add_box(Toolbar_section, "Text_section_step", "Step", "Distance between consecutive sections");
    Text_section_stretch =
        add_box(Toolbar_section, "Text_section_stretch", "V:H", "Distance between consecutive sections");
    Text_section_zoom =
        add_box(Toolbar_section, "Text_section_zoom", "Zoom", "Distance between consecutive sections");
    Text_section_clip =
        add_box(Toolbar_section, "Text_section_clip", "Clip",
                "Enter a positive value to use to restrict thickness of surfaces when displayed in the section");
    layout->addWidget(Toolbar_section);
    connect(Text_section_left, &QLineEdit::textChanged, this, [this] { Text_section_left_Change(); });
    connect(Text_section_right, &QLineEdit::textChanged, this, [this] { Text_section_right_Change(); });
    connect(Text_section_step, &QLineEdit::textChanged, this, [this] { Text_section_step_Change(); });
    connect(Text_section_stretch, &QLineEdit::textChanged, this, [this] { Text_section_stretch_Change(); });
    connect(Text_section_zoom, &QLineEdit::textChanged, this, [this] { Text_section_zoom_Change(); });
    connect(Text_section_clip, &QLineEdit::textChanged, this, [this] { Text_section_clip_Change(); });

    // The drawing area with the pan bars below and left of the narrow right-hand
    // bar that holds the section's step bar at its foot.
    const SectionDrawingArea area = add_section_drawing_area(this, view_, layout);
    VScroll_pan = area.VScroll_pan;
    HScroll_pan = area.HScroll_pan;
    StatusBar_section = area.StatusBar_section;
    VScroll_section = area.VScroll_section;
    connect(VScroll_section, &QScrollBar::valueChanged, this, [this] { VScroll_section_Change(); });
    connect(HScroll_pan, &QScrollBar::valueChanged, this, [this] { HScroll_pan_Change(); });
    connect(VScroll_pan, &QScrollBar::valueChanged, this, [this] { VScroll_pan_Change(); });

    StatusBar_coords = make_coords_status_bar(this, panels);
    layout->addWidget(StatusBar_coords);

    Timer_resize = new QTimer(this);
    Timer_resize->setObjectName("Timer_resize");
    // As the timer repeats, Timer_resize_Timer has to stop it before it lays out the window.
    Timer_resize->setSingleShot(false);
    Timer_resize->setInterval(kResizeDelayMs);
    connect(Timer_resize, &QTimer::timeout, this, [this] { Timer_resize_Timer(); });

    // The window previews keys and watches the mouse over its bars.
    view_->installEventFilter(this);
    // Without mouse tracking Qt would report moves over these bars only while a button is held,
    // and the filter would miss the pointer crossing them.
    for (QWidget* w : std::initializer_list<QWidget*>{Toolbar_buttons, Toolbar_section, Frame_toolbar,
                                                      StatusBar_coords, StatusBar_section}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // With the filter on the boxes, section_key_down is offered each key before the focused box
    // uses it as text input.
    for (QLineEdit* box : {Text_section_left, Text_section_right, Text_section_step, Text_section_stretch,
                           Text_section_zoom, Text_section_clip})
        box->installEventFilter(this);
    for (QScrollBar* bar : {VScroll_section, HScroll_pan, VScroll_pan}) bar->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    // A click or the Tab key can give the view the focus, so that it receives key presses.
    view_->setFocusPolicy(Qt::StrongFocus);
}

void Form_section::resize_form() {
    SectionDefinition& sd = section_definition();
    // This return comes before laying_out_ is set and before the timer is stopped, so nothing has
    // to be undone.
    if (!section_can_be_laid_out(sd)) return;
    Timer_resize->stop();
    // The resize below causes a resize event; while this is set, resizeEvent ignores it instead of
    // starting the timer for another layout.
    laying_out_ = true;
    try {
        // At zoom 1 or less, or with a NaN, the section is reset. zoomed is worked out afterwards,
        // so it follows the values the reset left behind.
        if (!(sd.Zoom > 1.0f)) reset_to_whole_box(sd);
        const bool zoomed = sd.Zoom > 1.0f;
        // Showing or hiding the pan bars changes the room left for the view. It therefore has to
        // happen before the layout is activated and chrome is measured, or the window would come
        // out wrong by the width of a bar.
        HScroll_pan->setVisible(zoomed);
        VScroll_pan->setVisible(zoomed);
        layout()->activate();
        const QSize chrome = size() - view_->size();
        const double W0 = view_->width(), H0 = view_->height();
        // e is the width over the height wanted on screen, with the vertical stretch included. A
        // length of 1000 and a height of 250 give 4, and a VerticalRatio of 2 halves that to 2,
        // which makes the picture twice as tall for the same width.
        const double e = sd.VisibleLength / sd.VisibleHeight / sd.VerticalRatio;
        double w = 0.0, h = 0.0;
        if (drawing_area_size(W0, H0, e, w, h)) {
            const int iw = static_cast<int>(base::Round(w)), ih = static_cast<int>(base::Round(h));
            // chrome is added back so that the view itself, not the whole window, gets the fitted
            // size.
            resize(iw + chrome.width(), ih + chrome.height());
            SectionWindowsState::DrawingArea& area = section_windows().section_area;
            // Converted from logical to device pixels and narrowed to 16 bits.
            area.width = static_cast<std::int16_t>(iw * devicePixelRatioF());
            area.height = static_cast<std::int16_t>(ih * devicePixelRatioF());
            area.bottom_offset = 0;

            {
                // Setting text or a check mark emits signals. The filling state marks these
                // changes as the program's own, so rounded values such as 12 for 12.4 are not read
                // back into the definition.
                const program::FillingScope quiet;
                Text_section_left->setText(QString::fromStdString(base::Format(sd.LeftThickness, "0")));
                Text_section_right->setText(QString::fromStdString(base::Format(sd.RightThickness, "0")));
                Text_section_step->setText(QString::fromStdString(base::Format(sd.SectionStep, "0")));
                Text_section_zoom->setText(QString::fromStdString(base::Format(sd.Zoom, "0.000")));
                double shown = 0.0;
                // The box is left alone while it already shows the ratio to within 0.01. Typing in
                // it leads here through Text_section_stretch_Change, and setText would turn "2.5"
                // into "2.500" and move the text cursor to the end in the middle of the entry.
                if (!box_number(Text_section_stretch, shown) || std::abs(shown - sd.VerticalRatio) > 0.01)
                    Text_section_stretch->setText(QString::fromStdString(base::Format(sd.VerticalRatio, "0.000")));
                menu_display_section[0]->setChecked(sd.SectionPlaneShown != 0);
                Text_section_clip->setText(QString::fromStdString(
                    base::Format(view3d::scene_draw_state().section.half_thickness, "0.000")));
                if (zoomed) fill_pan_bars();
            }
            // The plan follows after the section because its own resize_form takes over the width
            // of the section's view. The slave section is handed the new size directly.
            if (Form_plan* plan = plan_window()) plan->resize_form();
            if (Form_slave_section* slave = slave_section_window()) slave->follow_section(QSize(iw, ih));
        }
    } catch (const std::exception&) {
        // A failure skips to the last step without a message.
    }
    // Cleared outright, whatever happened above, so that the handlers respond to the user again. A
    // caller that wants the filling state must therefore set it after this call, not around it.
    program::state().controls_filling = program::kFalse;
    Timer_resize->stop();
    // Reached after an exception as well; if laying_out_ stayed set, later resize events would be
    // ignored for good.
    laying_out_ = false;
    repaint_everything();
}

// Callers hold a FillingScope around this. Otherwise each setValue would reach the pan handlers,
// which would convert the whole-number bar position back and overwrite the exact offset.
void Form_section::fill_pan_bars() {
    const SectionDefinition& sd = section_definition();
    HScroll_pan->setValue(pan_bar_along(sd));
    VScroll_pan->setValue(pan_bar_up(sd));
}

// The qualified name picks the free function; without sections:: the method would call itself
// without end.
void Form_section::read_section(const std::string& path, std::int32_t& ierr) { sections::read_section(path, ierr); }

void Form_section::resizeEvent(QResizeEvent* event) {
    view3d::SectionViewWindow::resizeEvent(event);
    if (laying_out_) return;
    // Restarting the timer on each event puts the layout off until the size has been still for 250
    // ms, so a drag of the window frame does not lay out and repaint at each step.
    Timer_resize->stop();
    Timer_resize->start();
}

void Form_section::Timer_resize_Timer() {
    Timer_resize->stop();
    resize_form();
}

// Keys are offered to the step bar and the two pan bars first, then mouse events to the three
// handlers. Whatever neither takes goes on to the base class, while returning true keeps the event
// from the watched widget.
bool Form_section::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        section_key_down(static_cast<QKeyEvent*>(event)->key(), VScroll_section, HScroll_pan, VScroll_pan))
        return true;
    const ViewMouseHandlers mouse{[this](double x, double y, int button, int shift) { section_mouse_down(x, y, button, shift); },
                                  [this](double x, double y) { section_mouse_move(x, y); },
                                  [this](double x, double y) { section_mouse_up(x, y); }};
    if (view_mouse_event(watched, view_, event, mouse, view3d::view_interaction().section_pointer_stale)) return true;
    return view3d::SectionViewWindow::eventFilter(watched, event);
}

void Form_section::set_action_pointer() {
    using view3d::ViewPointer;
    switch (MouseAction) {
    case kActionZoomOut: view_->setCursor(view3d::view_cursor(ViewPointer::ZoomOut)); break;
    case kActionZoomIn: view_->setCursor(view3d::view_cursor(ViewPointer::ZoomIn)); break;
    case kActionPan: view_->setCursor(view3d::view_cursor(ViewPointer::Pan)); break;
    default: {
        const view3d::ViewInteraction& vi = view3d::view_interaction();
        // The question mark needs both the identify mode and its section flag; either one alone
        // gives the crosshair.
        const bool identify = vi.mouse_mode == view3d::kModeIdentify && vi.section_identify;
        view_->setCursor(view3d::view_cursor(identify ? ViewPointer::ArrowQuestion : ViewPointer::Crosshair));
    }
    }
}

// Passing each key through setChecked also presses the clicked button again if the click had just
// released it. setChecked does not emit triggered, so Toolbar_buttons_ButtonClick is not entered a
// second time.
void Form_section::press_only(int key) {
    for (int k : {static_cast<int>(kButtonSelect), static_cast<int>(kButtonZoomOut), static_cast<int>(kButtonZoomIn),
                  static_cast<int>(kButtonPan), static_cast<int>(kButtonIdentify)})
        buttons[static_cast<std::size_t>(k)]->setChecked(k == key);
}

// Ends a zoom or pan tool from within the program. The cursor is only marked stale here, and the
// next mouse move chooses the new one from the cleared MouseAction.
void Form_section::leave_action() {
    press_only(kButtonSelect);
    view3d::view_interaction().section_pointer_stale = true;
    MouseAction = kActionNone;
}

// The coordinates are refreshed on each move, also during a drag. After that a move either places
// the cursor location, when no tool is active, or continues the drag begun by section_mouse_down.
void Form_section::section_mouse_move(double x, double y) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    if (vi.section_pointer_stale) set_action_pointer();
    vi.pointer_window = OpenGL::kSectionWindow;
    const SectionDefinition& sd = section_definition();
    const std::array<double, 3> model = section_window_to_model(sd, view_->width(), view_->height(), x, y);
    CursorModelX = model[0], CursorModelY = model[1], CursorModelZ = model[2];
    show_coords(panels, model);
    if (MouseAction == kActionNone) {
        move_cursor_location(x, y, model);
        return;
    }
    if (!Dragging) return;
    // -99999 in both fields means that the mouse has not moved since the press. The first move
    // only records the position and, for a zoom tool, starts the rubber band; panning begins with
    // a later move.
    if (DragLastX == -99999.0 && DragLastY == -99999.0) {
        DragLastX = x, DragLastY = y;
        if (MouseAction != kActionPan)
            view_->set_rubber_band(QRect(QPoint(static_cast<int>(DragStartX), static_cast<int>(DragStartY)),
                                         QPoint(static_cast<int>(x), static_cast<int>(y)))
                                       .normalized());
        return;
    }
    // Moves of up to two pixels, counted across plus down, are skipped to save repaints. From
    // (100, 100) a move to (101, 101) adds up to 2 and is ignored, while (102, 101) adds up to 3
    // and counts.
    if (std::abs(x - DragLastX) + std::abs(y - DragLastY) <= 2.0) return;
    DragLastX = x, DragLastY = y;
    if (MouseAction != kActionPan) {
        // normalized() keeps the rectangle valid when the drag goes up or to the left of its
        // start.
        view_->set_rubber_band(QRect(QPoint(static_cast<int>(DragStartX), static_cast<int>(DragStartY)),
                                     QPoint(static_cast<int>(x), static_cast<int>(y)))
                                   .normalized());
        return;
    }
    SectionDefinition& s = section_definition();
    // The shift is the whole distance from the press, applied to the offsets saved at the press,
    // so small rounding errors do not add up from move to move.
    if (pan_by_drag(s, DragStartPanAlong, DragStartPanUp, DragLastX - DragStartX, DragLastY - DragStartY,
                    view_->width(), view_->height())) {
        {
            // The bars follow the drag quietly; their handlers would otherwise write the offset
            // back and repaint once more.
            const program::FillingScope quiet;
            fill_pan_bars();
        }
        if (Form_slave_section* slave = slave_section_window()) slave->resize_form();
        repaint_everything();
    }
}

void Form_section::section_mouse_down(double x, double y, int button, int shift) {
    // With a tool active the press starts a drag, whichever button it was, and does not digitise.
    if (MouseAction > kActionNone) {
        Dragging = true;
        DragStartX = x, DragStartY = y;
        // Marks the drag as not yet moved, which section_mouse_up uses to tell a click from a
        // rectangle.
        DragLastX = DragLastY = -99999.0;
        DragStartPanAlong = section_definition().AlongOffset;
        DragStartPanUp = section_definition().UpOffset;
        return;
    }
    if (click_digitises(true)) digitise_click(OpenGL::kSectionWindow, x, y, button, shift);
}

// A release without a drag is ignored. A pan has already been applied during the moves, so only
// the zoom tools have work left here.
void Form_section::section_mouse_up(double, double) {
    if (!Dragging) return;
    view_->clear_rubber_band();
    Dragging = false;
    if (MouseAction == kActionPan) return;
    SectionDefinition& sd = section_definition();
    ZoomOutcome out;
    // If no move came since the press, the release counts as a click at the start point. Any
    // recorded move, even of one pixel, makes it a rectangle from the start to the last recorded
    // position.
    if (DragLastX == -99999.0 && DragLastY == -99999.0)
        out = zoom_by_click(sd, MouseAction, DragStartX, DragStartY, view_->width(), view_->height());
    else
        out = zoom_by_rectangle(sd, MouseAction, DragStartX, DragStartY, DragLastX, DragLastY, view_->width(),
                                view_->height());
    // The tool is left before the layout, so the toolbar already shows Select when the window is
    // repainted.
    if (out.back_to_select) leave_action();
    if (out.laid_out) resize_form();
}

void Form_section::Toolbar_buttons_ButtonClick(int key) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    switch (key) {
    case kButtonSelect:
    case kButtonShowView:
        // Select drops the tool and any unfinished drag. The arrow shows at once, and the stale
        // mark lets the next move over the view replace it with the proper cursor.
        MouseAction = kActionNone;
        view_->setCursor(Qt::ArrowCursor);
        vi.section_pointer_stale = true;
        Dragging = false;
        press_only(kButtonSelect);
        if (key == kButtonShowView) {
            show_section_in_view();
            repaint_everything();
        }
        break;
    case kButtonZoomOut:
    case kButtonZoomIn:
    case kButtonPan:
        MouseAction = key == kButtonZoomOut ? kActionZoomOut : key == kButtonZoomIn ? kActionZoomIn : kActionPan;
        Dragging = false;
        // MouseAction has to be set before this call, since the cursor is chosen from it.
        set_action_pointer();
        press_only(key);
        break;
    case kButtonIdentify:
        press_only(kButtonIdentify);
        MouseAction = kActionNone;
        // A host with its own identify command takes over; otherwise the mode and the section flag
        // are set here. Both windows' cursors are then marked stale, because the plan chooses its
        // cursor from the same two values.
        if (sections_host().identify) {
            sections_host().identify();
        } else {
            vi.mouse_mode = view3d::kModeIdentify;
            vi.section_identify = true;
        }
        vi.section_pointer_stale = vi.plan_pointer_stale = true;
        break;
    case kButtonShowPlan: show_plan_window(); break;
    case kButtonSlaveSection:
        show_slave_section_window();
        // Laying out the section again gives the slave window its size through follow_section.
        resize_form();
        break;
    default: break;
    }
}

// Aims the current 3-D view at the section: first a scale that fits it, then a pan that brings its
// centre to the origin, and last a rotation that follows the line's azimuth. Nothing is repainted
// here; the button handler does that afterwards.
void Form_section::show_section_in_view() {
    const SectionDefinition& sd = section_definition();
    view3d::ViewRecord& view = view3d::current_view();
    const view3d::WorldDisplay& w = view3d::world_display();
    const view3d::ViewSize& size = view3d::view_size();
    // l is half the height the view covers at its distance, with the field of view turned from
    // degrees to radians. A field of 90 degrees at distance 10 gives tan(45 degrees) * 10 = 10.
    const double l = std::tan(view3d::view_rendering().field_of_view * 0.017453292 / 2.0) * view.Distance;
    const double ws = w.WorldScale;
    const double tall = sd.VisibleHeight * ws * w.VerticalExaggeration;
    const double wide = ws * sd.VisibleLength;
    double scale = sd.VisibleHeight * ws != 0.0 ? l / (sd.VisibleHeight * ws / 2.0) : view.scale;
    // When the width is the tighter side it sets the scale. In an 800 by 600 view with l = 10,
    // both world factors 1, and a section 4 high and 20 long, 600 / 4 = 150 exceeds 800 / 20 = 40,
    // so the scale drops from 5 to 1.
    if (tall != 0.0 && wide != 0.0 && size.view_height / tall > size.view_width / wide) scale = l / (wide / 2.0);
    // A scale that is infinite, NaN or not positive is discarded and the view keeps the one it
    // had.
    if (std::isfinite(scale) && scale > 0.0) view.scale = static_cast<float>(scale);
    // The pan is the negated display position of the section's centre. The height also takes the
    // vertical exaggeration.
    view.PanX = static_cast<float>(-view3d::display_coordinate(w, 0, sd.CentreX));
    view.PanY = static_cast<float>(-view3d::display_coordinate(w, 1, sd.CentreY));
    view.PanZ = static_cast<float>(-view3d::display_coordinate(w, 2, sd.CentreZ) * w.VerticalExaggeration);

    namespace U = Module_OpenGL_utils;
    U::Quaternion rotation{0.0, 0.0, 0.0, 1.0};
    U::Quaternion turn{};
    U::Vector x_axis{1.0, 0.0, 0.0, 0.0};
    U::axis_angle_to_quaternion(x_axis, 3.14159265358979 / 2.0, turn);
    U::multiply_quaternions(rotation, turn, rotation, 0);
    U::Vector z_axis{0.0, 0.0, 1.0, 0.0};
    // The angle about z is 90 degrees less the azimuth: a line at azimuth 90 needs no turn, one at
    // 0 a quarter turn.
    U::axis_angle_to_quaternion(z_axis, 3.14159265358979 / 2.0 - sd.LineAzimuth * 0.017453292, turn);
    U::multiply_quaternions(rotation, turn, rotation, 0);
    view.Rotation = rotation;
    // This is the identity quaternion, which stands for no rotation, so no earlier spin is left
    // over.
    view3d::view_interaction().spin_quaternion = {0.0, 0.0, 0.0, 1.0};
}

void Form_section::VScroll_section_Change() {
    const int value = VScroll_section->value();
    // The reset to 0 further down emits valueChanged and comes back here; this test stops it from
    // stepping again.
    if (Stepping || value == 0) return;
    VScroll_section->setEnabled(false);
    Stepping = true;
    step_section(section_definition(), value);
    request_repaint_everything();
    // Back to the rest position, so that the next press of either arrow is again a change of value
    // and gives a signal.
    VScroll_section->setValue(0);
    VScroll_section->setEnabled(true);
    // Stepping is released only after the pending events have run, so a step among them cannot
    // start inside this one.
    platform::ui().process_events();
    Stepping = false;
}

void Form_section::HScroll_pan_Change() {
    if (filling()) return;
    SectionDefinition& sd = section_definition();
    const float along = static_cast<float>(pan_along_of_bar(sd, HScroll_pan->value()));
    // The converted value is compared with the stored offset, so a bar change that leads to the
    // same offset causes no repaint.
    if (along == sd.AlongOffset) return;
    sd.AlongOffset = along;
    repaint_everything();
}

void Form_section::VScroll_pan_Change() {
    // fill_pan_bars also ends up here through setValue; its callers have the filling state set,
    // and the offset is left as it is.
    if (filling()) return;
    SectionDefinition& sd = section_definition();
    const float up = static_cast<float>(pan_up_of_bar(sd, VScroll_pan->value()));
    if (up == sd.UpOffset) return;
    sd.UpOffset = up;
    repaint_everything();
}

// Zero is a valid thickness; a negative number is not stored.
void Form_section::Text_section_left_Change() {
    take_box_value(Text_section_left, section_definition().LeftThickness, [](double v) { return v >= 0.0; });
}

void Form_section::Text_section_right_Change() {
    take_box_value(Text_section_right, section_definition().RightThickness, [](double v) { return v >= 0.0; });
}

// The step has to exceed 0.1, so neither zero nor a negative entry can replace the current one.
void Form_section::Text_section_step_Change() {
    take_box_value(Text_section_step, section_definition().SectionStep, [](double v) { return v > 0.1; });
}

void Form_section::Text_section_stretch_Change() {
    double v = 0.0;
    if (filling() || !box_number(Text_section_stretch, v)) return;
    SectionDefinition& sd = section_definition();
    // Changes below 0.1 are ignored. At ratio 1.0, typing 1.05 stores nothing, and the next layout
    // puts 1.000 back because the box is then more than 0.01 off; typing 1.2 is taken and lays out
    // the window.
    if (v > 0.01 && std::abs(v - sd.VerticalRatio) >= 0.1) {
        sd.VerticalRatio = v;
        resize_form();
    }
}

void Form_section::Text_section_zoom_Change() {
    double v = 0.0;
    if (filling() || !box_number(Text_section_zoom, v)) return;
    bool reset = false;
    // zoom_from_box reports two things: whether a new layout is needed, and through reset whether
    // the box has to go back to 1.
    const bool lay_out = zoom_from_box(section_definition(), v, reset);
    if (reset) {
        // The text is replaced quietly, as this handler would otherwise be entered again by its
        // own setText.
        const program::FillingScope quiet;
        Text_section_zoom->setText("1.000");
    }
    if (lay_out) resize_form();
}

void Form_section::Text_section_clip_Change() {
    double v = 0.0;
    if (filling() || !box_number(Text_section_clip, v)) return;
    // A reference into the scene's drawing state, so the assignment below changes the value used
    // there and not a copy.
    float& clip = view3d::scene_draw_state().section.half_thickness;
    if (v >= 0.0 && std::abs(v - clip) >= 0.01) {
        clip = static_cast<float>(v);
        // The clip does not enter into the window's proportions, so a repaint is enough.
        request_repaint_everything();
    }
}

void Form_section::menu_display_section_Click(int index) {
    QAction* item = menu_display_section[static_cast<std::size_t>(index)];
    switch (index) {
    case 0:
        item->setChecked(!item->isChecked());
        // On is stored as -1 and off as 0; resize_form tests for anything but 0 when it sets the
        // mark again.
        section_definition().SectionPlaneShown = item->isChecked() ? -1 : 0;
        request_repaint_everything();
        break;
    case 1:
        // Whether to open or close is decided by the window's existence, not by the check mark,
        // and the mark is then set to match.
        if (Form_slave_section* slave = slave_section_window()) {
            delete slave;
            item->setChecked(false);
        } else {
            item->setChecked(true);
            show_slave_section_window();
            resize_form();
        }
        break;
    case 2:
        if (Form_plan* plan = plan_window()) {
            delete plan;
            item->setChecked(false);
        } else {
            item->setChecked(true);
            show_plan_window();
            // The layout after opening brings the new plan to the section's width.
            resize_form();
        }
        break;
    default: break;  // "Inversion model section" has no action
    }
}

void Form_section::menu_digitise_action_Click(int index) {
    DigitisedPointSet& points = digitised_points();
    DigitisingState& ds = digitising_state();
    const bool surface = index == 1;
    // The question comes up only when points exist and the kind changes. Starting the same kind
    // again keeps the points.
    if (points.point_count() > 0) {
        const char* question = nullptr;
        if (surface && ds.digitise_action == kDigitisePoint)
            question = "You currently have digitised point data. Switching modes will delete the data. Continue?";
        if (!surface && ds.digitise_action == kDigitiseSurface)
            question = "You currently have digitised surface data. Switching modes will delete the data. Continue?";
        if (question != nullptr) {
            // Any answer but Yes leaves points, mode and sessions as they were, because nothing
            // has been changed yet.
            if (platform::ui().message_box(question, platform::vbYesNo, "") != platform::vbYes) return;
            // The whole set goes: facets, closed flag and current edge with the points.
            points.clear();
            if (Form_section_digitise* w = digitise_window()) delete w;
        }
    }
    if (surface) {
        ds.digitise_action = kDigitiseSurface;
        // Two points or fewer do not make a facet, so edge selection starts again at 1; with more
        // points the selected edge is kept.
        if (points.point_count() <= 2) points.selected_edge = 1;
    } else {
        ds.digitise_action = kDigitisePoint;
    }
    // The sessions are cleared on each start, also when the points themselves are kept.
    digitising_sessions().clear();
    show_digitise_window();
}

bool Form_section::menu_copy_Click(int index) {
    if (program::state().busy_flag != program::kFalse) return false;
    // Both questions are asked before the busy state and the background change begin, so
    // cancelling either leaves nothing to restore.
    const std::int32_t n = view3d::ask_image_enlargement();
    if (n < 1) return false;
    const bool copy = index == 0;
    const std::string path = copy ? temporary_picture_name() : ask_section_bitmap_file();
    if (path.empty()) return false;
    view3d::ViewRendering& rs = view3d::view_rendering();
    const bool black = rs.black_background;
    bool ok = false;
    try {
        const program::BusyScope busy;
        // The inverted image is drawn on white; the setting comes back however the
        // save ends.
        struct Restore {
            view3d::ViewRendering& rs;
            bool black;
            ~Restore() { rs.black_background = black; }
        } restore{rs, black};
        // Only the inverted image changes the background. restore is declared after busy and is
        // therefore destroyed first, so the setting is back before the busy state ends.
        if (index == 2) rs.black_background = false;
        section_windows().section_cursor_shown = false;
        std::int32_t nx = 0, ny = 0;
        std::string error;
        // A failed save is thrown, so it shares the message and the clean-up below with exceptions
        // from the drawing or file writing.
        if (!view_->save_bitmap(n, path, nx, ny, error)) throw std::runtime_error(error);
        // nx and ny were filled in by save_bitmap, so this has to come after it. If it throws, the
        // command counts as failed although the bitmap itself was saved.
        if (!copy) write_section_image_files(path, section_definition(), nx, ny);
        ok = true;
    } catch (const std::exception& e) {
        // If drawing broke off with an exception, a painting flag left set would not be cleared by
        // the code that set it.
        view3d::view_interaction().painting = false;
        platform::ui().message_box(std::string("An error occurred while creating the image: ") + e.what(),
                                   platform::vbOKOnly, "");
    }
    // The clipboard call comes before ok in the test, so it also runs after a failed save; the
    // result is true only if both worked.
    if (copy) ok = copy_picture_to_clipboard(path) && ok;
    view_->update();
    if (ok) platform::ui().message_box("The image has been saved", platform::vbOKOnly, "");
    return ok;
}

void Form_section::menu_save_section_Click() {
    try {
        std::string name = section_dialog_name();
        // flag starts at 1, so unless the dialog sets it to 0 the command ends without writing.
        std::int32_t flag = 1;
        Module_API_utilities::save_file_dialog(name, "sct", kSectionFilter, "Select the Section file to create", flag);
        if (flag != 0 || name.empty()) return;
        std::error_code ec;
        // The error-code form of exists does not throw for a path that cannot be examined; it then
        // gives false and no overwrite question is asked.
        if (std::filesystem::exists(name, ec) &&
            platform::ui().message_box("That file already exists. Overwrite it?", platform::vbYesNo, "") !=
                platform::vbYes)
            return;
        write_section_file(section_definition(), name);
    } catch (const std::exception&) {
        // The command ends without a message.
    }
}

void Form_section::menu_read_section_Click() {
    try {
        std::string name = section_dialog_name();
        std::int32_t flag = 1;
        Module_API_utilities::open_file_dialog(name, kSectionFilter, "Select the Section file to read", false, flag);
        std::error_code ec;
        // A name that is missing on disk or belongs to a folder is dropped silently, as a
        // cancelled dialog is.
        if (flag != 0 || name.empty() || !std::filesystem::is_regular_file(name, ec)) return;
        // ierr starts as a failure, so the window is laid out again only when the reader has
        // reported 0.
        std::int32_t ierr = -1;
        read_section(name, ierr);
        if (ierr == 0) resize_form();
    } catch (const std::exception&) {
        // The command ends without a message.
    }
}

// The cast is unchecked: whatever is registered under kSectionWindow has to be a Form_section.
// Callers must be ready for null.
Form_section* section_window() {
    return static_cast<Form_section*>(view3d::section_view_window(OpenGL::kSectionWindow));
}

Form_section* show_section_window() {
    Form_section* w = section_window();
    // The constructor already lays the window out, so a new one needs only to be shown.
    if (w == nullptr) w = new Form_section();
    w->show();
    w->raise();
    return w;
}

// An existing window is laid out again in place, without being raised; otherwise one is created
// and shown.
void show_or_lay_out_section_window() {
    if (Form_section* w = section_window())
        w->resize_form();
    else
        show_section_window();
}

// Opens the window of the given kind, or raises the existing section or plan window. An unknown
// kind gives null, which the caller has to check.
view3d::SectionViewWindow* show_section_view_window(std::int32_t kind) {
    switch (kind) {
    case OpenGL::kSectionWindow: return show_section_window();
    case OpenGL::kPlanWindow: return show_plan_window();
    case OpenGL::kSlaveSectionWindow: return show_slave_section_window();
    default: return nullptr;
    }
}

} // namespace sections
