#pragma once
// OpenGL_display_list: the scene's item list and texture-style table, the
// operations that create, free and initialise items, the allocation and release
// of OpenGL display-list and texture names, and the two builders that start and
// finish an item's record stream through the scratch item (slot 0).
//
// Record streams (BinaryData) are little-endian and packed; a stream begins with
// its kind code and a finished stream ends with a 2-byte code 0. Positions in a
// stream are 1-based: byte k is element k - 1.
//
// While OpenGL is not ready (no main view context) the GL-name operations do
// nothing and the allocators give -1, and finish_item_records moves nothing.
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/items/TextureStyle.h"
#include "base/ByteWriter.h"
#include "app/items/ThreeD_Graphic_Item.h"

namespace OpenGL_display_list {

// The fixed items.
inline constexpr int32_t kScratchItem = 0;
inline constexpr int32_t kFrameItem = 1;
inline constexpr int32_t kLabelsItem = 2;
inline constexpr int32_t kMajorMeshItem = 3;
inline constexpr int32_t kMinorMeshItem = 4;
inline constexpr int32_t kFirstModelItem = 5;

// Slots of a new list and the steps of growth.
inline constexpr int32_t kInitialLastSlot = 32;
inline constexpr int32_t kItemListGrowth = 256;
inline constexpr int32_t kTextureTableGrowth = 32;
// The scratch buffer keeps at least this many bytes and grows by it.
inline constexpr int32_t kScratchBlock = 65536;

// Item kind codes that this code writes or tests.
inline constexpr int16_t kFrameKind = 1000;
inline constexpr int16_t kLabelsKind = 1001;
inline constexpr int16_t kMajorMeshKind = 1002;
inline constexpr int16_t kMinorMeshKind = 1003;
inline constexpr int16_t kPolygonKind = 1012;
inline constexpr int16_t kFeatureKind = 1201;

// The grid-mesh display lists that the two mesh items own besides their own list
// (-1 = not made), named as the mesh builder reports them.
struct GridMeshLists {
    int32_t Major_XYMesh = -1;
    int32_t Major_YZMesh = -1;
    int32_t Major_XZMesh = -1;
    int32_t Minor_XYMesh = -1;
    int32_t Minor_YZMesh = -1;
    int32_t Minor_XZMesh = -1;
};

struct State {
    ThreeD_Graphic_Item_List items;       // slots 0 .. last
    std::vector<TextureStyle> textures;   // slots 0 .. texture_count
    int32_t texture_count = 0;
    int16_t item_list_ready = 0;
    int32_t attribute_pushes = 0;   // glPushAttrib calls of the display lists being made, not yet popped
    int32_t selected_item = -1;
    GridMeshLists meshes;
};

State& state();
// The list and table as the main window's initialisation makes them: slots 0 to
// 32, every one free, and 33 empty texture slots.
void reset_state();

inline ThreeD_Graphic_Item_List& item_list() { return state().items; }
inline ThreeD_Graphic_Item& item(int32_t slot) { return state().items.at(static_cast<size_t>(slot)); }

// Frees every item in use and marks every slot free; with flag 1 creates the four
// fixed items "Frame", "Labels", "Major Mesh" and "Minor Mesh".
void init_graphics_list(int32_t flag);
// A free slot from 5 up; the list grows by 256 slots when none is free. 0 on failure.
int32_t allocate_item_slot(ThreeD_Graphic_Item_List& list);
// Releases the slot's graphics; items above 4 are detached and marked free. Item 3
// also deletes the three major grid-mesh lists, item 4 the three minor ones.
void free_item(ThreeD_Graphic_Item_List& list, std::vector<TextureStyle>& textures, int32_t index);
// Releases the item's texture slot and display list; with `reset` also its geometry.
void delete_item_graphics(ThreeD_Graphic_Item& item, int16_t reset);
// delete_item_graphics with reset, then the default display attributes.
void init_item_graphics(ThreeD_Graphic_Item& item);
// Specular intensity 1 and the shininess, emission and lighting of the item's Type.
void init_item_lighting(ThreeD_Graphic_Item& item);
// A free texture slot from 1 (the table grows by 32 slots when none is free); 0 on failure.
int32_t allocate_texture_slot();
// The Kind of the item's texture slot; 0 for a free or unnamed item or no slot.
int32_t item_texture_kind(const ThreeD_Graphic_Item& item);
// The texture slot of an item, nullptr when it has none.
TextureStyle* texture_of(const ThreeD_Graphic_Item& item);

// glGenLists(1); -1 while OpenGL is not ready or the call fails.
void new_gl_list(int32_t& list);
void delete_gl_list(int32_t list);
// One texture name; -1 while OpenGL is not ready or the call fails.
void new_texture(int32_t& name);
// Unbinds and disables both texture targets, deletes a name above 0 and sets it to 0.
void delete_texture(int32_t& name);

// Starts a new stream with `code` in the scratch item (at least 65536 bytes kept).
void start_item_records(int16_t code);
// Moves the scratch stream into the target item; with extra 2 the stream ends with
// a 2-byte code 0. Nothing while OpenGL is not ready.
void finish_item_records(int32_t target, int32_t extra);

// Appends the packed current interpretation feature (its blob: length, type,
// texts as a 32-bit length and ANSI bytes, position, size, angles, properties,
// label block, vertex list of polygon sets, tessellation controls, reserved words)
// after the item's used bytes, growing its buffer by exactly the blob's length when
// needed. Nothing while OpenGL is not ready.
void store_interpretation_feature(int32_t item);
// The length of the current feature's blob.
int32_t interpretation_feature_blob_length();

// Compiles the item's records into a new display list of the item (glNumber),
// each record drawn by its primitive. Mode 0 compiles; -1 compiles without
// rebuilding texture colour tables. `progress` (may be empty) receives the
// percentage of the bytes walked. Status 0 after a complete walk, -1 when the
// walk did not start or stopped at a record it cannot read.
void compile_item_list(ThreeD_Graphic_Item& item, int32_t mode, const std::function<void(int32_t)>& progress,
                       int32_t& status);

// ---- builders that append to the scratch item ----------------------------------

// One point-array record of n single-precision vertices: code 300, or 302 followed
// by `texture_coordinate` when that is 0 or more. With `convert` non-zero the
// caller's vertices are first turned into display coordinates in place (an unset
// height stays as it is). Part count, first part and name have no effect.
void build_surface_item(int16_t convert, float texture_coordinate, int32_t part_count, int32_t first_part,
                        int32_t vertex_count, std::span<float> vertices, const std::string& name);

// The same record from a double-precision polyline (with `convert`, an unset
// height becomes 0). Body mode (body_mode 1 with a body value above 0), which
// turns the line into a closed body through the interpretation body builder, is
// not available: it sets status -1 and writes nothing.
void build_body_from_polyline(int16_t convert, float texture_coordinate, int32_t part_count, int32_t first_part,
                              int32_t& point_count, std::span<const double> points, int32_t body_mode,
                              float body_value, const std::string& name, int32_t& status);

// One vertex-array polygon record, code 500 + c: no-normals flag (16-bit), colour
// mode (32-bit), n, f, the vertices, c f corner numbers from 0, the normals (flag
// 0), the colours (colour mode 1) and a 2-byte 0. Throws std::out_of_range when a
// table is shorter than the counts.
void append_vertex_array_record(int16_t no_normals, int32_t colour_mode, int32_t corners, int32_t vertex_count,
                                int32_t face_count, std::span<const float> vertices, std::span<const float> normals,
                                std::span<const float> colours, std::span<const int32_t> faces);

// ---- polyface items ------------------------------------------------------------

// Polyface modes and planes.
inline constexpr int32_t kTriangulatePolygon = 1;   // any other mode lays a fan
inline constexpr int32_t kVerticalPlane = 1;
inline constexpr int32_t kNoPlane = 2;

// Appends one polygon of n points (x, y, z per point, doubles; a height at or
// below -1e30 missing) to the shared MeshBuffer: its points as new vertices and its
// surface as new triangles. Mode 1 triangulates the outline as a constrained
// Delaunay triangulation whose constraint curve runs from point leading + 1 to the
// last point (TRMESH8, ADDCST8, TRLIST) and keeps the triangles inside it, which
// the clockwise outline leaves on its right; points within 0.0001 of the start of
// their run are removed first (the caller's points and count, and `leading`,
// shrink); triangles touching a missing height are dropped. Any other mode lays a
// fan from point 1. Plane: 1 vertical (x-z when |direction| > 0.5, else y-z), 2
// removal only, other x-y. With `convert` the new single-precision vertices are
// display coordinates. `status` is the last triangulation routine's status (left
// as it was when none ran), or -1 after a fault ("An error occurred while creating
// the polyface item: ").
void build_polyface_item(int32_t mode, int32_t plane, double direction, int16_t convert, int32_t& leading,
                         int32_t& count, std::vector<double>& points, int32_t& status);

// Makes room for `bytes` more bytes after the scratch item's used length,
// growing its buffer by 65536-byte steps.
void reserve_scratch(int32_t bytes);
// Appends bytes, or one little-endian value, after the scratch item's used length
// (growing the buffer as reserve_scratch does).
void append_scratch_bytes(const uint8_t* bytes, size_t count);
template <base::PackedNumber T>
void append_scratch(std::type_identity_t<T> value) {
    uint8_t encoded[sizeof(T)];
    base::ByteWriter::encode<T>(value, encoded);
    append_scratch_bytes(encoded, sizeof(T));
}

} // namespace OpenGL_display_list
