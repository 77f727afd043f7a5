#pragma once
// Large indexed meshes held in buffer objects. Recording a mesh into a display list
// makes Mesa copy every vertex of it, one call at a time, and then sort the copy
// into its own buffers: seconds for a survey surface of millions of triangles. A
// mesh of the item compiler big enough to pay for its own buffer object is instead
// uploaded once, straight from the record's bytes, into one buffer object (the
// vertices, the faces, the normals and the colours where the record keeps them)
// and drawn beside the item's display list with one glDrawElements. Buffer objects
// are shared by every context that shares display lists, so the section, slave and
// plan views draw them as they call the lists.
//
// Where the driver lets a buffer object use the program's own memory
// (GL_AMD_pinned_memory, which Mesa offers) and the buffer would hold the record's
// bytes unchanged, it is made over the record's arrays where they lie in the
// item's bytes instead of over a copy: the item's block is pinned while the buffer
// lives (app/scene/ItemBytes.h), and the model is held once, not twice.
//
// The draw leaves what a drawing of the mesh inside a display list leaves: the
// same primitives from the same vertices in the same order; colour material
// switched on only for the way through vertex arrays with colours per vertex (and
// off again after); afterwards, for the way corner by corner, the last corner's
// normal and colour current, for the way through vertex arrays the current normal
// and colour as they were (as the list's replay of an array draw leaves them). Meshes
// that a display list draws in any other way (faces of more than four corners,
// colours per vertex under a transparency) stay in the list.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Module_OpenGL_graphics {

// Meshes with fewer faces than this stay in the display list: a buffer object and
// a display list more per mesh cost more than a small mesh's copy.
inline constexpr std::int32_t kBufferedMeshMinFaces = 4096;

struct BufferedMeshSettings {
    bool enabled = true;
    std::int32_t min_faces = kBufferedMeshMinFaces;
    bool in_place = true;  // buffers over the item's bytes where the driver allows
};
// The process-wide settings (tests lower the size or switch the way off to draw
// the same scene both ways).
BufferedMeshSettings& buffered_mesh_settings();

// Where the arrays of one mesh lie in a block of stored bytes (little-endian
// single reals and 32-bit indices, the layout of the mesh records). Offsets are
// from the block's start; kNone marks an array the mesh has not.
struct MeshBlock {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::span<const std::uint8_t> bytes;
    // The start of the ItemBytes block that holds `bytes`; null when the bytes are
    // not an item's, and the buffer must hold a copy.
    const void* owner = nullptr;
    std::size_t vertices_at = 0;
    std::size_t faces_at = 0;
    std::size_t normals_at = kNone;   // only when the draw uses the normals
    std::size_t colours_at = kNone;   // only for colours per vertex
    std::int32_t corners = 3;
    std::int32_t vertex_count = 0;
    std::int32_t face_count = 0;
    float height_factor = 1.0f;       // vertical exaggeration applied to z on upload
    // Applied to every colour on upload when set (the view's desaturation).
    void (*colour_filter)(float& red, float& green, float& blue) = nullptr;
};

// One uploaded mesh and what its draw needs.
struct BufferedMesh {
    std::uint32_t buffer = 0;          // the buffer object; 0 none
    const void* pinned = nullptr;      // the item block the buffer reads in place; null for a copy
    std::uint32_t primitive = 0;       // GL_TRIANGLES or GL_QUADS
    std::int32_t index_count = 0;
    std::size_t vertices_at = 0;
    std::size_t faces_at = 0;
    std::size_t normals_at = MeshBlock::kNone;
    std::size_t colours_at = MeshBlock::kNone;
    bool colour_material = false;      // GL_COLOR_MATERIAL on during the draw, off after
    // The way a list would draw it: through vertex arrays (current attributes left
    // as they were) or corner by corner (the last corner's left current).
    bool vertex_arrays = false;
    std::array<float, 3> last_normal{};
    std::array<float, 3> last_colour{};
};

// True when a mesh of these counts, drawn while display lists are made, goes to a
// buffer object: the way is on, the mesh has min_faces faces or more, three or
// four corners a face, no colours per vertex under a transparency, the host stores
// numbers as the records do, and a current context offers buffer objects.
bool mesh_goes_to_buffer(std::int32_t corners, std::int32_t vertex_count, std::int32_t face_count,
                         std::int32_t colour_mode, float transparency);

// Uploads the block into a new buffer object, or makes one over the block's bytes
// in place (pinning its owner) when the settings and the driver allow it and the
// bytes go up unchanged (no exaggeration, no colour filter on its colours). The
// faces must have been checked against the vertex count. False (nothing made)
// when no buffer object could be made. `colour_mode` and the display options
// decide the colour material, as for the same mesh drawn through vertex3D.
bool upload_mesh(const MeshBlock& block, std::int32_t colour_mode, BufferedMesh& mesh);

// Draws the mesh with the current context; nothing for a mesh without a buffer.
void draw_buffered_mesh(const BufferedMesh& mesh);

// Deletes the buffer object (with a current context of the sharing group) and
// takes its pin off the item block it read.
void release_buffered_mesh(BufferedMesh& mesh);

} // namespace Module_OpenGL_graphics
