// The display-list compiler: one walk over an item's records, its record groups,
// the output transform, and the compilation of every item that needs it.
#include "app/items/OpenGL_display_list_compiler.h"

#include "app/foundation/Module_debug.h"
#include "app/graphics/Module_OpenGL_graphics_meshes.h"
#include "app/graphics/Module_OpenGL_utils.h"
#include "app/graphics/OpenGL_binary_models_textures.h"
#include "app/items/OpenGL_binary_models_points.h"
#include "app/items/OpenGL_binary_models_processors.h"
#include "app/items/OpenGL_display_list_buffers.h"
#include "app/items/OpenGL_display_list_interpretation.h"
#include "app/items/OpenGL_display_list_items.h"
#include "app/items/OpenGL_display_list_processors.h"
#include "app/items/OpenGL_display_list_symbols.h"
#include "app/items/OpenGL_display_list_textures.h"
#include "app/items/OpenGL_treeview_list.h"
#include "app/items/ProgressBar.h"
#include "app/scene/DrawingState.h"
#include "app/scene/GraphicRecord.h"
#include "app/scene/MainViewGl.h"
#include "app/scene/MeshBuffer.h"
#include "app/scene/OutputTransform.h"
#include "base/BasicNumbers.h"
#include "common/foundation/ProgramState.h"
#include "platform/UiServices.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

namespace OpenGL_display_list {

namespace {

constexpr GLbitfield kAllAttributeBits = 0xFFFFF;
// Colour records closer than this to the colour in force start no new stretch.
constexpr float kColourChangeTolerance = 0.001f;
// Codes from here to 99 are two-byte separators without fields.
constexpr std::int32_t kFirstSeparatorCode = 1;

// The compile functions below do nothing while this handle is zero; reset_scene sets it to 1.
bool opengl_ready() { return graphics::drawing_state().gl_view_dc != 0; }

void trace(const std::string& line) {
    if (Module_debug::state().debug_level > 0) Module_debug::write_debug_trace(Module_debug::kAppendLine, line);
}

// The apply-colour flag a kind record sets; other kinds leave it.
void apply_colour_of_kind(std::int32_t code, bool& apply_colour) {
    // The listed group kinds turn colours on as well, so a colour record in a group that is walked
    // without display lists is applied directly.
    switch (code) {
    case 1000: case 1001: case 1011: case 1012: case 1020: case 1070: case 1110: case 1120:
        apply_colour = false;
        break;
    case 1013: case 1014: case 1030: case 1040: case 1050: case 1060: case 1080: case 1081: case 1090:
    case 1100: case 1101: case 1130: case 1200: case 1201:
        apply_colour = true;
        break;
    default:
        break;
    }
}

// These kinds open a group whose symbols are gathered into the shared mesh buffer. With display
// lists on, such a group may be walked twice: first for what has no colour of its own, then for
// the coloured stretches.
bool is_group_kind(std::int32_t code) {
    return code == GraphicRecord::kGroupSymbols || code == GraphicRecord::kGroupSymbolsUncoloured ||
           code == GraphicRecord::kGroupBodies;
}

bool is_marker_code(std::int32_t code) {
    switch (code) {
    case 100: case 202: case 203: case 205: case 206: case 212: case 213: case 215: case 216: return true;
    default: return false;
    }
}

// Draws the gathered mesh of a record group and empties it.
void draw_gathered_mesh(float transparency) {
    // The spans are cut to the current counts because emptying the buffer resets the counts alone
    // and leaves old values in the vectors. With 3 rows and 200 faces, the first 600 indices are
    // passed. The normals are cut further to what is there.
    MeshBuffer& mesh = mesh_buffer();
    if (mesh.vertex_count > 0 && mesh.face_count > 0) {
        const std::size_t nv = 3 * static_cast<std::size_t>(mesh.vertex_count);
        const std::size_t nf = static_cast<std::size_t>(mesh.face_rows) * static_cast<std::size_t>(mesh.face_count);
        Module_OpenGL_graphics::vertex3D(0, mesh.face_rows, mesh.vertex_count, mesh.face_count,
                                         std::span<const std::int32_t>(mesh.faces.data(), nf),
                                         std::span<const float>(mesh.vertices.data(), nv),
                                         std::span<const float>(mesh.normals.data(), std::min(nv, mesh.normals.size())),
                                         std::span<const float>(), 0, transparency);
    }
    mesh.vertex_count = 0;
    mesh.face_count = 0;
}

// The walk's state besides the read position.
struct Walk {
    std::array<float, 3> colour{};
    float transparency = 0.0f;
    // Starts at -1 so that the first real colour of a second pass, with a red of 0 or more,
    // differs by at least 1 and is set.
    std::array<float, 3> previous_colour{-1.0f, -1.0f, -1.0f};
    bool apply_colour = true;
    // Tells whether an oriented symbol belongs to a group already begun or has to begin one
    // itself.
    bool group_open = false;
    std::int32_t group_code = 0;   // 0 none; the opening code in the first pass; -1 in the second
    // Where the second pass resumes: behind the record that opened the group or, for a symbol that
    // opened its own group, at that symbol's code.
    std::int32_t group_start = 0;
    // Counted in the first pass; a count of zero at its end means that no second pass is needed.
    std::int32_t coloured_records = 0;
    // Whether the symbols after the latest colour record are to be drawn in the current pass.
    bool draw_symbols = true;
    bool texture_seen = false;
};

// A record that cannot be compiled stops the walk; `false` from a processor's status.
[[noreturn]] void unknown_code(std::int32_t code, std::int32_t at) {
    throw RecordError("unknown record code " + std::to_string(code) + " at byte " + std::to_string(at));
}

// One kind record (code 0 or 1000 and above). False when the walk must stop.
bool kind_record(ThreeD_Graphic_Item& item, std::int32_t mode, std::int32_t& code, std::int32_t& position, Walk& walk) {
    const bool copying = output_transform().active != 0;
    if (code == GraphicRecord::kSubKind) {
        RecordCursor cur(item, position, code);
        const std::int32_t sub_kind = cur.read_copied<std::int32_t>();
        // The upper bound is 31756, and 1011 + 31756 = 32767 is the largest value the 16-bit type
        // of the item can hold.
        if (sub_kind < 0 || sub_kind > 32767 - 1011)
            throw RecordError("sub-kind " + std::to_string(sub_kind) + " of record 1010 is out of range");
        code = 1011 + sub_kind;
        if (mode < 1 && !copying) item.Type = static_cast<std::int16_t>(code);
    }
    // A group being walked the second time ends with any kind record: its last
    // stretch is drawn before the next kind begins.
    if (walk.group_code < 0 && code != 0) {
        // This has to come before the group branch below, which sets the buffer counts to zero and
        // would discard the stretch if the next kind opens another group. A code of 0 is left to
        // the end of the function.
        draw_gathered_mesh(walk.transparency);
        walk.group_open = false;
        walk.group_code = 0;
    }
    apply_colour_of_kind(code, walk.apply_colour);
    const bool lists = graphics::drawing_state().display_list_mode != 0;
    if (is_group_kind(code)) {
        walk.group_open = true;
        // Without display lists group_code stays 0, so the group is walked once and its colours
        // are applied as they come.
        if (lists) {
            walk.group_code = code;
            walk.group_start = position;
        }
        mesh_buffer().vertex_count = 0;
        mesh_buffer().face_count = 0;
    }
    std::int32_t status = 0;
    if (code == GraphicRecord::kFeatureEarlier || code == GraphicRecord::kFeature) {
        // A feature that cannot be drawn has reported why; its record was read whole
        // (a record that cannot be read throws), so the walk goes on.
        process_interpretation_item(static_cast<std::int16_t>(code), item, position, mode, status);
    }
    // A texture record that fails stops the walk through the return value, without an exception or
    // a message from here.
    if (code == GraphicRecord::kColourTexture || code == GraphicRecord::kImageTexture) {
        process_texture_data(item, position, status);
        if (status < 0) return false;
        if (mode != -1 && !copying) {
            if (TextureStyle* slot = texture_of(item)) OpenGL_binary_models::update_vertex1d(*slot);
        }
        walk.texture_seen = true;
    }
    // Returns ahead of the group handling, so a colour texture does not end a first pass.
    if (code == GraphicRecord::kColourTexture) return true;
    // The record that opens a group gets here too: the mesh is empty, the code equals group_code,
    // and the group stays open. A later kind draws the gathered symbols. If colours were counted,
    // the position goes back to group_start and group_code becomes -1 for the second pass; the
    // closing record is then met again and ends that pass. With no colours counted, the group
    // closes at once.
    if (walk.group_code > 0) {
        draw_gathered_mesh(walk.transparency);
        if (walk.coloured_records >= 1) {
            position = walk.group_start;
            walk.coloured_records = 0;
            walk.group_code = -1;
        } else if (code != walk.group_code) {
            walk.group_open = false;
            walk.group_code = 0;
        }
    } else if (code == 0 && walk.group_code < 0) {
        draw_gathered_mesh(walk.transparency);
        walk.group_open = false;
        walk.group_code = 0;
    }
    return true;
}

// A colour record inside an open group.
void group_colour_record(ThreeD_Graphic_Item& item, std::int32_t& position, Walk& walk) {
    // Sorts the symbols of a group between the two passes. Take symbol A after a colour with
    // negative red and symbol B after a red one: the first pass draws A and counts B's colour, the
    // second skips A and draws B in its colour.
    std::array<float, 3>& colour = walk.colour;
    process_colour_record(item, position, colour, 0);
    if (walk.group_code < 0 && colour[0] >= 0.0f) {
        bool changed = false;
        // The comparison is with the colour in force, not with the last record, so small steps add
        // up. From 0.500, a component of 0.5005 starts no new stretch, but 0.502 does.
        for (std::size_t i = 0; i < 3; ++i)
            if (std::fabs(colour[i] - walk.previous_colour[i]) > kColourChangeTolerance) changed = true;
        if (changed) {
            // What is gathered so far belongs to the previous colour, so it must be drawn before
            // glColor3f sets the new one.
            draw_gathered_mesh(walk.transparency);
            walk.previous_colour = colour;
            if (graphics::primitive_output() == graphics::PrimitiveOutput::Draw) glColor3f(colour[0], colour[1], colour[2]);
        }
    }
    walk.draw_symbols = true;
    // In a kGroupSymbolsUncoloured group the colours are not counted, so its symbols are all drawn
    // in the first pass and no second one follows.
    if (walk.group_code > 0 && colour[0] >= 0.0f && walk.group_code != GraphicRecord::kGroupSymbolsUncoloured) {
        walk.coloured_records += 1;
        walk.draw_symbols = false;
    }
    // Symbols without a colour were drawn in the first pass and would appear twice.
    if (walk.group_code == -1 && colour[0] < 0.0f) walk.draw_symbols = false;
}

// One primitive record (codes 100 to 999). False when the walk must stop.
bool primitive_record(ThreeD_Graphic_Item& item, std::int32_t mode, std::int32_t code, std::int32_t code_position,
                      std::int32_t& position, Walk& walk) {
    const bool copying = output_transform().active != 0;
    std::int32_t status = 0;
    // Dispatches on the code; the processors receive the position to carry on from. Those with a
    // status stop the walk by setting it negative.
    if (is_marker_code(code)) {
        process_marker_records(static_cast<std::int16_t>(code), item, position);
        item.VertexCount += 1;
    } else if (code == GraphicRecord::kTextLabel) {
        OpenGL_binary_models::process_text_label_record(item, position);
        item.VertexCount += 1;
    } else if (code == GraphicRecord::kColour) {
        // While the output transform is active, colours take the plain path even inside a group.
        // coloured_records then stays 0, so the walk is not turned back and no record is handled
        // twice.
        if (copying || walk.group_code == 0)
            process_colour_record(item, position, walk.colour, walk.apply_colour ? -1 : 0);
        else
            group_colour_record(item, position, walk);
    } else if (code == GraphicRecord::kPointMarker || code == GraphicRecord::kSphereMarker ||
               code == GraphicRecord::kMarkerWithValue) {
        OpenGL_binary_models::process_location_marker_records(static_cast<std::int16_t>(code), item, position);
        item.VertexCount += 1;
    } else if (code == GraphicRecord::kOrientedSymbol || code == GraphicRecord::kOrientedSymbolWithValue) {
        // An oriented symbol outside a group opens one of its own, with colours switched on. The
        // buffer is emptied so that no earlier mesh is drawn along with it.
        if (!walk.group_open) {
            walk.group_open = true;
            walk.apply_colour = true;
            if (graphics::drawing_state().display_list_mode != 0) {
                walk.group_code = code;
                // The position of the code itself, not of the data behind it, because the second
                // pass must read this symbol again. The group is still open by then, so the symbol
                // does not open another.
                walk.group_start = code_position;
            }
            mesh_buffer().vertex_count = 0;
            mesh_buffer().face_count = 0;
        }
        process_oriented_symbol_records(mode, static_cast<std::int16_t>(code), item, position,
                                        walk.draw_symbols ? -1 : 0);
    } else if (code == GraphicRecord::kCell || code == GraphicRecord::kCellWithValue) {
        OpenGL_binary_models::process_cell_records(static_cast<std::int16_t>(code), item, position);
        item.VertexCount += 1;
    } else if (code == GraphicRecord::kGraphicObject) {
        process_graphic_object_record(item, position);
        item.VertexCount += 1;
    } else if (code == GraphicRecord::kPolygon ||
               (code >= GraphicRecord::kPolygonRecordFirst && code <= GraphicRecord::kPolygonRecordLast)) {
        // Codes up to kPolygonRecordFirst stand for triangles; above it the offset is the corner
        // count, so kPolygonRecordFirst + 4 gives 4.
        const std::int32_t corners = code <= GraphicRecord::kPolygonRecordFirst ? 3 : code - GraphicRecord::kPolygonRecordFirst;
        OpenGL_binary_models::process_polygon_records(mode, static_cast<std::int16_t>(code), item, position, corners,
                                                      walk.transparency, status);
        if (status < 0) return false;
    } else if (code >= GraphicRecord::kVertexArrayFirst && code <= GraphicRecord::kVertexArrayLast) {
        OpenGL_binary_models::process_polygon_records(mode, static_cast<std::int16_t>(code), item, position,
                                                      code - GraphicRecord::kVertexArrayFirst, walk.transparency,
                                                      status);
        if (status < 0) return false;
    } else if (code >= GraphicRecord::kTexturedArrayFirst && code <= GraphicRecord::kTexturedArrayLast) {
        OpenGL_binary_models::process_vertex_arrays(mode, item, position, 3, walk.transparency, status);
        if (status < 0) return false;
    } else if (code == GraphicRecord::kPointArray || code == GraphicRecord::kPointArrayWithValue) {
        OpenGL_binary_models::process_binary_arrays(static_cast<std::int16_t>(code), 0, item, position,
                                                    walk.colour);
    } else if (code == GraphicRecord::kFilledPointArray) {
        OpenGL_binary_models::process_binary_arrays(static_cast<std::int16_t>(code), 1, item, position,
                                                    walk.colour);
    } else {
        // The length of an unknown record cannot be told, so there is no way to find the next one,
        // and the walk ends with an exception.
        unknown_code(code, code_position);
    }
    return true;
}

// The item list being recorded, which a buffered mesh may split.
struct ListRecording {
    bool open = false;
    std::int32_t head = 0;  // the item's list name
};
// The one instance that RecordingScope sets and that item_list_recording and record_buffered_mesh
// consult.
ListRecording& recording() {
    static ListRecording r;
    return r;
}

// Holds the recording open for the compile of one item; closed on every way out.
class RecordingScope {
public:
    // The earlier state is saved before it is replaced, so a nested compile hands the recording
    // back to the outer one.
    RecordingScope(bool open, std::int32_t head) : saved_(recording()) { recording() = {open, head}; }
    ~RecordingScope() { recording() = saved_; }
    // A copy would restore the saved state a second time, at the wrong moment.
    RecordingScope(const RecordingScope&) = delete;
    RecordingScope& operator=(const RecordingScope&) = delete;

private:
    ListRecording saved_;
};

} // namespace

// False while the output transform is active.
bool item_list_recording() { return recording().open && output_transform().active == 0; }

// Moves a mesh out of the list being recorded into buffers and goes on in a new list. The item is
// then a sequence: its head list, a mesh, a list, perhaps another mesh and list. On false the
// current list is still open, so the caller can draw the mesh into it instead.
bool record_buffered_mesh(const Module_OpenGL_graphics::MeshBlock& block, std::int32_t colour_mode) {
    if (!item_list_recording()) return false;
    Module_OpenGL_graphics::BufferedMesh mesh;
    if (!Module_OpenGL_graphics::upload_mesh(block, colour_mode, mesh)) return false;
    // The name is obtained before the current list is closed. glGenLists runs at once even while a
    // list is being compiled and returns 0 on failure, in which case the upload is given back.
    const GLuint next = glGenLists(1);
    if (next == 0) {
        Module_OpenGL_graphics::release_buffered_mesh(mesh);
        return false;
    }
    glEndList();
    // Filed under the head list's name in drawing order, the mesh ahead of the list that follows
    // it. The attributes pushed in the head list are popped in the last one, so the sequence has
    // to be run as a whole.
    list_continuations()[recording().head].push_back({mesh, next});
    glNewList(next, GL_COMPILE);
    return true;
}

void separate_primitive_runs() {
    if (output_transform().active != 0 || graphics::primitive_output() != graphics::PrimitiveOutput::Draw) return;
    // The pair leaves the matrix as it was; its use is to put commands between the primitives of
    // neighbouring records in the list.
    glPushMatrix();
    glPopMatrix();
}

// Changes the vertices in place and does nothing when the transform is inactive or the count is
// not positive. Values beyond the first 3 * count stay untouched, and a span shorter than that
// throws before anything is changed.
void transform_vertex_array(std::int32_t count, std::span<float> vertices) {
    const OutputTransform& out = output_transform();
    if (out.active == 0 || count <= 0) return;
    const std::size_t n = static_cast<std::size_t>(count);
    if (vertices.size() < 3 * n) throw std::out_of_range("Subscript out of range");
    for (std::size_t i = 0; i < n; ++i) {
        float* v = vertices.data() + 3 * i;
        if (out.uses_point_transform != 0) {
            double x = v[0], y = v[1], z = v[2];
            OpenGL_binary_models::transform_point_double(x, y, z);
            v[0] = static_cast<float>(x);
            v[1] = static_cast<float>(y);
            v[2] = static_cast<float>(z);
        } else {
            // Scale first, then the offset of the axis: with a scale of 2 and an offset of 5, a
            // coordinate of 10 becomes 25.
            for (std::size_t axis = 0; axis < 3; ++axis)
                v[axis] = static_cast<float>(v[axis] * out.scale + out.offset[axis]);
        }
    }
}

void reset_scene() {
    graphics::reset_drawing_state();
    program::reset_state();
    output_transform() = OutputTransform{};
    transform_output_buffer().clear();
    mesh_buffer() = MeshBuffer{};
    line_collection() = LineCollection{};
    reset_state();
    init_graphics_list(1);
    // Set after the drawing state has been reset, so that opengl_ready() holds and items can be
    // compiled again.
    graphics::drawing_state().gl_view_dc = 1;
}

// Prepares the colour and the display list, then reads a code at a time and hands it to
// kind_record or primitive_record, which move the position on. The Walk carries colour and group
// state from record to record. Result is 0 when the walk reached the end and -1 otherwise, also
// when the function returns early.
void compile_item_list(ThreeD_Graphic_Item& item, std::int32_t mode, items::ProgressBar* progress_bar,
                       std::int32_t& result) {
    result = -1;
    if (!opengl_ready() || item.BinaryDataLength <= 2) return;
    // The list is compiled in one of the program's own contexts, never in one Qt
    // left current after composing a window.
    mainwindow::use_own_gl_context();
    program::BusyScope busy;
    graphics::DrawingState& drawing = graphics::drawing_state();
    const bool copying = output_transform().active != 0;
    if (item.shininess < 0 || item.EmmissiveIntensity < 0) init_item_lighting(item);

    Walk walk;
    walk.colour = item.RGB;
    walk.transparency = item.Transparency;
    bool list_open = false;
    // With a mode of 1 or more, or while the output transform is active, the item's colour is left
    // alone and no list is opened.
    if (mode < 1 && !copying) {
        trace("define default colour " + item.Name);
        // A negative red means that the item has no colour, and it becomes white. The resulting
        // colour is desaturated and stored back in the item below.
        if (walk.colour[0] < 0.0f) {
            walk.colour = {1.0f, 1.0f, 1.0f};
            walk.transparency = 1.0f;
        }
        Module_OpenGL_utils::desaturate_colour(walk.colour[0], walk.colour[1], walk.colour[2]);
        trace("save the default colour");
        item.RGB = walk.colour;
        if (drawing.display_list_mode != 0) {
            delete_item_graphics(item, 0);
            trace("create the gl list item: " + item.Name);
            new_gl_list(item.glNumber);
            trace("gl list number " + std::to_string(item.glNumber));
            if (item.glNumber > 0) {
                // Clears what is filed under this list number before record_buffered_mesh starts
                // to append to it.
                release_list_continuations(item.glNumber);
                glNewList(static_cast<GLuint>(item.glNumber), GL_COMPILE);
                trace("gl list created");
                // Comes after glNewList so that the push is recorded in the list, where the pop at
                // the end has to balance it.
                glPushAttrib(kAllAttributeBits);
                list_open = true;
                trace("glPushAttrib amAllAttribBits " + std::to_string(++state().attribute_pushes));
            }
        } else {
            drawing.current_colour = {walk.colour[0], walk.colour[1], walk.colour[2], walk.transparency};
        }
    }

    // Positions count from 1. The loop condition position < length therefore leaves at least two
    // bytes for a code: with a length of 10, the last code can start at 9 and takes bytes 9 and
    // 10.
    std::int32_t position = 1;
    std::int32_t last_percent = 0;
    line_collection().point_count = 0;
    line_collection().line_count = 0;
    trace("BinaryDataLength " + std::to_string(item.BinaryDataLength));
    // Items of types 2001 and 2002 keep the counts and the gathered mesh they come with.
    if (item.Type != 2001 && item.Type != 2002) {
        item.VertexCount = 0;
        item.FaceCount = 0;
        item.FaceCorners = 3;
        MeshBuffer& mesh = mesh_buffer();
        mesh.vertex_count = 0;
        mesh.face_count = 0;
        mesh.face_rows = 3;
    }
    // Every other pass reads the texture record into a new slot; the one the item
    // held goes now, so that repeated passes never leave slots behind.
    release_texture_slot(item);
    if (progress_bar) {
        progress_bar->set_value(0);
        progress_bar->set_visible(true);
    }

    bool complete = true;
    // Created once the list is open, and it lasts to the end of the function, so meshes met during
    // the walk can split the list under this head.
    RecordingScope recording_scope(list_open, item.glNumber);
    const std::int32_t length =
        std::min<std::int32_t>(item.BinaryDataLength, static_cast<std::int32_t>(item.BinaryData.size()));
    try {
        while (position < length && complete) {
            const std::int32_t code_position = position;
            std::int32_t code = 0;
            {
                RecordCursor cur(item, position, 0);
                code = cur.read_copied<std::int16_t>();
            }
            // kind_record may set the position back to the start of a group, so the loop does not
            // always move forward.
            if (GraphicRecord::is_kind_code(code))
                complete = kind_record(item, mode, code, position, walk);
            else if (code >= 100) {
                complete = primitive_record(item, mode, code, code_position, position, walk);
                if (list_open) separate_primitive_runs();
            } else if (code < kFirstSeparatorCode) {
                unknown_code(code, code_position);
            }
            // Codes 1 to 99 are separators of two bytes and nothing more (the
            // version-1 inversion models keep one after each surface).
            const std::int32_t percent = std::min<std::int32_t>(
                base::CLng(static_cast<double>(position - 1) / item.BinaryDataLength * 100.0), 100);
            if (percent > last_percent) {
                last_percent = percent;
                if (progress_bar) {
                    progress_bar->set_visible(true);
                    progress_bar->set_value(percent);
                }
            }
        }
    } catch (const std::exception& e) {
        // The exception goes no further, so the list is still closed below and the failure shows
        // in the result.
        platform::ui().message_box(
            "An error occurred while processing the binary item " + item.Name + ": " + e.what(), platform::vbOKOnly, "");
        complete = false;
    }

    if (graphics::primitive_output() == graphics::PrimitiveOutput::Draw) glGetError();
    // Applies to whichever list is open now, which is a continuation if a buffered mesh has split
    // the item. The pop has to be recorded before glEndList.
    if (list_open) {
        glPopAttrib();
        trace("glPopAttrib " + std::to_string(--state().attribute_pushes));
        glEndList();
    }
    trace("finished processing item");
    result = complete ? 0 : -1;
    if (progress_bar) {
        progress_bar->set_value(0);
        progress_bar->set_visible(false);
    }
}

void compile_all_items(items::ProgressBar* progress_bar, const VBTreeView* tree) {
    program::BusyScope busy;
    try {
        // The old graphics go first because, with display lists on,
        // process_binary_model_definitions takes up just the items whose list number is below 1.
        // Entry 0 of the list is passed over, and so are entries with a negative ChildOf.
        ItemList& list = item_list();
        for (std::size_t i = 1; i < list.size(); ++i)
            if (list[i].ChildOf >= 0) delete_item_graphics(list[i], 0);
        process_binary_model_definitions(progress_bar, tree);
    } catch (const std::exception&) {
        // Not reported; the busy flag is given back.
    }
}

void process_binary_model_definitions(items::ProgressBar* progress_bar, const VBTreeView* tree) {
    if (!opengl_ready()) return;
    const bool builder = graphics::drawing_state().display_list_mode == 1;
    try {
        trace("process the binary model definitions");
        if (progress_bar) {
            progress_bar->place_over_status_bar();
            progress_bar->set_value(0);
            progress_bar->set_maximum(100);
            progress_bar->set_visible(true);
            if (builder) progress_bar->set_wait_pointer(true);
        }
        ItemList& list = item_list();
        // For an empty list this is -1, and for one holding entry 0 alone it is 0. The loop runs
        // in neither case, so the division by last below never meets a zero.
        const std::int32_t last = static_cast<std::int32_t>(list.size()) - 1;
        const bool copying = output_transform().active != 0;
        const bool no_lists = graphics::drawing_state().display_list_mode == 0;
        std::int32_t last_percent = 0;
        for (std::int32_t i = 1; i <= last; ++i) {
            ThreeD_Graphic_Item& item = list[static_cast<std::size_t>(i)];
            if (item.ChildOf >= 0 && item.BinaryDataLength > 0) {
                const bool visible = tree ? OpenGL_treeview_list::item_is_visible(*tree, i) != 0
                                          : is_item_visible(list, i) != 0;
                // While the output transform is active, hidden items are included as well. With
                // display lists on, an item that has its list is skipped; without them, a visible
                // item is drawn on each call.
                if ((visible || copying) && (no_lists || item.glNumber < 1)) {
                    trace("Process object " + item.Name + " Item " + std::to_string(i));
                    mesh_buffer().vertex_count = 0;
                    mesh_buffer().face_count = 0;
                    line_collection().point_count = 0;
                    std::int32_t result = 0;
                    compile_item_list(item, 0, progress_bar, result);
                    // The first item that fails ends the run, and those after it are not compiled.
                    if (result < 0) break;
                }
            }
            // Counts the items before this one: with last at 4, the third gives 50 and the fourth
            // 75. compile_item_list hides the bar when it finishes, hence the renewed set_visible.
            const std::int32_t percent = base::CLng(static_cast<double>(i - 1) / last * 100.0);
            if (percent > last_percent && progress_bar) {
                last_percent = percent;
                progress_bar->set_visible(true);
                progress_bar->set_value(percent);
            }
        }
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string("An error occurred while processing the binary model: ") + e.what(),
                                   platform::vbOKOnly, "");
    }
    // Placed after the handler, so that the bar and the pointer are put back after an error too.
    if (progress_bar) {
        if (builder) progress_bar->set_wait_pointer(false);
        progress_bar->set_visible(false);
    }
    trace("finished processing the binary model definitions");
    if (progress_bar) progress_bar->refresh_window();
}

} // namespace OpenGL_display_list
