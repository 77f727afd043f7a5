#pragma once
// The triangle mesh made from the digitised points for a facet item: in Point
// mode a Delaunay triangulation in plan, in Surface mode the facets as digitised;
// with top-and-bottom snapping in Point mode a lower twin of every upper facet
// and, on request, walls joining the two along the open edge; facets with a side
// longer than the maximum side length dropped; vertex colours by elevation.
#include "app/scene/SectionState.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sections {

struct FacetMeshRequest {
    float mode = kDigitisePoint;          // 1 Point, 2 Surface
    bool paired = false;                  // top-and-bottom snapping
    std::string max_side_length;          // "Max side length" as typed
    bool close_at_edge = false;           // "Close surface at edge"
    bool colour_by_elevation = false;
    std::string min_elevation, max_elevation;  // as typed; empty: automatic
};

struct FacetMeshResult {
    std::vector<std::array<std::int32_t, 3>> facets;   // vertex numbers from 0
    std::vector<std::array<float, 3>> vertices;        // display x, y, z
    std::vector<std::array<float, 3>> colours;         // filled when use_colours
    bool use_colours = false;
    // The automatic elevation range to write back into the boxes ("0.00").
    std::optional<std::string> min_text, max_text;
};

using DisplayOfPoint = std::function<std::array<double, 3>(double, double, double)>;

FacetMeshResult build_facet_mesh(const DigitisedPointSet& set, const FacetMeshRequest& request,
                                 const DisplayOfPoint& display);

// The walls along the open edge of `upper` facets 1..h (0-based vertex numbers)
// whose twins follow at h + 1..2h: open edges are the edges that no other upper
// facet runs the other way. Appends two facets per open edge to `facets`.
void close_at_edge(std::vector<std::array<std::int32_t, 3>>& facets);

} // namespace sections
