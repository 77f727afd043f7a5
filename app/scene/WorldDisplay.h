#pragma once
// The world display settings of the 3D view for the model in memory, and the
// grid-mesh definitions of the view.
//
// A model point v is shown at (v - WorldOrigin) x WorldScale - DisplayOffset per
// axis (display coordinates); an elevation at or below -1e30 is missing and is
// never converted. Arrays are indexed 0 = x, 1 = y, 2 = z.
#include <array>
#include <cstddef>
#include <cstdint>

namespace view3d {

struct WorldDisplay {
    std::array<double, 3> WorldOrigin{0, 0, 0};   // the "Coordinate Origin"
    float PlotScale = 100.0f;                     // the "World plot Scale"
    float WorldScale = 1.0f;                      // display units per model unit, 100 / PlotScale
    std::array<double, 3> ModelMin{0, 0, 0};      // model limits
    std::array<double, 3> ModelMax{0, 0, 0};
    std::array<float, 3> ScaledMin{0, 0, 0};      // (limit - WorldOrigin) x WorldScale, without the offset
    std::array<float, 3> ScaledMax{0, 0, 0};
    std::array<float, 3> DisplayOffset{0, 0, 0};  // subtracted from scaled coordinates
    std::array<float, 3> ScaledRange{0, 0, 0};    // ScaledMax - ScaledMin
    float LargestRange = 0.0f;                    // the largest ScaledRange
    float ViewDistance = 0.0f;
    float TextSize = 0.0f;                        // size of the frame labels, display units
    float VerticalExaggeration = 1.0f;            // display heights are multiplied by it when compiled
    std::array<double, 4> ViewLimits{0, 0, 0, 0}; // least x, greatest x, least y, greatest y
};

// Spacing of the grid meshes across one axis.
struct MeshAxisDefinition {
    float MajorInterval = 0.0f;       // model units between major lines; 0 or less: no lines across the axis
    int32_t IntermediateLines = 0;    // minor lines between two major lines; 0 or less: none
};

// Per axis x, y, z; zero at program start, not stored in model files.
using MeshDefinitions = std::array<MeshAxisDefinition, 3>;

struct ViewState {
    WorldDisplay world;
    MeshDefinitions mesh;
};

ViewState& view_state();
// Puts the start values back (tests).
void reset_view_state();

inline WorldDisplay& world_display() { return view_state().world; }
inline MeshDefinitions& mesh_definitions() { return view_state().mesh; }

// Display coordinate of a model value on one axis (0 x, 1 y, 2 z).
inline double display_coordinate(const WorldDisplay& w, int axis, double value) {
    return (value - w.WorldOrigin[static_cast<size_t>(axis)]) * w.WorldScale - w.DisplayOffset[static_cast<size_t>(axis)];
}

// Sets the displayed limits and range of axis `a` (0 x, 1 y, 2 z), or of every
// axis, from the model limits, the world origin and the world scale (without the
// display offset).
void rescale_axis(WorldDisplay& w, std::size_t a);
void rescale_limits(WorldDisplay& w);

// The view distance that frames the model's plan (its scaled ranges) in a view of
// the usual proportions, never below `least`.
float framing_distance(const WorldDisplay& w, float least);

} // namespace view3d
