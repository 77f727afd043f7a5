// The animation commands of the main window: the Animate button, "Save to AVI"
// (the AVI capture of a rotation), "Create Movie", and the capture roles the
// item-operations buttons take while a capture is open (Pause, Resume, Extend,
// Stop).
#include "app/mainwindow/frmOpenGL.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QGridLayout>
#include <QMenu>
#include <QPushButton>

#include "app/presentation/Form_movie.h"
#include "app/presentation/Module_movie.h"
#include "app/presentation/mAVIDecs.h"
#include "app/scene/ViewRecord.h"
#include "app/view3d/AnimationCapture.h"
#include "app/view3d/AnimationLoop.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "app/view3d/ViewToolbar.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace {

// Entry i of either table belongs to button i in set_capture_button_roles, whose loop reads
// entries 0 to 3 with no bounds test, so a table needs four entries in the order delete button,
// then the three move buttons.
struct ButtonRole {
    const char* caption;
    const char* tip;
};

// Delete, Move, Up, Down and their capture roles.
constexpr ButtonRole kNormalRoles[] = {
    {"Delete", "Delete the currently selected item"},
    {"Move", "Move the currently selected item to a new parent node"},
    {"Up", "Move the currently selected item up one place in the current list"},
    {"Down", "Move the currently selected item down one place in the current list"},
};
// The position here is also the number that capture_button_click switches on (0 pause, 1 resume, 2
// extend, 3 stop), so a change of order has to be made in both places.
constexpr ButtonRole kCaptureRoles[] = {
    {"Pause", "Pause current movie frame capture"},
    {"Resume", "Resume capturing movie frames"},
    {"Extend", "Extend the number of frames in the movie"},
    {"Stop", "Stop movie frame capture"},
};

// Capturing and paused share the captions of kCaptureRoles; they differ in which buttons are
// enabled.
constexpr int kRolesNormal = 0;
constexpr int kRolesCapturing = 1;
constexpr int kRolesPaused = 2;

} // namespace

// Runs after menu_edit and OpenGL_view have been created, since both are used without a null test;
// the item-operations frame may be missing, and the window itself then owns the button.
void frmOpenGL::build_animation_controls() {
    QWidget* owner = Frame_item_operations != nullptr ? static_cast<QWidget*>(Frame_item_operations) : this;
    Command_animate = new QPushButton("Animate", owner);
    Command_animate->setObjectName("Command_animate");
    Command_animate->setToolTip("Start/stop model animation");
    // The button takes row 1 from column 0 and spans two columns. Without the frame, or with a
    // layout that is not a grid, it stays a plain child that no layout places.
    if (auto* grid = Frame_item_operations != nullptr ? qobject_cast<QGridLayout*>(Frame_item_operations->layout())
                                                      : nullptr)
        grid->addWidget(Command_animate, 1, 0, 1, 2);
    connect(Command_animate, &QPushButton::clicked, this, &frmOpenGL::Command_animate_Click);

    menu_edit->addSeparator();
    menu_save_AVI = menu_edit->addAction("Save to AVI");
    connect(menu_save_AVI, &QAction::triggered, this, &frmOpenGL::menu_save_AVI_Click);
    menu_create_movie = menu_edit->addAction("Create Movie");
    connect(menu_create_movie, &QAction::triggered, this, &frmOpenGL::menu_create_movie_Click);

    // The hooks are a shared object through which the 3D view code reaches this window. The
    // lambdas hold this window's pointer, which is why they are cleared when it is destroyed.
    view3d::AnimationHooks& hooks = view3d::animation_hooks();
    hooks.viewer_panel = [this](int panel, const std::string& text) {
        // Panels count from 1 and the array from 0, so panel 3 writes element 2; a panel of 0 or
        // one past the end is ignored.
        if (panel >= 1 && panel <= static_cast<int>(StatusBar_viewer_position.size()))
            StatusBar_viewer_position[static_cast<std::size_t>(panel - 1)]->setText(QString::fromStdString(text));
    };
    hooks.buttons = [this](view3d::CaptureButtonRoles roles) {
        // Normal roles can return while the loop is still animating; the caption is then left
        // alone, because the button still has to offer the stop.
        if (roles == view3d::CaptureButtonRoles::Normal && !view3d::view_interaction().animating)
            Command_animate->setText("Animate");
        set_capture_button_roles(roles == view3d::CaptureButtonRoles::Normal      ? kRolesNormal
                                 : roles == view3d::CaptureButtonRoles::Capturing ? kRolesCapturing
                                                                                  : kRolesPaused);
    };
    hooks.animate_caption = [this](const std::string& caption) {
        Command_animate->setText(QString::fromStdString(caption));
    };
    // The window's hooks go with it.
    connect(this, &QObject::destroyed, [] {
        // Qt emits destroyed from the QObject destructor, when the frmOpenGL part is already gone,
        // so this lambda captures nothing and fetches the hooks afresh.
        view3d::AnimationHooks& h = view3d::animation_hooks();
        h.viewer_panel = nullptr;
        h.buttons = nullptr;
        h.animate_caption = nullptr;
    });
    // The deferred repaint lays the window out again first.
    OpenGL_view->on_deferred_layout = [this] { Form_Resize(); };
    // A paint after the loop has ended gives the Animate button its caption back.
    connect(OpenGL_view, &QOpenGLWidget::frameSwapped, this, [this] {
        // The caption itself is the test, so a paint does nothing to a button that already reads
        // something other than "Stop".
        if (!view3d::view_interaction().animating && Command_animate->text() == "Stop")
            Command_animate->setText("Animate");
    });
}

void frmOpenGL::set_capture_button_roles(int roles) {
    const ButtonRole* table = roles == kRolesNormal ? kNormalRoles : kCaptureRoles;
    QPushButton* buttons[] = {Command_delete_item, Command_move_item[0], Command_move_item[1], Command_move_item[2]};
    for (int i = 0; i < 4; ++i) {
        if (buttons[i] == nullptr) continue;
        buttons[i]->setText(table[i].caption);
        buttons[i]->setToolTip(table[i].tip);
        // Capturing: Pause alone; paused: all but Pause.
        const bool enabled = roles == kRolesNormal || (roles == kRolesCapturing ? i == 0 : i != 0);
        buttons[i]->setEnabled(enabled);
    }
    // True in the normal and the paused state. The Animate button is stricter: it stays disabled
    // through a pause, until the roles are normal again.
    const bool free = roles != kRolesCapturing;
    if (Command_animate != nullptr) Command_animate->setEnabled(roles == kRolesNormal);
    // The rotation axis may be changed while the capture is paused.
    if (auto* set_axis = findChild<QPushButton*>("Command_SetAxis")) set_axis->setEnabled(free);
}

// Gives false when no capture is recording or the number is outside 0 to 3; otherwise the answer
// is that of the capture step called.
bool frmOpenGL::capture_button_click(int button) {
    if (!view3d::animation_capture().avi_recording) return false;
    switch (button) {
    case 0: return view3d::capture_pause();
    case 1: return view3d::capture_resume();
    case 2: return view3d::capture_extend();
    case 3: return view3d::capture_stop();
    default: return false;
    }
}

// The caption at the moment of the click is passed on as the command, so code that changes the
// caption also changes what the next click asks for.
void frmOpenGL::Command_animate_Click() { view3d::animate_button_click(Command_animate->text().toStdString()); }

void frmOpenGL::menu_save_AVI_Click() {
    if (view3d::animation_capture().avi_recording || program::state().busy_flag != program::kFalse) return;
    if (OpenGL_view == nullptr || !OpenGL_view->opengl_ready()) return;
    // Starts as a failure, so a setup that returns without setting it is reported and no capture
    // run begins.
    std::int32_t status = -1;
    {
        // The busy scope covers the setup alone. It ends at the closing brace, so neither the
        // failure message nor start_capture_run runs inside it.
        program::BusyScope busy;
        OpenGL::reset_mouse_mode();
        mAVIDecs::start_avi_capture(mAVIDecs::kRotationMode, status, {}, this);
    }
    if (status != 0) {
        platform::ui().message_box("AVI setup failed", platform::vbOKOnly, "");
        return;
    }
    view3d::start_capture_run();
}

void frmOpenGL::menu_create_movie_Click() {
    view3d::clear_animation_flags();
    view3d::ViewInteraction& vi = view3d::view_interaction();
    vi.rubber_line_shown = false;
    vi.rotating = vi.panning = vi.scaling = false;
    view3d::reset_frmopenGL_toolbar(OpenGL_view->toolbar_actions());
    // Set on each call and before the form is constructed, so a new form finds the tree already in
    // place.
    Module_movie::state().model_tree = TreeView_display_list;
    // Works together with WA_DeleteOnClose below: the pointer has to read null once the window has
    // deleted itself, or the next opening would use a dead form.
    if (Form_movie_window == nullptr) {
        // The Movie Maker is modeless; closing it unloads it, and the next opening
        // loads it afresh (its item tree then shows the items of that moment).
        Form_movie_window = new Form_movie(this);
        // Gives the form a top-level window of its own although this window stays its parent and
        // deletes it at the latest on its own destruction, so the callbacks below may hold this
        // window's pointer.
        Form_movie_window->setWindowFlag(Qt::Window, true);
        Form_movie_window->setAttribute(Qt::WA_DeleteOnClose, true);
        Form_movie_window->refresh_main_view = [this] {
            activateWindow();
            OpenGL_view->setFocus();
            OpenGL_view->Form_Paint();
        };
        // Clears the same pointer flags as the menu command does above, but leaves the toolbar as
        // it is.
        Form_movie_window->clear_main_window_flags = [] {
            view3d::clear_animation_flags();
            view3d::ViewInteraction& interaction = view3d::view_interaction();
            interaction.rubber_line_shown = false;
            interaction.rotating = interaction.panning = interaction.scaling = false;
        };
    }
    // An already open form skips the block above and is just brought to the front.
    Form_movie_window->show();
    Form_movie_window->raise();
}
