// Tools > "Grid Viewer": any grid or georeferenced image the grid viewer reads,
// shown in a window of its own that holds one grid-viewer control. The window
// belongs to the main window (it closes with it) and the control goes with the
// window when it is closed. Like the modelling window's viewer, it connects
// none of the control's events.
#include "app/mainwindow/frmOpenGL.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include "common/foundation/Module_API_utilities.h"
#include "gridview/viewer/GridViewer.h"

namespace {

constexpr const char* kGridViewerTitle = "Select the grid file to display";
// The files the viewer takes when they are dropped on it, then any file.
constexpr const char* kGridViewerFilter =
    "Grid and image files (*.grd;*.gxf;*.ers;*.bil;*.bip;*.gdd;*.pix;*.asc;*.bmp;*.jpg;*.tif;*.tiff;*.hgt;*.flt;"
    "*.dt1;*.dt3;*.ga)|*.grd;*.gxf;*.ers;*.bil;*.bip;*.gdd;*.pix;*.asc;*.bmp;*.jpg;*.tif;*.tiff;*.hgt;*.flt;*.dt1;"
    "*.dt3;*.ga|All files (*.*)|*.*";
constexpr int kWindowWidth = 900, kWindowHeight = 700;

} // namespace

void frmOpenGL::build_grid_viewer_menu() {
    QMenu* tools = nullptr;
    for (QAction* action : menuBar()->actions())
        if (action->menu() && action->text() == "&Tools") tools = action->menu();
    if (!tools) {
        tools = new QMenu("&Tools", this);
        menuBar()->insertMenu(menu_help->menuAction(), tools);
    }
    menu_grid_viewer = tools->addAction("&Grid Viewer");
    menu_grid_viewer->setObjectName("menu_grid_viewer");
    connect(menu_grid_viewer, &QAction::triggered, this, &frmOpenGL::menu_grid_viewer_Click);
}

void frmOpenGL::menu_grid_viewer_Click() {
    std::string file;
    int32_t flag = 1;
    Module_API_utilities::open_file_dialog(file, kGridViewerFilter, kGridViewerTitle, false, flag);
    if (flag != 0 || file.empty()) return;

    auto* window = new QWidget(this, Qt::Window);
    window->setObjectName("Grid_viewer_window");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle("Grid Viewer");
    window->resize(kWindowWidth, kWindowHeight);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* viewer = new GridViewer(window);
    viewer->setObjectName("GridViewer");
    layout->addWidget(viewer);
    window->show();
    viewer->setgridfile(file);
    viewer->LoadGrid(true);
}
