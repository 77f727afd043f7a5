// The clip-plane and stereo controls of the main window: the strip on the toolbar
// row, the "&Clip Planes" menu with its step and near/far dialogs, and the
// "Reset..." submenu.
#include "app/mainwindow/frmOpenGL.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/scene/ClipPlaneState.h"
#include "app/view3d/ClipPlaneControls.h"
#include "app/view3d/ClipSliders.h"
#include "app/view3d/ClipStereoStrip.h"
#include "app/view3d/Desaturation.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "app/view3d/ViewToolbar.h"
#include "common/foundation/ProgramState.h"

namespace {

constexpr float kLeastClipStep = 1.0f;
constexpr float kMostClipStep = 10000.0f;
constexpr float kMostClipDistance = 10000.0f;

bool busy() { return program::state().busy_flag != program::kFalse; }

// One number field of the shared Edit Data request.
void number_field(EditDataRequest& r, int field, const char* label, float value, float minimum, float maximum) {
    // Callers number the fields from 1. The request is shared between dialogs, so each attribute
    // is written here, even the empty ones, or text from an earlier dialog would remain in the
    // field.
    const auto i = static_cast<std::size_t>(field);
    r.kind[i] = EditDataRequest::kNumber;
    r.label[i] = label;
    r.info[i] = "";
    r.text[i] = "";
    r.value[i] = value;
    r.minimum[i] = minimum;
    r.maximum[i] = maximum;
    r.allowBlank[i] = false;
}

} // namespace

void frmOpenGL::build_clip_stereo_controls() {
    Strip_clip_stereo = new view3d::ClipStereoStrip(this);
    view3d::ClipStereoStrip* strip = Strip_clip_stereo;
    strip->paint = [this] { Form_Paint(); };
    // The view pointer is looked up at each key press, not captured, so the strip can exist before
    // the view does. key_code is passed by reference, which lets the handler change it for the
    // caller.
    strip->key_down = [this](int& key_code, int shift) {
        if (OpenGL_view != nullptr) view3d::view_key_down(key_code, shift, OpenGL_view->actions());
    };
    strip->desaturate = [this](std::int32_t mode) {
        // Desaturation works on the view's OpenGL state, so it needs a ready view, and the scope
        // keeps that view's context current until the call has returned.
        if (OpenGL_view == nullptr || !OpenGL_view->opengl_ready()) return;
        view3d::OpenGLView::CurrentScope scope(*OpenGL_view);
        view3d::turn_desaturation_on(mode, view3d::view_rendering().model_tree);
    };
    // The break must come before addToolBar, since it makes the next toolbar start a new row.
    addToolBarBreak();
    Toolbar_clip_stereo = new QToolBar(this);
    Toolbar_clip_stereo->setObjectName("Toolbar_clip_stereo");
    Toolbar_clip_stereo->setMovable(false);
    Toolbar_clip_stereo->addWidget(strip);
    addToolBar(Toolbar_clip_stereo);
    // The toolbar starts hidden and from then on follows the strip's visibility signal, so an
    // empty row is not left behind when the strip is hidden.
    Toolbar_clip_stereo->setVisible(false);
    connect(strip, &view3d::ClipStereoStrip::visibilityChanged, Toolbar_clip_stereo, &QToolBar::setVisible);

    // The toolbar's reset and its stereo button reach the strip of this window
    // while it lives.
    QPointer<view3d::ClipStereoStrip> guarded(strip);
    // The hooks are not members of this window and can be called after it has gone. The QPointer
    // then reads null and the call does nothing, where a plain pointer would dangle.
    view3d::strip_hooks().toolbar_reset = [guarded] {
        if (guarded) guarded->reset_strip();
    };
    view3d::strip_hooks().stereo_switched = [guarded] {
        if (guarded) guarded->show_stereo_frame(view3d::stereo_settings().stereo_on);
    };

    menu_clip_planes_main = new QMenu("&Clip Planes", this);
    // With a help menu present the new menu goes directly before it, which keeps help last;
    // otherwise it is appended.
    if (menu_help != nullptr)
        menuBar()->insertMenu(menu_help->menuAction(), menu_clip_planes_main);
    else
        menuBar()->addMenu(menu_clip_planes_main);
    // The position of a caption is the index given to menu_clip_plane_Click: the clip pairs come
    // first, then the two dialogs at 5 and 6. The loop runs over menu_clip_plane, so that array
    // must not be longer than this one.
    static constexpr const char* kItems[] = {"Front/Back", "Left/Right",           "Top/bottom",
                                             "Near/Far",   "Section",              "Set Clip Step Distance",
                                             "Set near/far distances"};
    for (int i = 0; i < static_cast<int>(menu_clip_plane.size()); ++i) {
        if (i == 5) menu_clip_planes_main->addSeparator();
        QAction* a = menu_clip_planes_main->addAction(kItems[i]);
        menu_clip_plane[static_cast<std::size_t>(i)] = a;
        // The index is captured by value, so each action keeps its own number after the loop has
        // moved on.
        connect(a, &QAction::triggered, this, [this, i] { menu_clip_plane_Click(i); });
    }
    menu_reset_clipping_planes = menu_clip_planes_main->addMenu("Reset...");
    // These indexes are one higher than in the menu above because "All" takes 0: "Front/Back" is 0
    // there and 1 here. They go unchanged to reset_clip_planes.
    static constexpr const char* kResets[] = {"All", "Front/Back", "Left/Right", "Top/bottom", "Near/Far", "Section"};
    for (int i = 0; i < static_cast<int>(menu_reset_clipping.size()); ++i) {
        QAction* a = menu_reset_clipping_planes->addAction(kResets[i]);
        menu_reset_clipping[static_cast<std::size_t>(i)] = a;
        connect(a, &QAction::triggered, this, [this, i] { menu_reset_clipping_Click(i); });
    }
}

void frmOpenGL::menu_clip_plane_Click(int index) {
    if (busy() || Strip_clip_stereo == nullptr) return;
    view3d::ClipStereoStrip& strip = *Strip_clip_stereo;
    // Choosing a pair needs no dialog, so it returns before any busy scope is opened.
    if (index >= 0 && index <= view3d::kPairSection) {
        view3d::choose_clip_pair(index, strip);
        return;
    }
    if (index == 5) {
        if (!view3d::section_defined_or_say_so()) return;
        // The tie is released before the dialog opens, so it stays released when the dialog is
        // cancelled.
        strip.set_tie_checked(false);
        program::BusyScope scope;
        view3d::ClipPair& section = view3d::clip_plane_state().section;
        EditDataRequest& r = edit_data_request();
        r.caption = "Cliiping Step Distance";
        r.mode = EditDataRequest::kFieldPanel;
        r.count = 1;
        number_field(r, 1, "Clp Step Distance", section.step, kLeastClipStep, kMostClipStep);
        // Any result other than done leaves the step as it was. The section pair is held by
        // reference, so the assignment below changes the shared clip state directly.
        if (Form_utility_edit_control::show_edit_data(program::kDialogCancelled, this) != program::kDialogDone) return;
        section.step = r.value[1];
    } else if (index == 6) {
        strip.set_tie_checked(false);
        program::BusyScope scope;
        view3d::ClipPair& near_far = view3d::clip_plane_state().near_far;
        EditDataRequest& r = edit_data_request();
        r.caption = "Near and Far clip limits";
        r.mode = EditDataRequest::kFieldPanel;
        r.count = 2;
        // The limits are narrowed to float because the request stores its values as float.
        number_field(r, 1, "Near Clip Distance", static_cast<float>(near_far.lower_limit), 0.0f, kMostClipDistance);
        number_field(r, 2, "Far Clip Distance", static_cast<float>(near_far.upper_limit), 0.0f, kMostClipDistance);
        if (Form_utility_edit_control::show_edit_data(program::kDialogCancelled, this) != program::kDialogDone) return;
        // Distances that would leave the slider mappings undefined are refused with a message.
        view3d::set_near_far_limits(r.value[1], r.value[2]);
    }
}

void frmOpenGL::menu_reset_clipping_Click(int index) {
    if (busy() || index < 0 || index > 5) return;
    {
        // The inner block ends the busy scope before Form_Paint is called at the end of the
        // method.
        program::BusyScope scope;
        // With a ready view its context is made current for the reset; without one the reset still
        // runs, so the stored clip state is reset either way.
        if (OpenGL_view != nullptr && OpenGL_view->opengl_ready()) {
            view3d::OpenGLView::CurrentScope current(*OpenGL_view);
            OpenGL::reset_clip_planes(static_cast<std::int16_t>(index));
        } else {
            OpenGL::reset_clip_planes(static_cast<std::int16_t>(index));
        }
        view3d::reset_frmopenGL_toolbar(OpenGL_view != nullptr ? OpenGL_view->toolbar_actions() : view3d::ToolbarActions{});
        if (Toolbar_openGL != nullptr) {
            // The buttons show the reset's values.
            for (QAction* a : Toolbar_openGL->actions()) {
                // Actions are matched to toolbar values by object name. Those without a positive
                // index are left alone.
                const int i = view3d::toolbar_index(a->objectName().toStdString());
                if (i > 0) a->setChecked(view3d::toolbar_state().value[static_cast<std::size_t>(i)] != 0);
            }
        }
    }
    Form_Paint();
}
