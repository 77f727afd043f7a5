/*
 * Builds the second section view and ties its controls to the section definition that the pan,
 * step and offset handlers share. The offset box and the scroll bars write into that definition
 * and then have everything repainted, while resize_form carries its values back into the controls.
 * Three guards stop these two directions from chasing each other: the program's filling flag for
 * the box and pan bars, Stepping for the step bar, and laying_out_ for resizes made by the code
 * itself. Keys and mouse events for the view, the bars and the surrounding strips pass through one
 * event filter, which hands them to the section key handling or to the slave_mouse methods.
 */
#include "app/sections/Form_slave_section.h"

#include <QAction>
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

#include "app/scene/SectionState.h"
#include "app/sections/Form_section.h"
#include "app/sections/SectionWindowGeometry.h"
#include "app/sections/SectionWindowParts.h"
#include "app/sections/SectionsHost.h"
#include "app/view3d/OpenGL_section_paint.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewPointer.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace sections {

namespace {

// Quiet time after the last resize before resize_form runs.
constexpr int kResizeDelayMs = 250;

// True while code, not the user, is setting controls. The offset and pan handlers return at once
// then, so a refill does not write rounded values back or set off another repaint.
bool filling() { return program::state().controls_filling != program::kFalse; }

} // namespace

Form_slave_section::Form_slave_section(QWidget* parent)
    : view3d::SectionViewWindow(OpenGL::kSlaveSectionWindow, parent) {
    setObjectName("Form_slave_section");
    setWindowTitle("Section display");
    // A fixed dialog border without minimise or maximise, not in the taskbar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Without a constraint the layout imposes no minimum size on the window, so follow_section can
    // shrink it to fit a small drawing area.
    layout->setSizeConstraint(QLayout::SetNoConstraint);

    menu_bar = new QMenuBar(this);
    QMenu* edit = menu_bar->addMenu("Edit");
    menu_copy[0] = edit->addAction("Copy");
    menu_copy[1] = edit->addAction("Save Bitmap");
    for (int i = 0; i < 2; ++i)
        connect(menu_copy[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] { menu_copy_Click(i); });
    layout->setMenuBar(menu_bar);

    Toolbar_section = new QToolBar(this);
    Toolbar_section->setObjectName("Toolbar_section");
    auto* frame = new QFrame(Toolbar_section);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(new QLabel("Offset", frame));
    Text_section_step = new QLineEdit(frame);
    Text_section_step->setObjectName("Text_section_step");
    Text_section_step->setToolTip("Distance between consecutive sections");
    Text_section_step->setFixedWidth(64);
    row->addWidget(Text_section_step);
    row->addStretch(1);
    Toolbar_section->addWidget(frame);
    layout->addWidget(Toolbar_section);
    connect(Text_section_step, &QLineEdit::textChanged, this, [this] { Text_section_step_Change(); });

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

    // The timer repeats by nature, so its handler stops it first and resize_form runs once for
    // each burst of resizing.
    Timer_resize = new QTimer(this);
    Timer_resize->setInterval(kResizeDelayMs);
    connect(Timer_resize, &QTimer::timeout, this, [this] {
        Timer_resize->stop();
        resize_form();
    });

    view_->installEventFilter(this);
    // Qt reports moves without a pressed button only for widgets with mouse tracking, so these
    // strips need it for their plain moves to reach the filter.
    for (QWidget* w : std::initializer_list<QWidget*>{Toolbar_section, frame, StatusBar_coords, StatusBar_section}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // These controls would otherwise use arrow and page keys themselves. With the filter on them,
    // section_key_down gets each key press first.
    for (QWidget* w : std::initializer_list<QWidget*>{Text_section_step, VScroll_section, HScroll_pan, VScroll_pan})
        w->installEventFilter(this);
    view_->setFocusPolicy(Qt::StrongFocus);
}

Form_slave_section::~Form_slave_section() = default;

// Refills the controls without touching the window size. It ends by clearing laying_out_, so a
// caller that needs the flag must set it again afterwards.
void Form_slave_section::resize_form() {
    laying_out_ = true;
    try {
        const SectionDefinition& sd = section_definition();
        const program::FillingScope quiet;
        // The box shows whole units only: an offset of 12.4 appears as "12". The stored 12.4
        // survives because the text change arrives while filling() holds.
        Text_section_step->setText(QString::fromStdString(base::Format(sd.SlaveOffset, "0")));
        // At a zoom of 1 or less the pan bars are hidden and their values are left alone.
        const bool zoomed = sd.Zoom > 1.0f;
        HScroll_pan->setVisible(zoomed);
        VScroll_pan->setVisible(zoomed);
        if (zoomed) {
            HScroll_pan->setValue(pan_bar_along(sd));
            VScroll_pan->setValue(pan_bar_up(sd));
        }
    } catch (const std::exception&) {
    }
    laying_out_ = false;
}

// Works from the difference between window and view. If the window is 640 by 580 and its view 600
// by 450, the rest takes 40 by 130, so an area of 500 by 400 gives a window of 540 by 530.
void Form_slave_section::follow_section(const QSize& area) {
    resize_form();
    // Set again because resize_form has just cleared it. Otherwise the resize below would start
    // the timer.
    laying_out_ = true;
    // Showing or hiding the pan bars changes the space left for the view, so the layout must
    // settle before the two sizes are compared.
    layout()->activate();
    const QSize chrome = size() - view_->size();
    resize(area + chrome);
    // A window already on screen keeps the place the user gave it, unless it still sits at the
    // origin.
    if (Form_section* section = section_window()) {
        // Beside the section window, at its top.
        if (!isVisible() || pos() == QPoint(0, 0)) move(section->frameGeometry().topRight() + QPoint(4, 0));
    }
    laying_out_ = false;
}

void Form_slave_section::resizeEvent(QResizeEvent* event) {
    view3d::SectionViewWindow::resizeEvent(event);
    if (laying_out_) return;
    // Each further resize restarts the full delay, so the refill waits until dragging has paused.
    Timer_resize->stop();
    Timer_resize->start();
}

// Keys are tried first, then the mouse. An event that either one uses stops here and does not
// reach the watched widget; the rest go on to the base class.
bool Form_slave_section::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        section_key_down(static_cast<QKeyEvent*>(event)->key(), VScroll_section, HScroll_pan, VScroll_pan))
        return true;
    const ViewMouseHandlers mouse{[this](double x, double y, int button, int shift) { slave_mouse_down(x, y, button, shift); },
                                  [this](double x, double y) { slave_mouse_move(x, y); },
                                  {}};
    if (view_mouse_event(watched, view_, event, mouse, view3d::view_interaction().section_pointer_stale)) return true;
    return view3d::SectionViewWindow::eventFilter(watched, event);
}

void Form_slave_section::Text_section_step_Change() {
    if (filling()) return;
    const std::string text = Text_section_step->text().toStdString();
    // Half-typed text such as an empty box or a lone sign leaves the offset as it was.
    if (text.empty() || !base::IsNumeric(text)) return;
    const double v = base::Val(text);
    SectionDefinition& sd = section_definition();
    // Changes under 0.1 are dropped: with an offset of 50, typing 50.05 does nothing, while 50.5
    // is stored and repainted. Negative offsets are accepted.
    if (std::isfinite(v) && std::abs(v - sd.SlaveOffset) >= 0.1) {
        sd.SlaveOffset = static_cast<float>(v);
        request_repaint_everything();
    }
}

// The bar works as a spring: its value is the size of the step, and it returns to 0 afterwards,
// ready for the next one.
void Form_slave_section::VScroll_section_Change() {
    const int value = VScroll_section->value();
    if (Stepping || value == 0) return;
    VScroll_section->setEnabled(false);
    Stepping = true;
    step_section(section_definition(), value);
    request_repaint_everything();
    // This raises valueChanged again, and the nested call returns at the test above.
    VScroll_section->setValue(0);
    VScroll_section->setEnabled(true);
    // Events that queued up during the step are handled while Stepping is still true, so further
    // bar changes among them cannot start a second step inside this one.
    platform::ui().process_events();
    Stepping = false;
}

void Form_slave_section::HScroll_pan_Change() {
    if (filling()) return;
    SectionDefinition& sd = section_definition();
    // Narrowed to float before the comparison because the stored offset is a float. A double would
    // often differ in its last digits and cause needless repaints.
    const float along = static_cast<float>(pan_along_of_bar(sd, HScroll_pan->value()));
    if (along == sd.AlongOffset) return;
    sd.AlongOffset = along;
    repaint_everything();
}

void Form_slave_section::VScroll_pan_Change() {
    if (filling()) return;
    SectionDefinition& sd = section_definition();
    const float up = static_cast<float>(pan_up_of_bar(sd, VScroll_pan->value()));
    if (up == sd.UpOffset) return;
    sd.UpOffset = up;
    repaint_everything();
}

void Form_slave_section::slave_mouse_move(double x, double y) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    // The cursor shape is chosen again only when the pointer is marked stale, not on every move.
    if (vi.section_pointer_stale) {
        const bool identify = vi.mouse_mode == view3d::kModeIdentify && vi.section_identify;
        view_->setCursor(
            view3d::view_cursor(identify ? view3d::ViewPointer::ArrowQuestion : view3d::ViewPointer::Crosshair));
    }
    vi.pointer_window = OpenGL::kSlaveSectionWindow;
    const SectionDefinition& sd = section_definition();
    // The mouse position is converted on the plane shifted by SlaveOffset, so the coordinates
    // shown belong to this window's section and not to the main one.
    const std::array<double, 3> model =
        section_window_to_model(sd, view_->width(), view_->height(), x, y, sd.SlaveOffset);
    CursorModelX = model[0], CursorModelY = model[1], CursorModelZ = model[2];
    show_coords(panels, model);
    move_cursor_location(x, y, model);
}

void Form_slave_section::slave_mouse_down(double x, double y, int button, int shift) {
    if (click_digitises(true)) digitise_click(OpenGL::kSlaveSectionWindow, x, y, button, shift);
}

// Both commands write a picture file first. Copy uses a temporary name and then puts that file on
// the clipboard; Save Bitmap asks for the name, and an empty answer ends the command quietly.
// Nothing starts while the program is busy.
bool Form_slave_section::menu_copy_Click(int index) {
    if (program::state().busy_flag != program::kFalse) return false;
    const bool copy = index == 0;
    const std::string path = copy ? temporary_picture_name() : ask_section_bitmap_file();
    if (path.empty()) return false;
    bool ok = false;
    try {
        // The scope lies inside the try block, so it has ended before either message box opens.
        const program::BusyScope busy;
        section_windows().section_cursor_shown = false;
        std::int32_t nx = 0, ny = 0;
        std::string error;
        if (!view_->save_bitmap(1, path, nx, ny, error)) throw std::runtime_error(error);
        ok = true;
    } catch (const std::exception& e) {
        // A failure can leave the painting flag set in the middle of a picture, so it is cleared
        // here before the view is asked to draw again.
        view3d::view_interaction().painting = false;
        platform::ui().message_box(std::string("An error occurred while creating the image: ") + e.what(),
                                   platform::vbOKOnly, "");
    }
    // The clipboard call stands first in the condition, so it runs even when the bitmap failed; ok
    // stays false in that case.
    if (copy) ok = copy_picture_to_clipboard(path) && ok;
    view_->update();
    if (ok) platform::ui().message_box("The image has been saved", platform::vbOKOnly, "");
    return ok;
}

// Gives nullptr when no window is registered under this id. The cast is unchecked, so whatever is
// registered there must be a Form_slave_section.
Form_slave_section* slave_section_window() {
    return static_cast<Form_slave_section*>(view3d::section_view_window(OpenGL::kSlaveSectionWindow));
}

Form_slave_section* show_slave_section_window() {
    Form_slave_section* w = slave_section_window();
    if (w == nullptr) {
        w = new Form_slave_section();
        const SectionWindowsState::DrawingArea& area = section_windows().section_area;
        // Done before show(), while the window is still hidden, so follow_section also places it
        // beside the section window. Without a laid-out section area the window keeps its default
        // size.
        if (area.width > 0 && area.height > 0) w->follow_section(QSize(area.width, area.height));
    }
    w->show();
    w->raise();
    return w;
}

} // namespace sections
