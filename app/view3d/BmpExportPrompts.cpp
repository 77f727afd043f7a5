/*
 * Two modal questions asked through the platform UI services, each turning a cancelled dialog into
 * a plain value the caller can test: an empty path or a zero factor.
 */
#include "app/view3d/BmpExportPrompts.h"

#include <algorithm>
#include <optional>

#include "base/BasicNumbers.h"
#include "platform/UiServices.h"

namespace view3d {

std::string ask_bmp_file_to_create() {
    platform::FileDialogRequest request;
    request.title = "Select the BMP file to create";
    request.initial_name = "*.bmp";
    request.default_extension = "bmp";
    request.filter = {{"BMP Files (*.bmp)", "*.bmp"}, {"All files (*.*)", "*.*"}};
    request.overwrite_prompt = true;
    const platform::FileDialogResult file = platform::ui().save_file(request);
    return file.accepted ? file.path : std::string();
}

std::int32_t ask_image_enlargement() {
    const std::optional<std::string> answer =
        platform::ui().input_box("Enter desired image enlargement", "Image size enlargement", "1");
    // These answers end the command silently; only a number that is not positive brings up a
    // message.
    if (!answer || answer->empty() || !base::IsNumeric(*answer)) return 0;
    const double value = base::Val(*answer);
    if (!(value > 0.0)) {
        platform::ui().message_box("the entered value is must be positive", platform::vbOKOnly, "");
        return 0;
    }
    // Capping before the cast keeps the result within 32 bits. The outer max lifts small
    // fractions: 0.3 rounds to 0 and becomes 1.
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(base::Round(std::min(value, 1e6))));
}

} // namespace view3d
