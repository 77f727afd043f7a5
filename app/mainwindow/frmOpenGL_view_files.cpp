// The main window's display-list (.3dl) and viewpoint (.vpt) commands. Reading one
// first keeps the current state in "~current.3dl" or "~current.vpt" in the current
// folder, to put it back when the chosen file turns out unusable; that file is
// removed again whatever happens.
#include "app/mainwindow/frmOpenGL.h"

#include <exception>
#include <filesystem>

#include "app/blockmodel/Module_UBC_model_defs.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/modelfiles/DisplayListFile.h"
#include "app/modelfiles/ViewpointFile.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/ProgramFile.h"
#include "platform/UiServices.h"

namespace {

// Saves and reads display lists and viewpoints for four menu commands, which do nothing while the
// program is busy. Each command holds a busy scope and a folder guard while it asks for a path,
// where an empty path means the user gave up. The write wrappers report exceptions themselves,
// whereas the read wrappers let them through to the command that called them. A read command saves
// the present state, reads the chosen file and, on a negative status, may read the saved state
// back.
constexpr const char* kOverwriteQuestion = "That file already exists. Overwrite it?";
constexpr const char* kDisplayListFilter = "Display List Files (*.3dl)|*.3dl|All files (*.*)|*.*";
constexpr const char* kViewpointFilter = "Viewpoint Files (*.vpt)|*.vpt|All files (*.*)|*.*";
constexpr const char* kDisplayListWriteError = "An error occurred while writing the display list file: ";
constexpr const char* kDisplayListReadError = "An error occurred while reading the display list file: ";
constexpr const char* kViewpointWriteError = "An error occurred while writing the viewpoint file: ";
constexpr const char* kViewpointReadError = "An error occurred while reading the viewpoint file: ";
// Both backup names are relative, so writing, rereading and removing a backup must all happen with
// the same current folder.
constexpr const char* kDisplayListBackup = "~current.3dl";
constexpr const char* kViewpointBackup = "~current.vpt";

void tell(const std::string& message) { platform::ui().message_box(message, platform::vbOKOnly, ""); }

// Removes the kept state file when the command ends.
class KeptState {
public:
    // Only the name is taken here; the command writes the file itself afterwards.
    explicit KeptState(std::string name) : name_(std::move(name)) {}
    // The error_code form of remove does not throw on a missing or locked file, which matters
    // because this destructor can run while an exception is unwinding.
    ~KeptState() {
        std::error_code error;
        std::filesystem::remove(name_, error);
    }
    // A copy would delete the file when it went out of scope, while the original still needed it.
    KeptState(const KeptState&) = delete;
    KeptState& operator=(const KeptState&) = delete;
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// The save dialog's path, or "" when the command is to end.
std::string choose_file_to_create(const std::string& extension, const std::string& filter, const std::string& title) {
    // The dialog starts from a pattern: extension "3dl" gives "*.3dl".
    std::string name = "*." + extension;
    std::int32_t flag = 1;
    Module_API_utilities::save_file_dialog(name, extension, filter, title, flag);
    if (flag < 0 || name.empty()) return {};
    // file_exists returns text, empty when nothing is found. Answering No ends the command rather
    // than asking for another name.
    if (!Module_QORVBUtils::file_exists(name).empty() &&
        platform::ui().message_box(kOverwriteQuestion, platform::vbYesNo, "") == platform::vbNo)
        return {};
    return name;
}

// The open dialog's path of an existing file, or "".
std::string choose_file_to_read(const std::string& extension, const std::string& filter, const std::string& title) {
    std::string name;
    const std::string& mesh_file = Module_UBC_model_defs::state().mesh_file;
    // In a program whose name passes this test, and with a mesh file loaded, the dialog starts
    // from the mesh file's folder. The pattern is joined straight to the folder text, which must
    // therefore bring its own trailing separator.
    if (base::UCase(platform::program_base_name()).find("ORVELLE") != std::string::npos && !mesh_file.empty())
        name = Module_QORVBUtils::folder_of_path(mesh_file) + "*." + extension;
    std::int32_t flag = 1;
    Module_API_utilities::open_file_dialog(name, filter, title, false, flag);
    // A name that does not exist is treated like a cancelled dialog.
    if (flag < 0 || Module_QORVBUtils::file_exists(name).empty()) return {};
    return name;
}

} // namespace

// ---- display lists -----------------------------------------------------------------

void frmOpenGL::write_display_list(const std::string& path, std::int32_t& status) {
    // Exceptions stop here with a message, so callers carry on as after a normal return.
    try {
        modelfiles::write_display_list_file(path, OpenGL_display_list::item_list(), *TreeView_display_list, status);
    } catch (const std::exception& e) {
        tell(kDisplayListWriteError + std::string(e.what()));
    }
}

// A negative status means the read failed, and changed of at least 1 means the current list was
// already altered. The menu command needs both to decide what to do next.
void frmOpenGL::read_display_list(const std::string& path, std::int32_t& changed, std::int32_t& status) {
    modelfiles::read_display_list_file(path, OpenGL_display_list::item_list(), *TreeView_display_list, changed, status);
}

void frmOpenGL::menu_save_display_list_Click() {
    if (program::state().busy_flag != program::kFalse) return;
    program::BusyScope busy;
    Module_QORVBUtils::CurrentFolderGuard folder;
    const std::string path = choose_file_to_create("3dl", kDisplayListFilter, "Select the Display List file to create");
    if (!path.empty()) {
        setCursor(Qt::WaitCursor);
        std::int32_t status = 0;
        write_display_list(path, status);
    }
    // Runs after a cancelled dialog as well, so the cross cursor is set on either path.
    setCursor(Qt::CrossCursor);
}

void frmOpenGL::menu_read_display_list_Click() {
    if (program::state().busy_flag != program::kFalse) return;
    {
        // The inner block ends the busy state and the folder guard before Form_Paint is called.
        program::BusyScope busy;
        Module_QORVBUtils::CurrentFolderGuard folder;
        const std::string path = choose_file_to_read("3dl", kDisplayListFilter, "Select the Display List file to read");
        if (!path.empty()) {
            setCursor(Qt::WaitCursor);
            // Declared after the folder guard and in a narrower block, so it is destroyed first
            // and its relative name still resolves in the folder where the backup was written.
            KeptState kept(kDisplayListBackup);
            std::int32_t status = 0;
            write_display_list(kept.name(), status);
            try {
                std::int32_t changed = 0;
                read_display_list(path, changed, status);
                // Status -1 with changed 0 needs no rollback, as the list was not touched; -1 with
                // changed 1 reads the backup in again.
                if (status < 0 && changed >= 1) {
                    read_display_list(kept.name(), changed, status);
                } else if (changed >= 1) {
                    VBTreeView& tree = *TreeView_display_list;
                    ThreeD_Graphic_Item_List& items = OpenGL_display_list::item_list();
                    // Items are handled from index 1, so a list holding only entry 0 skips the
                    // loop. Items without a tree node are passed over.
                    for (std::int32_t i = 1; i < static_cast<std::int32_t>(items.size()); ++i) {
                        const std::int32_t node = OpenGL_treeview_list::node_of_item(tree, i);
                        if (node < 1) continue;
                        const ThreeD_Graphic_Item& item = items[static_cast<std::size_t>(i)];
                        // Any non-zero Show counts as checked. The node is set only when it
                        // differs, which avoids needless changes to the tree; the expanded state
                        // below is treated the same way.
                        if (tree.NodeChecked(node) != (item.Show != 0)) tree.setNodeChecked(node, item.Show != 0);
                        if (tree.NodeExpanded(node) != (item.Expanded != 0)) {
                            if (item.Expanded != 0)
                                tree.Expand(node, false);
                            else
                                tree.Collapse(node, false);
                        }
                    }
                }
            } catch (const std::exception& e) {
                tell(kDisplayListReadError + std::string(e.what()));
            }
        }
        setCursor(Qt::CrossCursor);
    }
    Form_Paint();
}

// ---- viewpoints ----------------------------------------------------------------------

void frmOpenGL::write_viewpoint(const std::string& path) {
    // The view's snapshot callback also calls this, so catching here keeps a failed write from
    // throwing into the view's code.
    try {
        modelfiles::write_viewpoint_file(path);
    } catch (const std::exception& e) {
        tell(kViewpointWriteError + std::string(e.what()));
    }
}

void frmOpenGL::read_viewpoint(const std::string& path, std::int32_t& status) {
    modelfiles::read_viewpoint_file(path, status);
}

void frmOpenGL::menu_save_viewpoint_Click() {
    if (program::state().busy_flag != program::kFalse) return;
    program::BusyScope busy;
    Module_QORVBUtils::CurrentFolderGuard folder;
    const std::string path = choose_file_to_create("vpt", kViewpointFilter, "Select the Viewpoint file to create");
    if (!path.empty()) {
        setCursor(Qt::WaitCursor);
        write_viewpoint(path);
    }
    setCursor(Qt::CrossCursor);
}

void frmOpenGL::menu_read_viewpoint_Click() {
    if (program::state().busy_flag != program::kFalse) return;
    {
        program::BusyScope busy;
        Module_QORVBUtils::CurrentFolderGuard folder;
        const std::string path = choose_file_to_read("vpt", kViewpointFilter, "Select the Viewpoint file to read");
        if (!path.empty()) {
            setCursor(Qt::WaitCursor);
            KeptState kept(kViewpointBackup);
            // The backup has to be written before the read below, which replaces the viewpoint it
            // records.
            write_viewpoint(kept.name());
            std::int32_t status = 0;
            try {
                read_viewpoint(path, status);
                // There is no changed count for viewpoints, so every negative status reads the
                // backup in again.
                if (status < 0) {
                    read_viewpoint(kept.name(), status);
                } else {
                    // Only a successful read gets this far: the new viewpoint is settled, the item
                    // selection is dropped with -1 and the shift range goes back to 1.
                    modelfiles::settle_viewpoint();
                    OpenGL_display_list::state().selected_item = -1;
                    item_shift_range = 1.0f;
                }
            } catch (const std::exception& e) {
                tell(kViewpointReadError + std::string(e.what()));
            }
        }
        setCursor(Qt::CrossCursor);
    }
    // The repaint also follows a cancelled dialog or a failed read; only the busy check at the top
    // skips it.
    Form_Paint();
}
