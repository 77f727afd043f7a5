// Polygon items and facet vertex arrays of Module_output_Orvelle_VRML_graphics.
#include "app/items/Module_output_Orvelle_VRML_graphics.h"

#include <exception>
#include <stdexcept>

#include "app/graphics/Module_triangulate.h"
#include "app/graphics/VRML_util.h"
#include "app/items/OpenGL_binary_models_records.h"
#include "app/items/OpenGL_display_list.h"
#include "app/scene/MeshBuffer.h"
#include "platform/UiServices.h"

namespace Module_output_Orvelle_VRML_graphics {

namespace {

// A height at or below the limit counts as missing and is stored as the marker: -1e31 becomes
// -1e32, which still lies below the limit, so later tests recognise it as well.
constexpr double kMissingHeightLimit = -1e30;
constexpr float kMissingHeightMarker = -1e32f;
// Room the work arrays keep beyond the outline.
constexpr size_t kWorkSpare = 512;

void show(const std::string& text) { platform::ui().message_box(text, platform::vbOKOnly, ""); }

} // namespace

// One work object serves every call and is built on the first one. Its arrays outlive
// create_polygon, so a reference to them shows whatever the latest call left behind.
PolygonWork& polygon_work() {
    static PolygonWork work;
    return work;
}

// VertexColours and VertexTextureCoordinates reach generate_vrml_vertex_array through this shared
// object and not as arguments, so they must be filled before that call.
FacetBuffers& facet_buffers() {
    static FacetBuffers buffers;
    return buffers;
}

// Copies the outline into the shared 1-based arrays, packs it into a flat point list for
// build_polyface_item and reports what that call added to the shared mesh. With n below 2 it
// returns status 0 and leaves both output counts as the caller had them. An exception is shown to
// the user and gives status -1 and no faces.
void create_polygon(int32_t mode, int32_t /*reserved*/, int32_t /*body_flag*/, float /*thickness*/,
                    int16_t record_code, int32_t& n, std::vector<double>& x, std::vector<double>& y,
                    std::vector<float>& z, int32_t /*option1*/, int32_t /*option2*/, const std::string& /*name*/,
                    int32_t& vertices_out, int32_t& faces_out, int32_t& status) {
    PolygonWork& work = polygon_work();
    try {
        status = 0;
        if (n < 2) return;
        // A refused outline still goes to the builder, which reports its own failure.
        if (mode == 1) Module_triangulate::check_polygon_validity(n, x, y, z, status);
        // The sign is tested before the casts, since a negative count would turn into a huge
        // size_t. The arrays may be longer than n; the extra values are ignored.
        if (n < 0 || x.size() < static_cast<size_t>(n) || y.size() < static_cast<size_t>(n) ||
            z.size() < static_cast<size_t>(n))
            throw std::out_of_range("Subscript out of range");
        const size_t count = static_cast<size_t>(n);
        // Element 0 stays unused, hence the extra one: an outline of 100 points gets 613 elements.
        // X stands for the size of Y too, so both must be resized together.
        if (work.X.empty() || work.X.size() < count + 1) {
            work.X.assign(count + kWorkSpare + 1, 0.0);
            work.Y.assign(count + kWorkSpare + 1, 0.0);
        }
        work.Z.assign(work.X.size(), 0.0f);
        for (size_t i = 0; i < count; ++i) {
            work.X[i + 1] = x[i];
            work.Y[i + 1] = y[i];
            work.Z[i + 1] = z[i] <= kMissingHeightLimit ? kMissingHeightMarker : z[i];
        }
        vertices_out = n;
        faces_out = 0;
        // The packed list is 0-based while the work arrays start at 1: the second point, i = 1,
        // moves from X[2] to points[3].
        work.points.assign(3 * count, 0.0);
        for (size_t i = 0; i < count; ++i) {
            work.points[3 * i] = work.X[i + 1];
            work.points[3 * i + 1] = work.Y[i + 1];
            work.points[3 * i + 2] = work.Z[i + 1];
        }
        MeshBuffer& mesh = mesh_buffer();
        // The mesh may already hold other faces, so the result is a difference: 40 vertices before
        // the build and 52 after it give 12.
        const int32_t vertices_before = mesh.vertex_count, faces_before = mesh.face_count;
        int32_t leading = 0, points = n;
        // Only the sign of record_code is passed on: -5 becomes -1, while 0 and 5 become 0.
        const int16_t convert = record_code < 0 ? -1 : 0;
        OpenGL_display_list::build_polyface_item(mode, 0, 0.0, convert, leading,
                                                 points, work.points, status);
        vertices_out = mesh.vertex_count - vertices_before;
        faces_out = mesh.face_count - faces_before;
        work.X.clear();
        work.Y.clear();
        work.Z.clear();
    } catch (const std::exception& fault) {
        show(std::string("An error occured while creating the polygon: ") + fault.what());
        faces_out = 0;
        status = -1;
    }
}

// Checks the mesh, trims its arrays, completes its normals and appends it as one record. Fewer
// than 3 vertices or no face appends nothing. A failure is only shown in a message box; the caller
// gets no status.
void generate_vrml_vertex_array(int32_t item, int32_t corners, int32_t nv, int32_t nf, int32_t per_vertex,
                                int16_t no_normals, int16_t release, std::vector<int32_t>& faces,
                                std::vector<float>& vertices, std::vector<float>& normals) {
    FacetBuffers& buffers = facet_buffers();
    if (nv >= 3 && nf >= 1) {
        try {
            const size_t n = static_cast<size_t>(nv), f = static_cast<size_t>(nf), c = static_cast<size_t>(corners);
            if (corners < 1 || vertices.size() < 3 * n || faces.size() < c * f)
                throw std::out_of_range("Subscript out of range");
            // Corners are 0-based, so with 4 vertices the indices 0 to 3 pass. This runs before
            // the normals are computed, which look vertices up by these indices.
            for (size_t i = 0; i < c * f; ++i)
                if (faces[i] < 0 || faces[i] >= nv)
                    throw std::out_of_range("face corner " + std::to_string(faces[i]) + " names no vertex of " +
                                            std::to_string(nv));
            if (buffers.FacetVertexCapacity > nv) {
                vertices.resize(3 * n);
                buffers.FacetVertexCapacity = nv;
            }
            if (buffers.FacetFaceCapacity > nf) {
                faces.resize(c * f);
                buffers.FacetFaceCapacity = nf;
            }
            if (no_normals == 0) {
                // Normals are computed only when the caller has none for these vertices.
                if (normals.size() != 3 * n) {
                    // Matching size is the only test for usable normals, so a caller that moves
                    // vertices must clear normals to have them computed again.
                    normals.assign(3 * n, 0.0f);
                    VRML_util::generate_facet_normals(nv, nf, faces, vertices, normals, corners);
                }
            } else {
                normals.clear();
            }
            const ThreeD_Graphic_Item& target = OpenGL_display_list::item(item);
            const int32_t kind = OpenGL_display_list::item_texture_kind(target);
            if (kind == TextureStyle::kColourTexture || kind == TextureStyle::kImageTexture)
                OpenGL_binary_models::append_item_records(target, no_normals, per_vertex, corners, nv, nf, vertices,
                                                          normals, buffers.VertexTextureCoordinates, faces);
            else
                OpenGL_display_list::append_vertex_array_record(no_normals, per_vertex, corners, nv, nf, vertices,
                                                                normals, buffers.VertexColours, faces);
        } catch (const std::exception& fault) {
            show(std::string("An error occurred in generate_vrml_vertex_array: ") + fault.what());
        }
    }
    // Release stands outside the size test and the try block, so it happens even when nothing was
    // appended. The normals are kept.
    if (release != 0) {
        faces.clear();
        vertices.clear();
    }
}

} // namespace Module_output_Orvelle_VRML_graphics
