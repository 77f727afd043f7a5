// Tools > "Grid Viewer": any grid or georeferenced image the grid viewer reads,
// shown in a window of its own that holds one grid-viewer control. The window
// belongs to the main window (it closes with it) and the control goes with the
// window when it is closed. Like the modelling window's viewer, it connects
// none of the control's events. A file the control refuses (it says nothing
// itself) is told here; a file it takes but makes no picture of (it has said
// why in its own message) closes the window again and is told here too, so no
// window stays open empty and the user always learns which file failed.
#include "app/mainwindow/frmOpenGL.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QVBoxLayout>

#include <array>
#include <filesystem>
#include <fstream>

#include "common/foundation/Module_API_utilities.h"
#include "gridview/viewer/GridViewer.h"
#include "platform/UiServices.h"

namespace {

constexpr const char* kGridViewerTitle = "Select the grid file to display";
// Every kind of file the viewer reads, then any file: the grid formats known
// by their extension (ER Mapper, Geosoft, GXF, BIL/BIP, PCI, Arc/Info ASCII
// and binary, the $$BINARY$$ grids, SRTM and DTED tiles, Geodysy), those that
// are told by their content and usually carry one of these extensions (Surfer,
// GMT and netCDF), and the georeferenced images.
constexpr const char* kGridViewerFilter =
    "Grid and image files (*.grd;*.gxf;*.ers;*.bil;*.bip;*.gdd;*.pix;*.asc;*.arc;*.flt;*.bgd;*.nc;*.cdf;*.hgt"
    ";*.dt1;*.dt2;*.ga;*.bmp;*.jpg;*.jpeg;*.tif;*.tiff)|*.grd;*.gxf;*.ers;*.bil;*.bip;*.gdd;*.pix;*.asc;*.arc;"
    "*.flt;*.bgd;*.nc;*.cdf;*.hgt;*.dt1;*.dt2;*.ga;*.bmp;*.jpg;*.jpeg;*.tif;*.tiff|All files (*.*)|*.*";
constexpr int kWindowWidth = 900, kWindowHeight = 700;

// What the user is told of a file the viewer was left without: netCDF-4 files
// (HDF5 inside, GMT's default grid format) and CDF-5 files are named as such,
// since the viewer reads the classic netCDF formats only.
std::string refusal_message(const std::string& file) {
    std::string message = "The file " + file + " could not be displayed in the Grid Viewer";
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return message + ": it does not exist (any more).";
    if (std::filesystem::is_directory(file, ec)) return message + ": it is a folder.";
    std::array<char, 8> head{};
    std::ifstream in(file, std::ios::binary);
    in.read(head.data(), head.size());
    const std::string start(head.data(), static_cast<std::size_t>(in.gcount()));
    if (start == "\x89HDF\r\n\x1a\n")
        return message + ": it is a netCDF-4 (HDF5) file, and netCDF-4 files are not read. Only the classic "
                         "netCDF formats are (CDF-1 and the 64-bit-offset CDF-2).";
    if (start.rfind(std::string("CDF\x05", 4), 0) == 0)
        return message + ": it is a CDF-5 netCDF file, and CDF-5 files are not read. Only the classic netCDF "
                         "formats are (CDF-1 and the 64-bit-offset CDF-2).";
    return message + ": it is not a grid or georeferenced image the viewer reads.";
}

// Whether the control, its load done, shows a picture: its layout fitted to
// the file and a rendered bitmap that holds one.
bool shows_picture(GridViewer& viewer) {
    const Tessaly::ViewerGridState& grid = viewer.grid_state();
    return grid.image_shown && grid.bitmap_dc && grid.bitmap_dc->valid();
}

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

    QPointer<QWidget> window = new QWidget(this, Qt::Window);
    window->setObjectName("Grid_viewer_window");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle("Grid Viewer");
    window->resize(kWindowWidth, kWindowHeight);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* viewer = new GridViewer(window);
    viewer->setObjectName("GridViewer");
    layout->addWidget(viewer);
    // Setting the file draws nothing: a file the control refuses leaves its
    // gridfile empty, and the window goes before it is shown.
    viewer->setgridfile(file);
    if (viewer->gridfile().empty()) {
        delete window;
        platform::ui().message_box(refusal_message(file), platform::vbOKOnly, "");
        return;
    }
    window->show();
    // A file taken whose values give no picture (unreadable, all equal, all
    // null...): the control has said what failed, the window goes and the
    // file is named.
    QPointer<GridViewer> alive(viewer);
    const int32_t status = viewer->LoadGrid(true);
    // A window the user closed while the load ran is gone with its control.
    if (!alive || (status == 0 && shows_picture(*viewer))) return;
    delete window.data();
    platform::ui().message_box(
        "The file " + file + " could not be displayed in the Grid Viewer: no picture could be made of it.",
        platform::vbOKOnly, "");
}
