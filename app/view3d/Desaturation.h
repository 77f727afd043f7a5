#pragma once
// Turning the 3D view's colour desaturation on and off: the setting itself is
// scene state (app/scene/Desaturation.h), read while items are compiled.
#include <cstdint>

#include "app/scene/Desaturation.h"

class VBTreeView;

namespace view3d {

// Desaturation on for the glasses of `mode` (1 red/blue, 2 red/green): the items
// are compiled again with the remixed colours. Nothing when it is already on in
// that mode. Returns true when the items were compiled.
bool turn_desaturation_on(std::int32_t mode, const VBTreeView* tree);
// Desaturation off (the items compiled again with their own colours); nothing
// when it is already off.
bool turn_desaturation_off(const VBTreeView* tree);

} // namespace view3d
