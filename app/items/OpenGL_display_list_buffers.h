#pragma once
// The meshes an item's display list draws beside itself. While the compiler
// records an item's list, a mesh record big enough for a buffer object of its own
// (Module_OpenGL_graphics_buffers.h) ends the list being recorded: the mesh is
// uploaded, and the item's remaining records go into a new continuation list. The
// item keeps its one list name (glNumber); the table below, keyed by that name,
// holds per buffered mesh the mesh and the continuation list that follows it, in
// record order. call_item_list draws the lot; delete_gl_list frees the lot.
//
// The list's attribute push is recorded in the first list and its pop in the last
// continuation, so state set by one record still holds for the records after it,
// across the mesh, exactly as in one list.
#include "app/graphics/Module_OpenGL_graphics_buffers.h"
#include "app/scene/ThreeD_Graphic_Item.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace OpenGL_display_list {

struct ListContinuation {
    Module_OpenGL_graphics::BufferedMesh mesh;
    std::uint32_t list = 0;  // the continuation list drawn after the mesh
};

// By the item's list name.
std::unordered_map<std::int32_t, std::vector<ListContinuation>>& list_continuations();

// Frees the buffered meshes and continuation lists filed under `name` (not the
// list itself). The compiler calls it for a list name it has just been given, so
// that nothing left under a name reused by OpenGL is drawn with the new list.
void release_list_continuations(std::int32_t name);

// True while the compiler records an item's list that a buffered mesh may split.
bool item_list_recording();

// Uploads the mesh, ends the list being recorded and opens its continuation.
// False (the list untouched, nothing uploaded) when no buffer object or no list
// name could be had, or no item list is being recorded: the caller then draws the
// mesh into the list as before.
bool record_buffered_mesh(const Module_OpenGL_graphics::MeshBlock& block, std::int32_t colour_mode);

} // namespace OpenGL_display_list
