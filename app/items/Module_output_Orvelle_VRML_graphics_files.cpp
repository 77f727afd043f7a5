// The facet-model file chooser of Module_output_Orvelle_VRML_graphics.
#include "app/items/Module_output_Orvelle_VRML_graphics.h"

#include <filesystem>

#include "base/BasicNumbers.h"
#include "common/foundation/Module_API_utilities.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "platform/UiServices.h"

namespace Module_output_Orvelle_VRML_graphics {

namespace {

// Turns an item name into a file name, lets the user choose where the facets go, and settles what
// happens to a file already there. The proposed name seeds the save dialog; the extension of the
// chosen path then decides whether appending is offered and whether a model name is asked for. A
// negative status from the dialog, or a refusal at a later question, ends the call early.
constexpr const char* kOverwriteQuestion = "That file already exists. Do you wish to overwrite the existing file?";
constexpr const char* kAppendQuestion = "That file already exists. Do you wish to append this model to the existing file?";
constexpr const char* kModelNamePrompt = "Enter an identifying name for this model";
constexpr const char* kModelNameTitle = "Facet model name";

} // namespace

// Characters are replaced one for one, so "pit.v2/north" becomes "pit_v2_north".
std::string facet_model_file_proposal(const std::string& name) {
    std::string proposal = name;
    // The backslash too: stored paths read it as a separator, so a name holding one
    // would propose another folder.
    for (char& c : proposal)
        if (c == '.' || c == '/' || c == '\\' || c == '>' || c == '<') c = '_';
    return proposal;
}

void save_facet_model_file(std::string& name, const std::string& title, std::string& path, int32_t& status) {
    std::string chosen = name.empty() ? std::string() : facet_model_file_proposal(name);
    const std::string dialog_title = title.empty() ? kFacetModelTitle : title;
    Module_API_utilities::save_file_dialog(chosen, kFacetModelDefaultExtension, kFacetModelFilter, dialog_title, status);
    if (status < 0) return;
    path = chosen;

    // Upper case lets "model.ts" and "model.TS" both count as a format that can be appended to.
    const std::string extension = base::UCase(Module_QORVBUtils::file_extension(path));
    const bool may_append = extension == "ASC" || extension == "TS";
    if (!Module_QORVBUtils::file_exists(path).empty()) {
        if (!may_append) {
            if (platform::ui().message_box(kOverwriteQuestion, platform::vbYesNo, "") == platform::vbNo) {
                status = -1;
                return;
            }
            std::filesystem::remove(path);
        } else {
            const int answer = platform::ui().message_box(kAppendQuestion, platform::vbYesNoCancel, "");
            if (answer == platform::vbCancel) {
                status = -1;
                return;
            }
            // Yes leaves the file in place for appending; No deletes it, so that the model starts
            // a new one.
            if (answer == platform::vbNo) std::filesystem::remove(path);
        }
    }

    // The answer overwrites the caller's name, so an abandoned prompt leaves it empty; with other
    // extensions it stays as passed.
    if (extension == "ASC") {
        // An empty answer and a cancelled prompt read alike: both abandon.
        name = platform::ui()
                   .input_box(kModelNamePrompt, kModelNameTitle, Module_QORVBUtils::file_base_name(path))
                   .value_or(std::string());
        if (name.empty()) {
            status = -1;
            return;
        }
    }
    status = 0;
}

} // namespace Module_output_Orvelle_VRML_graphics
