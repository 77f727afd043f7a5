#pragma once
// The "EPSG Codes" dialog. Least form: shown modally it says the window is not
// available yet and closes as cancelled, leaving the EPSG code as it was.
// Headless.
namespace Form_utility_define_EPSG_codes {

// Shows the dialog modally; its cancel flag (coordsys_state) tells the outcome.
void show_modal();

} // namespace Form_utility_define_EPSG_codes
