#pragma once
// Module_OpenGL_textures: colour and image textures of textured items.
//
//  - texture_value_to_colour: the red, green and blue a colour texture gives one
//    texture position (for the per-vertex colours of VRML output, where no texture
//    is written);
//  - bind_colour_texture_1d, bind_image_texture_2d: make a style's OpenGL texture on
//    its first bind (uploading the table or the image once) and bind it on every
//    later one; the drawer unbinds and disables the target after the item;
//  - vertex_tex_1D, vertex_tex_2D: a textured triangle mesh with one (colour
//    texture) or two (image texture) texture coordinates per vertex, drawn into
//    OpenGL while the primitives draw, or written as a VRML 2.0 Shape with an
//    IndexedFaceSet while a VRML export is open.
//
// Mesh tables hold the callers' 1-based tables one after the other: vertex v
// (counted from 0 as face corners count) at vertices[3v .. 3v + 2], likewise the
// normals, its texture coordinate at coordinates[v] (1-D) or [2v], [2v + 1] (s, t);
// face f's corners at faces[c f .. c f + c - 1] for c corners per face.
#include <cstdint>
#include <span>
#include <vector>

#include "app/scene/TextureStyle.h"
#include "app/scene/ThreeD_Graphic_Item.h"

namespace Module_OpenGL_textures {

// The alpha test reference of colour textures with transparent entries.
inline constexpr float kAlphaReference = 0.9f;

// Colour of one texture position (0 to 1) through the style's palette, stretch
// mode, invert flag and equalisation table (not its clip range). Status 0; on a
// fault (an equalisation index outside 1..4096, an empty palette) a message
// "An error occurred while generating the rgb colour from the texture: ", status
// -1 and red, green and blue unchanged.
void texture_value_to_colour(float position, const TextureStyle& style, float& red, float& green, float& blue,
                             int32_t& status);

// Binds (making and uploading first when `texture_name` is 0 or below) the 1-D
// RGBA texture of a colour style, with blending and an alpha test when the table
// has transparent entries. Throws std::out_of_range, before anything is enabled
// or made, when the style's table has not been built.
void bind_colour_texture_1d(int32_t& texture_name, const TextureStyle& style);

// Binds (making and uploading first) the 2-D texture of an image style from the
// pixels at 1-based `image_start` of `bytes`. Throws std::out_of_range, before
// anything is enabled or made, when the image does not lie inside the bytes.
void bind_image_texture_2d(int32_t& texture_name, const TextureStyle& style, int32_t& image_start,
                           std::span<const uint8_t> bytes);

// A textured mesh (texture flag 1: the coordinates are supplied and the VRML
// material is the textured one). Nothing while OpenGL is not ready, with fewer
// than 3 vertices or no face; drawn only with 3 corners per face. Every face
// corner is checked against the vertex count first: a bad one shows
// "Error in vertex_tex_1D: " (or 2D) and nothing is drawn or written.
void vertex_tex_1D(const ThreeD_Graphic_Item& item, int16_t no_normals, int32_t corners, int32_t vertex_count,
                   int32_t face_count, std::span<const int32_t> faces, std::span<const float> vertices,
                   std::span<const float> normals, std::span<const float> coordinates, int32_t texture_flag);
void vertex_tex_2D(int16_t no_normals, int32_t corners, int32_t vertex_count, int32_t face_count,
                   std::span<const int32_t> faces, std::span<const float> vertices, std::span<const float> normals,
                   std::span<const float> coordinates, int32_t texture_flag);

// True when a mesh of `face_count` faces is drawn through vertex arrays: the
// display option VertexArray is on and VertexArrayMax is 0 (no limit) or not
// below the face count; otherwise it is drawn in immediate mode.
bool uses_vertex_arrays(int32_t face_count);

// One corner in immediate mode: texture coordinate (texture flag 1), normal
// (no-normals flag 0), vertex. Nothing while OpenGL is not ready.
void emit_textured_vertex_1d(int32_t texture_flag, int16_t no_normals, int32_t corner, std::span<const float> vertices,
                             std::span<const float> normals, std::span<const float> coordinates);
void emit_textured_vertex_2d(int32_t texture_flag, int16_t no_normals, int32_t corner, std::span<const float> vertices,
                             std::span<const float> normals, std::span<const float> coordinates);

} // namespace Module_OpenGL_textures
