#pragma once
// The interpretation feature editor's window state that other windows read and
// set: its mode and the item it edits. Unloading the editor, Done and Cancel put
// the mode back to closed.
#include <cstdint>

namespace Form_3D_interp {

enum EditorMode : std::int32_t {
    kClosed = 0,
    kFullEditor = 1,
    kQuickDrillhole = 2,
    kQuickFault = 3,
};

struct State {
    std::int32_t mode = kClosed;
    std::int32_t item_index = -1;  // -1: a new feature (Done adds it); above 0 the item Done or Update rebuilds
};

State& state();
void reset_state();

} // namespace Form_3D_interp
