#pragma once
// What the world-scale dialog Form_VRML shares with its callers: the page it
// shows, its result, and the block-model mesh definition buffers its third page
// edits. Arrays are indexed 0 = x, 1 = y, 2 = z.
#include <array>
#include <cstdint>

namespace Form_VRML {

// Pages of the dialog.
inline constexpr int32_t kWorldScalePage = 0;
inline constexpr int32_t kMeshDefinitionPage = 1;
inline constexpr int32_t kBlockModelMeshPage = 2;

struct State {
    int32_t VRMLDialogMode = kWorldScalePage;
    int16_t VRMLDialogResult = 0;  // set to 0 before the dialog; -1 by Cancel, 0 by Done
    std::array<double, 3> MeshMinValues{0, 0, 0};
    std::array<double, 3> MeshMaxValues{0, 0, 0};
    std::array<double, 3> MeshCellSizes{0, 0, 0};
    std::array<int32_t, 3> MeshCellCounts{0, 0, 0};
};

State& state();
void reset_state();

} // namespace Form_VRML
