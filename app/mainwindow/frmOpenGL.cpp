// The main window's construction: controls, menus and their connections, the
// progress bar as the item code drives it, and the view and panel hooks.
#include "app/mainwindow/frmOpenGL.h"
#include "app/sections/Form_locator.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/ProgressBar.h"
#include "app/mainwindow/ShellHooks.h"
#include "app/modelfiles/Module_DXF_defs.h"
#include "app/presentation/AnnotationEditor.h"
#include "app/scene/ClipPlaneState.h"
#include "app/scene/MainWindowState.h"
#include "app/view3d/OpenGLView.h"
#include "app/view3d/ViewInteraction.h"
#include "app/view3d/ViewToolbar.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"

namespace {

// The periodic backup's interval.
constexpr int kBackupIntervalMs = 60000;
// Width of the right-hand panel beside the view, pixels (wider when its frames need it).
constexpr int kTreePanelWidth = 280;

} // namespace

// The main progress bar behind the item code's interface.
class frmOpenGL::WindowProgressBar final : public items::ProgressBar {
public:
    explicit WindowProgressBar(frmOpenGL& window) : window_(window) {}
    void set_value(std::int32_t value) override { window_.ProgressBar_openGL->setValue(value); }
    void set_maximum(std::int32_t maximum) override { window_.ProgressBar_openGL->setMaximum(maximum); }
    void set_visible(bool visible) override { window_.ProgressBar_openGL->setVisible(visible); }
    void set_wait_pointer(bool wait) override {
        if (wait)
            window_.setCursor(Qt::WaitCursor);
        else
            window_.setCursor(Qt::CrossCursor);
    }
    void refresh_window() override { window_.update(); }

private:
    frmOpenGL& window_;
};

frmOpenGL::frmOpenGL(QWidget* parent) : QMainWindow(parent), progress_(std::make_unique<WindowProgressBar>(*this)) {
    setWindowTitle(kCaption);
    setAcceptDrops(true);
    // What the lower folders call upward (the view's dialogs ...).
    mainwindow::install_shell_hooks();
    // The DXF exports look colour numbers up in this table.
    Module_DXF_defs::init_dxf_colour_table();
    build_controls();
    build_menus();
    build_view_menus();
    connect_menus();
    // Start-up, shell menus, the view and the start buttons (frmOpenGL_shell.cpp).
    build_shell_menus();
    connect_shell_menus();
    build_sections_commands();
    OpenGL_treeview_list::load_model_tree_list(*TreeView_display_list, OpenGL_display_list::item_list());
    build_clip_stereo_controls();
    build_scale_commands();
    // The Animate button joins the item-operations panel, the AVI commands the Edit menu.
    build_animation_controls();
    // The interpretation menu, pop-up and nudge frame (frmOpenGL_interpretation.cpp).
    build_interpretation_commands();
    // The annotation editor, the logo and the mesh definitions (frmOpenGL_annotation.cpp).
    build_annotation_commands();
}

frmOpenGL::~frmOpenGL() {
    if (view3d::view_rendering().model_tree == TreeView_display_list) view3d::view_rendering().model_tree = nullptr;
}

items::ProgressBar& frmOpenGL::progress_bar() { return *progress_; }

void frmOpenGL::build_controls() {
    auto* splitter = new QSplitter(this);
    // The 3D view takes the left part.
    OpenGL_view = new view3d::OpenGLView(splitter);
    auto* view = OpenGL_view;
    TreeView_display_list = new VBTreeView(splitter);
    TreeView_display_list->setObjectName("TreeView_display_list");
    TreeView_display_list->setCheckBoxes(true);
    view3d::view_rendering().model_tree = TreeView_display_list;
    Toolbar_openGL = view3d::make_view_toolbar(this, OpenGL_view->toolbar_actions());
    addToolBar(Toolbar_openGL);
    splitter->addWidget(view);
    splitter->addWidget(TreeView_display_list);
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({width() - kTreePanelWidth, kTreePanelWidth});
    setCentralWidget(splitter);

    // The tree of a model being appended is never shown.
    VBTreeView_append_model = new VBTreeView(this);
    VBTreeView_append_model->setObjectName("VBTreeView_append_model");
    VBTreeView_append_model->hide();

    Label_status = new QLabel(this);
    ProgressBar_openGL = new QProgressBar(this);
    ProgressBar_openGL->setRange(0, 100);
    ProgressBar_openGL->setVisible(false);
    statusBar()->addWidget(Label_status, 1);
    statusBar()->addPermanentWidget(ProgressBar_openGL, 1);

    Timer_model_backup = new QTimer(this);
    Timer_model_backup->setInterval(kBackupIntervalMs);
}

void frmOpenGL::build_menus() {
    menu_file = menuBar()->addMenu("&File");
    menu_read_binary_model[0] = menu_file->addAction("Open Model");
    menu_read_binary_model[1] = menu_file->addAction("Append Model");
    menu_read_binary_model[1]->setEnabled(false);
    menu_file->addSeparator();
    menu_save_model[0] = menu_file->addAction("Save Model");
    menu_save_model[1] = menu_file->addAction("Export &VRML Model");
    menu_file->addSeparator();
    menu_save_display_list = menu_file->addAction("Save Display List");
    menu_read_display_list = menu_file->addAction("Read Display List");
    menu_save_viewpoint = menu_file->addAction("&Save Viewpoint");
    menu_read_viewpoint = menu_file->addAction("&Read Viewpoint");
    menu_file_list_separator = menu_file->addSeparator();
    menu_file_list_separator->setVisible(false);
    for (QAction*& entry : menu_file_list) {
        entry = menu_file->addAction(QString());
        entry->setVisible(false);
    }

    menu_edit = menuBar()->addMenu("&Edit");
    menu_edit_documentation = menu_edit->addAction("&Documentation");
    // The program's options are a submenu of File (the shell adds its entries).
    // File > Options > Coordinate Transform: Define, Enable (checked at start),
    // Display Frame.
    menu_options = new QMenu("&Options", this);
    menu_options->setObjectName("menu_options");
    menu_file->insertMenu(menu_file_list_separator, menu_options);
    menu_transform = menu_options->addMenu("Coordinate Transform");
    menu_transform->setObjectName("menu_transform");
    menu_enable_transform = new QAction("Enable", this);
    menu_enable_transform->setObjectName("menu_enable_transform");
    menu_enable_transform->setCheckable(true);
    menu_enable_transform->setChecked(true);

    menu_help = menuBar()->addMenu("&Help");
    menu_model_status = menu_help->addAction("Model Stats");
    menu_print_tree_list = menu_help->addAction("Print Tree List");
    menu_save_empty_model = menu_help->addAction("Save empty model");
}

void frmOpenGL::connect_menus() {
    for (int i = 0; i < 2; ++i) {
        connect(menu_read_binary_model[static_cast<std::size_t>(i)], &QAction::triggered, this,
                [this, i] { menu_read_binary_model_Click(i); });
        connect(menu_save_model[static_cast<std::size_t>(i)], &QAction::triggered, this,
                [this, i] { menu_save_model_Click(i); });
    }
    for (int i = 0; i < static_cast<int>(menu_file_list.size()); ++i)
        connect(menu_file_list[static_cast<std::size_t>(i)], &QAction::triggered, this,
                [this, i] { menu_file_list_Click(i); });
    connect(menu_save_empty_model, &QAction::triggered, this, &frmOpenGL::menu_save_empty_model_Click);
    connect(menu_save_display_list, &QAction::triggered, this, &frmOpenGL::menu_save_display_list_Click);
    connect(menu_read_display_list, &QAction::triggered, this, &frmOpenGL::menu_read_display_list_Click);
    connect(menu_save_viewpoint, &QAction::triggered, this, &frmOpenGL::menu_save_viewpoint_Click);
    connect(menu_read_viewpoint, &QAction::triggered, this, &frmOpenGL::menu_read_viewpoint_Click);
    connect(menu_model_status, &QAction::triggered, this, &frmOpenGL::menu_model_status_Click);
    connect(menu_print_tree_list, &QAction::triggered, this, &frmOpenGL::menu_print_tree_list_Click);
    connect(menu_edit_documentation, &QAction::triggered, this, &frmOpenGL::menu_edit_documentation_Click);
}

// ---- hooks of the view and the panels ---------------------------------------------

void frmOpenGL::Form_Paint() {
    if (program::state().busy_flag != program::kFalse || isMinimized()) return;
    if (OpenGL_view != nullptr) OpenGL_view->Form_Paint();
}

void frmOpenGL::Form_Resize() { resize_display_list(); }

void frmOpenGL::reset_frmopenGL_display() {
    // The view comes back from the annotation editor.
    if (Frame_annotate != nullptr && Frame_annotate->annotation_active) menu_annotate_file_exit_Click();
    program::BusyScope busy;
    // The locator is closed for the new model; it fits the new model when opened again.
    sections::close_locator_window();
    OpenGL::reset_clip_planes(0);
    for (ThreeD_Graphic_Item& item : OpenGL_display_list::item_list()) item.Shift[0] = 0.0f;
    // The panels of a loaded model come up (the opening globe hides them): the
    // toolbar, the tree panel and both status bars.
    Toolbar_openGL->setVisible(true);
    show_display_list_panel(true);
    if (auto* bar = findChild<QToolBar*>("StatusBar_viewer_position")) bar->setVisible(true);
    statusBar()->show();
    mainwindow::shell_state().panels_shown = -1;
    resize_display_list();
}

void frmOpenGL::OGL_TreeView_List_reset_form_display() {
    OpenGL_treeview_list::load_model_tree_list(*TreeView_display_list, OpenGL_display_list::item_list());
    if (menu_interpretation != nullptr) menu_interpretation->menuAction()->setVisible(true);
    if (menu_annotate != nullptr) menu_annotate->setEnabled(true);
    if (menu_reload != nullptr) menu_reload->menuAction()->setVisible(!mainwindow::standalone_identity());
}

void frmOpenGL::resize_display_list() { TreeView_display_list->updateGeometry(); }

// ---- dropping files ------------------------------------------------------------------

void frmOpenGL::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void frmOpenGL::dropEvent(QDropEvent* event) {
    Form_OLEDragDrop(*event->mimeData());
    event->acceptProposedAction();
}

void frmOpenGL::show_display_list_panel(bool shown) {
    const bool was_shown = !Picture_display_list->isHidden();
    Picture_display_list->setVisible(shown);
    if (!shown || was_shown) return;
    // A splitter gives a widget that reappears whatever share it likes; the panel
    // takes its own width and the view the rest.
    if (auto* splitter = qobject_cast<QSplitter*>(centralWidget())) {
        const int panel = std::max(kTreePanelWidth, Picture_display_list->minimumSizeHint().width());
        splitter->setSizes({std::max(splitter->width() - panel, 1), panel});
    }
}
