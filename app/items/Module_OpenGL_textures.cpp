/*
 * Makes OpenGL textures from colour tables and images, and puts out textured meshes either as
 * OpenGL triangles or as a VRML shape. Both mesh entry points pack their arguments into one Mesh
 * for textured_mesh, which asks for the current output, checks the tables and then draws or
 * writes. The mesh code binds no texture, so a caller that draws with one has to bind it first.
 * Faults in meshes and colours end in a message box, while the bind functions throw to their
 * caller.
 */
#include "app/items/Module_OpenGL_textures.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include <GL/gl.h>

#include "app/graphics/Module_output_VRML_defs.h"
#include "app/graphics/VrmlText.h"
#include "app/items/OpenGL_display_list.h"
#include "app/scene/DrawingState.h"
#include "base/BasicNumbers.h"
#include "common/foundation/UTIL_numeric.h"
#include "platform/UiServices.h"

namespace Module_OpenGL_textures {

namespace {

constexpr const char* kSubscript = "Subscript out of range";

void show(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }

// ---- texture colours -----------------------------------------------------------------

int32_t palette_index(double position) { return base::CLng(position); }

// ---- textured meshes -------------------------------------------------------------------

enum class Dimensions { One = 1, Two = 2 };

// Arguments of one mesh call, gathered without copying: the spans point into the caller's tables.
// no_normals is 0 when normals are supplied, and corners is the number of indices per face.
struct Mesh {
    int16_t no_normals;
    int32_t corners;
    int32_t vertex_count;
    int32_t face_count;
    std::span<const int32_t> faces;
    std::span<const float> vertices;
    std::span<const float> normals;
    std::span<const float> coordinates;
    int32_t texture_flag;
};

// Throws unless every table holds what the output reads and every face corner
// names a vertex; nothing of the mesh reaches OpenGL or the file before this passes.
void check_mesh(const Mesh& m, Dimensions dims, bool drawing) {
    const size_t n = static_cast<size_t>(m.vertex_count);
    const size_t corners = static_cast<size_t>(m.corners) * static_cast<size_t>(m.face_count);
    const bool need_normals = drawing && m.no_normals == 0;
    // Follows what each output reads. Drawing a two-dimensional mesh through vertex arrays hands
    // over the coordinates whatever texture_flag says, while the vertex-by-vertex path reads them
    // only for flag 1. The file needs them only for the vertex colours of a one-dimensional mesh.
    const bool need_coordinates =
        drawing ? (m.texture_flag == 1 || (dims == Dimensions::Two && uses_vertex_arrays(m.face_count)))
                : (dims == Dimensions::One && m.texture_flag == 1);
    if (m.corners < 1 || m.vertices.size() < 3 * n || m.faces.size() < corners ||
        (need_normals && m.normals.size() < 3 * n) ||
        (need_coordinates && m.coordinates.size() < n * static_cast<size_t>(dims)))
        throw std::out_of_range(kSubscript);
    for (size_t i = 0; i < corners; ++i)
        if (m.faces[i] < 0 || m.faces[i] >= m.vertex_count)
            throw std::out_of_range("face corner " + std::to_string(m.faces[i]) + " names no vertex of " +
                                    std::to_string(m.vertex_count));
}

void emit(Dimensions dims, const Mesh& m, int32_t corner) {
    if (dims == Dimensions::One)
        emit_textured_vertex_1d(m.texture_flag, m.no_normals, corner, m.vertices, m.normals, m.coordinates);
    else
        emit_textured_vertex_2d(m.texture_flag, m.no_normals, corner, m.vertices, m.normals, m.coordinates);
}

void draw(Dimensions dims, const Mesh& m) {
    if (uses_vertex_arrays(m.face_count)) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, m.vertices.data());
        if (m.no_normals == 0) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, 0, m.normals.data());
        } else {
            glDisableClientState(GL_NORMAL_ARRAY);
        }
        if (dims == Dimensions::Two || m.texture_flag == 1) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(static_cast<GLint>(dims), GL_FLOAT, 0, m.coordinates.data());
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        glDrawElements(GL_TRIANGLES, 3 * m.face_count, GL_UNSIGNED_INT, m.faces.data());
        // The arrays point into the caller's tables, which do not outlive the call:
        // no array is left enabled for a later draw to read through.
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        return;
    }
    glBegin(GL_TRIANGLES);
    for (int32_t f = 0; f < m.face_count; ++f)
        for (int32_t c = 0; c < 3; ++c) emit(dims, m, m.faces[static_cast<size_t>(3 * f + c)]);
    glEnd();
}

std::string coordinate_line(const Mesh& m, int32_t v, bool last) {
    const size_t i = static_cast<size_t>(3 * v);
    return "           " + graphics::vrml::point(m.vertices[i], m.vertices[i + 1], m.vertices[i + 2]) + (last ? "" : ",");
}

void write_vrml(Dimensions dims, const Mesh& m, const TextureStyle* style) {
    using graphics::vrml::line;
    line("    DEF XYZ Shape {");
    line("      appearance Appearance {");
    line("        material Material {");
    graphics::vrml::material_fields("          ", m.texture_flag == 1 ? graphics::vrml::Material::UnlitPerVertex
                                                                    : graphics::vrml::Material::Lit);
    line("        }");
    line("        texture NULL");
    line("        textureTransform NULL");
    line("      }");
    line("      geometry IndexedFaceSet {");
    line("        coord Coordinate {");
    line("          point [");
    for (int32_t v = 0; v < m.vertex_count; ++v) line(coordinate_line(m, v, v + 1 == m.vertex_count));
    line("          ]");
    line("        }");
    if (dims == Dimensions::One && m.texture_flag == 1) {
        line("        color Color {");
        line("          color [");
        // A colour the texture cannot give repeats the previous vertex's (black for the first).
        float red = 0, green = 0, blue = 0;
        const TextureStyle empty;
        for (int32_t v = 0; v < m.vertex_count; ++v) {
            int32_t status = 0;
            texture_value_to_colour(m.coordinates[static_cast<size_t>(v)], style != nullptr ? *style : empty, red,
                                    green, blue, status);
            line("           " + graphics::vrml::colour(red) + graphics::vrml::colour(green) +
                 graphics::vrml::colour(blue) + (v + 1 == m.vertex_count ? "" : ","));
        }
        line("          ]");
        line("        }");
    }
    line("        coordIndex [ ");
    // Each face twice, in both windings, so that it shows from either side.
    const size_t c = static_cast<size_t>(m.corners);
    for (int32_t f = 0; f < m.face_count; ++f) {
        const size_t first = static_cast<size_t>(f) * c;
        std::string back = "          ", front = "          ";
        // For the face 0, 1, 2 this gives 2, 1, 0, -1 and then 0, 1, 2, -1, where -1 ends a face.
        // The test k-- > 0 lets the unsigned counter run down to 0 and stop.
        for (size_t k = c; k-- > 0;) back += graphics::vrml::index(m.faces[first + k]) + ",";
        for (size_t k = 0; k < c; ++k) front += graphics::vrml::index(m.faces[first + k]) + ",";
        line(back + "-1,");
        line(front + (f + 1 == m.face_count ? "-1" : "-1,"));
    }
    line("        ]");
    line("      colorIndex []");
    line("      normal NULL");
    line("      creaseAngle 1");
    // solid TRUE lets a viewer drop faces seen from behind, so the second winding above is what
    // keeps the back visible.
    line("      solid TRUE");
    line("      }");
    line("    }");
}

// Too few vertices or faces, or an output of Nothing, ends the call silently; bad tables give a
// message that starts with fault_prefix. opengl_ready must hold even for file output.
void textured_mesh(Dimensions dims, const char* fault_prefix, const Mesh& m, const TextureStyle* style) {
    if (!Module_output_VRML_defs::opengl_ready() || m.vertex_count < 3 || m.face_count < 1) return;
    const graphics::PrimitiveOutput output = graphics::primitive_output();
    if (output == graphics::PrimitiveOutput::Nothing) return;
    // draw sends GL_TRIANGLES, so a mesh with another number of corners per face is left out on
    // screen; the file accepts longer faces.
    if (output == graphics::PrimitiveOutput::Draw && m.corners != 3) return;
    try {
        check_mesh(m, dims, output == graphics::PrimitiveOutput::Draw);
    } catch (const std::exception& fault) {
        show(std::string(fault_prefix) + fault.what());
        return;
    }
    if (output == graphics::PrimitiveOutput::Draw) {
        try {
            draw(dims, m);
        } catch (const std::exception& fault) {
            glDisableClientState(GL_VERTEX_ARRAY);
            glDisableClientState(GL_NORMAL_ARRAY);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            show(std::string(fault_prefix) + fault.what());
        }
        return;
    }
    try {
        write_vrml(dims, m, style);
    } catch (const std::exception& fault) {
        show(std::string(fault_prefix) + fault.what());
    }
}

} // namespace

// vertex_array 0 turns arrays off; otherwise vertex_array_max is the largest face count that uses
// them, with 0 for no limit. At a maximum of 5000, 5000 faces use arrays and 5001 go out vertex by
// vertex. check_mesh and draw both ask here, so that the tables checked are the ones read.
bool uses_vertex_arrays(int32_t face_count) {
    const auto& options = Module_output_VRML_defs::display_options();
    if (options.vertex_array == 0) return false;
    return options.vertex_array_max == 0 || face_count <= options.vertex_array_max;
}

// Finds the colour at a texture position, normally 0 to 1, and returns its parts as fractions of
// 1. On failure status stays -1, a message appears, and red, green and blue keep their values;
// write_vrml relies on that to repeat the previous colour.
void texture_value_to_colour(float position, const TextureStyle& style, float& red, float& green, float& blue,
                             int32_t& status) {
    status = -1;
    try {
        const int32_t n = style.NumColours;
        const double last = n - 1;
        // With 5 colours the last index is 4, so position 0.5 gives p = 2 and, in the default
        // mode, colour 2.
        const double p = static_cast<double>(position) * last;
        int32_t a = 0;
        switch (style.StretchMode) {
        case 2: {
            // Positions 0 to 1 become entry numbers 1 to 4096, and the entry found is a fraction
            // of the last index. A position outside the table throws here, while the other modes
            // are clamped below.
            const int32_t q = palette_index(static_cast<double>(position) * 4095 + 1);
            if (q < 1 || q > TextureStyle::kEqualisationLevels) throw std::out_of_range(kSubscript);
            a = palette_index(style.EqualisationTable[static_cast<size_t>(q - 1)] * last);
            break;
        }
        case 3:
            // Logarithmic stretch: p = 0 gives 0 and p = last gives last, with values between them
            // raised. With 10 colours, p = 3 gives log10(4) * 9 = 5.42, so colour 5.
            a = palette_index(static_cast<double>(UTIL::log10_abs(p + 1)) / UTIL::log10_abs(n) * last);
            break;
        case 4:
            // Exponential stretch: p = last gives last, but p = 0 gives last / e. With 101
            // colours, positions 0 to 1 reach indices 37 to 100.
            a = palette_index(last * std::exp(-(last - p) / last));
            break;
        default:
            a = palette_index(p);
            break;
        }
        if (style.InvertColours == TextureStyle::kInvertedColours) a = n - a - 1;
        if (a < 0) a = 0;
        if (a > n - 1) a = n - 1;
        // Four bytes per colour, the fourth unread here: index 2 starts at byte 8 and needs a
        // table of at least 11 bytes. With n = 0 the clamp leaves a = -1 and a meaningless offset,
        // so n < 1 has to be tested first.
        const size_t at = static_cast<size_t>(4) * static_cast<size_t>(a);
        if (n < 1 || style.Colours.size() < at + 3) throw std::out_of_range(kSubscript);
        red = style.Colours[at] / 255.0f;
        green = style.Colours[at + 1] / 255.0f;
        blue = style.Colours[at + 2] / 255.0f;
        status = 0;
    } catch (const std::exception& fault) {
        show(std::string("An error occurred while generating the rgb colour from the texture: ") + fault.what());
    }
}

// Creates the texture when texture_name is not positive and returns the new name through it. An
// existing name is bound as it is, so later changes to the colour table do not reach it.
void bind_colour_texture_1d(int32_t& texture_name, const TextureStyle& style) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    // A table that was never built makes no texture: the next bind tries again
    // once the table exists, instead of binding an empty texture for good.
    if (texture_name <= 0 &&
        (style.NumColours < 1 || style.TextureColours.size() < static_cast<size_t>(4) * static_cast<size_t>(style.NumColours)))
        throw std::out_of_range(kSubscript);
    // Set on every bind, also for an existing texture, and still on after the return. The alpha
    // test discards fragments whose alpha is not above kAlphaReference, so they write no depth
    // either.
    if (style.TransparentColours != 0) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glAlphaFunc(GL_GREATER, kAlphaReference);
        glEnable(GL_ALPHA_TEST);
    }
    glEnable(GL_TEXTURE_1D);
    if (texture_name > 0) {
        glBindTexture(GL_TEXTURE_1D, static_cast<GLuint>(texture_name));
        return;
    }
    OpenGL_display_list::new_texture(texture_name);
    glBindTexture(GL_TEXTURE_1D, static_cast<GLuint>(texture_name > 0 ? texture_name : 0));
    // Only level 0 is uploaded, so the filter must not use mipmaps; OpenGL's default one does and
    // would leave the texture incomplete.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, style.NumColours, 0, GL_RGBA, GL_UNSIGNED_BYTE, style.TextureColours.data());
}

// Takes its pixels from the item's bytes: RGB when ImageComponents is 3, one byte per pixel for
// any other value. An existing name is bound without reading bytes, so the range check applies
// only to a new texture.
void bind_image_texture_2d(int32_t& texture_name, const TextureStyle& style, int32_t& image_start,
                           std::span<const uint8_t> bytes) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    const int64_t pixel_bytes = style.ImageComponents == 3 ? 3 : 1;
    // Widened before multiplying, since width * height * 3 can exceed 32 bits. image_start counts
    // from 1: a 4 x 2 RGB image takes 24 bytes, so with image_start 11 it ends at byte 34, which
    // bytes has to reach.
    const int64_t length = static_cast<int64_t>(style.ImageWidth) * style.ImageHeight * pixel_bytes;
    // The pixels come from a model file: they must lie wholly inside the item's bytes.
    if (texture_name <= 0 &&
        (style.ImageWidth < 1 || style.ImageHeight < 1 || image_start < 1 ||
         static_cast<int64_t>(image_start) - 1 + length > static_cast<int64_t>(bytes.size())))
        throw std::out_of_range(kSubscript);
    glEnable(GL_TEXTURE_2D);
    if (texture_name > 0) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_name));
        return;
    }
    OpenGL_display_list::new_texture(texture_name);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_name > 0 ? texture_name : 0));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    // Rows follow each other without padding: 5 RGB pixels make a row of 15 bytes, where the
    // default alignment of 4 would make OpenGL step 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    const bool rgb = style.ImageComponents == 3;
    // A one-byte pixel is read as red and stored as luminance, so it shows as grey.
    glTexImage2D(GL_TEXTURE_2D, 0, rgb ? GL_RGB : GL_LUMINANCE, style.ImageWidth, style.ImageHeight, 0,
                 rgb ? GL_RGB : GL_RED, GL_UNSIGNED_BYTE, bytes.data() + (image_start - 1));
}

void vertex_tex_1D(const ThreeD_Graphic_Item& item, int16_t no_normals, int32_t corners, int32_t vertex_count,
                   int32_t face_count, std::span<const int32_t> faces, std::span<const float> vertices,
                   std::span<const float> normals, std::span<const float> coordinates, int32_t texture_flag) {
    const Mesh m{no_normals, corners, vertex_count, face_count, faces, vertices, normals, coordinates, texture_flag};
    textured_mesh(Dimensions::One, "Error in vertex_tex_1D: ", m, OpenGL_display_list::texture_of(item));
}

void vertex_tex_2D(int16_t no_normals, int32_t corners, int32_t vertex_count, int32_t face_count,
                   std::span<const int32_t> faces, std::span<const float> vertices, std::span<const float> normals,
                   std::span<const float> coordinates, int32_t texture_flag) {
    const Mesh m{no_normals, corners, vertex_count, face_count, faces, vertices, normals, coordinates, texture_flag};
    // No style is passed, because write_vrml reads one only for one-dimensional meshes.
    textured_mesh(Dimensions::Two, "Error in vertex_tex_2D: ", m, nullptr);
}

// Sends one vertex, between the caller's glBegin and glEnd. Coordinate and normal must come before
// glVertex3f, which takes the values current at that moment. corner is 0-based and not checked
// here; draw relies on check_mesh for that.
void emit_textured_vertex_1d(int32_t texture_flag, int16_t no_normals, int32_t corner, std::span<const float> vertices,
                             std::span<const float> normals, std::span<const float> coordinates) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    const size_t v = static_cast<size_t>(corner);
    if (texture_flag == 1) glTexCoord1f(coordinates[v]);
    if (no_normals == 0) glNormal3f(normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]);
    glVertex3f(vertices[3 * v], vertices[3 * v + 1], vertices[3 * v + 2]);
}

// As in the 1D version, but with two coordinates per vertex: corner 3 reads coordinates 6 and 7
// and vertex values 9 to 11.
void emit_textured_vertex_2d(int32_t texture_flag, int16_t no_normals, int32_t corner, std::span<const float> vertices,
                             std::span<const float> normals, std::span<const float> coordinates) {
    if (!Module_output_VRML_defs::opengl_ready()) return;
    const size_t v = static_cast<size_t>(corner);
    if (texture_flag == 1) glTexCoord2f(coordinates[2 * v], coordinates[2 * v + 1]);
    if (no_normals == 0) glNormal3f(normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]);
    glVertex3f(vertices[3 * v], vertices[3 * v + 1], vertices[3 * v + 2]);
}

} // namespace Module_OpenGL_textures
