#pragma once
// The "Define MapInfo Projection" dialog. Least form: shown modally it says
// the window is not available yet and closes as by its close box, leaving the
// caller's result (0: accepted), the MapInfo clause and the transparency
// choice as they were. Headless.
namespace Form_define_MapInfo_transform {

// Shows the dialog modally; its result (coordsys_state) tells the outcome.
void show_modal();

} // namespace Form_define_MapInfo_transform
