#include "app/graphics/Module_OpenGL_graphics_buffers.h"

#include <GL/gl.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "app/graphics/Module_OpenGL_graphics_meshes.h"
#include "app/graphics/Module_output_VRML_defs.h"
#include "app/scene/DrawingState.h"
#include "app/scene/ItemBytes.h"

namespace Module_OpenGL_graphics {

namespace {

// Vertices scaled for the exaggeration go up this many at a time.
constexpr std::size_t kScaledVerticesPerUpload = 1 << 18;
// The binding point of GL_AMD_pinned_memory: data given to glBufferData there
// becomes the buffer's storage, in place.
constexpr GLenum kExternalVirtualMemoryBuffer = 0x9160;

QOpenGLFunctions* functions() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? context->functions() : nullptr;
}

const void* offset(std::size_t at) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(at)); }

float float_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    float v = 0.0f;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

std::array<float, 3> triple_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return {float_at(bytes, at), float_at(bytes, at + 4), float_at(bytes, at + 8)};
}

} // namespace

BufferedMeshSettings& buffered_mesh_settings() {
    static BufferedMeshSettings settings;
    return settings;
}

bool mesh_goes_to_buffer(std::int32_t corners, std::int32_t vertex_count, std::int32_t face_count,
                         std::int32_t colour_mode, float transparency) {
    if constexpr (std::endian::native != std::endian::little) return false;
    const BufferedMeshSettings& settings = buffered_mesh_settings();
    if (!settings.enabled || face_count < std::max(settings.min_faces, 1) || vertex_count < 3) return false;
    if (corners != 3 && corners != 4) return false;
    if (colour_mode == kColourPerVertex && transparency > 0.0f) return false;
    if (static_cast<std::int64_t>(corners) * face_count > std::numeric_limits<GLsizei>::max()) return false;
    if (graphics::primitive_output() != graphics::PrimitiveOutput::Draw) return false;
    return functions() != nullptr;
}

namespace {

// Copies the block's bytes into the buffer's own storage, heights and colours
// changed on the way where the block says so. False when OpenGL refused.
bool upload_copy(QOpenGLFunctions* f, GLuint buffer, const MeshBlock& block) {
    const auto size = static_cast<GLsizeiptr>(block.bytes.size());
    f->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    f->glBufferData(GL_ARRAY_BUFFER, size, block.bytes.data(), GL_STATIC_DRAW);
    // The stored heights times the exaggeration and the colours through the filter,
    // as the list's copy of the mesh would hold them, replace their stored copies in
    // the buffer a slice at a time; the item's bytes stay as they are.
    const auto rewrite = [&](std::size_t at, auto&& change) {
        std::vector<float> slice;
        const std::size_t total = static_cast<std::size_t>(block.vertex_count);
        for (std::size_t first = 0; first < total; first += kScaledVerticesPerUpload) {
            const std::size_t count = std::min(kScaledVerticesPerUpload, total - first);
            slice.resize(3 * count);
            std::memcpy(slice.data(), block.bytes.data() + at + 12 * first, 12 * count);
            for (std::size_t i = 0; i < slice.size(); i += 3) change(slice[i], slice[i + 1], slice[i + 2]);
            f->glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at + 12 * first),
                               static_cast<GLsizeiptr>(12 * count), slice.data());
        }
    };
    if (block.height_factor != 1.0f)
        rewrite(block.vertices_at, [factor = block.height_factor](float&, float&, float& z) { z *= factor; });
    if (block.colour_filter != nullptr && block.colours_at != MeshBlock::kNone)
        rewrite(block.colours_at, [filter = block.colour_filter](float& r, float& g, float& b) { filter(r, g, b); });
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

// True when the buffer can be made over the block's bytes as they lie.
bool goes_in_place(const MeshBlock& block) {
    if (!buffered_mesh_settings().in_place || block.owner == nullptr || block.height_factor != 1.0f) return false;
    if (block.colour_filter != nullptr && block.colours_at != MeshBlock::kNone) return false;
    const QOpenGLContext* context = QOpenGLContext::currentContext();
    return context != nullptr && context->hasExtension("GL_AMD_pinned_memory");
}

// Makes `buffer` read the block's bytes where they lie; false (the buffer without
// storage) when the driver refused.
bool pin_in_place(QOpenGLFunctions* f, GLuint buffer, const MeshBlock& block) {
    f->glBindBuffer(kExternalVirtualMemoryBuffer, buffer);
    f->glBufferData(kExternalVirtualMemoryBuffer, static_cast<GLsizeiptr>(block.bytes.size()), block.bytes.data(),
                    GL_STATIC_DRAW);
    f->glBindBuffer(kExternalVirtualMemoryBuffer, 0);
    if (glGetError() != GL_NO_ERROR) return false;
    item_bytes::pin(block.owner);
    return true;
}

} // namespace

bool upload_mesh(const MeshBlock& block, std::int32_t colour_mode, BufferedMesh& mesh) {
    QOpenGLFunctions* f = functions();
    if (f == nullptr || block.bytes.empty()) return false;
    mesh = BufferedMesh{};
    GLuint buffer = 0;
    f->glGenBuffers(1, &buffer);
    if (buffer == 0) return false;
    for (int k = 0; k < 16 && glGetError() != GL_NO_ERROR; ++k) {
    }
    if (goes_in_place(block) && pin_in_place(f, buffer, block)) {
        mesh.pinned = block.owner;
    } else if (!upload_copy(f, buffer, block)) {
        f->glDeleteBuffers(1, &buffer);
        return false;
    }

    const auto& options = Module_output_VRML_defs::display_options();
    const bool arrays = options.vertex_array != 0 &&
                        (options.vertex_array_max == 0 || block.face_count <= options.vertex_array_max);
    mesh.buffer = buffer;
    mesh.primitive = block.corners == 3 ? GL_TRIANGLES : GL_QUADS;
    mesh.index_count = block.corners * block.face_count;
    mesh.vertices_at = block.vertices_at;
    mesh.faces_at = block.faces_at;
    mesh.normals_at = block.normals_at;
    mesh.colours_at = colour_mode == kColourPerVertex ? block.colours_at : MeshBlock::kNone;
    mesh.colour_material = arrays && mesh.colours_at != MeshBlock::kNone;
    mesh.vertex_arrays = arrays;
    std::int32_t last = 0;
    std::memcpy(&last, block.bytes.data() + block.faces_at + 4 * (static_cast<std::size_t>(mesh.index_count) - 1),
                sizeof last);
    const std::size_t last_at = 12 * static_cast<std::size_t>(last);
    if (mesh.normals_at != MeshBlock::kNone) mesh.last_normal = triple_at(block.bytes, mesh.normals_at + last_at);
    if (mesh.colours_at != MeshBlock::kNone) {
        mesh.last_colour = triple_at(block.bytes, mesh.colours_at + last_at);
        if (block.colour_filter != nullptr) block.colour_filter(mesh.last_colour[0], mesh.last_colour[1], mesh.last_colour[2]);
    }
    return true;
}

void draw_buffered_mesh(const BufferedMesh& mesh) {
    QOpenGLFunctions* f = functions();
    if (f == nullptr || mesh.buffer == 0) return;
    const bool normals = mesh.normals_at != MeshBlock::kNone;
    const bool colours = mesh.colours_at != MeshBlock::kNone;
    f->glBindBuffer(GL_ARRAY_BUFFER, mesh.buffer);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.buffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, offset(mesh.vertices_at));
    if (normals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, offset(mesh.normals_at));
    }
    if (colours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(3, GL_FLOAT, 0, offset(mesh.colours_at));
        if (mesh.colour_material) glEnable(GL_COLOR_MATERIAL);
    }
    glDrawElements(mesh.primitive, mesh.index_count, GL_UNSIGNED_INT, offset(mesh.faces_at));
    if (colours) glDisableClientState(GL_COLOR_ARRAY);
    if (normals) glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    // A list drawn corner by corner leaves its last corner's attributes current:
    // so does this draw. An array draw leaves them as they were.
    if (!mesh.vertex_arrays) {
        if (normals) glNormal3fv(mesh.last_normal.data());
        if (colours) glColor3fv(mesh.last_colour.data());
    }
    if (mesh.colour_material) glDisable(GL_COLOR_MATERIAL);
}

void release_buffered_mesh(BufferedMesh& mesh) {
    QOpenGLFunctions* f = functions();
    if (f != nullptr && mesh.buffer != 0) {
        const GLuint buffer = mesh.buffer;
        f->glDeleteBuffers(1, &buffer);
    }
    mesh.buffer = 0;
    // Without a context the buffer's name is lost with the mesh: nothing can draw
    // it any more, so its block is let go either way.
    if (mesh.pinned != nullptr) item_bytes::unpin(mesh.pinned);
    mesh.pinned = nullptr;
}

} // namespace Module_OpenGL_graphics
