// The main window's commands around the model file: reopening a recent file, the
// Model Stats report, Print Tree List and the documentation text.
#include "app/mainwindow/frmOpenGL.h"

#include <QAction>
#include <QTimer>

#include <exception>
#include <filesystem>

#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/foundation/Module_debug.h"
#include "app/items/OpenGL_display_list.h"
#include "app/items/OpenGL_display_list_dump.h"
#include "app/mainwindow/OpenGL_recent_files.h"
#include "app/modelfiles/KeptItemShifts.h"
#include "app/modelfiles/ModelCompanions.h"
#include "app/modelfiles/ModelStatusReport.h"
#include "app/scene/ModelState.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/ProgramState.h"
#include "controls/treeview/VBTreeView.h"
#include "platform/UiServices.h"

namespace {

constexpr const char* kLoadErrorPrefix = "An error occurred while reading model file : ";
constexpr const char* kStatsCaption = "Model stats";
constexpr const char* kDocumentationCaption = "Documentation";

} // namespace

// Fits the recent list to the fixed set of menu entries: surplus entries are hidden, and files
// beyond the last entry are not shown. With three files and five entries, the first three read "1:
// " to "3: " and two disappear.
void frmOpenGL::show_recent_files() {
    const std::vector<std::string>& list = OpenGL::recent_files();
    for (std::size_t k = 0; k < menu_file_list.size(); ++k) {
        QAction* entry = menu_file_list[k];
        if (k < list.size()) {
            entry->setText(QString::number(k + 1) + ": " + QString::fromStdString(list[k]));
            entry->setVisible(true);
        } else {
            entry->setVisible(false);
        }
    }
    menu_file_list_separator->setVisible(!list.empty());
}

// The index counts from 0, so the entry labelled "1: " is index 0. The display is reset before the
// file is read, so a failed read does not leave the old view in place.
void frmOpenGL::menu_file_list_Click(int index) {
    // The backup timer is stopped before anything is reset, so that no tick falls into the middle
    // of the load.
    backup_ticks = 0;
    Timer_model_backup->stop();
    // Created before the reset, so that the item shifts can still be put back if the read fails.
    const modelfiles::KeptItemShifts shifts;
    reset_frmopenGL_display();
    const std::vector<std::string>& list = OpenGL::recent_files();
    {
        program::BusyScope busy;
        try {
            // The sign is tested first because a negative index cast to size_t would become a huge
            // number. An index outside the list reads nothing, but the cursor and paint steps
            // below still run.
            if (index >= 0 && static_cast<std::size_t>(index) < list.size()) {
                // A copy of its own, because add_recent_file is later given the same list to
                // change.
                const std::string path = modelfiles::absolute_model_path(list[static_cast<std::size_t>(index)]);
                std::int32_t status = 0;
                read_3d_model(path, 0, status);
                // Only a negative status is a failure; zero and positive values both count as a
                // model that was read.
                if (status < 0) shifts.put_back();
                if (status >= 0) {
                    // The entry at index 0 already heads the list and is not added again.
                    if (index > 0) OpenGL::add_recent_file(path, kSettingsSection, OpenGL::recent_files(), this);
                    modelfiles::model_file_state().current_model_path = path;
                    setWindowTitle(QString::fromStdString(kCaptionPrefix + Module_QORVBUtils::file_name_of_path(path)));
                    Form_Resize();
                    OGL_TreeView_List_reset_form_display();
                    PointTransform& transform = modelfiles::model_point_transform();
                    // The transform is prepared before its active flag is read, so the menu tick
                    // shows the state after preparation.
                    Module_point_transform::prepare_transform(transform);
                    menu_enable_transform->setChecked(transform.active != 0);
                    opening_demo = false;
                    load_binary_file_mesh(path);
                }
            }
        } catch (const std::exception& e) {
            platform::ui().message_box(kLoadErrorPrefix + std::string(e.what()), platform::vbOKOnly, "");
        }
        setCursor(Qt::CrossCursor);
    }
    // Painting waits until the busy scope has closed, and takes place after a failed load as well.
    Form_Paint();
    // Tree nodes count from 1, and an empty tree has no node to select.
    if (TreeView_display_list->NodeCount() >= 1) TreeView_display_list->setSelectedNode(1);
}

// The report goes to the editor through the shared request, in text[1]. The editor's result is
// ignored, so changes made to the report text are not kept.
void frmOpenGL::menu_model_status_Click() {
    const std::string report =
        modelfiles::model_status_report(modelfiles::model_file_state().current_model_path, modelfiles::ModelVersion(),
                                        *TreeView_display_list, OpenGL_display_list::item_list());
    EditDataRequest& request = edit_data_request();
    request.caption = kStatsCaption;
    request.count = 0;
    request.text[1] = report;
    request.mode = EditDataRequest::kReportText;
    Form_utility_edit_control::show_edit_data(0, this);
    // The trace is written after the editor call returns, and only with a debug level above 0.
    if (Module_debug::state().debug_level > 0)
        Module_debug::write_debug_trace(Module_debug::kAppendLine, "model status \r\n" + report);
}

void frmOpenGL::menu_print_tree_list_Click() {
    // The command neither tests nor holds the busy flag: it changes nothing of the model.
    std::error_code error;
    // This overload reports failure through the error code instead of throwing, which matters
    // because the call stands outside the try block. On failure the folder is an empty path.
    const std::string folder = std::filesystem::current_path(error).string();
    try {
        std::string name = "*.txt";
        std::int32_t flag = 1;
        Module_API_utilities::save_file_dialog(name, "txt", "Tree List Files (*.txt)|*.txt|All files (*.*)|*.*",
                                               "Select the Tree List file to create", flag);
        // The tests stop at the first that settles the matter: a negative flag or an empty name
        // ends the command, a name with no existing file is written without a question, and an
        // existing one is overwritten unless the answer is No.
        if (flag >= 0 && !name.empty() &&
            (Module_QORVBUtils::file_exists(name).empty() ||
             platform::ui().message_box("That file already exists. Overwrite it?", platform::vbYesNo, "") !=
                 platform::vbNo)) {
            OpenGL_display_list::dump_item_list(name, OpenGL_display_list::item_list());
        }
    } catch (const std::exception&) {
        // The dump reports its own failures.
    }
    setCursor(Qt::CrossCursor);
    // Reached after a cancel or an exception too, since the handler above swallows it, so the
    // dialog's folder change does not last.
    Module_QORVBUtils::set_current_folder(folder);
}

// Uses the same request as the stats report, but here the result counts: the edited text replaces
// the model's documentation only when the editor ends with Done.
void frmOpenGL::menu_edit_documentation_Click() {
    EditDataRequest& request = edit_data_request();
    request.caption = kDocumentationCaption;
    request.count = 0;
    request.text[1] = modelfiles::model_file_state().documentation;
    request.mode = EditDataRequest::kReportText;
    if (Form_utility_edit_control::show_edit_data(0, this) == program::kDialogDone)
        modelfiles::model_file_state().documentation = request.text[1];
}
