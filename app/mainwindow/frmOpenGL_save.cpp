// The main window's commands that write the model: Save Model, Export VRML Model and
// Save Empty Model. A file is replaced only by a complete new one; after a failed
// write nothing else changes (path, caption, recent files, node files).
#include "app/mainwindow/frmOpenGL.h"

#include <exception>

#include "app/mainwindow/OpenGL_recent_files.h"
#include "app/modelfiles/ModelCompanions.h"
#include "app/modelfiles/OpenGL_binary_models_vrml.h"
#include "app/modelfiles/OpenGL_binary_models_writer.h"
#include "app/scene/DrawingState.h"
#include "app/scene/ModelState.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace {

constexpr const char* kSaveTitle = "Select the 3D model file to create";
constexpr const char* kBinaryFilter = "Binary 3D Files (*.bin)|*.bin|All files (*.*)|*.*";
constexpr const char* kVrmlFilter = "VRML 3D Files (*.wrl)|*.wrl|All files (*.*)|*.*";
constexpr const char* kOverwriteQuestion = "That file already exists. Overwrite it?";
constexpr const char* kApplyTransformQuestion = "Apply the current transform when writing the file?";
constexpr const char* kWriteErrorPrefix = "An error occurred while writing the model file : ";

// Only Vrml is tested in choose_target, so Model and EmptyModel share the binary filter and the
// proposed name. What sets an empty save apart is the save mode that its own handler switches on.
enum class SaveCommand { Model, Vrml, EmptyModel };

// The path chosen in the save dialog, or "" when the command is to end (cancelled,
// no name, or an existing file the user keeps).
std::string choose_target(SaveCommand command) {
    const std::string& model = modelfiles::model_file_state().current_model_path;
    std::string name;
    std::string filter = kBinaryFilter;
    std::string extension = "bin";
    if (command == SaveCommand::Vrml) {
        filter = kVrmlFilter;
        extension = "wrl";
        // No separator is added between folder and base name, so this relies on folder_of_path
        // ending its result with one. A model "ship.bin" is proposed as "ship.wrl" in the same
        // folder.
        name = model.empty() ? "*.wrl"
                             : Module_QORVBUtils::folder_of_path(model) + Module_QORVBUtils::file_base_name(model) + ".wrl";
    } else {
        name = model.empty() ? "*.bin" : model;
    }
    std::int32_t flag = 1;
    Module_API_utilities::save_file_dialog(name, extension, filter, kSaveTitle, flag);
    // The dialog's outcome comes back through name and flag. A negative flag or an empty name ends
    // the command, and the callers take the empty path as "do nothing", without a message.
    if (flag < 0 || name.empty()) return {};
    // file_exists answers with text, which is non-empty when the file is there. As the current
    // model's own path is what gets proposed, a plain re-save also asks this question.
    if (!Module_QORVBUtils::file_exists(name).empty() &&
        platform::ui().message_box(kOverwriteQuestion, platform::vbYesNo, "") == platform::vbNo)
        return {};
    return name;
}

} // namespace

// Index 1 exports VRML and any other index writes the binary model. The busy test must come before
// BusyScope is created. Both scope objects stand outside the try, so they last until the error
// message has been closed and the cursor reset.
void frmOpenGL::menu_save_model_Click(int index) {
    if (program::state().busy_flag != program::kFalse) return;
    program::BusyScope busy;
    Module_QORVBUtils::CurrentFolderGuard folder;
    try {
        const SaveCommand command = index == 1 ? SaveCommand::Vrml : SaveCommand::Model;
        const std::string path = choose_target(command);
        if (!path.empty()) {
            setCursor(Qt::WaitCursor);
            if (command == SaveCommand::Vrml) {
                OpenGL_binary_models::export_vrml_scene(path, *TreeView_display_list, &progress_bar());
                platform::ui().message_box(OpenGL_binary_models::kVrmlOutputComplete, platform::vbOKOnly, "");
            } else {
                PointTransform& transform = modelfiles::model_point_transform();
                // Must run before active is read, because preparing can leave the transform
                // inactive; the question is then skipped and apply stays 0. Yes is passed on as
                // -1.
                Module_point_transform::prepare_transform(transform);
                std::int16_t apply = 0;
                if (transform.active != 0 &&
                    platform::ui().message_box(kApplyTransformQuestion, platform::vbYesNo, "") == platform::vbYes)
                    apply = -1;
                // Zero means the file was written. Only then does the path become the current
                // model, which Save Model, Export VRML and the visibility of the plot scale
                // command all read.
                if (OpenGL_binary_models::write_binary_model(0, path, apply, *TreeView_display_list) == 0) {
                    modelfiles::model_file_state().current_model_path = path;
                    modelfiles::write_modelling_nodes(0);
                    setWindowTitle(QString::fromStdString(kCaptionPrefix + Module_QORVBUtils::file_name_of_path(path)));
                    OpenGL::add_recent_file(path, kSettingsSection, OpenGL::recent_files(), this);
                }
            }
        }
    } catch (const std::exception& e) {
        platform::ui().message_box(kWriteErrorPrefix + std::string(e.what()), platform::vbOKOnly, "");
    }
    // Reached after success, cancel and a caught error alike, so the wait cursor cannot remain.
    graphics::drawing_state().display_list_mode = -1;
    setCursor(Qt::CrossCursor);
}

void frmOpenGL::menu_save_empty_model_Click() {
    if (program::state().busy_flag != program::kFalse) return;
    program::BusyScope busy;
    Module_QORVBUtils::CurrentFolderGuard folder;
    try {
        const std::string path = choose_target(SaveCommand::EmptyModel);
        if (!path.empty()) {
            setCursor(Qt::WaitCursor);
            // The empty-model mode covers this one write only.
            struct EmptyMode {
                EmptyMode() { modelfiles::model_file_state().save_mode = modelfiles::kSaveEmptyModel; }
                // Runs on an exception too, before the catch shows its message, so a later Save
                // Model cannot inherit the empty mode. It sets 0 and does not restore an earlier
                // value.
                ~EmptyMode() { modelfiles::model_file_state().save_mode = 0; }
            } empty;
            // The transform is passed as 0 without asking. This handler leaves the current path,
            // caption and recent files alone, so the next Save Model still proposes the full
            // model's file and not the empty one.
            OpenGL_binary_models::write_binary_model(0, path, 0, *TreeView_display_list);
        }
    } catch (const std::exception& e) {
        platform::ui().message_box(kWriteErrorPrefix + std::string(e.what()), platform::vbOKOnly, "");
    }
    graphics::drawing_state().display_list_mode = -1;
    setCursor(Qt::CrossCursor);
}
