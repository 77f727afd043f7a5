/*
 * Builds the widgets the section-type windows have in common and turns their Qt events into codes,
 * handler calls and shared state. view_mouse_event passes presses and moves to a window's
 * handlers; move_cursor_location and digitise_click then store the mouse position in
 * view3d::view_interaction(), which the views share. For the clipboard, temporary_picture_name
 * supplies a file name, the picture must be written there, and copy_picture_to_clipboard reads
 * that file and deletes it.
 */
#include "app/sections/SectionWindowParts.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>

#include "app/scene/SectionState.h"
#include "app/scene/WorldDisplay.h"
#include "app/sections/SectionsHost.h"
#include "app/view3d/ViewInteraction.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_API_utilities_folders.h"
#include "common/foundation/ProgramState.h"
#include "common/foundation/UTIL_files.h"
#include "platform/UiServices.h"

namespace sections {

SectionDrawingArea add_section_drawing_area(QWidget* window, QWidget* view, QVBoxLayout* layout) {
    SectionDrawingArea area;
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Lets the window be made smaller than the view would otherwise allow.
    view->setMinimumSize(1, 1);
    grid->addWidget(view, 0, 0);
    area.VScroll_pan = new QScrollBar(Qt::Vertical, window);
    area.VScroll_pan->setObjectName("VScroll_pan");
    // The same 0..256 scale as pan_bar_along and pan_bar_up, with 128 for a centred view.
    area.VScroll_pan->setRange(0, 256);
    grid->addWidget(area.VScroll_pan, 0, 1);
    area.StatusBar_section = new QFrame(window);
    area.StatusBar_section->setObjectName("StatusBar_section");
    area.StatusBar_section->setFrameShape(QFrame::StyledPanel);
    area.StatusBar_section->setFixedWidth(24);
    auto* side = new QVBoxLayout(area.StatusBar_section);
    side->setContentsMargins(4, 0, 0, 3);
    side->addStretch(1);
    area.VScroll_section = new QScrollBar(Qt::Vertical, area.StatusBar_section);
    area.VScroll_section->setObjectName("VScroll_section");
    // The bar rests at 0, and either end stands for one step of the section.
    area.VScroll_section->setRange(-1, 1);
    area.VScroll_section->setPageStep(1);
    area.VScroll_section->setFixedHeight(48);
    side->addWidget(area.VScroll_section);
    // Spans both rows, so the side bar also runs down beside the horizontal pan bar.
    grid->addWidget(area.StatusBar_section, 0, 2, 2, 1);
    area.HScroll_pan = new QScrollBar(Qt::Horizontal, window);
    area.HScroll_pan->setObjectName("HScroll_pan");
    area.HScroll_pan->setRange(0, 256);
    grid->addWidget(area.HScroll_pan, 1, 0, 1, 2);
    // section_key_down takes the visibility of HScroll_pan as the sign that panning is possible,
    // so showing the bars also turns the arrow keys on.
    area.HScroll_pan->hide();
    area.VScroll_pan->hide();
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 1);
    layout->addLayout(grid, 1);
    return area;
}

bool box_number(const QLineEdit* box, double& value) {
    const std::string text = box->text().toStdString();
    if (text.empty() || !base::IsNumeric(text)) return false;
    // Written before the finite test, so callers may use value only when the result is true.
    value = base::Val(text);
    return std::isfinite(value);
}

void take_box_value(const QLineEdit* box, double& field, bool (*accept)(double)) {
    double v = 0.0;
    // Without the controls_filling test, text set by the program itself would be taken for the
    // user's input and written back to the field.
    if (program::state().controls_filling != program::kFalse || !box_number(box, v)) return;
    // With field at 25, typing 25.05 changes nothing and 25.2 is taken. The stored value stays
    // exact, not rounded to the step.
    if (accept(v) && std::abs(v - field) >= 0.1) {
        field = v;
        request_repaint_everything();
    }
}

QStatusBar* make_coords_status_bar(QWidget* parent, std::array<QLabel*, 4>& panels) {
    auto* bar = new QStatusBar(parent);
    bar->setObjectName("StatusBar_coords");
    bar->setSizeGripEnabled(false);
    const char* tips[] = {"X Coordinate", "Y Coordinate", "Z Coordinate", "Model upload progress"};
    for (std::size_t i = 0; i < panels.size(); ++i) {
        panels[i] = new QLabel(bar);
        panels[i]->setObjectName(QString("panel_%1").arg(i + 1));
        panels[i]->setToolTip(tips[i]);
        panels[i]->setText(tips[i]);
        // The panels share what width there is, each in proportion to its caption,
        // so the long "Model upload progress" shows whole where the three
        // coordinates leave room: the bar never holds the window wide.
        panels[i]->setMinimumWidth(0);
        panels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // At least 1, since a stretch of 0 beside stretched panels would leave this one without a
        // share.
        bar->addWidget(panels[i], std::max(1, QFontMetrics(panels[i]->font()).horizontalAdvance(tips[i])));
    }
    return bar;
}

void show_coords(std::array<QLabel*, 4>& panels, const std::array<double, 3>& xyz, const double* fourth) {
    for (std::size_t i = 0; i < 3; ++i) panels[i]->setText(QString::fromStdString(base::Format(xyz[i], "0.0")));
    // Without a fourth value the last panel keeps the text it has.
    if (fourth != nullptr) panels[3]->setText(QString::fromStdString(base::Format(*fourth, "0.0")));
}

int mouse_button_code(const QMouseEvent& event) {
    switch (event.button()) {
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    // Every button other than right and middle counts as left.
    default: return 1;
    }
}

int shift_code(const QMouseEvent& event) {
    const Qt::KeyboardModifiers m = event.modifiers();
    // The codes add up: Shift with Ctrl gives 3, Shift with Alt gives 5.
    return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) | ((m & Qt::AltModifier) ? 4 : 0);
}

bool section_key_down(int key, QScrollBar* section_step, QScrollBar* HScroll_pan, QScrollBar* VScroll_pan) {
    // The page keys come before the pan bar test, so they work while those bars are hidden or
    // absent.
    if (key == Qt::Key_PageUp) {
        // A scroll bar signals only a changed value, so a second Page Up has an effect only once
        // the bar has left -1.
        section_step->setValue(-1);
        return true;
    }
    if (key == Qt::Key_PageDown) {
        section_step->setValue(1);
        return true;
    }
    if (HScroll_pan == nullptr || VScroll_pan == nullptr || !HScroll_pan->isVisible()) return false;
    switch (key) {
    case Qt::Key_Right:
        // Stops at 255 though the bar reaches 256. The key is reported as taken even at the end of
        // the travel, so it does not go on to another widget.
        if (HScroll_pan->value() <= 254) HScroll_pan->setValue(HScroll_pan->value() + 1);
        return true;
    case Qt::Key_Left:
        if (HScroll_pan->value() >= 1) HScroll_pan->setValue(HScroll_pan->value() - 1);
        return true;
    case Qt::Key_Up:
        if (VScroll_pan->value() > 0) VScroll_pan->setValue(VScroll_pan->value() - 1);
        return true;
    case Qt::Key_Down:
        if (VScroll_pan->value() < 255) VScroll_pan->setValue(VScroll_pan->value() + 1);
        return true;
    default: return false;
    }
}

bool view_mouse_event(const QObject* watched, const QWidget* view, QEvent* event, const ViewMouseHandlers& handlers,
                      bool& pointer_stale) {
    const QEvent::Type type = event->type();
    // Events of other widgets are only noted, never taken, so toolbars and status bars keep
    // working. The flag is only set here; clearing it is left to the caller.
    if (watched != view) {
        if (type == QEvent::MouseMove || type == QEvent::Enter) pointer_stale = true;
        return false;
    }
    if (type == QEvent::MouseButtonPress) {
        const auto* m = static_cast<const QMouseEvent*>(event);
        // down and move are called without a test and must be set, as calling an empty
        // std::function throws.
        handlers.down(m->position().x(), m->position().y(), mouse_button_code(*m), shift_code(*m));
        return true;
    }
    if (type == QEvent::MouseMove) {
        const auto* m = static_cast<const QMouseEvent*>(event);
        handlers.move(m->position().x(), m->position().y());
        return true;
    }
    // With no up handler the release falls through to Qt's normal handling.
    if (type == QEvent::MouseButtonRelease && handlers.up) {
        const auto* m = static_cast<const QMouseEvent*>(event);
        handlers.up(m->position().x(), m->position().y());
        return true;
    }
    return false;
}

void move_cursor_location(double x, double y, const std::array<double, 3>& model) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    if (vi.painting || vi.image_output_running) return;
    SectionWindowsState& w = section_windows();
    // Measured from the stored position, not the last event, so slow moves add up: after two steps
    // of 1 pixel the sum is 2 and the cursor follows. While the marker is not shown, any move
    // counts.
    if (w.section_cursor_shown && std::abs(x - vi.pick_x) + std::abs(y - vi.pick_y) < 2.0) return;
    vi.pick_x = x;
    vi.pick_y = y;
    const view3d::WorldDisplay& wd = view3d::world_display();
    vi.cursor_world = model;
    // Only the height takes the vertical exaggeration; cursor_world keeps the true model position.
    vi.cursor_display = {view3d::display_coordinate(wd, 0, model[0]), view3d::display_coordinate(wd, 1, model[1]),
                         view3d::display_coordinate(wd, 2, model[2]) * wd.VerticalExaggeration};
    w.section_cursor_shown = true;
    // Comes last, so that the views draw the position just stored.
    repaint_everything();
}

bool click_digitises(bool identify_counts) {
    const view3d::ViewInteraction& vi = view3d::view_interaction();
    // This test comes first, so neither digitising nor Identify mode lets a click through during a
    // paint or a pick.
    if (vi.painting || vi.pick_pass) return false;
    const DigitisingState& ds = digitising_state();
    if (ds.digitising_active != 0 && !ds.digitising_paused) return true;
    return identify_counts && vi.mouse_mode == view3d::kModeIdentify;
}

void digitise_click(std::int32_t window, double x, double y, int button, int shift) {
    view3d::ViewInteraction& vi = view3d::view_interaction();
    // The host's digitise gets no position as an argument, so it has to be stored before the call.
    vi.pick_x = x;
    vi.pick_y = y;
    if (!sections_host().digitise) return;
    try {
        sections_host().digitise(window, button, shift);
    } catch (const std::exception&) {
        // The digitising step reports its own failures.
    }
}

std::string ask_section_bitmap_file() {
    std::string name = "*.bmp";
    std::int32_t flag = 1;
    Module_API_utilities::save_file_dialog(name, "bmp", "BMP Files (*.bmp)|*.bmp|All files (*.*)|*.*",
                                           "Select the BMP file to create", flag);
    // A flag other than 0 after the dialog means no file was chosen; the name alone cannot tell,
    // since it starts as a pattern.
    if (flag != 0 || name.empty()) return {};
    std::error_code ec;
    // With an error code, exists gives false on failure instead of throwing, and then no question
    // is asked.
    if (std::filesystem::exists(name, ec) &&
        platform::ui().message_box("That file already exists. Overwrite?", platform::vbYesNo, "") != platform::vbYes)
        return {};
    // The old file stays until the new picture is complete: the writer renames it over.
    return name;
}

std::string temporary_picture_name() {
    std::string folder = Module_API_utilities::startup_folders().temp_folder;
    // The system's temporary folder stands in when the program has none set; this call throws if
    // that folder cannot be found.
    if (folder.empty()) folder = std::filesystem::temp_directory_path().string();
    return UTIL::make_temp_file_name(folder, "~QR");
}

bool copy_picture_to_clipboard(const std::string& temp) {
    // Cleared first, so after a failure the clipboard is empty rather than holding an older
    // picture.
    QApplication::clipboard()->clear();
    bool ok = false;
    std::error_code ec;
    if (std::filesystem::exists(temp, ec) && std::filesystem::file_size(temp, ec) > 0) {
        // The format is named so that loading does not depend on the file's extension.
        const QImage image(QString::fromStdString(temp), "BMP");
        if (!image.isNull()) {
            QApplication::clipboard()->setImage(image);
            ok = true;
        }
    }
    // Reached on success and failure alike; the image is already in memory, and a failed removal
    // does not change the result.
    std::filesystem::remove(temp, ec);
    return ok;
}

} // namespace sections
