// The main window's commands that bring a model in: Open Model, Append Model, a
// file dropped on the window, the model read, and the block-model mesh beside it.
// The model in memory is replaced only by a file that was read whole.
#include "app/mainwindow/frmOpenGL.h"

#include <QMimeData>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <filesystem>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/foundation/Module_debug.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/ProgressBar.h"
#include "app/mainwindow/Form_ChatSynchroniseModel.h"
#include "app/mainwindow/OpenGL_recent_files.h"
#include "app/modelfiles/KeptItemShifts.h"
#include "app/modelfiles/ModelAppend.h"
#include "app/modelfiles/ModelCompanions.h"
#include "app/modelfiles/OpenGL_binary_models_reader.h"
#include "app/scene/DrawingState.h"
#include "app/scene/LogoOverlay.h"
#include "app/scene/MainWindowState.h"
#include "app/scene/ModelState.h"
#include "app/scene/ViewRecord.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_view_reset.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace {

constexpr const char* kOpenTitle = "Select the Binary model file to read";
// Labels and patterns alternate, separated by bars, so each label must keep its pattern right
// after it.
constexpr const char* kOpenFilter = "Binary Files (*.bin)|*.bin|All files (*.*)|*.*";
constexpr const char* kLoadErrorPrefix = "An error occurred while reading model file : ";
constexpr const char* kReadErrorPrefix = "An error occurred while reading the 3d model file : ";
constexpr const char* kMeshExtension = ".msh";

// Writes only at a debug level above 0. The caller's text is built either way, so costly text
// deserves its own test of the level.
void trace(const std::string& line) {
    if (Module_debug::state().debug_level > 0) Module_debug::write_debug_trace(Module_debug::kAppendLine, line);
}

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

// Cuts the list after its last slot in use from slot 5 on; a list with none keeps its size.
void trim_item_list() {
    // A slot is in use when its ChildOf is 0 or more. With 5000 slots and the last used one at
    // 120, the list is cut to 121. Unused slots below that stay, so item numbers do not shift. The
    // list must hold at least one slot, because size() - 1 is unsigned.
    ThreeD_Graphic_Item_List& list = OpenGL_display_list::item_list();
    for (std::size_t last = list.size() - 1; last >= static_cast<std::size_t>(OpenGL_display_list::kFirstModelItem);
         --last) {
        if (list[last].ChildOf >= 0) {
            list.resize(last + 1);
            return;
        }
    }
}

} // namespace

// Serves both commands: index 1 appends to the model in memory, another index replaces it. The
// file chosen goes through load_binary_file, and after a replacement the block-model mesh is
// looked for as well.
void frmOpenGL::menu_read_binary_model_Click(int index) {
    try {
        resize_display_list();
        trace("menu_read_binary_model: get file name");
        std::string name;
        const std::string& mesh_file = Module_UBC_model_defs::state().mesh_file;
        if (!mainwindow::standalone_identity() && !mesh_file.empty())
            name = Module_QORVBUtils::folder_of_path(mesh_file) + "*.bin";
        std::int32_t flag = 1;
        Module_API_utilities::open_file_dialog(name, kOpenFilter, kOpenTitle, false, flag);
        if (flag < 0) return;
        // Opening the demo always replaces the model: index 1 with opening_demo set gives 0. The
        // flag serves one opening, so it is cleared once it has been used.
        const std::int32_t append = index == 1 && !opening_demo ? 1 : 0;
        opening_demo = false;
        std::int32_t status = 0;
        load_binary_file(append, name, status);
        // An append leaves the model its own file, so only a replacement looks for the mesh named
        // after the new file.
        if (append == 0 && status >= 0) load_binary_file_mesh(modelfiles::absolute_model_path(name));
    } catch (const std::exception&) {
        // The command ends quietly; its own steps reported their failures.
    }
    setCursor(Qt::CrossCursor);
}

// Wraps read_3d_model with what the window needs around it: the display reset before, and the
// path, caption, tree and transform check mark after. Those later steps run only for a status of 0
// or more.
void frmOpenGL::load_binary_file(std::int32_t append, const std::string& chosen, std::int32_t& status) {
    // The model keeps an absolute path, so the files beside it are found later.
    const std::string path = modelfiles::absolute_model_path(chosen);
    try {
        // The display is reset for the model to come; the one in memory gets its
        // item shifts back should the read fail.
        const modelfiles::KeptItemShifts shifts;
        // The shifts must be captured before this reset, or there would be nothing left to put
        // back after a failed read.
        reset_frmopenGL_display();
        program::BusyScope busy;
        read_3d_model(path, append, status);
        if (status < 0) shifts.put_back();
        if (status >= 0) {
            // An append brings items into the model; the model keeps its own file.
            if (append != 1) {
                // Set only after a good read, so the path keeps naming the model in memory. The
                // sections host takes its session folder from it.
                modelfiles::model_file_state().current_model_path = path;
                setWindowTitle(QString::fromStdString(kCaptionPrefix + Module_QORVBUtils::file_name_of_path(path)));
                trace("set the form caption " + Module_QORVBUtils::file_name_of_path(path));
            }
            trace("load display list into tree");
            OGL_TreeView_List_reset_form_display();
            trace("check the transform");
            PointTransform& transform = modelfiles::model_point_transform();
            Module_point_transform::prepare_transform(transform);
            // Follows prepare_transform, so the check mark shows the state that call leaves
            // behind.
            menu_enable_transform->setChecked(transform.active != 0);
        }
    } catch (const std::exception& e) {
        tell(kLoadErrorPrefix + std::string(e.what()));
    }
    setCursor(Qt::CrossCursor);
    // Runs after a failure too, because the display was reset before the read and the picture has
    // to be drawn again.
    Form_Paint();
}

// Reads the file by one of two routes. An append value of 1 reads into a separate buffer and tree
// and then merges; other values are passed to the reader as its mode and fill the model's own list
// and tree. A negative status means failure.
void frmOpenGL::read_3d_model(const std::string& chosen, std::int32_t append, std::int32_t& status) {
    const std::string path = modelfiles::absolute_model_path(chosen);
    status = 0;
    // file_exists returns text, empty when there is no such file. Testing here ends with status -1
    // before the logo, the pointer or the lists have been touched.
    if (Module_QORVBUtils::file_exists(path).empty()) {
        status = -1;
        return;
    }
    trace("read_3d_model : " + std::to_string(append) + " " + path);
    // A model read takes the logo off the view.
    mainwindow::remove_logo();
    program::BusyScope busy;
    try {
        setCursor(Qt::WaitCursor);
        ProgressBar_openGL->setRange(0, 100);
        ProgressBar_openGL->setValue(0);
        ProgressBar_openGL->setVisible(true);
        if (append == 1) {
            // The second file stays apart from the model until it has been read with status 0, so
            // a failed read merges nothing. The merge gets show_append_selection as a callback and
            // reports through the same status.
            OpenGL_binary_models::read_binary_model(path, OpenGL_binary_models::kReadAppend,
                                                    OpenGL_display_list::state().append_buffer,
                                                    *VBTreeView_append_model, &progress_bar(), status);
            if (status == 0)
                modelfiles::append_binary_model(
                    *TreeView_display_list, *VBTreeView_append_model,
                    [this] { return Form_ChatSynchroniseModel::show_append_selection(this); }, status);
        } else {
            trace("init openGL");
            OpenGL_binary_models::read_binary_model(path, append, OpenGL_display_list::item_list(),
                                                    *TreeView_display_list, &progress_bar(), status);
            // A re-read in a changed world scale leaves the model without a transform.
            if (status == 0 && append == OpenGL_binary_models::kReadRescale)
                Module_point_transform::init_transform(modelfiles::model_point_transform());
        }
        if (status == 0 && append != 1) trim_item_list();
        item_shift_range = 1.0f;
        view3d::current_view().Distance = view3d::world_display().ViewDistance;
        graphics::drawing_state().display_list_mode = -1;
        // Placed before the status test, so a read that returns a failure also gives back the
        // pointer and hides the progress bar. The catch below repeats this for a read that throws.
        setCursor(Qt::CrossCursor);
        ProgressBar_openGL->setVisible(false);
        if (status < 0) return;

        // Only a file that becomes the model itself enters the recent list. Entry 1 is the append
        // command, which is enabled now that there is a model to append to.
        if (append != 1) {
            OpenGL::add_recent_file(path, kSettingsSection, OpenGL::recent_files(), this);
            menu_read_binary_model[1]->setEnabled(true);
        }
        // The list is checked only while debugging, and a corrupted one is merely traced; loading
        // goes on.
        if (Module_debug::state().debug_level > 0) {
            trace("read_3d_model: init_frmopenGL");
            std::int32_t check = 0;
            OpenGL_display_list::check_item_list(OpenGL_display_list::item_list(), 0, check);
            if (check < 0) trace("DisplayList corrupted");
            trace("done init_frmopenGL");
            trace("done read_3d_model");
        }
        OpenGL::reset_view_state();
        // Zeroed before the timer starts, so the backup count begins anew with this model instead
        // of carrying over ticks from the last one.
        backup_ticks = 0;
        Timer_model_backup->start();
    } catch (const std::exception& e) {
        tell(kReadErrorPrefix + std::string(e.what()));
        setCursor(Qt::CrossCursor);
        ProgressBar_openGL->setVisible(false);
    }
}

// Does only the merging half of an append: the second file must already have been read into the
// append buffer and VBTreeView_append_model, as read_3d_model does before its own merge.
void frmOpenGL::append_binary_model(std::int32_t& status) {
    modelfiles::append_binary_model(*TreeView_display_list, *VBTreeView_append_model,
                                    [this] { return Form_ChatSynchroniseModel::show_append_selection(this); }, status);
}

// Gives the model a mesh unless one is already set. A file beside the model is used if present;
// otherwise one is written from the frame mesh, and the method ends quietly if that cannot be
// done.
void frmOpenGL::load_binary_file_mesh(const std::string& path) {
    Module_UBC_model_defs::State& block_model = Module_UBC_model_defs::state();
    if (!block_model.mesh_file.empty()) return;
    // The companion lies in the model's own folder, named after the model.
    const std::filesystem::path model(path);
    // stem() drops only the last extension, so "D:/m/a.v2.bin" looks for "D:/m/a.v2.msh".
    const std::string mesh_path = (model.parent_path() / model.stem()).string() + kMeshExtension;
    if (Module_QORVBUtils::file_exists(mesh_path).empty()) {
        const modelfiles::FrameMesh& mesh = modelfiles::frame_mesh();
        // Nodes bound the cells, so each axis needs one more node than cells: 10 cells take 11
        // nodes. If an axis has no cells or the counts disagree, no file is written.
        for (const modelfiles::FrameMeshAxis& axis : mesh)
            if (axis.cells < 1 || axis.nodes.size() != static_cast<std::size_t>(axis.cells) + 1) return;
        Module_UBC_model_defs::write_ubc_mesh(mesh_path, {mesh[0].nodes, mesh[1].nodes, mesh[2].nodes},
                                              {mesh[0].widths, mesh[1].widths, mesh[2].widths});
        // The write returns nothing that is tested, so looking for the file again is how a failed
        // write is noticed.
        if (Module_QORVBUtils::file_exists(mesh_path).empty()) return;
    }
    // load_model_mesh is handed no path, so the state must name the file before the call.
    block_model.mesh_file = mesh_path;
    std::int32_t status = 0;
    Module_UBC_model_defs::load_model_mesh(status);
}

// Takes only the first of the dropped items and always replaces the model, never appends.
// toLocalFile gives an empty path for something that is not a local file, such as a web link, and
// the drop is then ignored.
void frmOpenGL::Form_OLEDragDrop(const QMimeData& data) {
    try {
        const QList<QUrl> urls = data.urls();
        if (urls.isEmpty()) return;
        const std::string path = urls.front().toLocalFile().toStdString();
        if (path.empty() || Module_QORVBUtils::file_exists(path).empty()) return;
        activateWindow();
        std::int32_t status = 0;
        load_binary_file(0, path, status);
        if (status >= 0) load_binary_file_mesh(modelfiles::absolute_model_path(path));
    } catch (const std::exception&) {
        // A drop that fails is passed over.
    }
}
