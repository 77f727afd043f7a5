// The working folder of File > Change working directory, and the tick of the
// periodic model backup.
#include "app/mainwindow/frmOpenGL.h"

#include <QTimer>

#include "app/foundation/EditDataRequest.h"
#include "app/foundation/Form_utility_edit_control.h"
#include "app/mainwindow/ModelBackup.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "common/foundation/ProgramState.h"

#include <filesystem>

namespace {

// Idle ticks between two backups.
constexpr std::int32_t kTicksPerBackup = 5;

} // namespace

// The status is 0 once a non-empty folder has been confirmed, and stays -1 on a cancelled dialog,
// an empty text or an exception before that point.
void frmOpenGL::set_working_directory(std::int32_t& status) {
    status = -1;
    try {
        EditDataRequest& request = edit_data_request();
        request.caption = "Specify the current working directory";
        request.mode = EditDataRequest::kFolderText;
        std::error_code error;
        // text[1] carries the current folder in and the user's answer out. The error_code form
        // gives an empty path instead of throwing when the current folder cannot be read.
        request.text[1] = std::filesystem::current_path(error).string();
        const std::int16_t result = Form_utility_edit_control::show_edit_data(program::kDialogDone, this);
        const std::string folder = request.text[1];
        if (folder.empty() || result != program::kDialogDone) return;
        status = 0;
        Module_QORVBUtils::set_current_folder(folder);
        using namespace Module_API_utilities;
        std::int32_t saved = 0;
        save_setting(state().settings_tree, kApplication, kSettingsSection, "WorkingDirectory", folder, saved);
    } catch (...) {
        // The status stays as it stood.
    }
}

void frmOpenGL::Timer_model_backup_Timer() {
    if (program::state().busy_flag != program::kFalse) return;
    // Ticks that arrive while the program is busy are not counted. Idle ticks 1 to 4 return here;
    // the fifth resets the count and saves.
    if (++backup_ticks < kTicksPerBackup) return;
    backup_ticks = 0;
    // Stopped so that no tick can arrive during the save; the restart below begins a full interval
    // after it. Exceptions are swallowed in between so that the pointer and the timer are restored
    // in either case.
    Timer_model_backup->stop();
    const QCursor pointer = cursor();
    setCursor(Qt::WaitCursor);
    {
        program::BusyScope busy;
        try {
            mainwindow::save_backup_model(*TreeView_display_list);
        } catch (...) {
        }
    }
    setCursor(pointer);
    Timer_model_backup->start();
}
