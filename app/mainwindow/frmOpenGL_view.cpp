// The 3D view's commands of the main window: the View menu (standard view
// directions, rotation axis, clip-plane reset, quaternion axes) and the bitmap
// output of the view. The vertical exaggeration is set from Edit > "&Vertical
// Scale" (frmOpenGL_scales.cpp).
#include "app/mainwindow/frmOpenGL.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>
#include <exception>

#include "app/scene/ClipPlaneState.h"
#include "app/scene/Form_3D_interp_state.h"
#include "app/sections/Form_section.h"
#include "app/sections/OpenGL_section_start.h"
#include "app/view3d/BmpExportPrompts.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/OpenGL_image_output.h"
#include "app/view3d/OpenGL_paint.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/ScaleBar.h"
#include "app/view3d/SectionView.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewNavigation.h"
#include "app/view3d/ViewOverlays.h"
#include "app/view3d/ViewScales.h"
#include "app/view3d/ViewToolbar.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

// Builds the View and Display menus, the tool panels on the status bar and the viewer-position
// bar, and fills in the callbacks through which the 3D view reaches the window. The view and its
// tree must be set up first, because the callbacks are stored in the object returned by
// OpenGL_view->window_actions(). Menu commands pass a zero-based choice to the view functions and
// repaint with Form_Paint when the picture changes. The bitmap command instead runs in one go: it
// asks for a file and an enlargement, saves the image, georeferences it and repaints.
void frmOpenGL::build_view_menus() {
    menu_view = new QMenu("&View", this);
    // With a Help menu present, View is inserted in front of it so that Help stays last; without
    // one, View is simply appended.
    if (menu_help != nullptr)
        menuBar()->insertMenu(menu_help->menuAction(), menu_view);
    else
        menuBar()->addMenu(menu_view);
    static constexpr const char* kDirections[] = {"Top", "Bottom", "Front", "Back", "Left", "Right"};
    QMenu* directions = menu_view->addMenu("View Direction");
    for (int i = 0; i < 6; ++i) {
        QAction* a = directions->addAction(kDirections[i]);
        // The position in kDirections is the index handed to reset_view, Top being 0 and Right 5,
        // so reordering the names changes what each entry does.
        connect(a, &QAction::triggered, this, [this, i] { menu_view_direction_Click(i); });
    }
    QAction* quaternion = menu_view->addAction("Quaternion");
    quaternion->setCheckable(true);
    // toggled also fires when code changes the mark, so the overlay setting follows the mark
    // however it is set.
    connect(quaternion, &QAction::toggled, this, [this](bool on) {
        OpenGL::overlay_settings().show_quaternion = on;
        Form_Paint();
    });
    connect(menu_view->addAction("Reset Clip Planes"), &QAction::triggered, this, [this] {
        OpenGL::reset_clip_planes(0);
        Form_Paint();
    });
    // The clicking tools' panels on the bottom bar and their reach into the tree.
    static constexpr const char* kToolPanels[] = {"X Coordinate", "Y Coordinate", "Z Coordinate",
                                                  "Model upload progress"};
    // The loop runs over the label array, so that array may not hold more entries than kToolPanels
    // has names. Object names count from one: index 0 becomes StatusBar_openGL_1.
    for (std::size_t i = 0; i < StatusBar_openGL.size(); ++i) {
        auto* panel = new QLabel(kToolPanels[i], this);
        panel->setObjectName(QString("StatusBar_openGL_%1").arg(i + 1));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(100);
        statusBar()->addPermanentWidget(panel);
        StatusBar_openGL[i] = panel;
    }
    view3d::ViewActions& tools = OpenGL_view->window_actions();
    // Panels are numbered from 1 here: panel 1 reads status_text[0] and writes label 0. A panel
    // number below 1 would index outside both arrays.
    tools.status_changed = [this](int panel) {
        StatusBar_openGL[static_cast<std::size_t>(panel - 1)]->setText(
            QString::fromStdString(view3d::view_interaction().status_text[static_cast<std::size_t>(panel - 1)]));
    };
    tools.tree_node_count = [this] { return TreeView_display_list->NodeCount(); };
    tools.select_tree_node = [this](std::int32_t node) {
        // Focus moves only to a visible tree; the node is selected and scrolled to either way.
        if (TreeView_display_list->isVisible()) TreeView_display_list->setFocus();
        TreeView_display_list->setSelectedNode(node);
        TreeView_display_list->EnsureVisible(node);
    };

    // The scale bar: its settings come from the last run and go back at shutdown;
    // the check mark only shows a bar set up through the dialog in this run.
    menu_display = new QMenu("Display", this);
    // View must already be in the menu bar, since its action is the anchor that places Display to
    // its left.
    menuBar()->insertMenu(menu_view->menuAction(), menu_display);
    menu_edit_scalebar = menu_display->addAction("Scale Bar");
    menu_edit_scalebar->setCheckable(true);
    menu_edit_scalebar->setChecked(false);
    {
        namespace settings = Module_API_utilities;
        const std::string stored = settings::get_setting(settings::state().settings_tree, settings::kApplication,
                                                         kSettingsSection, view3d::kScalebarFormatKey, "");
        view3d::read_scalebar_format(stored, view3d::scale_bar_settings());
    }
    // destroyed is emitted from the QObject destructor, when the window's own members are already
    // gone. The lambda therefore captures nothing and reads only state held outside the window.
    connect(this, &QObject::destroyed, [] {
        namespace settings = Module_API_utilities;
        std::int32_t status = 0;
        settings::save_setting(settings::state().settings_tree, settings::kApplication, kSettingsSection,
                               view3d::kScalebarFormatKey, view3d::scalebar_format_text(view3d::scale_bar_settings()),
                               status);
    });
    // triggered, unlike toggled, is not emitted by setChecked, so correcting the mark inside this
    // handler cannot call it again.
    connect(menu_edit_scalebar, &QAction::triggered, this, [this] {
        // The action toggled its own mark on the click; the handler decides it.
        const bool was_checked = !menu_edit_scalebar->isChecked();
        // The returned value overrides Qt's own toggle: if an unmarked entry is clicked and the
        // handler returns false, the mark is taken off again.
        const bool now_checked = view3d::menu_edit_scalebar_Click(was_checked, this);
        menu_edit_scalebar->setChecked(now_checked);
        if (was_checked) Form_Paint();
    });
    menu_view->addSeparator();
    connect(menu_view->addAction("Copy"), &QAction::triggered, this, [this] { OpenGL_view->copy_to_clipboard(); });
    // A snapshot keeps the viewpoint it was taken from beside it.
    OpenGL_view->on_snapshot = [this](const std::string& stem) { write_viewpoint(stem + ".vpt"); };
    menu_save_bmp = menu_view->addAction("Save Bitmap");
    connect(menu_save_bmp, &QAction::triggered, this, &frmOpenGL::menu_save_bmp_Click);

    // The viewer-position bar below the tool buttons: six panels the view set-up
    // writes after every paint.
    addToolBarBreak();
    // The toolbar break added just before makes this bar start a new row instead of joining the
    // tool buttons.
    auto* bar = new QToolBar(this);
    bar->setObjectName("StatusBar_viewer_position");
    bar->setMovable(false);
    static constexpr const char* kKeys[] = {"Viewer X coordinate", "Viewer Y coordinate", "Viewer Z coordinate",
                                            "Distance from Centre of Model", "Azimuth from Centre of Model",
                                            "Inclination from Centre of Model"};
    // Each key serves as both object name and tooltip. The order of kKeys must match that of
    // viewer_panels, because the update below pairs label and text by index alone.
    for (std::size_t i = 0; i < StatusBar_viewer_position.size(); ++i) {
        auto* panel = new QLabel(bar);
        panel->setObjectName(kKeys[i]);
        panel->setToolTip(kKeys[i]);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(110);
        bar->addWidget(panel);
        StatusBar_viewer_position[i] = panel;
    }
    addToolBar(bar);
    connect(OpenGL_view, &view3d::OpenGLView::viewerPanelsChanged, this, [this] {
        const auto& texts = view3d::view_rendering().viewer_panels;
        for (std::size_t i = 0; i < StatusBar_viewer_position.size(); ++i)
            StatusBar_viewer_position[i]->setText(QString::fromStdString(texts[i]));
    });

    // The section view: where its line comes from, by the item chosen.
    QMenu* section_start = menu_view->addMenu("Define Section Window");
    section_start->setObjectName("menu_view_section_start");
    static constexpr const char* kSectionStarts[] = {"New", "From digitised line", "From oblique baseline", "Existing"};
    for (std::int16_t i = 0; i < 4; ++i) {
        connect(section_start->addAction(kSectionStarts[i]), &QAction::triggered, this, [this, i] {
            // The captured i is const inside the lambda; the local copy gives the call a
            // modifiable variable, and each click starts again from the entry's own index.
            std::int16_t mode = i;
            OpenGL::start_section_view(mode, this);
        });
    }
    // The section windows draw with the main view's lists: they go with it.
    connect(this, &QObject::destroyed, [] { view3d::close_section_view_windows(); });
    // The windows the tool buttons and the crosshair's right click open.
    tools.create_interpretation_feature = [this] { create_interpretation_feature(); };
    tools.annotate = [this] { menu_annotate_Click(); };
    tools.step_section = [](int direction) {
        // With no section window the step is dropped.
        if (sections::Form_section* section = sections::section_window()) section->VScroll_section->setValue(direction);
    };
}

void frmOpenGL::menu_view_direction_Click(int index) {
    // The toolbar reset and the repaint follow only when reset_view reports success; otherwise
    // this handler leaves both alone.
    if (OpenGL::reset_view(index, 0)) {
        view3d::reset_frmopenGL_toolbar(OpenGL_view->toolbar_actions());
        Form_Paint();
    }
}

// Returns true only once the image is written and georeferenced. A busy program, a view that is
// not ready, a cancelled prompt or an error all give false.
bool frmOpenGL::menu_save_bmp_Click() {
    if (program::state().busy_flag != program::kFalse || OpenGL_view == nullptr || !OpenGL_view->opengl_ready())
        return false;
    bool done = false;
    {
        // The busy scope covers the prompts and the saving; its block closes before the final
        // Form_Paint and the completion message.
        program::BusyScope busy;
        OpenGL::reset_mouse_mode();
        try {
            const std::string path = view3d::ask_bmp_file_to_create();
            // An empty path, like an enlargement below 1 further down, ends the command without a
            // message or a repaint.
            if (path.empty()) return false;
            const std::int32_t n = view3d::ask_image_enlargement();
            if (n < 1) return false;
            std::int32_t nx = 0, ny = 0;
            std::string error;
            bool ok = false;
            {
                // The scope spans just the painting and saving, and has ended before any message
                // box opens or the georeferencing starts.
                view3d::OpenGLView::CurrentScope scope(*OpenGL_view);
                // An enlargement of 3 goes to the panelled writer, while 1 paints the view once
                // and saves its viewport as it stands.
                if (n > 1) {
                    ok = OpenGL::save_opengl_as_panelled_bmp(n, path, nx, ny, error);
                } else {
                    std::int32_t hits = 0;
                    // Painting first means the saved pixels come from the present scene; hits is
                    // only there to satisfy the call.
                    OpenGL::PaintDisplay(hits);
                    ok = OpenGL::save_view_bmp(view3d::view_rendering().viewport, path, nx, ny, error);
                }
            }
            // Returning here keeps a failed image from being georeferenced.
            if (!ok) {
                platform::ui().message_box("An error occurred while saving the image: " + error, platform::vbOKOnly, "");
                return false;
            }
            OpenGL::georeference_view_image(path, nx, ny);
            done = true;
        } catch (const std::exception& e) {
            // Exceptions from the prompts and the georeferencing land here too, not just those
            // from the saving.
            platform::ui().message_box(std::string("An error occurred while saving the image: ") + e.what(),
                                       platform::vbOKOnly, "");
            return false;
        }
    }
    Form_Paint();
    platform::ui().message_box("BMP export complete", platform::vbOKOnly, "");
    return done;
}
