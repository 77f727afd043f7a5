#pragma once
// Starting the section view: where the section line comes from (a new line
// across the model, the line last measured in the 3-D view, or the section
// already defined), the define-section dialog on it, the derived fields the
// section, plan and slave-section windows draw from, the reset of their zoom and
// pan, and the section window shown or laid out again.
#include <cstdint>
#include <functional>

#include "app/sections/Form_define_section.h"

class QWidget;

namespace OpenGL {

enum SectionStartMode : std::int16_t {
    kSectionStartNew = 0,            // the existing section, else the measured line, else a new line
    kSectionStartDigitisedLine = 1,  // the line measured in the 3-D view
    kSectionStartObliqueBaseline = 2,
    kSectionStartExisting = 3,       // also any other value
};

// Step and ratio given to a section without a usable one.
inline constexpr double kDefaultSectionStep = 50.0;
inline constexpr double kLeastVerticalRatio = 0.01;
// The new line's step.
inline constexpr double kNewSectionStep = 100.0;

// The dialog's working copy for `mode` (steps 3 and 4 of a start): from the
// section, the measured line or a new line across the model's limits.
sections::SectionLine section_start_copy(std::int16_t mode);

// Stores an accepted copy in the section, derives its direction, height and
// centre, mends the step and the ratio, resets the windows' zoom and pan and
// marks the section defined.
void accept_section_line(const sections::SectionLine& line);

// What a start asks of the windows; the defaults show the define-section dialog
// and the section window.
struct SectionStartWindows {
    // Shows the dialog on the copy; returns the dialog result (0 Done).
    std::function<std::int16_t(sections::SectionLine&)> define_section;
    // Shows the section window, or lays it out again when it is open.
    std::function<void()> show_section_window;
};

// Starts the section view in `mode`. A refusal shows its message and changes
// nothing; so does a Cancel in the dialog.
void start_section_view(std::int16_t& mode, QWidget* parent = nullptr);
void start_section_view(std::int16_t& mode, const SectionStartWindows& windows);

} // namespace OpenGL
