// The annotation editor in the main window: File > "Annotate image" and the
// toolbar's Annotation button open it over a still of the 3D view, its "File"
// and "Edit" menus stand in for the main menus, "Exit Annotation" (or closing the
// window) leaves it; the resize handler lays it out while it is open. Also the
// logo over the view (Interpretation > "&Logo File") and Edit > "&Mesh
// definitions". The editor's work is in app/presentation/AnnotationEditor.
#include "app/mainwindow/frmOpenGL.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QStatusBar>
#include <QToolBar>

#include "app/foundation/Module_debug.h"
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/mainwindow/frmOpenGL_mesh.h"
#include "app/scene/MainWindowState.h"
#include "app/presentation/AnnotationEditor.h"
#include "app/presentation/AnnotationLogo.h"
#include "app/scene/LogoOverlay.h"
#include "app/view3d/CursorReadout.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/OpenGL_image_output.h"
#include "app/view3d/OpenGL_paint.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewToolbar.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

void frmOpenGL::build_annotation_commands() {
    Frame_annotate = new AnnotationEditor(this);
    Frame_annotate->hide();
    Frame_annotate->open_editor = [this] { menu_annotate_Click(); };
    Frame_annotate->exit_editor = [this] { menu_annotate_file_exit_Click(); };
    Frame_annotate->reset_main_pointer = [this] { setCursor(Qt::CrossCursor); };

    // File > "Annotate image", enabled once a model is shown.
    menu_annotate = new QAction("Annotate image", this);
    menu_annotate->setObjectName("menu_annotate");
    menu_annotate->setEnabled(false);
    menu_file->insertAction(menu_file_list_separator, menu_annotate);
    connect(menu_annotate, &QAction::triggered, this, &frmOpenGL::menu_annotate_Click);

    // The editor's menus, first on the menu bar and hidden until it opens.
    QAction* first = menuBar()->actions().isEmpty() ? nullptr : menuBar()->actions().first();
    menu_annotate_file = new QMenu("File", this);
    menu_annotate_file->setObjectName("menu_annotate_file");
    menu_annotate_file_new = menu_annotate_file->addAction("New");
    menu_annotate_file_save = menu_annotate_file->addAction("Save");
    menu_annotate_file_exit = menu_annotate_file->addAction("Exit Annotation");
    menu_annotate_edit = new QMenu("Edit", this);
    menu_annotate_edit->setObjectName("menu_annotate_edit");
    menu_annotate_edit->addAction(Frame_annotate->menu_annotate_edit_undo);
    menu_annotate_edit->addAction(Frame_annotate->menu_annotate_edit_redo);
    menuBar()->insertMenu(first, menu_annotate_file);
    menuBar()->insertMenu(first, menu_annotate_edit);
    menu_annotate_file->menuAction()->setVisible(false);
    menu_annotate_edit->menuAction()->setVisible(false);
    connect(menu_annotate_file_new, &QAction::triggered, Frame_annotate,
            &AnnotationEditor::menu_annotate_file_new_Click);
    connect(menu_annotate_file_save, &QAction::triggered, Frame_annotate,
            &AnnotationEditor::menu_annotate_file_save_Click);
    connect(menu_annotate_file_exit, &QAction::triggered, this, &frmOpenGL::menu_annotate_file_exit_Click);

    // The logo: loaded from the Interpretation menu, drawn after the scene of a
    // paint of the window's view while it is not animating.
    if (menu_interpretation != nullptr) {
        menu_add_logo = menu_interpretation->addAction("&Logo File");
        menu_add_logo->setObjectName("menu_add_logo");
        connect(menu_add_logo, &QAction::triggered, this, &frmOpenGL::menu_add_logo_Click);
    }
    OpenGL::set_overlay_painter([](std::int32_t) {
        const view3d::ViewInteraction& vi = view3d::view_interaction();
        if (vi.animating || vi.pick_pass || OpenGL::output_panel().n > 1) return;
        AnnotationLogo::draw_logo_gl(view3d::view_rendering().black_background);
    });
    connect(this, &QObject::destroyed, [] { OpenGL::set_overlay_painter({}); });

    // Edit > "&Mesh definitions", after "&World Origin and Plot Scale".
    menu_edit_mesh = new QAction("&Mesh definitions", this);
    menu_edit_mesh->setObjectName("menu_edit_mesh");
    menu_edit->insertAction(menu_delete_coords, menu_edit_mesh);
    connect(menu_edit_mesh, &QAction::triggered, this, &frmOpenGL::menu_edit_mesh_Click);
}

void frmOpenGL::menu_annotate_Click() {
    if (Frame_annotate == nullptr || Frame_annotate->annotation_active || OpenGL_view == nullptr) return;
    if (view3d::view_interaction().mouse_mode != view3d::kModeSelect)
        view3d::reset_frmopenGL_toolbar(OpenGL_view->toolbar_actions());
    view3d::CollaborationCursor& cross = view3d::collaboration_cursor();
    cross.cursor_x = view3d::kBandUnset;
    cross.cursor_y = view3d::kBandUnset;
    if (Module_debug::state().debug_level > 0)
        Module_debug::write_debug_trace(Module_debug::kAppendLine, "menu_annotate_Click");

    // The view drawn once more; its picture is the canvas, and the clipboard keeps it.
    const QImage still = OpenGL_view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    QGuiApplication::clipboard()->setImage(still.convertToFormat(QImage::Format_RGB888));

    // The editor's menus for the main ones (Help stays), and no panels.
    annotation_hidden_menus_.clear();
    for (QAction* menu : menuBar()->actions()) {
        if (menu == menu_help->menuAction() || menu == menu_annotate_file->menuAction() ||
            menu == menu_annotate_edit->menuAction())
            continue;
        annotation_hidden_menus_.emplace_back(menu, menu->isVisible());
        menu->setVisible(false);
    }
    annotation_hidden_menus_.emplace_back(menu_read_binary_model[1], menu_read_binary_model[1]->isVisible());
    menu_read_binary_model[1]->setVisible(false);
    menu_annotate_file->menuAction()->setVisible(true);
    menu_annotate_edit->menuAction()->setVisible(true);
    annotation_hidden_bars_.clear();
    // The view under the editor grows as the panels go; it keeps the size of
    // its still, which the viewpoint file saved with the picture records.
    OpenGL_view->hold_view_size(true);
    QWidget* viewer_bar = findChild<QToolBar*>("StatusBar_viewer_position");
    for (QWidget* bar : {static_cast<QWidget*>(Toolbar_openGL), viewer_bar, static_cast<QWidget*>(statusBar()),
                         static_cast<QWidget*>(Toolbar_clip_stereo)}) {
        if (bar == nullptr) continue;
        annotation_hidden_bars_.emplace_back(bar, !bar->isHidden());
        bar->setVisible(false);
    }
    Frame_annotate->open(still);
    Frame_annotate->show();
    Frame_annotate->raise();
    ResizePaintForm();
    // The panel goes after the frame covers the view: the view keeps its size.
    annotation_hidden_bars_.emplace_back(Picture_display_list, !Picture_display_list->isHidden());
    Picture_display_list->setVisible(false);
}

void frmOpenGL::menu_annotate_file_exit_Click() {
    if (Frame_annotate == nullptr) return;
    for (const auto& [menu, visible] : annotation_hidden_menus_) menu->setVisible(visible);
    annotation_hidden_menus_.clear();
    menu_annotate_file->menuAction()->setVisible(false);
    menu_annotate_edit->menuAction()->setVisible(false);
    // The panels come back when the viewer shows its panels (Options > Panels);
    // otherwise each is as it was before the editor opened (the opening demo
    // shows the toolbar alone).
    const bool panels = mainwindow::shell_state().panels_shown != 0;
    for (const auto& [bar, visible] : annotation_hidden_bars_) {
        const bool shown = bar == Toolbar_clip_stereo ? visible : (panels || visible);
        if (bar == Picture_display_list)
            show_display_list_panel(shown);
        else
            bar->setVisible(shown);
    }
    annotation_hidden_bars_.clear();
    if (OpenGL_view != nullptr) OpenGL_view->hold_view_size(false);
    Frame_annotate->hide();
    Frame_annotate->annotation_active = false;
}

void frmOpenGL::ResizePaintForm() {
    if (Frame_annotate == nullptr) return;
    const int top = menuBar()->isVisible() ? menuBar()->geometry().bottom() + 1 : 0;
    Frame_annotate->setGeometry(0, top, width(), std::max(height() - top, 1));
    Frame_annotate->ResizePaintForm();
}

void frmOpenGL::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (Frame_annotate != nullptr && Frame_annotate->annotation_active) ResizePaintForm();
}

void frmOpenGL::set_annotation_state(std::int32_t iAct, std::int32_t Index, std::int16_t Shift, double X, double Y,
                                     const std::string& chstr) {
    if (Frame_annotate != nullptr) Frame_annotate->set_annotation_state(iAct, Index, Shift, X, Y, chstr);
}

void frmOpenGL::menu_add_logo_Click() {
    std::string name;
    std::int32_t cancelled = 0;
    Module_API_utilities::open_file_dialog(name, "*.bmp;*.gif;*.jpg|All files (*.*)|*.*",
                                           "Select the required logo file", false, cancelled);
    if (cancelled != 0 || name.empty()) return;
    std::string error;
    if (AnnotationLogo::load_logo(name, error)) {
        Form_Paint();
    } else if (!error.empty()) {
        platform::ui().message_box(error, platform::vbOKOnly, "");
    }
}

void frmOpenGL::menu_edit_mesh_Click() {
    if (program::state().busy_flag != program::kFalse || OpenGL_view == nullptr) return;
    OpenGL::reset_mouse_mode();
    view3d::OpenGLView::CurrentScope scope(*OpenGL_view);
    frmOpenGL_mesh::menu_edit_mesh_Click(this, [this] { Form_Paint(); });
}
