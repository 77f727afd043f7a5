#pragma once
// Module_system_util: the colour chooser of the program's colour fields. It shows
// the colour dialog (through platform::ui()) fully open on the given colour with
// 16 custom colours that the process keeps from one call to the next. The
// property panel shows the same dialog with custom colours of its own.
#include <array>
#include <cstdint>
#include <span>

namespace Module_system_util {

inline constexpr int kCustomColourCount = 16;
// Every byte 255: the custom colours of the first dialog of a process.
inline constexpr uint32_t kFirstCustomColour = 0xFFFFFFFFu;
// Answers of choose_colour besides a colour.
inline constexpr int32_t kColourCancelled = -1;
inline constexpr int32_t kColourDialogBusy = 0;

// The module's shared values.
struct State {
    // True from the dialog's start to its end: a call meanwhile answers 0.
    bool dialog_open = false;
    // The custom colours as the last dialog left them; all zero bytes before the
    // first dialog.
    std::array<uint32_t, kCustomColourCount> custom_colours{};
};
State& state();
void reset_state();

// Shows the colour dialog on `initial_colour` (red in the low byte, then green,
// then blue; the high byte is ignored). Returns the chosen colour in the same form,
// -1 when the user cancels or the dialog cannot be shown, and 0 at once, without a
// dialog, while a dialog of an earlier call has not returned.
int32_t choose_colour(int32_t initial_colour);

// The same dialog for a caller that keeps its own chooser state: `dialog_open`
// is its mark of a dialog in progress (set for the dialog's life; while it is
// set the call answers 0 at once) and `custom_colours` the custom colours shown,
// which take over the dialog's edits when it returns as many.
int32_t choose_colour(int32_t initial_colour, bool& dialog_open, std::span<uint32_t> custom_colours);

} // namespace Module_system_util
