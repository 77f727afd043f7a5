#pragma once
// The colour stretch of a colour texture: turns a texture style's palette, value
// and clip ranges, stretch mode, invert flag and equalisation table into the RGBA
// table that is loaded as its 1-D texture.
//
// In the current model format (version text later than "2.005") palette entry 0 is
// reserved: the ramp runs over entries 1 .. N - 1. Models of earlier versions use
// entries 0 .. N - 1. Entries outside the clip range get alpha 0 and the style is
// marked as having transparent colours; the drawer then blends and alpha-tests.
#include "app/scene/TextureStyle.h"

namespace OpenGL_binary_models {

// Rebuilds style.TextureColours and style.TransparentColours from the palette and
// settings. Nothing while OpenGL is not ready or the style has no colours. A fault
// shows "Error in vertex1D update: " with its reason and leaves the table and the
// flag as they were before the call.
void update_vertex1d(TextureStyle& style);

} // namespace OpenGL_binary_models
