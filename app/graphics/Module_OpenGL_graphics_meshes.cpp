/*
 * Turns an indexed mesh into OpenGL calls or VRML text, with one set of templates serving float
 * and double vertices. A mesh passes from the public functions to draw_or_write, which picks the
 * output, has check_mesh test the counts, arrays and indexes, and then calls draw_mesh or
 * write_mesh_vrml. Those two index the arrays without further tests, so the check has to stay
 * ahead of them. Faults there end in a message box, while the single-corner functions test their
 * own index and throw to the caller.
 */
#include "app/graphics/Module_OpenGL_graphics_meshes.h"

#include <GL/gl.h>

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

#include "app/graphics/Module_output_VRML_defs.h"
#include "app/graphics/VrmlText.h"
#include "app/scene/DrawingState.h"
#include "platform/UiServices.h"

namespace Module_OpenGL_graphics {

namespace {

constexpr const char* kErrorPrefix = "Error in vertex3D: ";
constexpr std::int32_t kTriangleCorners = 3;
constexpr std::int32_t kQuadCorners = 4;

// Left without a general definition, so a vertex type other than float or double fails to build
// instead of reaching OpenGL with a wrong type code.
template <class T>
constexpr GLenum gl_type_of();
template <>
constexpr GLenum gl_type_of<float>() { return GL_FLOAT; }
template <>
constexpr GLenum gl_type_of<double>() { return GL_DOUBLE; }

// Whether `values` holds `per_item` values for each of `count` items.
template <class T>
bool holds(std::span<const T> values, std::int64_t per_item, std::int64_t count) {
    // The 64-bit product cannot overflow for 32-bit counts. A negative count would pass, but
    // draw_or_write has already turned such counts away.
    return static_cast<std::int64_t>(values.size()) >= per_item * count;
}

// The checks made before any OpenGL call or VRML line: the counted part of every
// array that the chosen output reads exists, and every face index names one of
// the vertices. Throws std::out_of_range with the fault's description.
template <class T>
void check_mesh(bool drawing, std::int16_t no_normals, std::int32_t corners_per_face, std::int32_t vertex_count,
                std::int32_t face_count, std::span<const std::int32_t> faces, std::span<const T> vertices,
                std::span<const float> normals, std::span<const float> colours, std::int32_t colour_mode) {
    // Rules out empty faces, which would otherwise pass the tests below with nothing to check.
    if (corners_per_face < 1) throw std::out_of_range("Subscript out of range (corners per face below 1)");
    const std::int64_t index_count = static_cast<std::int64_t>(corners_per_face) * face_count;
    // draw_mesh multiplies the same two numbers in 32 bits and passes the product as a GLsizei, so
    // this limit keeps that product from overflowing. For triangles it allows 715827882 faces.
    if (index_count > std::numeric_limits<GLsizei>::max())
        throw std::out_of_range("Subscript out of range (too many face corners)");
    if (!holds(faces, corners_per_face, face_count))
        throw std::out_of_range("Subscript out of range (face array smaller than the face count)");
    if (!holds(vertices, 3, vertex_count))
        throw std::out_of_range("Subscript out of range (vertex array smaller than the vertex count)");
    // Normals are tested for drawing alone, because the VRML writer does not receive them; an
    // export may therefore come with an empty normal array.
    if (drawing && no_normals == 0 && !holds(normals, 3, vertex_count))
        throw std::out_of_range("Subscript out of range (normal array smaller than the vertex count)");
    if (colour_mode == kColourPerVertex && !holds(colours, 3, vertex_count))
        throw std::out_of_range("Subscript out of range (colour array smaller than the vertex count)");
    // OpenGL reads the client arrays without bounds tests, so a bad index has to be caught here.
    // With 4 vertices the indexes 0 to 3 pass. The message counts faces from 1: for triangles, k =
    // 7 belongs to face 7 / 3 + 1 = 3.
    for (std::int64_t k = 0; k < index_count; ++k) {
        const std::int32_t index = faces[static_cast<std::size_t>(k)];
        if (index < 0 || index >= vertex_count) {
            throw std::out_of_range("Subscript out of range (face " + std::to_string(k / corners_per_face + 1) +
                                    " names vertex number " + std::to_string(index) + " of " +
                                    std::to_string(vertex_count) + " vertices)");
        }
    }
}

// OpenGL state a mesh draw switches on, switched off again on every way out.
class MeshDrawState {
public:
    MeshDrawState() = default;
    // Not copyable, since two objects with the same flags would each end the batch and switch the
    // arrays off.
    MeshDrawState(const MeshDrawState&) = delete;
    MeshDrawState& operator=(const MeshDrawState&) = delete;
    ~MeshDrawState() {
        // The batch is closed first because glDisable is an error between glBegin and glEnd. Each
        // flag records what this object switched on, so nothing else is touched.
        if (batch_open_) glEnd();
        if (colour_material_) glDisable(GL_COLOR_MATERIAL);
        if (colour_array_) glDisableClientState(GL_COLOR_ARRAY);
        if (normal_array_) glDisableClientState(GL_NORMAL_ARRAY);
        if (vertex_array_) glDisableClientState(GL_VERTEX_ARRAY);
    }

    void begin(GLenum mode) {
        glBegin(mode);
        batch_open_ = true;
    }
    void end() {
        glEnd();
        // Clearing the flag keeps the destructor from issuing a second glEnd; begin can then be
        // used again for the next face.
        batch_open_ = false;
    }
    void enable_vertex_array() {
        glEnableClientState(GL_VERTEX_ARRAY);
        vertex_array_ = true;
    }
    void enable_normal_array() {
        glEnableClientState(GL_NORMAL_ARRAY);
        normal_array_ = true;
    }
    void enable_colour_array() {
        glEnableClientState(GL_COLOR_ARRAY);
        colour_array_ = true;
    }
    void enable_colour_material() {
        glEnable(GL_COLOR_MATERIAL);
        colour_material_ = true;
    }

private:
    bool batch_open_ = false;
    bool vertex_array_ = false;
    bool normal_array_ = false;
    bool colour_array_ = false;
    bool colour_material_ = false;
};

// One corner of the immediate way, the index already checked.
template <class T>
inline void issue_corner(std::int32_t colour_mode, float transparency, std::int16_t no_normals, std::int32_t index,
                         const T* vertices, const float* normals, const float* colours) {
    // Widened before multiplying, so that a large index times 3 does not overflow 32 bits.
    const std::size_t at = static_cast<std::size_t>(index) * 3;
    // Colour and normal have to come before glVertex3f, which takes the current values of both for
    // the vertex it issues.
    if (colour_mode == kColourPerVertex) {
        if (transparency > 0.0f) {
            // A transparency of 0.25 gives the opacity 0.75. Blending is not switched on here, so
            // whether it shows depends on the state the caller has set.
            glColor4f(colours[at], colours[at + 1], colours[at + 2], 1.0f - transparency);
        } else {
            glColor3f(colours[at], colours[at + 1], colours[at + 2]);
        }
    }
    if (no_normals == 0) glNormal3f(normals[at], normals[at + 1], normals[at + 2]);
    glVertex3f(static_cast<float>(vertices[at]), static_cast<float>(vertices[at + 1]),
               static_cast<float>(vertices[at + 2]));
}

template <class T>
void draw_mesh(std::int16_t no_normals, std::int32_t corners_per_face, std::int32_t face_count,
               std::span<const std::int32_t> faces, std::span<const T> vertices, std::span<const float> normals,
               std::span<const float> colours, std::int32_t colour_mode, float transparency) {
    // The array way passes three colour components and has no place for an opacity. Translucent
    // vertex colours therefore clear both shape flags below, which sends even triangles and
    // quadrilaterals through the polygon loop.
    const bool translucent_colours = colour_mode == kColourPerVertex && transparency > 0.0f;
    const bool triangles = corners_per_face == kTriangleCorners && !translucent_colours;
    const bool quads = corners_per_face == kQuadCorners && !translucent_colours;
    const auto& options = Module_output_VRML_defs::display_options();
    // With a limit of 5000, a mesh of 5000 faces still uses the arrays and one of 5001 goes corner
    // by corner.
    const bool arrays = (triangles || quads) && options.vertex_array != 0 &&
                        (options.vertex_array_max == 0 || face_count <= options.vertex_array_max);
    // Declared before the first state change, so that its destructor covers both ways and the
    // early returns.
    MeshDrawState state;

    if (arrays) {
        state.enable_vertex_array();
        // Stride 0 means tightly packed triples. OpenGL keeps the bare pointer, so the vertices
        // have to stay in place until glDrawElements below has read them.
        glVertexPointer(3, gl_type_of<T>(), 0, vertices.data());
        if (no_normals == 0) {
            state.enable_normal_array();
            glNormalPointer(GL_FLOAT, 0, normals.data());
        } else {
            // Switched off explicitly: a normal array left enabled elsewhere would make the draw
            // read through an old pointer.
            glDisableClientState(GL_NORMAL_ARRAY);
        }
        if (colour_mode == kColourPerVertex) {
            state.enable_colour_array();
            glColorPointer(3, GL_FLOAT, 0, colours.data());
            // With lighting on, vertex colours have no effect on the material unless colour
            // material is enabled.
            state.enable_colour_material();
        } else {
            glDisableClientState(GL_COLOR_ARRAY);
        }
        // The signed indexes can be passed as unsigned because check_mesh has refused negative
        // ones. With the colour array enabled, OpenGL leaves the current colour undefined after
        // this call, so a later draw has to set its own.
        glDrawElements(triangles ? GL_TRIANGLES : GL_QUADS, corners_per_face * face_count, GL_UNSIGNED_INT,
                       faces.data());
        return;   // the state's destructor switches the arrays and colour material off
    }

    // The normal and colour pointers may be null for empty arrays; issue_corner reads them only
    // under the same flags that made check_mesh test their sizes.
    const std::int32_t* corner = faces.data();
    const T* v = vertices.data();
    const float* n = normals.data();
    const float* c = colours.data();
    if (triangles) {
        // Triangles share one batch, since OpenGL starts a new one after every third vertex.
        state.begin(GL_TRIANGLES);
        for (std::int64_t k = 0; k < static_cast<std::int64_t>(face_count) * 3; ++k)
            issue_corner(colour_mode, transparency, no_normals, corner[k], v, n, c);
        state.end();
        return;
    }
    const GLenum mode = quads ? GL_QUADS : GL_POLYGON;
    // Each face gets its own batch, which a polygon needs because glEnd is what closes its
    // outline. The corner pointer runs on from face to face, so the inner loop has to take exactly
    // corners_per_face entries.
    for (std::int32_t f = 0; f < face_count; ++f) {
        state.begin(mode);
        for (std::int32_t j = 0; j < corners_per_face; ++j)
            issue_corner(colour_mode, transparency, no_normals, *corner++, v, n, c);
        state.end();
    }
}

// Writes the points, the optional colours and then the faces, in the caller's vertex numbering, so
// the 0-based indexes go out unchanged. Transparency is not passed in and does not reach the
// export.
template <class T>
void write_mesh_vrml(std::int32_t corners_per_face, std::int32_t vertex_count, std::int32_t face_count,
                     std::span<const std::int32_t> faces, std::span<const T> vertices,
                     std::span<const float> colours, std::int32_t colour_mode) {
    namespace vrml = graphics::vrml;
    const bool per_vertex = colour_mode == kColourPerVertex;
    vrml::line("    DEF XYZ Shape {");
    vrml::line("      appearance Appearance {");
    vrml::line("        material Material {");
    vrml::material_fields("          ", per_vertex ? vrml::Material::UnlitPerVertex : vrml::Material::Lit);
    vrml::line("        }");
    vrml::line("        texture NULL");
    vrml::line("        textureTransform NULL");
    vrml::line("      }");
    vrml::line("      geometry IndexedFaceSet {");
    vrml::line("        coord Coordinate {");
    vrml::line("          point [");
    std::string text;
    for (std::int32_t k = 0; k < vertex_count; ++k) {
        const std::size_t at = static_cast<std::size_t>(k) * 3;
        text.assign("           ");
        text += vrml::point(vertices[at], vertices[at + 1], vertices[at + 2]);
        // A comma follows each entry but the last: with 3 vertices, k = 0 and k = 1 get one.
        if (k + 1 < vertex_count) text += ',';
        vrml::line(text);
    }
    vrml::line("          ]");
    vrml::line("        }");
    // Colours are listed in the same order as the points, because the file gives no separate
    // colour indexes and VRML then uses the coordinate indexes for both.
    if (per_vertex) {
        vrml::line("        color Color {");
        vrml::line("          color [");
        for (std::int32_t k = 0; k < vertex_count; ++k) {
            const std::size_t at = static_cast<std::size_t>(k) * 3;
            text.assign("           ");
            text += vrml::colour(colours[at]);
            text += vrml::colour(colours[at + 1]);
            text += vrml::colour(colours[at + 2]);
            if (k + 1 < vertex_count) text += ',';
            vrml::line(text);
        }
        vrml::line("          ]");
        vrml::line("        }");
    }
    vrml::line("        coordIndex [ ");
    for (std::int32_t f = 0; f < face_count; ++f) {
        const std::int32_t* corner = faces.data() + static_cast<std::size_t>(f) * corners_per_face;
        // Both windings of every face: last corner to first, then first to last.
        text.assign("          ");
        // A face with corners 0, 1, 2 goes out as 2, 1, 0, -1 and then as 0, 1, 2, -1; the -1 ends
        // each face.
        for (std::int32_t j = corners_per_face - 1; j >= 0; --j) {
            text += vrml::index(corner[j]);
            text += ',';
        }
        text += "-1,";
        vrml::line(text);
        text.assign("          ");
        for (std::int32_t j = 0; j < corners_per_face; ++j) {
            text += vrml::index(corner[j]);
            text += ',';
        }
        text += f + 1 < face_count ? "-1," : "-1";
        vrml::line(text);
    }
    vrml::line("        ]");
    vrml::line("      colorIndex []");
    vrml::line("      normal NULL");
    vrml::line("      creaseAngle 1");
    // A solid shape lets a viewer skip faces seen from behind, so the doubled windings above are
    // what keep both sides of the mesh visible.
    vrml::line("      solid TRUE");
    vrml::line("      }");
    vrml::line("    }");
}

template <class T>
void draw_or_write(std::int16_t no_normals, std::int32_t corners_per_face, std::int32_t vertex_count,
                   std::int32_t face_count, std::span<const std::int32_t> faces, std::span<const T> vertices,
                   std::span<const float> normals, std::span<const float> colours, std::int32_t colour_mode,
                   float transparency) {
    const graphics::PrimitiveOutput output = graphics::primitive_output();
    // Too small a mesh is not a fault: it returns without a message and before its arrays are
    // tested.
    if (output == graphics::PrimitiveOutput::Nothing || vertex_count < 3 || face_count < 1) return;
    try {
        const bool drawing = output == graphics::PrimitiveOutput::Draw;
        check_mesh(drawing, no_normals, corners_per_face, vertex_count, face_count, faces, vertices, normals,
                   colours, colour_mode);
        if (drawing) {
            draw_mesh(no_normals, corners_per_face, face_count, faces, vertices, normals, colours, colour_mode,
                      transparency);
        } else {
            write_mesh_vrml(corners_per_face, vertex_count, face_count, faces, vertices, colours, colour_mode);
        }
    } catch (const std::exception& e) {
        // The exception stops here, so the caller gets a normal return and cannot tell from it
        // that the mesh is missing.
        platform::ui().message_box(std::string(kErrorPrefix) + e.what(), platform::vbOKOnly, "");
    }
}

template <class T>
void checked_corner(std::int32_t colour_mode, float transparency, std::int16_t no_normals, std::int32_t index,
                    std::span<const T> vertices, std::span<const float> normals, std::span<const float> colours) {
    if (graphics::drawing_state().gl_view_dc == 0) return;
    // Index 4 needs (4 + 1) x 3 = 15 values in each array that is read. The sum is made in 64 bits
    // so that the largest index does not overflow.
    const std::int64_t needed = (static_cast<std::int64_t>(index) + 1) * 3;
    if (index < 0 || static_cast<std::int64_t>(vertices.size()) < needed ||
        (no_normals == 0 && static_cast<std::int64_t>(normals.size()) < needed) ||
        (colour_mode == kColourPerVertex && static_cast<std::int64_t>(colours.size()) < needed)) {
        // Unlike the mesh functions, this throws to the caller. The caller's own glBegin is
        // normally open around these calls, so it has to close that batch itself when the
        // exception passes.
        throw std::out_of_range("Subscript out of range");
    }
    issue_corner(colour_mode, transparency, no_normals, index, vertices.data(), normals.data(), colours.data());
}

} // namespace

void vertex3D(std::int16_t no_normals, std::int32_t corners_per_face, std::int32_t vertex_count,
              std::int32_t face_count, std::span<const std::int32_t> faces, std::span<const float> vertices,
              std::span<const float> normals, std::span<const float> colours, std::int32_t colour_mode,
              float transparency) {
    // The element type of the vertex span selects the template; the double twin differs in nothing
    // else.
    draw_or_write(no_normals, corners_per_face, vertex_count, face_count, faces, vertices, normals, colours,
                  colour_mode, transparency);
}

void vertex3D_double(std::int16_t no_normals, std::int32_t corners_per_face, std::int32_t vertex_count,
                     std::int32_t face_count, std::span<const std::int32_t> faces, std::span<const double> vertices,
                     std::span<const float> normals, std::span<const float> colours, std::int32_t colour_mode,
                     float transparency) {
    draw_or_write(no_normals, corners_per_face, vertex_count, face_count, faces, vertices, normals, colours,
                  colour_mode, transparency);
}

void vertex3D_corner(std::int32_t colour_mode, float transparency, std::int16_t no_normals, std::int32_t index,
                     std::span<const float> vertices, std::span<const float> normals,
                     std::span<const float> colours) {
    checked_corner(colour_mode, transparency, no_normals, index, vertices, normals, colours);
}

void vertex3D_corner_double(std::int32_t colour_mode, float transparency, std::int16_t no_normals,
                            std::int32_t index, std::span<const double> vertices, std::span<const float> normals,
                            std::span<const float> colours) {
    checked_corner(colour_mode, transparency, no_normals, index, vertices, normals, colours);
}

} // namespace Module_OpenGL_graphics
