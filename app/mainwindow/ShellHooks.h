#pragma once
// The main window's side of the calls that lower folders make upward: each lower
// folder declares what it needs (a hook or a small interface); this installs the
// main program's own. The main window installs them when it is made.
namespace mainwindow {

// Installs every hook (again: a second call changes nothing):
//   view3d::dialog_hooks().world_scale_dialog   Form_VRML_dialog::show_modal
//   Module_interpretation::reader_hooks()       the polygon colour options and the simple-fault
//                                               survey line asked on the Edit Data form
//   Form_3D_interp::editor_hooks().rock_types   the rock-type table of the block-model files
//   modelfiles::modelling_node_files()          the modelling nodes' folders read and written
void install_shell_hooks();

} // namespace mainwindow
