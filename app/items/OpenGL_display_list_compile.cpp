// The display-list compiler of OpenGL_display_list, for the records the scene
// builders of the graphics layer write: kind records, boxes (100), text labels
// (101), colours (102), polylines (300, 302), vertex-array meshes (500 + c) and
// textured vertex arrays (600 to 602). A record
// of any other code stops the walk (status -1) rather than be misread.
#include "app/items/OpenGL_display_list.h"

#include <cmath>
#include <exception>
#include <vector>

#include <GL/gl.h>

#include "app/foundation/Module_debug.h"
#include "app/foundation/Module_output_VRML_defs.h"
#include "app/graphics/DrawingState.h"
#include "app/graphics/Module_OpenGL_graphics_boxes.h"
#include "app/graphics/Module_OpenGL_graphics_labels.h"
#include "app/graphics/Module_OpenGL_graphics_meshes.h"
#include "app/graphics/Module_OpenGL_graphics_polylines.h"
#include "app/graphics/Module_OpenGL_textures.h"
#include "app/view3d/OpenGL_fonts.h"
#include "app/view3d/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "base/ByteReader.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

namespace OpenGL_display_list {

namespace {

constexpr GLuint kAllAttributeBits = 0xFFFFF;
// Meshes take the vertical exaggeration only when it differs from 1 by more than this.
constexpr float kExaggerationThreshold = 0.01f;

void trace(const std::string& line) { Module_debug::write_debug_trace(Module_debug::kAppendLine, line); }

// Whether the colour records of an item of this kind set the drawing colour; the
// kinds not listed leave the setting as it is.
void apply_kind(int32_t code, bool& apply_colour) {
    // The flag keeps its value until another listed kind changes it, so a kind of 0 between
    // records preserves the earlier choice. Record 1010 with sub-kind 2 arrives here as 1013 and
    // turns colour records on; with sub-kind 0 it arrives as 1011 and turns them off.
    switch (code) {
    case 1000: case 1001: case 1011: case 1012: case 1020: case 1070: case 1110: case 1120:
        apply_colour = false;
        break;
    case 1013: case 1014: case 1030: case 1040: case 1050: case 1060: case 1080: case 1081: case 1090:
        apply_colour = true;
        break;
    default:
        break;
    }
}

// The vector gets its full size before a value is read, so a count that comes from a record must
// be checked against the bytes left first, as counts_fit and the polyline branch do.
std::vector<float> read_floats(base::ByteReader& in, size_t count) {
    std::vector<float> out(count);
    for (float& v : out) v = in.f32();
    return out;
}

std::vector<int32_t> read_ints(base::ByteReader& in, size_t count) {
    std::vector<int32_t> out(count);
    for (int32_t& v : out) v = in.i32();
    return out;
}

// Scales z alone, at indices 2, 5, 8 and so on: with a factor of 3 the vertex (1, 2, 10) becomes
// (1, 2, 30), while 1.005 leaves the mesh unchanged. The negated comparison also returns early for
// a NaN factor.
void exaggerate(std::vector<float>& vertices) {
    const float v = view3d::world_display().VerticalExaggeration;
    if (!(std::fabs(v - 1.0f) > kExaggerationThreshold)) return;
    for (size_t i = 2; i < vertices.size(); i += 3) vertices[i] *= v;
}

// Counts a record can hold.
constexpr int32_t kMaxVertices = 4999999;
constexpr int32_t kMaxFaces = 9999999;

// Runs before the arrays are allocated, so a damaged count cannot ask for a huge vector. The range
// test comes first because a negative count cast to size_t would become enormous. Four vertices of
// 24 bytes and two faces of 12 need 4 * 24 + 2 * 12 = 120 bytes still unread.
bool counts_fit(int32_t n, int32_t f, size_t bytes_per_vertex, size_t bytes_per_face, const base::ByteReader& in) {
    if (n < 1 || n > kMaxVertices || f < 1 || f > kMaxFaces) return false;
    return static_cast<size_t>(n) * bytes_per_vertex + static_cast<size_t>(f) * bytes_per_face <= in.remaining();
}

// A vertex-array record (500 + c): drawn with vertex3D; false when it cannot be read.
bool vertex_array_record(base::ByteReader& in, int32_t corners, float transparency, ThreeD_Graphic_Item& item) {
    const int16_t no_normals = in.i16();
    const int32_t colour_mode = in.i32();
    const int32_t n = in.i32();
    const int32_t f = in.i32();
    // Three 4-byte floats for the position, three more when no_normals is 0 and three more when
    // colour_mode is 1, so a vertex takes between 12 and 36 bytes.
    const size_t per_vertex = 12 + (no_normals == 0 ? 12 : 0) + (colour_mode == 1 ? 12 : 0);
    // Code 500 gives zero corners and is refused here. Nothing has been drawn or counted yet, so a
    // refused record leaves the item's totals as they were.
    if (corners < 1 || !counts_fit(n, f, per_vertex, 4 * static_cast<size_t>(corners), in)) return false;
    std::vector<float> vertices = read_floats(in, 3 * static_cast<size_t>(n));
    // The reads follow the layout of the record: vertices, faces, normals, colours. Moving one of
    // them would make the later arrays take each other's bytes.
    const std::vector<int32_t> faces = read_ints(in, static_cast<size_t>(corners) * static_cast<size_t>(f));
    const std::vector<float> normals = no_normals == 0 ? read_floats(in, 3 * static_cast<size_t>(n)) : std::vector<float>{};
    const std::vector<float> colours = colour_mode == 1 ? read_floats(in, 3 * static_cast<size_t>(n)) : std::vector<float>{};
    in.skip(2);  // the record's end value
    exaggerate(vertices);
    Module_OpenGL_graphics::vertex3D(no_normals, corners, n, f, faces, vertices, normals, colours, colour_mode,
                                     transparency);
    // The totals add up over the records of an item, whereas FaceCorners keeps the value of the
    // last mesh read.
    item.VertexCount += n;
    item.FaceCount += f;
    item.FaceCorners = corners;
    return true;
}

// A text label record (101): its height takes the vertical exaggeration; drawn
// with the view's glyph lists, its angles about x, y and z in turn.
void label_record(base::ByteReader& in) {
    // A braced list evaluates its elements from left to right, so the three reads fill x, y and z
    // in record order; the arguments of a function call would give no such guarantee.
    std::array<float, 3> position{in.f32(), in.f32(), in.f32()};
    const float size = in.f32();
    const std::array<float, 3> angles{in.f32(), in.f32(), in.f32()};
    in.i32();  // the colour it was built in, carried only
    const int32_t length = in.i32();
    // The cast to size_t would turn a negative length into a huge one. The exception ends the walk
    // in compile_item_list and is shown to the user, unlike a false from the mesh readers, which
    // stops it without a message.
    if (length < 0) throw std::out_of_range("a label of negative length");
    const std::string text = in.raw(static_cast<size_t>(length));
    // The factor moves the label with the exaggerated scene; its size is passed on unscaled.
    position[2] *= view3d::world_display().VerticalExaggeration;
    Module_OpenGL_graphics::create_text_label(OpenGL::font_list_base(), text, position, size,
                                              Module_OpenGL_graphics::kAxisAngles, angles);
}

// A textured vertex-array record (600 to 602); its closing 2-byte 0 is read next as
// a kind record. False when it cannot be read.
bool textured_record(base::ByteReader& in, ThreeD_Graphic_Item& item) {
    const int32_t length = in.i32();
    const int16_t no_normals = in.i16();
    const int32_t texture_flag = in.i32();
    const int32_t n = in.i32();
    const int32_t m = in.i32();
    const int32_t kind = item_texture_kind(item);
    // A colour texture is addressed by one coordinate per vertex, other kinds by two, so the
    // layout of the record depends on the texture the item holds and not on the record alone.
    const size_t per_coordinate = kind == TextureStyle::kColourTexture ? 1 : 2;
    const size_t per_vertex = 12 + (no_normals == 0 ? 12 : 0) + 4 * per_coordinate;
    if (!counts_fit(n, m, per_vertex, 12, in)) return false;
    // The 20 bytes equal the two-byte code plus the 18 bytes of fields read above, and the last 2
    // are the closing 0. Four vertices with normals and two coordinates take 32 bytes each, so
    // with two triangles the stated length must be 20 + 128 + 24 + 2 = 174.
    const size_t expected = 20 + static_cast<size_t>(n) * per_vertex + 12 * static_cast<size_t>(m) + 2;
    if (length != static_cast<int64_t>(expected)) return false;
    std::vector<float> vertices = read_floats(in, 3 * static_cast<size_t>(n));
    const std::vector<int32_t> faces = read_ints(in, 3 * static_cast<size_t>(m));
    const std::vector<float> normals = no_normals == 0 ? read_floats(in, 3 * static_cast<size_t>(n)) : std::vector<float>{};
    const std::vector<float> coordinates = read_floats(in, per_coordinate * static_cast<size_t>(n));
    exaggerate(vertices);
    if (kind == TextureStyle::kColourTexture)
        Module_OpenGL_textures::vertex_tex_1D(item, no_normals, 3, n, m, faces, vertices, normals, coordinates,
                                              texture_flag);
    else
        Module_OpenGL_textures::vertex_tex_2D(no_normals, 3, n, m, faces, vertices, normals, coordinates, texture_flag);
    item.VertexCount += n;
    item.FaceCount += m;
    return true;
}

} // namespace

// Walks the records once from front to back and draws them as they are read, either into a new
// display list or directly. Progress receives rising percentages and a final 0; status is 0 when
// the walk got through and -1 otherwise.
void compile_item_list(ThreeD_Graphic_Item& item, int32_t mode, const std::function<void(int32_t)>& progress,
                       int32_t& status) {
    // Set before the tests, so that each early return below reports failure.
    status = -1;
    if (!Module_output_VRML_defs::opengl_ready() || item.BinaryDataLength <= 2) return;
    program::BusyScope busy;
    if (item.shininess < 0 || item.EmmissiveIntensity < 0) init_item_lighting(item);

    // A reference to the shared drawing state: the colour records further down write through it.
    auto& colour = graphics::drawing_state().current_colour;
    float transparency = item.Transparency;
    colour = {item.RGB[0], item.RGB[1], item.RGB[2], transparency};
    // A negative red means that the item has no colour of its own. Both assignments hang on this
    // condition, so white comes with a transparency value of 1.
    if (item.RGB[0] < 0) colour = {1, 1, 1, 1}, transparency = 1;
    // With a mode of 1 or more, or with display lists switched off, no list is opened and the
    // records are drawn at once.
    const bool make_list = mode < 1 && graphics::drawing_state().display_list_mode != 0;
    if (make_list) {
        if (item.glNumber > 0) delete_gl_list(item.glNumber);
        trace("create the gl list item: " + item.Name);
        new_gl_list(item.glNumber);
        if (item.glNumber < 1) return;
        glNewList(static_cast<GLuint>(item.glNumber), GL_COMPILE);
        glPushAttrib(kAllAttributeBits);
        trace("glPushAttrib amAllAttribBits " + base::Format_integer(++state().attribute_pushes, "0"));
    }
    item.VertexCount = 0;
    item.FaceCount = 0;
    item.FaceCorners = 3;

    // The stated length may exceed the stored bytes, so the smaller one bounds the reader: 100
    // stated and 80 stored gives 80. A length below 2 never enters the loop, so the percentage
    // does not divide by zero.
    const size_t length = std::min(static_cast<size_t>(item.BinaryDataLength), item.BinaryData.size());
    base::ByteReader in(std::span<const uint8_t>(item.BinaryData.data(), length), item.Name);
    bool apply_colour = true;
    bool complete = true;
    int32_t last_percent = 0;
    try {
        while (in.remaining() >= 2 && complete) {
            const int32_t code = in.i16();
            if (code == 0 || code >= 1000) {
                int32_t kind = code;
                if (code == 1010) {
                    // Sub-kind 3 gives kind 1014. The result also becomes the item's type when
                    // mode is below 1.
                    kind = 1011 + in.i32();
                    if (mode < 1) item.Type = static_cast<int16_t>(kind);
                }
                // Record groups, interpretation features and texture data have
                // processors of their own that are not part of this compiler.
                if (kind == 1100 || kind == 1101 || kind == 1130 || kind == 1200 || kind == 1201 || kind == 1301 ||
                    kind == 1302)
                    complete = false;
                apply_kind(kind, apply_colour);
            } else if (code == 100) {
                // The box's height and its z extent take the vertical exaggeration.
                const std::vector<float> v = read_floats(in, 6);
                const float e = view3d::world_display().VerticalExaggeration;
                Module_OpenGL_graphics::create_bounding_box({v[0], v[1], v[2] * e}, {v[3], v[4], v[5] * e});
                ++item.VertexCount;
            } else if (code == 101) {
                label_record(in);
                ++item.VertexCount;
            } else if (code == 102) {
                // The three floats are read even when the colour is not applied, since the reader
                // has to stand on the next code afterwards. A negative red leaves the colour in
                // force.
                const std::vector<float> rgb = read_floats(in, 3);
                if (apply_colour && rgb[0] >= 0) {
                    colour[0] = rgb[0], colour[1] = rgb[1], colour[2] = rgb[2];
                    if (graphics::primitive_output() == graphics::PrimitiveOutput::Draw) glColor3f(rgb[0], rgb[1], rgb[2]);
                }
            } else if (code == 300 || code == 302) {
                const int32_t n = in.i32();
                // A point takes 12 bytes, so 10 points need 120 unread bytes. A count of zero
                // passes the test.
                if (n < 0 || static_cast<size_t>(n) * 12 > in.remaining()) {
                    complete = false;
                } else {
                    const std::vector<float> points = read_floats(in, 3 * static_cast<size_t>(n));
                    // Code 302 has one more float after its points; for code 300 the -1 takes its
                    // place.
                    const float value = code == 302 ? in.f32() : -1.0f;
                    Module_OpenGL_graphics::create_polyline(n, points, value);
                    item.VertexCount += n;
                }
            } else if (code >= 500 && code <= 532) {
                // The corner count is the offset from 500: 503 holds triangles and 504
                // quadrilaterals.
                complete = vertex_array_record(in, code - 500, transparency, item);
            } else if (code >= 600 && code <= 602) {
                complete = textured_record(in, item);
            } else {
                complete = false;
            }
            if (progress) {
                const int32_t percent = base::CLng(std::min(100.0, 100.0 * static_cast<double>(in.position()) / length));
                if (percent > last_percent) progress(last_percent = percent);
            }
        }
    } catch (const std::exception& fault) {
        platform::ui().message_box("An error occurred while compiling the item " + base::Trim(item.Name) + ": " +
                                       fault.what(),
                                   platform::vbOKOnly, "");
        complete = false;
    }
    // Runs after a failed walk too, since the list would otherwise stay open and swallow later GL
    // calls. The pop precedes glEndList so that it is recorded in the list and balances the push
    // at its head.
    if (make_list && item.glNumber > 0) {
        glPopAttrib();
        trace("glPopAttrib " + base::Format_integer(--state().attribute_pushes, "0"));
        glEndList();
    }
    if (progress) progress(0);
    status = complete ? 0 : -1;
}

} // namespace OpenGL_display_list
