// The colour chooser of Module_system_util.
#include "common/foundation/Module_system_util.h"

#include "platform/UiServices.h"

#include <algorithm>

namespace Module_system_util {

namespace {

constexpr uint32_t kRgbMask = 0x00FFFFFFu;

// Marks a dialog open for the life of a scope.
class OpenMark {
public:
    explicit OpenMark(bool& open) : open_(open) { open_ = true; }
    ~OpenMark() { open_ = false; }
    OpenMark(const OpenMark&) = delete;
    OpenMark& operator=(const OpenMark&) = delete;

private:
    bool& open_;
};

} // namespace

State& state() {
    static State shared;
    return shared;
}

void reset_state() { state() = {}; }

int32_t choose_colour(int32_t initial_colour) {
    if (state().dialog_open) return kColourDialogBusy;
    auto& custom = state().custom_colours;
    if (std::all_of(custom.begin(), custom.end(), [](uint32_t colour) { return colour == 0; }))
        custom.fill(kFirstCustomColour);
    return choose_colour(initial_colour, state().dialog_open, custom);
}

int32_t choose_colour(int32_t initial_colour, bool& dialog_open, std::span<uint32_t> custom_colours) {
    if (dialog_open) return kColourDialogBusy;
    const OpenMark open(dialog_open);
    try {
        platform::ColourDialogRequest request;
        // The dialog gets the colour alone: -1 (every byte set) starts it on white.
        request.initial_colour = static_cast<uint32_t>(initial_colour) & kRgbMask;
        request.full_open = true;
        request.custom_colours.assign(custom_colours.begin(), custom_colours.end());
        const platform::ColourDialogResult answer = platform::ui().choose_colour(request);
        if (answer.custom_colours.size() == custom_colours.size())
            std::copy(answer.custom_colours.begin(), answer.custom_colours.end(), custom_colours.begin());
        if (!answer.accepted) return kColourCancelled;
        return static_cast<int32_t>(answer.colour & kRgbMask);
    } catch (...) {
        return kColourCancelled;  // a dialog that cannot be shown counts as a cancel
    }
}

} // namespace Module_system_util
