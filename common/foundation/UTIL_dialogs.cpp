// UTIL's file chooser into a text box.
#include "common/foundation/UTIL_dialogs.h"

#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"

#include <QLineEdit>
#include <QString>
#include <QTextEdit>

#include <optional>

namespace UTIL {

namespace {

constexpr int32_t kFirstFilterPair = 1;
constexpr int32_t kChosen = 0;
constexpr int32_t kCancelled = -1;

// Runs the dialog; the name without folder when a file was chosen.
std::optional<std::string> choose_file(const std::string& title, const std::string& filter, std::string& file_name,
                                       int32_t& flag) {
    const Module_QORVBUtils::CurrentFolderGuard folder;
    std::string chosen = file_name;
    int32_t result = kFirstFilterPair;
    try {
        Module_API_utilities::open_file_dialog(chosen, filter, title, false, result);
    } catch (...) {
        result = kCancelled;  // a dialog that cannot be shown counts as a cancel
    }
    if (result != kChosen) {
        flag = kCancelled;
        return std::nullopt;
    }
    file_name = chosen;
    flag = kChosen;
    return Module_QORVBUtils::file_name_of_path(chosen);
}

} // namespace

void choose_file_into_textbox(const std::string& title, const std::string& filter, std::string& file_name,
                              QLineEdit* text_box, int32_t& flag) {
    const std::optional<std::string> name = choose_file(title, filter, file_name, flag);
    if (name && text_box != nullptr) text_box->setText(QString::fromStdString(*name));
}

void choose_file_into_textbox(const std::string& title, const std::string& filter, std::string& file_name,
                              QTextEdit* text_box, int32_t& flag) {
    const std::optional<std::string> name = choose_file(title, filter, file_name, flag);
    if (name && text_box != nullptr) text_box->setPlainText(QString::fromStdString(*name));
}

} // namespace UTIL
