#pragma once
// Digitised data as a graphic item of the scene: one marker per point (type
// 1080), or the facet mesh of the points (type 1030), placed under a chain of
// parent items below "Section Digitising", coloured and made transparent as the
// digitising window says; the same names again replace the item.
#include "app/sections/FacetMesh.h"
#include "app/scene/SectionState.h"

#include <cstdint>
#include <string>

class VBTreeView;

namespace sections {

inline constexpr std::int16_t kDigitisedPointsItem = 1080;
inline constexpr std::int16_t kDigitisedFacetsItem = 1030;
inline constexpr const char* kSessionItemName = "Section Digitising";

// The message that refuses the command before anything is done, or "".
std::string digitised_item_refusal(std::int32_t index, const DigitisedPointSet& set, float mode,
                                   const std::string& item_name);

// The "Section Digitising" node item under the root, found or created; its index.
std::int32_t section_digitising_item(VBTreeView& tree);

struct DigitisedItemRequest {
    std::int32_t index = 0;          // 0 points, 1 facets
    std::string item_name, parent;   // as typed
    float point_size = 0.1f;
    std::int32_t colour = 0xFF0000;  // packed, red in the low byte
    float transparency = 0.0f;
    FacetMeshRequest mesh;           // the facet options
};

struct DigitisedItemResult {
    std::string message;             // a refusal shown to the user, "" when the item was made
    std::int32_t item = -1;
    FacetMeshResult mesh;            // the facet item's mesh (for the elevation boxes)
};

// Builds the item under `base` (the "Section Digitising" item). Refuses a parent
// element that already holds geometry, and parent levels or item names that are no
// plain names.
DigitisedItemResult make_digitised_item(VBTreeView& tree, VBTreeView& scratch, std::int32_t base,
                                        const DigitisedPointSet& set, const DigitisedItemRequest& request);

} // namespace sections
