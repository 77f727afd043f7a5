// The item compiler's processors of the mesh, label, marker, cell and point-array
// records (layouts in the header).
#include "app/items/OpenGL_binary_models_processors.h"

#include "app/graphics/Module_OpenGL_graphics_buffers.h"
#include "app/graphics/Module_OpenGL_graphics_cells.h"
#include "app/graphics/Module_OpenGL_graphics_labels.h"
#include "app/graphics/Module_OpenGL_graphics_markers.h"
#include "app/graphics/Module_OpenGL_graphics_meshes.h"
#include "app/graphics/Module_OpenGL_graphics_polylines.h"
#include "app/graphics/Module_OpenGL_utils.h"
#include "app/graphics/VRML_util.h"
#include "app/items/Module_OpenGL_textures.h"
#include "app/items/OpenGL_binary_models_points.h"
#include "app/items/OpenGL_display_list_buffers.h"
#include "app/items/OpenGL_display_list_compiler.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/scene/Desaturation.h"
#include "app/scene/DrawingState.h"
#include "app/scene/GraphicRecord.h"
#include "app/scene/MeshBuffer.h"
#include "app/scene/ModelState.h"
#include "app/scene/OpenGL_fonts.h"
#include "app/scene/OutputTransform.h"
#include "app/scene/WorldDisplay.h"
#include "platform/UiServices.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace OpenGL_binary_models {

namespace {

// Meshes take the vertical exaggeration only when it differs from 1 by more than this.
constexpr float kMeshExaggerationThreshold = 0.01f;
// An angle that is not to be applied.
constexpr float kNoAngle = -1e32f;
// The size field of a 103 marker counts twentieths.
constexpr float kPointMarkerSizeDivisor = 20.0f;
// The first allocation of the line collection holds this many points beyond the first line.
constexpr std::int32_t kLineCollectionSpare = 512;

// Without a view the processors return before creating a cursor, so position stays on the record.
// The two mesh processors then report status -1; the others give no sign.
bool opengl_ready() { return graphics::drawing_state().gl_view_dc != 0; }

float exaggeration() { return view3d::world_display().VerticalExaggeration; }

// A factor of 1.005 leaves a mesh as stored, 1.02 stretches it. Labels, markers and cells do not
// use this tolerance.
bool mesh_is_exaggerated() { return std::fabs(exaggeration() - 1.0f) > kMeshExaggerationThreshold; }

// A position as a transformed copy writes it: through the model's PointTransform,
// or times the output scale plus the offsets.
std::array<float, 3> transformed_position(std::array<float, 3> p) {
    const OutputTransform& out = output_transform();
    if (out.uses_point_transform != 0) {
        transform_point(p[0], p[1], p[2]);
        return p;
    }
    // One scale serves all three axes, the offset is per axis: 3 with scale 2 and offset 10
    // becomes 16.
    for (std::size_t axis = 0; axis < 3; ++axis)
        p[axis] = static_cast<float>(p[axis] * out.scale + out.offset[axis]);
    return p;
}

// A size as a transformed copy writes it: kept under the PointTransform, else scaled.
float transformed_size(float size) {
    const OutputTransform& out = output_transform();
    return out.uses_point_transform != 0 ? size : static_cast<float>(size * out.scale);
}

// The braces guarantee evaluation from left to right, so x, y and z are read in stored order. As
// arguments of an ordinary function call the three reads could happen in any order.
std::array<float, 3> read_point(RecordCursor& cur) {
    return {cur.read<float>(), cur.read<float>(), cur.read<float>()};
}

// Callers note cur.position() before reading a value and pass it as at, so the changed point lands
// where the one just read belongs.
void put_point(RecordCursor& cur, std::int32_t at, const std::array<float, 3>& p) {
    cur.put_array<float>(at, std::span<const float>(p));
}

// Runs before sizes are computed from the counts. It also rules out zero, so the code after it can
// rely on at least one vertex and one face.
void check_counts(std::int32_t code, std::int32_t n, std::int32_t f) {
    if (n < 1 || n > kMaxRecordVertices || f < 1 || f > kMaxRecordFaces)
        throw RecordError("record " + std::to_string(code) + " holds " + std::to_string(n) + " vertices and " +
                          std::to_string(f) + " faces, outside 1 to " + std::to_string(kMaxRecordVertices) +
                          " and 1 to " + std::to_string(kMaxRecordFaces));
}

// Reads `count` values into `table` from element `first` on.
template <class T>
void read_block(RecordCursor& cur, std::vector<T>& table, std::size_t first, std::size_t count) {
    // The span is made from a raw pointer without a size check, so the table must already reach
    // first + count; the mesh processors call reserve_columns for that first.
    cur.read_array_into(std::span<T>(table.data() + first, count));
}

// The first face index of a stored face block (little-endian 32-bit) outside 0 to
// vertex_count - 1, as its position in the block; -1 when every index is inside.
std::int64_t first_stray_index(std::span<const std::uint8_t> block, std::size_t count, std::int32_t vertex_count) {
    // Compared as unsigned numbers, negative indices fail the same single test as too large ones:
    // -1 becomes 4294967295.
    const auto limit = static_cast<std::uint32_t>(vertex_count);
    std::uint32_t stray = 0;
    const std::uint8_t* p = block.data();
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t index = 0;
        // The indices are copied out byte by byte because the block may start at an address not
        // aligned for 32-bit reads.
        std::memcpy(&index, p + 4 * i, 4);
        stray |= static_cast<std::uint32_t>(index >= limit);
    }
    if (stray == 0) return -1;
    // The first pass only gathers whether something is wrong, without leaving early. This second
    // pass runs just for a bad block and finds the position for the error message.
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t index = 0;
        std::memcpy(&index, p + 4 * i, 4);
        if (index >= limit) return static_cast<std::int64_t>(i);
    }
    return -1;
}

// Draws a mesh record straight from its stored bytes through a buffer object
// (Module_OpenGL_graphics_buffers.h) while an item's list is recorded. The cursor
// stands at the record's first array. False, the cursor where it stood, when the
// mesh is not one for a buffer or none could be had: the caller reads it as before.
// The buffer may read the arrays where they lie in the item's bytes.
bool buffered_mesh_record(const ThreeD_Graphic_Item& item, RecordCursor& cur, std::int32_t& position,
                          std::int32_t code, bool polygon_layout, std::int16_t no_normals, std::int32_t colour_mode,
                          std::int32_t n, std::int32_t f, std::int32_t corners, float transparency) {
    if (!OpenGL_display_list::item_list_recording() ||
        !Module_OpenGL_graphics::mesh_goes_to_buffer(corners, n, f, colour_mode, transparency))
        return false;
    const bool has_normals = polygon_layout || no_normals == 0;
    const bool has_colours = colour_mode == 1;
    const std::size_t vertex_bytes = 12 * static_cast<std::size_t>(n);
    const std::size_t face_bytes = 4 * static_cast<std::size_t>(f) * static_cast<std::size_t>(corners);
    const std::size_t normal_bytes = has_normals ? vertex_bytes : 0;
    const std::size_t colour_bytes = has_colours ? vertex_bytes : 0;
    // Kept so that position can be put back if the buffer is refused after the bytes have been
    // taken.
    const std::int32_t arrays_at = cur.position();
    Module_OpenGL_graphics::MeshBlock block;
    block.bytes = cur.take_bytes(vertex_bytes + face_bytes + normal_bytes + colour_bytes);
    block.owner = item.BinaryData.data();
    block.vertices_at = 0;
    std::size_t normals_at = 0;
    std::size_t colours_at = 0;
    // The two layouts differ in where the faces stand. With 100 vertices, 50 triangles, normals
    // and colours, the polygon layout has normals at byte 1200, colours at 2400 and faces at 3600;
    // the other has faces at 1200, normals at 1800 and colours at 3000.
    if (polygon_layout) {
        normals_at = vertex_bytes;
        colours_at = normals_at + normal_bytes;
        block.faces_at = colours_at + colour_bytes;
    } else {
        block.faces_at = vertex_bytes;
        normals_at = block.faces_at + face_bytes;
        colours_at = normals_at + normal_bytes;
    }
    // A polygon-layout record stores normals even when no_normals is set. Their bytes still count
    // in the offsets above, but the block is then not told of them.
    if (no_normals == 0) block.normals_at = normals_at;
    if (has_colours) block.colours_at = colours_at;
    block.corners = corners;
    block.vertex_count = n;
    block.face_count = f;
    // The stored bytes are not changed here, so exaggeration and desaturation travel with the
    // block as a factor and a function instead of being applied to the arrays.
    if (mesh_is_exaggerated()) block.height_factor = exaggeration();
    if (has_colours && view3d::desaturation().DesaturationPercent > 0.0f)
        block.colour_filter = &Module_OpenGL_utils::desaturate_colour;
    const std::size_t index_count = static_cast<std::size_t>(f) * static_cast<std::size_t>(corners);
    // The indices are checked before the block is handed over, since the ordinary path's check in
    // check_and_shift_faces is not reached once the buffer accepts the mesh.
    const std::int64_t stray = first_stray_index(block.bytes.subspan(block.faces_at, face_bytes), index_count, n);
    if (stray >= 0) {
        std::int32_t index = 0;
        std::memcpy(&index, block.bytes.data() + block.faces_at + 4 * static_cast<std::size_t>(stray), 4);
        throw RecordError("record " + std::to_string(code) + " names vertex " + std::to_string(index) + " of its " +
                          std::to_string(n) + " vertices");
    }
    // Read before the buffer is tried, so that on success position already stands behind the
    // record. On refusal it goes back to the first array, and the caller reads everything again.
    cur.read_copied<std::int16_t>();  // the trailer
    if (!OpenGL_display_list::record_buffered_mesh(block, colour_mode)) {
        position = arrays_at;
        return false;
    }
    return true;
}

// Checks the face block just read (first..first + count) against the record's
// vertex count, then shifts it by `offset` gathered vertices.
void check_and_shift_faces(std::int32_t code, std::vector<std::int32_t>& faces, std::size_t first, std::size_t count,
                           std::int32_t vertex_count, std::int32_t offset) {
    // Indices are 0-based within their record, so they are tested against its own count first and
    // shifted afterwards. With 40 vertices already gathered, index 2 becomes 42.
    for (std::size_t i = first; i < first + count; ++i) {
        const std::int32_t index = faces[i];
        if (index < 0 || index >= vertex_count)
            throw RecordError("record " + std::to_string(code) + " names vertex " + std::to_string(index) +
                              " of its " + std::to_string(vertex_count) + " vertices");
        faces[i] = index + offset;
    }
}

// Height is every third value, starting at element 2. The change is made in place, so it must be
// applied only once after each read.
void exaggerate_heights(std::span<float> vertices, float factor) {
    for (std::size_t i = 2; i < vertices.size(); i += 3) vertices[i] *= factor;
}

// Normals computed afresh from transformed vertices and the record's faces.
std::vector<float> recomputed_normals(std::int32_t n, std::int32_t f, std::int32_t corners,
                                      std::span<const std::int32_t> faces, std::span<const float> vertices) {
    // Both inputs must describe the same single record: vertices already transformed, faces not
    // yet shifted. The result has one normal per vertex, 3n values.
    std::vector<float> normals(3 * static_cast<std::size_t>(n), 0.0f);
    VRML_util::generate_facet_normals(n, f, faces, vertices, normals, corners);
    return normals;
}

// Gives back what the shared mesh's tables grew by for a record that then failed
// (a face index outside its vertices, a short block): the tables keep their size
// only for records that were read whole.
class MeshGrowthGuard {
public:
    // Must be created before the tables grow, since the sizes and capacities noted here are what a
    // failure returns to.
    explicit MeshGrowthGuard(MeshBuffer& mesh)
        : mesh_(mesh), sizes_{mesh.vertices.size(), mesh.normals.size(), mesh.colours.size(), mesh.faces.size(),
                              mesh.texcoords.size()},
          vertex_capacity_(mesh.vertex_capacity), face_capacity_(mesh.face_capacity) {}
    MeshGrowthGuard(const MeshGrowthGuard&) = delete;
    MeshGrowthGuard& operator=(const MeshGrowthGuard&) = delete;
    // Runs on each way out, exceptions included, and does nothing after keep(). The counts of the
    // mesh are not restored here: while a record is being read they are either zero or still those
    // of the records gathered earlier, and so fit the restored tables.
    ~MeshGrowthGuard() {
        if (kept_) return;
        give_back(mesh_.vertices, sizes_[0]);
        give_back(mesh_.normals, sizes_[1]);
        give_back(mesh_.colours, sizes_[2]);
        give_back(mesh_.faces, sizes_[3]);
        give_back(mesh_.texcoords, sizes_[4]);
        mesh_.vertex_capacity = vertex_capacity_;
        mesh_.face_capacity = face_capacity_;
    }
    void keep() { kept_ = true; }

private:
    template <class T>
    static void give_back(std::vector<T>& table, std::size_t size) {
        // A table that did not grow is left alone, so earlier records are never cut. For one that
        // did, shrink_to_fit asks for the memory back, because resize alone keeps it.
        if (table.size() <= size) return;
        table.resize(size);
        table.shrink_to_fit();
    }

    MeshBuffer& mesh_;
    std::array<std::size_t, 5> sizes_;
    std::int32_t vertex_capacity_;
    std::int32_t face_capacity_;
    bool kept_ = false;
};

// Serves failures other than RecordError, such as running out of memory. The status is still -1
// then, as it is set to 0 only at the end.
void report_mesh_failure(const std::exception& e) {
    platform::ui().message_box(std::string("Error in vertex array: ") + e.what(), platform::vbOKOnly, "");
}

} // namespace

// Handles one mesh record in one of three ways. When the cursor is copying, the arrays are
// transformed and written to the copy. When mode is above 0, they are added to the shared mesh for
// later use. Otherwise the mesh is drawn at once, from a buffer if possible. A RecordError is
// passed on to the caller; other exceptions are shown and leave status at -1.
void process_polygon_records(std::int32_t mode, std::int16_t code, ThreeD_Graphic_Item& item, std::int32_t& position,
                             std::int32_t corners, float transparency, std::int32_t& status) {
    status = -1;
    if (!opengl_ready()) return;
    try {
        RecordCursor cur(item, position, code);
        // The code decides the order of the arrays. Below kVertexArrayFirst it is vertices,
        // normals, colours, faces, with normals always stored; from there on it is vertices,
        // faces, normals, colours, with normals only if no_normals is 0.
        const bool polygon_layout = code < GraphicRecord::kVertexArrayFirst;
        const std::int16_t no_normals = cur.read_copied<std::int16_t>();
        const std::int32_t colour_mode = cur.read_copied<std::int32_t>();
        const std::int32_t n = cur.read_copied<std::int32_t>();
        const std::int32_t f = cur.read_copied<std::int32_t>();
        check_counts(code, n, f);
        // The face capacity below is found by dividing by corners, so zero must be stopped here.
        if (corners < 1) throw RecordError("record " + std::to_string(code) + " has no corners per face");
        const bool copying = cur.copying();
        const bool has_normals = polygon_layout || no_normals == 0;
        const bool has_colours = colour_mode == 1;
        const std::size_t nv = static_cast<std::size_t>(n);
        const std::size_t nf = static_cast<std::size_t>(f) * static_cast<std::size_t>(corners);
        // The counts must fit the bytes left in the item before any table grows for them.
        cur.require(sizeof(float) * 3 * nv * (1 + (has_normals ? 1 : 0) + (has_colours ? 1 : 0)) +
                    sizeof(std::int32_t) * nf + sizeof(std::int16_t));

        MeshBuffer& mesh = mesh_buffer();
        // Copying takes precedence over gathering. A copied record therefore always starts at the
        // beginning of the tables, and its face indices are shifted by 0.
        const bool gather = mode > 0 && !copying;
        // Only direct drawing can use the buffer: a copy has to rewrite the arrays, and gathering
        // needs them in the shared mesh.
        if (!copying && !gather &&
            buffered_mesh_record(item, cur, position, code, polygon_layout, no_normals, colour_mode, n, f, corners,
                                 transparency)) {
            // The record's arrays went from its bytes to the buffer: the shared mesh
            // holds none of them.
            mesh.vertex_count = 0;
            mesh.face_count = 0;
            if (!polygon_layout) line_collection().point_count = 0;
            status = 0;
            item.VertexCount = n;
            item.FaceCount = f;
            item.FaceCorners = corners;
            return;
        }
        // The first gathered record finds an empty mesh and starts it afresh; the following ones
        // are placed behind it.
        const bool append = gather && mesh.vertex_count > 0 && mesh.face_count > 0;
        // The face table is flat, with face k starting at corners x k, so one mesh cannot mix
        // triangles with four-cornered faces.
        if (append && mesh.face_rows != corners)
            throw RecordError("record " + std::to_string(code) + " has faces of " + std::to_string(corners) +
                              " corners, which cannot join gathered faces of " + std::to_string(mesh.face_rows));
        MeshGrowthGuard growth(mesh);
        if (!append) {
            mesh.vertex_count = 0;
            mesh.face_count = 0;
            if (!polygon_layout) line_collection().point_count = 0;
        }
        const std::size_t v0 = static_cast<std::size_t>(mesh.vertex_count);
        const std::size_t f0 = static_cast<std::size_t>(mesh.face_count);
        mesh.face_rows = corners;
        reserve_columns(mesh.vertices, 3, v0 + nv);
        reserve_columns(mesh.faces, static_cast<std::size_t>(corners), f0 + static_cast<std::size_t>(f));
        if (has_normals) reserve_columns(mesh.normals, 3, v0 + nv);
        if (has_colours) reserve_columns(mesh.colours, 3, v0 + nv);
        // Capacities count rows, not values: 1536 floats in the vertex table are 512 vertices.
        // They are only ever raised here.
        mesh.vertex_capacity = std::max<std::int32_t>(mesh.vertex_capacity, static_cast<std::int32_t>(mesh.vertices.size() / 3));
        mesh.face_capacity = std::max<std::int32_t>(mesh.face_capacity,
                                                    static_cast<std::int32_t>(mesh.faces.size() / static_cast<std::size_t>(corners)));
        // The spans point into the tables, so they are taken after the last reserve_columns call;
        // growing a table later could move its memory and leave them dangling.
        const std::span<float> vertices(mesh.vertices.data() + 3 * v0, 3 * nv);
        const std::span<std::int32_t> faces(mesh.faces.data() + static_cast<std::size_t>(corners) * f0, nf);

        // Each of the four blocks notes its position, reads its array into the mesh and, when
        // copying, writes it back at that position. They share one cursor, so they must be called
        // in the order in which the record stores its arrays.
        const auto vertex_block = [&] {
            const std::int32_t at = cur.position();
            read_block(cur, mesh.vertices, 3 * v0, 3 * nv);
            if (copying) {
                OpenGL_display_list::transform_vertex_array(n, vertices);
                cur.put_array<float>(at, std::span<const float>(vertices));
            }
        };
        const auto face_block = [&] {
            const std::int32_t at = cur.position();
            read_block(cur, mesh.faces, static_cast<std::size_t>(corners) * f0, nf);
            // Written before the shift, so the copy holds the indices exactly as the record had
            // them.
            if (copying) cur.put_array<std::int32_t>(at, std::span<const std::int32_t>(faces));
            check_and_shift_faces(code, mesh.faces, static_cast<std::size_t>(corners) * f0, nf, n,
                                  static_cast<std::int32_t>(v0));
        };
        const auto normal_block = [&] {
            const std::int32_t at = cur.position();
            read_block(cur, mesh.normals, 3 * v0, 3 * nv);
            if (!copying) return;
            // The point transform can turn the model, so stored normals no longer fit and are
            // computed from the transformed vertices. In the polygon layout the normals come
            // before the faces, so this block has no faces of the record to compute from and
            // writes the stored normals.
            if (!polygon_layout && output_transform().uses_point_transform != 0) {
                // The faces are the record's own (0-based within it) while copying.
                const std::vector<float> fresh = recomputed_normals(n, f, corners, faces, vertices);
                cur.put_array<float>(at, std::span<const float>(fresh));
            } else {
                cur.put_array<float>(at, std::span<const float>(mesh.normals.data() + 3 * v0, 3 * nv));
            }
        };
        const auto colour_block = [&] {
            const std::int32_t at = cur.position();
            read_block(cur, mesh.colours, 3 * v0, 3 * nv);
            // The copy is written before desaturation, which is meant for display only; otherwise
            // the written model would lose its full colours.
            if (copying) cur.put_array<float>(at, std::span<const float>(mesh.colours.data() + 3 * v0, 3 * nv));
            for (std::size_t i = 3 * v0; i < 3 * (v0 + nv); i += 3)
                Module_OpenGL_utils::desaturate_colour(mesh.colours[i], mesh.colours[i + 1], mesh.colours[i + 2]);
        };
        vertex_block();
        if (polygon_layout) {
            normal_block();
            if (has_colours) colour_block();
            face_block();
        } else {
            face_block();
            if (has_normals) normal_block();
            if (has_colours) colour_block();
        }
        cur.read_copied<std::int16_t>();  // the trailer

        if (copying) {
            // Both counts were set to 0 above, so a copy made in another mode leaves the mesh
            // marked as empty.
            if (mode == 0) {
                mesh.vertex_count = n;
                mesh.face_count = f;
            }
        } else if (gather) {
            // The counts rise only after the whole record was read: records of 10 and 15 vertices
            // give 25, and a record that fails on reading leaves 10.
            mesh.vertex_count = static_cast<std::int32_t>(v0) + n;
            mesh.face_count = static_cast<std::int32_t>(f0) + f;
        } else {
            mesh.vertex_count = n;
            mesh.face_count = f;
            // Exaggeration is applied for direct drawing only; gathered and copied vertices keep
            // their heights. Nothing was gathered before in this branch, so v0 is 0 and the arrays
            // passed on start at the front of the tables.
            if (mesh_is_exaggerated()) exaggerate_heights(vertices, exaggeration());
            Module_OpenGL_graphics::vertex3D(
                no_normals, corners, n, f, faces, vertices,
                has_normals ? std::span<const float>(mesh.normals.data(), 3 * nv) : std::span<const float>(),
                has_colours ? std::span<const float>(mesh.colours.data(), 3 * nv) : std::span<const float>(),
                colour_mode, transparency);
        }
        // Comes after the drawing call, so a failure there gives the growth back too.
        growth.keep();
        status = 0;
        // Taken from the mesh, so while gathering the item shows the running total and not the
        // size of this record.
        item.VertexCount = mesh.vertex_count;
        item.FaceCount = mesh.face_count;
        item.FaceCorners = corners;
    } catch (const RecordError&) {
        throw;
    } catch (const std::exception& e) {
        report_mesh_failure(e);
    }
}

// The textured counterpart of process_polygon_records, with the same copy, gather and draw cases
// but no buffer path. Its records state their own length and always carry texture coordinates.
// Faces are read as triangles, so corners has to be 3 for the face table and face_rows to agree.
void process_vertex_arrays(std::int32_t mode, ThreeD_Graphic_Item& item, std::int32_t& position,
                           std::int32_t corners, float transparency, std::int32_t& status) {
    status = -1;
    if (!opengl_ready()) return;
    try {
        // The cursor starts behind the 2-byte code; this earlier position is where the record
        // begins and is used in the error message.
        const std::int32_t code_position = position - 2;
        RecordCursor cur(item, position, GraphicRecord::kTexturedArrayFirst);
        const std::int32_t length = cur.read_copied<std::int32_t>();
        const std::int16_t no_normals = cur.read_copied<std::int16_t>();
        const std::int32_t texture_mode = cur.read_copied<std::int32_t>();
        const std::int32_t n = cur.read_copied<std::int32_t>();
        const std::int32_t f = cur.read_copied<std::int32_t>();
        check_counts(GraphicRecord::kTexturedArrayFirst, n, f);
        const std::int32_t kind = OpenGL_display_list::item_texture_kind(item);
        // A colour texture takes one coordinate per vertex, an image texture two. The record does
        // not say which, so the kind comes from the item.
        const std::size_t per_vertex = kind == TextureStyle::kColourTexture ? 1 : 2;
        const std::size_t nv = static_cast<std::size_t>(n);
        const std::size_t nf = 3 * static_cast<std::size_t>(f);
        const bool has_normals = no_normals == 0;
        // The record's own length (to its closing 2-byte 0) must agree with the
        // coordinates the item's texture kind reads, else they would be misread.
        const std::size_t expected = 20 + 12 * nv + 4 * nf + (has_normals ? 12 * nv : 0) + 4 * per_vertex * nv + 2;
        // The length covers the 20 bytes from the code to the face count, the arrays and the 2
        // closing bytes. Four vertices, two triangles, normals and an image texture make 20 + 48 +
        // 24 + 48 + 32 + 2 = 174; under a colour texture the same mesh would need 158.
        if (length < 0 || static_cast<std::size_t>(length) != expected)
            throw RecordError("textured record at byte " + std::to_string(code_position) + " is " +
                              std::to_string(length) + " bytes long where its counts and the item's texture make " +
                              std::to_string(expected));
        // The counts must fit the bytes left in the item before any table grows for them.
        cur.require(expected - 20);
        const bool copying = cur.copying();
        MeshBuffer& mesh = mesh_buffer();
        const bool gather = mode > 0 && !copying;
        const bool append = gather && mesh.vertex_count > 0 && mesh.face_count > 0;
        if (append && mesh.face_rows != corners)
            throw RecordError("textured faces of 3 corners cannot join gathered faces of " +
                              std::to_string(mesh.face_rows));
        MeshGrowthGuard growth(mesh);
        if (!append) {
            mesh.vertex_count = 0;
            mesh.face_count = 0;
            line_collection().point_count = 0;
        }
        const std::size_t v0 = static_cast<std::size_t>(mesh.vertex_count);
        const std::size_t f0 = static_cast<std::size_t>(mesh.face_count);
        mesh.face_rows = corners;
        reserve_columns(mesh.vertices, 3, v0 + nv);
        reserve_columns(mesh.faces, 3, f0 + static_cast<std::size_t>(f));
        if (has_normals) reserve_columns(mesh.normals, 3, v0 + nv);
        reserve_columns(mesh.texcoords, per_vertex, v0 + nv);
        // Set once, when a mesh is started; appended records leave it as it is. Direct drawing
        // sets it to 0 further down if display_list_mode is on.
        if (!append) mesh.has_texcoords = -1;
        const std::span<float> vertices(mesh.vertices.data() + 3 * v0, 3 * nv);
        const std::span<std::int32_t> faces(mesh.faces.data() + 3 * f0, nf);

        // The variable is reused for each array and must be set again before each read, as it
        // tells where the copy's values go.
        std::int32_t at = cur.position();
        read_block(cur, mesh.vertices, 3 * v0, 3 * nv);
        if (copying) {
            OpenGL_display_list::transform_vertex_array(n, vertices);
            cur.put_array<float>(at, std::span<const float>(vertices));
        }
        at = cur.position();
        read_block(cur, mesh.faces, 3 * f0, nf);
        if (copying) cur.put_array<std::int32_t>(at, std::span<const std::int32_t>(faces));
        check_and_shift_faces(GraphicRecord::kTexturedArrayFirst, mesh.faces, 3 * f0, nf, n,
                              static_cast<std::int32_t>(v0));
        if (has_normals) {
            at = cur.position();
            read_block(cur, mesh.normals, 3 * v0, 3 * nv);
            if (copying) {
                // Works here because this record stores its faces ahead of its normals, so they
                // are already read, and in a copy their shift is 0.
                if (output_transform().uses_point_transform != 0) {
                    const std::vector<float> fresh = recomputed_normals(n, f, 3, faces, vertices);
                    cur.put_array<float>(at, std::span<const float>(fresh));
                } else {
                    cur.put_array<float>(at, std::span<const float>(mesh.normals.data() + 3 * v0, 3 * nv));
                }
            }
        }
        // Texture coordinates do not depend on where a vertex lies, so the copy gets them
        // unchanged.
        at = cur.position();
        read_block(cur, mesh.texcoords, per_vertex * v0, per_vertex * nv);
        if (copying)
            cur.put_array<float>(at, std::span<const float>(mesh.texcoords.data() + per_vertex * v0, per_vertex * nv));

        if (!copying) {
            if (gather) {
                mesh.vertex_count = static_cast<std::int32_t>(v0) + n;
                mesh.face_count = static_cast<std::int32_t>(f0) + f;
            } else {
                mesh.vertex_count = n;
                mesh.face_count = f;
                if (mesh_is_exaggerated()) exaggerate_heights(vertices, exaggeration());
                const std::span<const float> normals =
                    has_normals ? std::span<const float>(mesh.normals.data(), 3 * nv) : std::span<const float>();
                const std::span<const float> coordinates(mesh.texcoords.data(), per_vertex * nv);
                if (kind == TextureStyle::kColourTexture)
                    Module_OpenGL_textures::vertex_tex_1D(item, no_normals, corners, n, f, faces, vertices, normals,
                                                          coordinates, texture_mode);
                else
                    Module_OpenGL_textures::vertex_tex_2D(no_normals, corners, n, f, faces, vertices, normals,
                                                          coordinates, texture_mode);
                if (graphics::drawing_state().display_list_mode != 0) mesh.has_texcoords = 0;
            }
        }
        growth.keep();
        status = 0;
    } catch (const RecordError&) {
        throw;
    } catch (const std::exception& e) {
        report_mesh_failure(e);
    }
}

// Reads a label and either draws it or writes it moved to the copy. There is no status: a text
// length that does not fit is thrown as a RecordError.
void process_text_label_record(ThreeD_Graphic_Item& item, std::int32_t& position) {
    if (!opengl_ready()) return;
    RecordCursor cur(item, position, GraphicRecord::kTextLabel);
    const std::int32_t position_at = cur.position();
    std::array<float, 3> point = read_point(cur);
    const std::int32_t size_at = cur.position();
    float size = cur.read<float>();
    const std::int32_t angles_at = cur.position();
    std::array<float, 3> angles = read_point(cur);
    cur.read_copied<std::int32_t>();  // the packed colour, carried
    const std::int32_t length = cur.read_copied<std::int32_t>();
    // Tested before the string is allocated, so a damaged length cannot ask for a huge buffer. The
    // sign comes first, because the cast would hide it.
    if (length < 0 || static_cast<std::size_t>(length) > cur.remaining())
        throw RecordError("label text of " + std::to_string(length) + " bytes at byte " + std::to_string(position_at) +
                          " runs past the item's data");
    std::string text(static_cast<std::size_t>(length), '\0');
    const std::int32_t text_at = cur.position();
    cur.read_bytes(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(text.data()), text.size()));
    if (cur.copying()) {
        put_point(cur, position_at, transformed_position(point));
        cur.put<float>(size_at, transformed_size(size));
        if (output_transform().uses_point_transform != 0) {
            // The model turns clockwise by the transform's angle, in degrees: the
            // label turns with it about z, its third angle.
            angles[2] = static_cast<float>(angles[2] - modelfiles::model_point_transform().angle);
        }
        put_point(cur, angles_at, angles);
        cur.put_array<std::uint8_t>(text_at, std::span<const std::uint8_t>(
                                                 reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        return;
    }
    // Only the height of the anchor point is stretched; the text keeps its size.
    point[2] *= exaggeration();
    Module_OpenGL_graphics::create_text_label(OpenGL::font_list_base(), text, point, size,
                                              Module_OpenGL_graphics::kAxisAngles, angles);
}

// A copy changes the marker's position alone; size and value are carried over as they were read.
void process_location_marker_records(std::int16_t code, ThreeD_Graphic_Item& item, std::int32_t& position) {
    if (!opengl_ready()) return;
    RecordCursor cur(item, position, code);
    float size = 0.0f;
    // This marker stores its size as an integer: 30 means 1.5. The other codes store a float.
    if (code == GraphicRecord::kPointMarker)
        size = static_cast<float>(cur.read_copied<std::int32_t>()) / kPointMarkerSizeDivisor;
    else
        size = cur.read_copied<float>();
    const std::int32_t position_at = cur.position();
    std::array<float, 3> point = read_point(cur);
    // Records without a value pass -1 to the drawing call instead.
    const float value = code == GraphicRecord::kMarkerWithValue ? cur.read_copied<float>() : -1.0f;
    if (cur.copying()) {
        put_point(cur, position_at, transformed_position(point));
        return;
    }
    point[2] *= exaggeration();
    // A sphere needs a positive size, so a marker of size 0 is drawn as a point, as is each
    // kPointMarker whatever its size.
    const bool sphere = code != GraphicRecord::kPointMarker && size > 0.0f;
    Module_OpenGL_graphics::create_location_marker(
        sphere ? Module_OpenGL_graphics::kMarkerSphere : Module_OpenGL_graphics::kMarkerPoint, point,
        {size, size, size}, value, kNoAngle, kNoAngle, kNoAngle);
}

// A cell is stored as 8 corners of three floats, 24 in all, followed by a value in one of the
// codes. A copy transforms all corners together; otherwise their heights are stretched and the
// cell is drawn.
void process_cell_records(std::int16_t code, ThreeD_Graphic_Item& item, std::int32_t& position) {
    if (!opengl_ready()) return;
    RecordCursor cur(item, position, code);
    const std::int32_t corners_at = cur.position();
    std::array<float, 24> corners{};
    cur.read_array_into(std::span<float>(corners));
    const float value = code == GraphicRecord::kCellWithValue ? cur.read_copied<float>() : -1.0f;
    if (cur.copying()) {
        OpenGL_display_list::transform_vertex_array(8, corners);
        cur.put_array<float>(corners_at, std::span<const float>(corners));
        return;
    }
    const float factor = exaggeration();
    if (factor != 1.0f) exaggerate_heights(corners, factor);
    Module_OpenGL_graphics::draw_hexahedron(corners, value);
}

// Reads one array of points and treats it by kind: 0 makes a line, which is drawn and also added
// to the shared line collection, and any other kind makes a single filled face. A copy only
// transforms the points and ends before either.
void process_binary_arrays(std::int16_t code, std::int32_t kind, ThreeD_Graphic_Item& item, std::int32_t& position,
                           const std::array<float, 3>& colour) {
    if (!opengl_ready()) return;
    RecordCursor cur(item, position, code);
    const std::int32_t n = cur.read_copied<std::int32_t>();
    // A point takes 12 bytes. Dividing the remaining bytes avoids multiplying an unchecked count:
    // with 1199 bytes left, 99 points pass and 100 do not.
    if (n < 0 || static_cast<std::size_t>(n) > cur.remaining() / 12)
        throw RecordError("point array of " + std::to_string(n) + " points at byte " +
                          std::to_string(cur.position() - 4) + " does not fit the item's data");
    try {
        // Added, not set as in process_polygon_records, so an item made of several arrays ends
        // with the sum of their points.
        item.VertexCount += n;
        const std::size_t count = static_cast<std::size_t>(n);
        std::vector<float> points(3 * count);
        const std::int32_t points_at = cur.position();
        cur.read_array_into(std::span<float>(points));
        const float value = code == GraphicRecord::kPointArrayWithValue ? cur.read_copied<float>() : -1.0f;
        if (cur.copying()) {
            OpenGL_display_list::transform_vertex_array(n, points);
            cur.put_array<float>(points_at, std::span<const float>(points));
            return;
        }
        if (kind == 0) {
            LineCollection& lines = line_collection();
            // A zero point_count means a new collection; the mesh processors set it to 0 to
            // discard the old one. A first line of 20 points makes room for 532.
            if (lines.point_count == 0) {
                lines.capacity = n + kLineCollectionSpare;
                lines.line_count = 0;
                lines.points.assign(3 * static_cast<std::size_t>(lines.capacity), 0.0);
                lines.point_colours.assign(3 * static_cast<std::size_t>(lines.capacity), 0.0f);
                lines.lines.clear();
            } else if (lines.capacity < lines.point_count + n) {
                // Taking at least double the room keeps reallocations rare as lines are added:
                // with capacity 2000, 1990 points and 20 more, the choice is between 2522 and
                // 4000, so 4000.
                lines.capacity = std::max(lines.point_count + n + kLineCollectionSpare, 2 * lines.capacity);
                lines.points.resize(3 * static_cast<std::size_t>(lines.capacity), 0.0);
                lines.point_colours.resize(3 * static_cast<std::size_t>(lines.capacity), 0.0f);
            }
            lines.line_count += 1;
            // Each line is stored as a pair, its first point counted from 1 and its number of
            // points: lines of 20 and 5 points give 1, 20, 21, 5.
            lines.lines.push_back(lines.point_count + 1);
            lines.lines.push_back(n);
            const std::size_t first = 3 * static_cast<std::size_t>(lines.point_count);
            for (std::size_t i = 0; i < 3 * count; ++i) {
                lines.points[first + i] = points[i];
                // The remainder picks red, green and blue in turn, so each point of the line gets
                // the whole colour.
                lines.point_colours[first + i] = colour[i % 3];
            }
            lines.point_count += n;
            Module_OpenGL_graphics::create_polyline(n, points, value);
        } else if (n >= 3) {
            // The outline is passed as one face with n corners, numbered 0 to n - 1 in stored
            // order, without normals or colours. Fewer than 3 points enclose no area and draw
            // nothing.
            std::vector<std::int32_t> face(count);
            for (std::size_t i = 0; i < count; ++i) face[i] = static_cast<std::int32_t>(i);
            Module_OpenGL_graphics::vertex3D(-1, n, n, 1, face, points, {}, {}, 0, 0.0f);
        }
    } catch (const RecordError&) {
        throw;
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred processing the binary array: ") + e.what(),
                                   platform::vbOKOnly, "");
    }
}

} // namespace OpenGL_binary_models
