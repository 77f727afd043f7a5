// The facet export driver: the writer chosen by extension, the checks made before
// anything is written, and the one error report.
#include "app/modelfiles/OpenGL_binary_models_facets.h"

#include <array>
#include <exception>
#include <stdexcept>

#include "app/modelfiles/OpenGL_binary_models_dxf.h"
#include "app/modelfiles/OpenGL_binary_models_facet_listings.h"
#include "app/modelfiles/OpenGL_binary_models_terrain.h"
#include "app/modelfiles/OpenGL_binary_models_triangulation.h"
#include "app/modelfiles/OpenGL_binary_models_tsurf.h"
#include "app/scene/DrawingState.h"
#include "base/BasicNumbers.h"
#include "common/foundation/Module_QORVBUtils.h"
#include "platform/UiServices.h"

namespace OpenGL_binary_models {

namespace {

// One value per output format. A new one needs an entry in kExtensions and a case in run_writer,
// and a look at reads_faces and reads_vertices, whose default assumes that both tables are read.
enum class Writer { T00, Bt2, Asc, Str, Dtm, TSurf, Dxf, Xyz, M, Corners };

// The extensions in the order they are tested; any other goes to the corner listing.
struct Extension {
    // Must be in capitals, since writer_for compares it with the upper-cased extension.
    const char* text;
    Writer writer;
};
constexpr std::array<Extension, 9> kExtensions = {{
    {"00T", Writer::T00},
    {"BT2", Writer::Bt2},
    {"ASC", Writer::Asc},
    {"STR", Writer::Str},
    {"DTM", Writer::Dtm},
    {"TS", Writer::TSurf},
    {"DXF", Writer::Dxf},
    {"XYZ", Writer::Xyz},
    {"M", Writer::M},
}};

// The extension is upper-cased first, so "body.dxf" and "body.DXF" choose the same writer. An
// unknown extension is not an error: it falls through to the corner listing.
Writer writer_for(const std::string& path) {
    const std::string extension = base::UCase(Module_QORVBUtils::file_extension(path));
    for (const Extension& e : kExtensions)
        if (extension == e.text) return e.writer;
    return Writer::Corners;
}

// The one stored clock, shared by set_export_clock and export_clock_now; it starts out empty.
ExportClock& clock_setting() {
    static ExportClock clock;
    return clock;
}

// Whether the writer reads the face table and the vertices in this call.
bool reads_faces(Writer writer, std::int32_t mode) {
    // These conditions must follow what the writers do: the DXF case repeats the entities test of
    // write_dxf_facets, so that a call writing just the header or the closing lines is not refused
    // for a missing face table.
    switch (writer) {
    case Writer::Xyz:
        return false;
    case Writer::Dxf:
        return mode == kFacetSingleFile || mode >= 1;
    case Writer::Dtm:
        return mode != kFacetCloseCombined;
    default:
        return true;
    }
}
bool reads_vertices(Writer writer, std::int32_t mode, std::int32_t face_count) {
    switch (writer) {
    case Writer::Xyz:
        // Without faces the XYZ listing takes its points from the collected polylines, and
        // write_xyz checks those itself.
        return face_count > 0;
    case Writer::Dxf:
        return false;  // only through the faces
    case Writer::Dtm:
        return mode != kFacetCloseCombined;
    default:
        return true;
    }
}

// The checks made before any file is touched: counts, table sizes and every
// face entry against the vertex count.
void check_body(const FacetExport& body, Writer writer) {
    if (body.vertex_count < 0)
        throw std::out_of_range("the vertex count " + std::to_string(body.vertex_count) + " is negative");
    if (reads_vertices(writer, body.mode, body.face_count) &&
        body.vertices.size() / 3 < static_cast<std::size_t>(body.vertex_count))
        throw std::out_of_range("the vertex table holds " + std::to_string(body.vertices.size() / 3) +
                                " vertices, not " + std::to_string(body.vertex_count));
    // A body without faces, or a call that does not read them, may come with an empty or
    // unsuitable face table.
    if (body.face_count <= 0 || !reads_faces(writer, body.mode)) return;
    if ((body.corners != 3 && body.corners != 4) || body.faces.rows < body.corners)
        throw std::out_of_range("the face table has " + std::to_string(body.faces.rows) +
                                " rows for faces of " + std::to_string(body.corners) + " corners");
    // The table is measured by its rows, not by the corners in use: 10 faces in a table of 4 rows
    // need 40 entries even when just 3 corners are read. The factors are widened before they are
    // multiplied.
    const std::size_t needed = static_cast<std::size_t>(body.face_count) * static_cast<std::size_t>(body.faces.rows);
    if (body.faces.entries.size() < needed)
        throw std::out_of_range("the face table holds " + std::to_string(body.faces.entries.size() / body.faces.rows) +
                                " faces, not " + std::to_string(body.face_count));
    for (std::int32_t f = 1; f <= body.face_count; ++f) {
        for (std::int32_t c = 1; c <= body.corners; ++c) {
            const std::int32_t entry = body.corner(c, f);
            // Entries count from 0, so a body of 8 vertices accepts 0 to 7. The negative test also
            // refuses any marker value below 0.
            if (entry < 0 || entry >= body.vertex_count)
                throw std::out_of_range("corner " + std::to_string(c) + " of face " + std::to_string(f) +
                                        " names vertex " + std::to_string(entry) + " of a body of " +
                                        std::to_string(body.vertex_count) + " vertices");
        }
    }
}

// Only the DTM writer receives object_count and vertex_base, by reference, so they can carry a
// running state between calls; for the other formats they stay as the caller passed them.
void run_writer(Writer writer, const FacetExport& body, std::int32_t& object_count, std::int32_t& vertex_base) {
    switch (writer) {
    case Writer::T00:
        write_00t(body);
        break;
    case Writer::Bt2:
        write_bt2(body);
        break;
    case Writer::Asc:
        write_asc(body);
        break;
    case Writer::Str:
        write_str_tin(body);
        break;
    case Writer::Dtm:
        write_str_dtm(body, object_count, vertex_base);
        break;
    case Writer::TSurf:
        // This writer takes its inputs one by one instead of the body, and the drawing colour is
        // read here at the time of the call.
        write_gocad_tsurf(body.path, body.item, body.name, body.vertex_count, body.corners, body.face_count,
                          body.vertices, body.faces, graphics::drawing_state().current_colour, body.has_vertex_values,
                          body.vertex_values, body.property_name, body.property_value, body.property_code);
        break;
    case Writer::Dxf:
        write_dxf_facets(body);
        break;
    case Writer::Xyz:
        write_xyz(body);
        break;
    case Writer::M:
        write_vertex_face_listing(body);
        break;
    case Writer::Corners:
        write_corner_listing(body);
        break;
    }
}

} // namespace

// Calls that open or close a combined file, and bodies without faces, get 3 whatever the table's
// shape. Otherwise the row count is the corner count, so a table of 5 rows gives 5, which
// check_body refuses when the writer reads faces.
std::int32_t corners_per_face(std::int32_t mode, std::int32_t face_count, const FaceTable& faces) {
    if ((mode <= 0 && mode != kFacetSingleFile) || face_count <= 0) return 3;
    return faces.rows;
}

// Passing an empty clock brings back the system time, because export_clock_now tests whether one
// is set.
void set_export_clock(ExportClock clock) { clock_setting() = std::move(clock); }

std::tm export_clock_now() {
    if (clock_setting()) return clock_setting()();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Writes into the local structure instead of the static one shared by std::localtime.
    localtime_r(&now, &local);
    return local;
}

// Gathers the arguments into one FacetExport, then picks the writer, checks the body and runs it.
// Errors derived from std::exception end in a message box and are not passed on, so the caller
// gets no sign of failure from the call itself.
void export_facets(const std::string& path, std::int32_t item, const std::string& name, std::int32_t vertex_count,
                   std::int32_t face_count, const FaceTable& faces, std::span<const double> vertices,
                   std::int16_t has_vertex_values, std::span<const float> vertex_values, std::int32_t mode,
                   const std::string& property_name, float property_value, const std::string& property_code,
                   std::int32_t& object_count, std::int32_t& vertex_base) {
    try {
        // Stops before anything else when another output file is open, so the two exports do not
        // overlap.
        if (graphics::drawing_state().output_file_number != 0)
            throw std::runtime_error("another output file is being written");
        FacetExport body;
        body.path = path;
        body.item = item;
        body.name = name;
        body.vertex_count = vertex_count;
        body.face_count = face_count;
        body.faces = faces;
        body.vertices = vertices;
        body.has_vertex_values = has_vertex_values;
        body.vertex_values = vertex_values;
        body.mode = mode;
        body.property_name = property_name;
        body.property_value = property_value;
        body.property_code = property_code;
        // Must be set before check_body, which uses the corner count to test the face table.
        body.corners = corners_per_face(mode, face_count, faces);
        const Writer writer = writer_for(path);
        // Comes before run_writer so that bad counts or face entries are reported before a writer
        // starts on its file.
        check_body(body, writer);
        run_writer(writer, body, object_count, vertex_base);
    } catch (const std::exception& e) {
        platform::ui().message_box(std::string(kFacetFileError) + e.what(), platform::vbOKOnly, "");
    }
}

} // namespace OpenGL_binary_models
