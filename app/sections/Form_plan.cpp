/*
 * Builds and runs the plan window on the shared section definition: box edits and the level bar
 * write plan values straight into that definition. resize_form fills missing values, fits the
 * window to the plan's proportions and refreshes the boxes; the constructor ends with it, and
 * later size changes reach it through a timer. Key and mouse events come in through eventFilter,
 * which depends on the filters installed by the constructor. The window is looked up by its kind,
 * and show_plan_window creates it on first use.
 */
#include "app/sections/Form_plan.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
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

#include "app/scene/SectionState.h"
#include "app/sections/Form_section.h"
#include "app/sections/SectionWindowGeometry.h"
#include "app/sections/SectionWindowParts.h"
#include "app/sections/SectionsHost.h"
#include "app/view3d/BmpExportPrompts.h"
#include "app/view3d/OpenGL_section_paint.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewPointer.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace sections {

namespace {

// Quiet time in milliseconds after the last resize event before the window is laid out again.
constexpr int kResizeDelayMs = 250;

bool filling() { return program::state().controls_filling != program::kFalse; }

// The toolbar owns the frame, and the frame owns the caption and the box, so the returned pointer
// must not be deleted by the caller.
QLineEdit* add_box(QToolBar* bar, const char* name, const char* label, const char* tip) {
    // One toolbar item each, so that a narrow window moves the last ones into
    // the toolbar's extension menu.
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
    return box;
}

} // namespace

Form_plan::Form_plan(QWidget* parent) : view3d::SectionViewWindow(OpenGL::kPlanWindow, parent) {
    setObjectName("Form_plan");
    setWindowTitle("Plan display");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Copy and Save Bitmap of the plan, as the 3-D view writes its pictures.
    menu_bar = new QMenuBar(this);
    QMenu* edit = menu_bar->addMenu("&Edit");
    menu_copy = edit->addAction("Copy");
    menu_save_bmp = edit->addAction("Save Bitmap");
    connect(menu_copy, &QAction::triggered, this, [this] { menu_copy_Click(); });
    connect(menu_save_bmp, &QAction::triggered, this, [this] { menu_save_bmp_Click(); });
    layout->setMenuBar(menu_bar);

    Toolbar_section = new QToolBar(this);
    Toolbar_section->setObjectName("Toolbar_section");
    Frame_toolbar = new QFrame(Toolbar_section);
    Frame_toolbar->setObjectName("Frame_toolbar");
    auto* row = new QHBoxLayout(Frame_toolbar);
    row->setContentsMargins(4, 2, 2, 2);
    VScroll_plan = new QScrollBar(Qt::Vertical, Frame_toolbar);
    VScroll_plan->setObjectName("VScroll_plan");
    // The bar works like a spring: it rests at 0, an arrow takes it to -1 or 1, and
    // VScroll_plan_Change puts it back. Without a value on both sides of 0 one direction would
    // stop working.
    VScroll_plan->setRange(-1, 1);
    VScroll_plan->setPageStep(1);
    VScroll_plan->setFixedHeight(40);
    row->addWidget(VScroll_plan);
    Toolbar_section->addWidget(Frame_toolbar);
    Text_plan_up = add_box(Toolbar_section, "Text_plan_up", "Up", "Section thickness to the left of the section line");
    Text_plan_down =
        add_box(Toolbar_section, "Text_plan_down", "Down", "Section thickness to the right of the section line");
    Text_plan_step = add_box(Toolbar_section, "Text_plan_step", "Step", "Distance between consecutive sections");
    Text_plan_depth = add_box(Toolbar_section, "Text_plan_depth", "Depth", "Distance between consecutive sections");
    layout->addWidget(Toolbar_section);
    // textChanged is emitted for text set by the program as well as for typing, which is why the
    // boxes are filled under a FillingScope.
    connect(Text_plan_up, &QLineEdit::textChanged, this, [this] { Text_plan_up_Change(); });
    connect(Text_plan_down, &QLineEdit::textChanged, this, [this] { Text_plan_down_Change(); });
    connect(Text_plan_step, &QLineEdit::textChanged, this, [this] { Text_plan_step_Change(); });
    connect(Text_plan_depth, &QLineEdit::textChanged, this, [this] { Text_plan_depth_Change(); });
    connect(VScroll_plan, &QScrollBar::valueChanged, this, [this] { VScroll_plan_Change(); });

    view_->setMinimumSize(1, 1);
    layout->addWidget(view_, 1);
    StatusBar_coords = make_coords_status_bar(this, panels);
    layout->addWidget(StatusBar_coords);

    Timer_resize = new QTimer(this);
    Timer_resize->setInterval(kResizeDelayMs);
    // The timer repeats by default, so it is stopped first; otherwise the layout would run again
    // every 250 ms.
    connect(Timer_resize, &QTimer::timeout, this, [this] {
        Timer_resize->stop();
        resize_form();
    });

    view_->installEventFilter(this);
    // Qt sends moves without a pressed button only to widgets with mouse tracking, so the filter
    // needs it to notice the mouse passing over these bars.
    for (QWidget* w : std::initializer_list<QWidget*>{Frame_toolbar, StatusBar_coords}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    // The filter lets eventFilter see a key before the box or bar that has the focus handles it.
    for (QWidget* w : std::initializer_list<QWidget*>{Text_plan_up, Text_plan_down, Text_plan_step, Text_plan_depth,
                                                      VScroll_plan})
        w->installEventFilter(this);
    view_->setFocusPolicy(Qt::StrongFocus);
    resize(600, 400);
    view3d::view_interaction().plan_pointer_stale = false;
    resize_form();
}

Form_plan::~Form_plan() = default;

void Form_plan::resize_form() {
    SectionDefinition& sd = section_definition();
    // Returning here leaves the size, the boxes and the picture untouched.
    if (!section_can_be_laid_out(sd)) return;
    // Set before the resize below, so that the resize event it causes does not start the timer for
    // another layout.
    laying_out_ = true;
    try {
        // The test is written as "not greater than zero" so that a NaN is replaced too.
        if (!(sd.PlanWidth > 0.0)) sd.PlanWidth = sd.SectionHeight;
        // One missing side replaces both: with PlanUp 30 and PlanDown 0, the 30 also gives way to
        // the section's LeftThickness.
        if (!(sd.PlanUp > 0.0) || !(sd.PlanDown > 0.0)) {
            sd.PlanUp = sd.LeftThickness;
            sd.PlanDown = sd.RightThickness;
        }
        if (!(sd.PlanStep > 0.0)) sd.PlanStep = sd.SectionStep;
        // The layout has to be current before chrome is measured. chrome is what the menu, toolbar
        // and status bar add around the view, and it is added back to the new view size below.
        layout()->activate();
        const QSize chrome = size() - view_->size();
        const double zoom = sd.Zoom > 0.0f ? sd.Zoom : 1.0;
        // Zooming in narrows the strip shown across the line, and e is length over width. With
        // PlanWidth 200, Zoom 2 and VisibleLength 300, across is 100 and e is 3.
        const double across = sd.PlanWidth / zoom;
        const double e = across > 0.0 ? sd.VisibleLength / across : 0.0;
        double w = 0.0, h = 0.0;
        if (drawing_area_size(view_->width(), view_->height(), e, w, h)) {
            // As wide as the section window's drawing area.
            double section_width = 0.0;
            if (Form_section* section = section_window())
                section_width = section->view()->width();
            if (section_width > 0.0) {
                // h is scaled before w is overwritten, because the factor needs the old w. A 600
                // by 200 area next to a section view 900 wide becomes 900 by 300.
                h *= section_width / w;
                w = section_width;
            }
            const int iw = static_cast<int>(base::Round(w)), ih = static_cast<int>(base::Round(h));
            resize(iw + chrome.width(), ih + chrome.height());
            SectionWindowsState::DrawingArea& area = section_windows().plan_area;
            // The stored area is in device pixels while widget sizes are logical: 600 at a ratio
            // of 1.5 is kept as 900.
            area.width = static_cast<std::int16_t>(iw * devicePixelRatioF());
            area.height = static_cast<std::int16_t>(ih * devicePixelRatioF());
            area.bottom_offset = 0;
            const program::FillingScope quiet;
            // The boxes show whole numbers, so 12.4 appears as 12. Filling them quietly keeps the
            // rounded text from being taken as a new entry.
            Text_plan_up->setText(QString::fromStdString(base::Format(sd.PlanUp, "0")));
            Text_plan_down->setText(QString::fromStdString(base::Format(sd.PlanDown, "0")));
            Text_plan_step->setText(QString::fromStdString(base::Format(sd.PlanStep, "0")));
            Text_plan_depth->setText(QString::fromStdString(base::Format(sd.PlanLevel, "0")));
        }
    } catch (const std::exception&) {
        // The layout ends silently after the same last steps.
    }
    // These steps also follow an exception, so laying_out_ cannot stay set and block later resize
    // events.
    Timer_resize->stop();
    laying_out_ = false;
    repaint_everything();
}

void Form_plan::resizeEvent(QResizeEvent* event) {
    view3d::SectionViewWindow::resizeEvent(event);
    if (laying_out_) return;
    // Each event restarts the wait, so dragging the frame ends in one layout: events at 0, 100 and
    // 200 ms lead to a layout at about 450 ms.
    Timer_resize->stop();
    Timer_resize->start();
}

bool Form_plan::eventFilter(QObject* watched, QEvent* event) {
    // The plan has no pan bars: only its level steps.
    if (event->type() == QEvent::KeyPress &&
        section_key_down(static_cast<QKeyEvent*>(event)->key(), VScroll_plan, nullptr, nullptr))
        return true;
    // The empty third handler is the one for the release, as no drag is followed in this window.
    const ViewMouseHandlers mouse{[this](double x, double y, int button, int shift) { plan_mouse_down(x, y, button, shift); },
                                  [this](double x, double y) { plan_mouse_move(x, y); },
                                  {}};
    if (view_mouse_event(watched, view_, event, mouse, view3d::view_interaction().plan_pointer_stale)) return true;
    return view3d::SectionViewWindow::eventFilter(watched, event);
}

// Zero and negative levels are valid, so the test accepts whatever number was read.
void Form_plan::Text_plan_depth_Change() {
    take_box_value(Text_plan_depth, section_definition().PlanLevel, [](double) { return true; });
}

void Form_plan::Text_plan_up_Change() {
    take_box_value(Text_plan_up, section_definition().PlanUp, [](double v) { return v >= 0.0; });
}

void Form_plan::Text_plan_down_Change() {
    take_box_value(Text_plan_down, section_definition().PlanDown, [](double v) { return v >= 0.0; });
}

// The step must be greater than 0.1; 0.1 itself is refused.
void Form_plan::Text_plan_step_Change() {
    take_box_value(Text_plan_step, section_definition().PlanStep, [](double v) { return v > 0.1; });
}

void Form_plan::VScroll_plan_Change() {
    const int value = VScroll_plan->value();
    // Putting the bar back to 0 below emits valueChanged again, and this test ends that nested
    // call.
    if (Stepping || value == 0) return;
    VScroll_plan->setEnabled(false);
    Stepping = true;
    SectionDefinition& sd = section_definition();
    // The upper arrow lowers a scroll bar's value, so the sign is turned here: at level 100 with
    // step 10, value -1 gives 110.
    sd.PlanLevel -= value * sd.PlanStep;
    {
        const program::FillingScope quiet;
        Text_plan_depth->setText(QString::fromStdString(base::Format(sd.PlanLevel, "0")));
    }
    request_repaint_everything();
    VScroll_plan->setValue(0);
    VScroll_plan->setEnabled(true);
    // Stepping is still set while pending events run, so a step arriving among them returns at the
    // top instead of nesting.
    platform::ui().process_events();
    Stepping = false;
}

void Form_plan::plan_mouse_move(double x, double y) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    // The cursor is chosen again only after something has marked it stale, not on each move.
    if (vi.plan_pointer_stale) {
        const bool identify = vi.mouse_mode == view3d::kModeIdentify && vi.section_identify;
        view_->setCursor(
            view3d::view_cursor(identify ? view3d::ViewPointer::ArrowQuestion : view3d::ViewPointer::Crosshair));
        vi.plan_pointer_stale = false;
    }
    vi.pointer_window = OpenGL::kPlanWindow;
    const std::array<double, 4> p = plan_window_to_model(section_definition(), view_->width(), view_->height(), x, y);
    CursorModelX = p[0], CursorModelY = p[1], CursorModelZ = p[2];
    show_coords(panels, {p[0], p[1], p[2]}, &p[3]);
    move_cursor_location(x, y, {p[0], p[1], p[2]});
}

void Form_plan::plan_mouse_down(double x, double y, int button, int shift) {
    // Identify alone does not digitise here.
    if (click_digitises(false)) digitise_click(OpenGL::kPlanWindow, x, y, button, shift);
}

bool Form_plan::menu_save_bmp_Click() {
    if (program::state().busy_flag != program::kFalse) return false;
    {
        // The scope covers the questions and the drawing, and it ends before the repaint and the
        // closing message.
        const program::BusyScope busy;
        const std::string path = view3d::ask_bmp_file_to_create();
        if (path.empty()) return false;
        const std::int32_t n = view3d::ask_image_enlargement();
        if (n < 1) return false;
        std::int32_t nx = 0, ny = 0;
        std::string error;
        if (!view_->save_bitmap(n, path, nx, ny, error)) {
            platform::ui().message_box("An error occurred while saving the image: " + error, platform::vbOKOnly, "");
            return false;
        }
    }
    view_->update();
    platform::ui().message_box("BMP export complete", platform::vbOKOnly, "");
    return true;
}

bool Form_plan::menu_copy_Click() {
    if (program::state().busy_flag != program::kFalse) return false;
    const program::BusyScope busy;
    const std::int32_t n = view3d::ask_image_enlargement();
    if (n < 1) return false;
    const std::string temp = temporary_picture_name();
    if (temp.empty()) return false;
    std::int32_t nx = 0, ny = 0;
    std::string error;
    const bool saved = view_->save_bitmap(n, temp, nx, ny, error);
    // The clipboard call stands first, so it runs even when the save failed; with the operands
    // swapped it would be skipped.
    const bool ok = copy_picture_to_clipboard(temp) && saved;
    if (!saved && !error.empty())
        platform::ui().message_box("An error occurred while saving the image: " + error, platform::vbOKOnly, "");
    return ok;
}

// The cast is unchecked, so the window registered under kPlanWindow has to be a Form_plan. Null
// means there is none at present.
Form_plan* plan_window() { return static_cast<Form_plan*>(view3d::section_view_window(OpenGL::kPlanWindow)); }

Form_plan* show_plan_window() {
    Form_plan* w = plan_window();
    if (w == nullptr) {
        w = new Form_plan();
        // Only a new window is placed, 4 pixels below the section window; an existing one stays
        // where it is. It has no parent, so it must be deleted explicitly, as Form_section's
        // destructor does.
        if (Form_section* section = section_window()) w->move(section->frameGeometry().bottomLeft() + QPoint(0, 4));
    }
    w->show();
    w->raise();
    return w;
}

} // namespace sections
