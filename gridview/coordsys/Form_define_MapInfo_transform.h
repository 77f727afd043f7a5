#pragma once
// The "Define MapInfo Projection" dialog. Least form: shown modally it says
// the window is not available yet and closes as cancelled, leaving the
// MapInfo clause and transparency choice as they were. Headless.
namespace Form_define_MapInfo_transform {

// Shows the dialog modally; its cancel flag (coordsys_state) tells the outcome.
void show_modal();

} // namespace Form_define_MapInfo_transform
