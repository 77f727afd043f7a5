#pragma once
// OpenGL_display_list, the record stream of a new item and the builders that
// append to it. Every builder writes an item's records through the scratch item
// (slot 0): init_item_graphics and init_item_lighting on the target,
// start_item_records with the item's kind code, any number of appends, then
// finish_item_records(target, 2), which moves the stream into the target and ends
// it with the code 0. The item is compiled when it is next drawn.
//
// Records appended here (little-endian, packed, after the 2-byte code):
//   103, 105, 115  marker: size (4 bytes as given), position (3 singles), value (115)
//   300, 302       point array: n (32-bit), n points (3 singles), value (302 only)
//   500 + c        vertex-array polygons: no-normals flag (16-bit), colour mode
//                  (32-bit), n, f, n vertices, c f corner numbers from 0, n normals
//                  (flag 0), n colours (colour mode 1), a 2-byte 0
// The scratch buffer is grown for the whole record before it is written, at least
// doubling, so that long builds copy it a logarithmic number of times.
#include "base/ByteWriter.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

namespace OpenGL_display_list {

// Starts a new stream in the scratch item: its buffer keeps at least 65536 bytes
// (a larger buffer from an earlier build is kept), the code goes to position 1 and
// the stream's length becomes 2.
void start_item_records(std::int16_t code);
// Moves the scratch stream into item `target` with `extra` more bytes (every caller
// passes 2, written as the closing code 0). A stream holding only its kind code
// leaves the target without geometry. Does nothing while OpenGL is not ready.
void finish_item_records(std::int32_t target, std::int32_t extra);

// Makes room for `bytes` more bytes after the scratch item's used length.
void reserve_scratch(std::int32_t bytes);
// Appends bytes, or one little-endian value, after the scratch item's used length
// (growing the buffer as reserve_scratch does).
void append_scratch_bytes(const std::uint8_t* bytes, std::size_t count);
template <base::PackedNumber T>
void append_scratch(std::type_identity_t<T> value) {
    std::uint8_t encoded[sizeof(T)];
    base::ByteWriter::encode<T>(value, encoded);
    append_scratch_bytes(encoded, sizeof(T));
}

// ---- builders that append to the scratch item ----------------------------------
// Each writes nothing while OpenGL is not ready.

// One marker record: the code, the four bytes of `size` as given, the position as
// given (no conversion, no output transform) and, only when `extra_flag` is 1, the
// four bytes of `extra_value` (code 115's value).
void append_point_record(std::int16_t code, const std::array<std::uint8_t, 4>& size,
                         const std::array<float, 3>& position, std::int32_t extra_flag,
                         const std::array<std::uint8_t, 4>& extra_value);
// Its two callers' forms: a 103 record's size is a 32-bit integer (twentieths), the
// others' a single.
void append_point_record(std::int16_t code, std::int32_t size, const std::array<float, 3>& position);
void append_point_record(std::int16_t code, float size, const std::array<float, 3>& position);

// One point-array record of n single-precision vertices: code 300, or 302 followed
// by `texture_coordinate` when that is 0 or more. With `convert` non-zero the
// caller's vertices are first turned into display coordinates in place (an unset
// height stays as it is) and, while a transformed copy is made, through the output
// transform. Part count, first part and name have no effect.
void build_surface_item(std::int16_t convert, float texture_coordinate, std::int32_t part_count,
                        std::int32_t first_part, std::int32_t vertex_count, std::span<float> vertices,
                        const std::string& name);

// The same record from a double-precision polyline (with `convert` an unset height
// becomes 0, and while a transformed copy is made the points also go through the
// output transform). Body mode (body_mode 1 with a body value above 0) turns the
// line into a closed body through the interpretation subsystem's body builder,
// which this program does not have: it sets status -1 and writes nothing.
void build_body_from_polyline(std::int16_t convert, float texture_coordinate, std::int32_t part_count,
                              std::int32_t first_part, std::int32_t& point_count, std::span<const double> points,
                              std::int32_t body_mode, float body_value, const std::string& name,
                              std::int32_t& status);

// One vertex-array polygon record, code 500 + c. While a transformed copy is made
// the vertices are written through the output transform (the caller's array is
// left as it is). Throws std::out_of_range when a table is shorter than the counts.
void append_vertex_array_record(std::int16_t no_normals, std::int32_t colour_mode, std::int32_t corners,
                                std::int32_t vertex_count, std::int32_t face_count, std::span<const float> vertices,
                                std::span<const float> normals, std::span<const float> colours,
                                std::span<const std::int32_t> faces);

} // namespace OpenGL_display_list
