/*
 * Builds graphic records as raw bytes by appending fields to a Bytes value in their stored order,
 * each record starting with its 16-bit code. The mesh builders share the Mesh struct but differ in
 * field order and in how they treat missing normals. Finished records go to stream(), which puts a
 * kind code before them and a closing 0 after them, or are appended to a bare code() by a test.
 * Counts and lengths are worked out from the arguments without checking them, so a test can also
 * build records that do not add up.
 */
#pragma once
// Graphic records hand-built from their stored layouts, a few bytes each, for the
// compiler and processor tests.
#include "app/items/tests/ItemsTestSupport.h"

#include <string>
#include <vector>

namespace fixtures {

using itemstest::Bytes;

inline Bytes code(std::int16_t c) { return Bytes().i16(c); }

inline Bytes colour(float r, float g, float b) { return Bytes().i16(102).floats({r, g, b}); }
inline Bytes box_outline(std::array<float, 3> c, std::array<float, 3> s) {
    return Bytes().i16(100).floats({c[0], c[1], c[2], s[0], s[1], s[2]});
}
// The text follows its byte count and has no closing zero, so a reader has to take the length from
// the count.
inline Bytes label(std::array<float, 3> p, float size, std::array<float, 3> a, const std::string& text) {
    return Bytes().i16(101).floats({p[0], p[1], p[2], size, a[0], a[1], a[2]}).i32(0xFFFFFF)
        .i32(static_cast<std::int32_t>(text.size())).raw(text);
}
// The field after the code is a 32-bit integer here but a float in records 105 and 115. Both take
// four bytes, so mixing them up would keep the length right and spoil only the value.
inline Bytes point_marker(std::int32_t twentieths, std::array<float, 3> p) {
    return Bytes().i16(103).i32(twentieths).floats({p[0], p[1], p[2]});
}
inline Bytes sphere_marker(float size, std::array<float, 3> p) { return Bytes().i16(105).f32(size).floats({p[0], p[1], p[2]}); }
inline Bytes valued_marker(float size, std::array<float, 3> p, float value) {
    return Bytes().i16(115).f32(size).floats({p[0], p[1], p[2], value});
}
// 202/203 (and 212/213 with a value), 205/206 (215/216) with angles.
inline Bytes marker(std::int16_t c, std::array<float, 3> p, std::array<float, 3> s, std::array<float, 3> angles = {},
                    float value = 0.0f) {
    Bytes b = Bytes().i16(c).floats({p[0], p[1], p[2], s[0], s[1], s[2]});
    // Angles go in before the value, so the value is last in each valued record. A 202 takes 2 +
    // 24 = 26 bytes and a 215 takes 2 + 24 + 12 + 4 = 42.
    if (c == 205 || c == 206 || c == 215 || c == 216) b.floats({angles[0], angles[1], angles[2]});
    if (c >= 212) b.f32(value);
    return b;
}
// Eight corners of three floats make 98 bytes with the code; 214 adds its value for 102.
inline Bytes cell(std::int16_t c, const std::array<float, 24>& corners, float value = 0.0f) {
    Bytes b = Bytes().i16(c);
    for (float v : corners) b.f32(v);
    if (c == 214) b.f32(value);
    return b;
}
inline Bytes graphic_object(std::array<float, 3> p, std::array<float, 4> s, std::array<float, 3> a, std::int32_t shape,
                            std::int32_t sides) {
    return Bytes().i16(207).floats({p[0], p[1], p[2], s[0], s[1], s[2], s[3], a[0], a[1], a[2]}).i32(shape).i32(sides);
}
// The points lie flat, three floats each, and the count is the size divided by 3. A size that is
// no multiple of 3 would write floats the count does not cover.
inline Bytes point_array(std::int16_t c, const std::vector<float>& points, float value = 0.0f) {
    Bytes b = Bytes().i16(c).i32(static_cast<std::int32_t>(points.size() / 3));
    for (float v : points) b.f32(v);
    if (c == 302) b.f32(value);
    return b;
}

// A mesh: vertices, faces (corners per face given by the code), optional normals
// and colours.
struct Mesh {
    std::vector<float> vertices;
    // Corner indices of all faces in one flat list. The record code decides how many make up a
    // face, so the same Mesh must be paired with a matching code.
    std::vector<std::int32_t> faces;
    // When present, needs one float for each float in vertices, because polygon_record reads it by
    // the same index.
    std::vector<float> normals;
    std::vector<float> colours;
};

// Polygon record (200, 400..432): normals always present.
inline Bytes polygon_record(std::int16_t c, const Mesh& m, std::int16_t no_normals = 0) {
    const auto n = static_cast<std::int32_t>(m.vertices.size() / 3);
    // Codes 200 and 400 mean triangles; above 400 the excess is the corner count, so 404 has 4
    // corners and 8 indices make 2 faces.
    const std::int32_t corners = c <= 400 ? 3 : c - 400;
    Bytes b = Bytes().i16(c).i16(no_normals).i32(m.colours.empty() ? 0 : 1).i32(n)
                  .i32(static_cast<std::int32_t>(m.faces.size()) / corners);
    for (float v : m.vertices) b.f32(v);
    // Missing normals are written as zeros to keep the layout the same, whatever the flag in the
    // header says.
    for (std::size_t i = 0; i < m.vertices.size(); ++i) b.f32(m.normals.empty() ? 0.0f : m.normals[i]);
    for (float v : m.colours) b.f32(v);
    for (std::int32_t v : m.faces) b.i32(v);
    return b.i16(0);
}

// Vertex-array record (500..532).
inline Bytes vertex_array_record(std::int16_t c, const Mesh& m) {
    const auto n = static_cast<std::int32_t>(m.vertices.size() / 3);
    // The flag is -1 without normals and 0 with them, and missing normals take no space at all.
    // Faces come straight after the vertices here, while polygon_record puts them last.
    Bytes b = Bytes().i16(c).i16(m.normals.empty() ? -1 : 0).i32(m.colours.empty() ? 0 : 1).i32(n)
                  .i32(static_cast<std::int32_t>(m.faces.size()) / (c - 500));
    for (float v : m.vertices) b.f32(v);
    for (std::int32_t v : m.faces) b.i32(v);
    for (float v : m.normals) b.f32(v);
    for (float v : m.colours) b.f32(v);
    return b.i16(0);
}

// Textured record (600) with `per_vertex` texture coordinates per vertex; the
// record's length counts the 2-byte 0 that follows it, which is written too.
inline Bytes textured_record(const Mesh& m, const std::vector<float>& coordinates, std::int32_t per_vertex) {
    const auto n = static_cast<std::int32_t>(m.vertices.size() / 3);
    const auto f = static_cast<std::int32_t>(m.faces.size() / 3);
    // The 20 bytes are the header up to the face count. A triangle without normals and with 2
    // coordinates per vertex gives 20 + 36 + 12 + 0 + 24 + 2 = 94. The coordinates must hold
    // per_vertex * n floats, or the length is wrong.
    const std::int32_t length = 20 + 12 * n + 12 * f + (m.normals.empty() ? 0 : 12 * n) + 4 * per_vertex * n + 2;
    Bytes b = Bytes().i16(600).i32(length).i16(m.normals.empty() ? -1 : 0).i32(1).i32(n).i32(f);
    for (float v : m.vertices) b.f32(v);
    for (std::int32_t v : m.faces) b.i32(v);
    for (float v : m.normals) b.f32(v);
    for (float v : coordinates) b.f32(v);
    return b.i16(0);
}

// A colour-table texture record (1301) with `colours` (4 bytes per entry), value
// range 0..1, linear stretch; without the 256 reserved bytes when `short_form`.
inline Bytes colour_texture(const std::vector<std::uint8_t>& colours, bool short_form = false) {
    Bytes b = Bytes().i16(1301).i32(1);
    // The filler is not zero, so a test can tell bytes that were read from a slot's untouched
    // zeros.
    if (!short_form) b.raw(std::string(256, '\x07'));
    b.i32(static_cast<std::int32_t>(colours.size() / 4)).raw(std::string(colours.begin(), colours.end()));
    b.f64(0.0).f64(1.0).f64(0.25).f64(0.75).i32(0).i32(1).i32(1).i32(1);
    // The 4096 floats take 16384 bytes, by far the largest part of the record, and rise evenly
    // from 0 to just below 1.
    for (int i = 0; i < 4096; ++i) b.f32(static_cast<float>(i) / 4096.0f);
    return b;
}

// An image texture record (1302) of width x height RGB pixels, the pixels following.
inline Bytes image_texture(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& pixels,
                           std::int32_t image_position, bool short_form = false) {
    Bytes b = Bytes().i16(1302).i32(2);
    if (!short_form) b.raw(std::string(256, '\x03'));
    b.i32(width).i32(height).i32(3);
    // Consecutive values that are all different make a field read from the wrong place show up.
    for (int i = 0; i < 5; ++i) b.f64(i + 0.5);
    b.i32(11).i32(12);
    for (int i = 0; i < 5; ++i) b.f64(i + 10.5);
    // The byte count is that of the pixels passed in and not width * height * 3, which lets a test
    // write an image that is too short.
    b.i32(image_position).i32(static_cast<std::int32_t>(pixels.size())).raw(std::string(pixels.begin(), pixels.end()));
    return b;
}

// An item's stream: the kind code, the records, the closing code 0.
inline Bytes stream(std::int16_t kind, std::initializer_list<Bytes> records) {
    Bytes b = code(kind);
    for (const Bytes& r : records) b.append(r);
    return b.i16(0);
}

} // namespace fixtures
