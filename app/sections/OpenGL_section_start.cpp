/*
 * Starts the section view: picks a source for the section line, lets a dialog edit a working copy,
 * and stores the result in the shared section definition. start_section_view tests the mode
 * against what is available, section_start_copy builds the copy, the define_section callback edits
 * it, and accept_section_line writes it back and derives the remaining values. The shared
 * definition is written here only after the dialog returns 0, so a cancelled start leaves it as it
 * was. Storing comes before showing the section window, which draws from the stored values.
 */
#include "app/sections/OpenGL_section_start.h"

#include "app/sections/Form_section.h"

#include "app/scene/SectionState.h"
#include "app/scene/WorldDisplay.h"
#include "app/view3d/OpenGL_section_paint.h"
#include "app/view3d/SectionView.h"
#include "app/view3d/ViewInteraction.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace OpenGL {

namespace {

constexpr std::int32_t kBothPoints = 2;
constexpr std::int32_t kSectionLineMode = 1;

void take_box(sections::SectionLine& c, const sections::SectionDefinition& sd) {
    c.LeftThickness = sd.LeftThickness;
    c.RightThickness = sd.RightThickness;
    c.Top = sd.Top;
    c.Bottom = sd.Bottom;
    c.SectionStep = sd.SectionStep;
    c.VerticalRatio = sd.VerticalRatio;
}

} // namespace

// A mode other than New and DigitisedLine falls through to Existing, and this function does not
// test whether a section is defined; start_section_view makes that test first. With New, a defined
// section wins over a measured line, and the line counts as measured only when marker_kind is
// exactly 2.
sections::SectionLine section_start_copy(std::int16_t mode) {
    const sections::SectionDefinition& sd = sections::section_definition();
    const view3d::ViewInteraction& vi = view3d::view_interaction();
    const bool defined = sections::section_windows().section_defined;
    enum class Source { Existing, Measured, New } source = Source::Existing;
    if (mode == kSectionStartNew)
        source = defined ? Source::Existing : vi.marker_kind == 2 ? Source::Measured : Source::New;
    else if (mode == kSectionStartDigitisedLine)
        source = Source::Measured;

    sections::SectionLine c;
    c.Reserved = sd.Reserved;
    switch (source) {
    case Source::Existing:
        c.X1 = sd.X1, c.Y1 = sd.Y1, c.Z1 = sd.Z1;
        c.X2 = sd.X2, c.Y2 = sd.Y2, c.Z2 = sd.Z2;
        c.Length = sd.Length;
        c.LineAzimuth = sd.LineAzimuth;
        c.LineInclination = sd.LineInclination;
        take_box(c, sd);
        break;
    case Source::Measured:
        // With one picked point both ends are that point; the length and angles
        // are those of the last completed measurement.
        c.X1 = vi.measure_start[0], c.Y1 = vi.measure_start[1], c.Z1 = vi.measure_start[2];
        if (vi.marker_kind == 1) c.X1 = vi.pick_world[0], c.Y1 = vi.pick_world[1], c.Z1 = vi.pick_world[2];
        c.X2 = vi.pick_world[0], c.Y2 = vi.pick_world[1], c.Z2 = vi.pick_world[2];
        c.Length = vi.measure_length;
        c.LineAzimuth = vi.measure_azimuth;
        c.LineInclination = vi.measure_inclination;
        // The 3-D measurement supplies only the line, so thicknesses, top, bottom, step and ratio
        // come from the section record even when no section has been defined yet.
        take_box(c, sd);
        break;
    case Source::New: {
        const view3d::WorldDisplay& w = view3d::world_display();
        // The new line runs west to east through the middle of the model at its lowest level. With
        // x from 0 to 500 and y from 0 to 200 it goes from (0, 100) to (500, 100), with length 500
        // and azimuth 90.
        const double y = (w.ModelMin[1] + w.ModelMax[1]) / 2.0;
        c.X1 = w.ModelMin[0], c.Y1 = y, c.Z1 = w.ModelMin[2];
        c.X2 = w.ModelMax[0], c.Y2 = y, c.Z2 = w.ModelMin[2];
        c.Length = w.ModelMax[0] - w.ModelMin[0];
        c.LineAzimuth = 90.0;
        c.LineInclination = 0.0;
        c.LeftThickness = sd.LeftThickness;
        c.RightThickness = sd.RightThickness;
        c.Top = w.ModelMax[2];
        c.Bottom = w.ModelMin[2];
        c.SectionStep = kNewSectionStep;
        c.VerticalRatio = 1.0;
        break;
    }
    }
    return c;
}

// Length is taken from the copy and not recomputed from the ends, so the direction is a unit
// vector only when Length equals their distance in plan. Ends (0, 0) and (30, 40) with Length 50
// give 0.6 and 0.8.
void accept_section_line(const sections::SectionLine& c) {
    sections::SectionDefinition& sd = sections::section_definition();
    sd.X1 = c.X1, sd.Y1 = c.Y1, sd.Z1 = c.Z1;
    sd.X2 = c.X2, sd.Y2 = c.Y2, sd.Z2 = c.Z2;
    sd.Length = c.Length;
    sd.LineAzimuth = c.LineAzimuth;
    sd.LineInclination = c.LineInclination;
    sd.Reserved = c.Reserved;
    sd.LeftThickness = c.LeftThickness;
    sd.RightThickness = c.RightThickness;
    sd.Top = c.Top;
    sd.Bottom = c.Bottom;
    sd.SectionStep = c.SectionStep;
    sd.VerticalRatio = c.VerticalRatio;
    // From here on a start with kSectionStartNew reuses this section instead of making a line.
    sections::section_windows().section_defined = true;

    sd.DirX = (sd.X2 - sd.X1) / sd.Length;
    sd.DirY = (sd.Y2 - sd.Y1) / sd.Length;
    sd.SectionHeight = sd.Top - sd.Bottom;
    sd.CentreX = (sd.X1 + sd.X2) / 2.0;
    sd.CentreY = (sd.Y1 + sd.Y2) / 2.0;
    sd.CentreZ = (sd.Top + sd.Bottom) / 2.0;
    // The negated test also catches a step that is not a number. A ratio below the least one goes
    // to 1, not up to the limit: 0.005 becomes 1.0, while 0.01 is kept.
    if (!(sd.SectionStep > 0.0)) sd.SectionStep = kDefaultSectionStep;
    if (sd.VerticalRatio < kLeastVerticalRatio) sd.VerticalRatio = 1.0;

    sd.PlanUp = sd.LeftThickness;
    sd.PlanDown = sd.RightThickness;
    sd.PlanLevel = sd.Top;
    // With zoom 1 and both offsets 0, the visible length and height cover the whole section. They
    // are held in single precision.
    sd.VisibleLength = static_cast<float>(sd.Length);
    sd.VisibleHeight = static_cast<float>(sd.SectionHeight);
    sd.PlanWidth = sd.SectionHeight;
    sd.Zoom = 1.0f;
    sd.AlongOffset = 0.0f;
    sd.UpOffset = 0.0f;
    // Must follow the mending of SectionStep above, or the plan would take over an unusable step.
    sd.PlanStep = sd.SectionStep;
}

void start_section_view(std::int16_t& mode, const SectionStartWindows& windows) {
    // Set before the checks, so a start refused before the dialog leaves -1 here.
    program::state().dialog_result = -1;
    const view3d::ViewInteraction& vi = view3d::view_interaction();
    const bool defined = sections::section_windows().section_defined;
    // One picked point is enough to pass; the copy then has both ends at that point.
    if (mode == kSectionStartDigitisedLine && vi.marker_kind < 1) {
        platform::ui().message_box("There is no digitised data", platform::vbOKOnly, "");
        return;
    }
    if (mode == kSectionStartObliqueBaseline) {
        platform::ui().message_box("There is no currently defined oblique baseline", platform::vbOKOnly, "");
        return;
    }
    // The oblique mode has already returned, so this covers kSectionStartExisting and unlisted
    // values.
    const bool existing = mode != kSectionStartNew && mode != kSectionStartDigitisedLine;
    if (existing && !defined) {
        platform::ui().message_box("There is no currently defined section data", platform::vbOKOnly, "");
        return;
    }
    sections::SectionLine copy = section_start_copy(mode);
    // An empty callback is treated like a cancel, since calling an empty std::function would
    // throw.
    if (!windows.define_section || windows.define_section(copy) != 0) return;
    accept_section_line(copy);
    if (windows.show_section_window) windows.show_section_window();
}

// Binds the real dialog and window to the callbacks and hands over to the other overload. The
// callbacks are used only during this call, so the captured parent need not live longer.
void start_section_view(std::int16_t& mode, QWidget* parent) {
    SectionStartWindows windows;
    windows.define_section = [parent](sections::SectionLine& copy) {
        return sections::Form_define_section::show_define_section(copy, kBothPoints, kSectionLineMode, parent);
    };
    windows.show_section_window = [] { sections::show_or_lay_out_section_window(); };
    start_section_view(mode, windows);
}

} // namespace OpenGL
