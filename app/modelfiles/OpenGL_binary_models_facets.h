#pragma once
// OpenGL_binary_models, the facet export: one facet body (vertices and faces of
// three or four corners) written to an exchange file of another geoscience or
// CAD program, the format chosen by the file's extension:
//
//   00T      big-endian binary triangulation        (..._triangulation.h)
//   BT2      little-endian binary triangulation with edges and blocks
//   ASC      text triangulation listing             (..._facet_listings.h)
//   STR      point file with a ".tin" triangle file beside it (..._terrain.h)
//   DTM      ".str" string file and ".dtm" terrain file, combinable over calls
//   TS       GOCAD TSurf object, appended           (..._tsurf.h)
//   DXF      3DFACE and POLYLINE entities, combinable over calls (..._dxf.h)
//   XYZ      numbered point list                    (..._facet_listings.h)
//   M        "Vertex " and "Face " listing
//   other    corner coordinate listing, one line per triangle
//
// Every file is written to a temporary file beside it and renamed over it when
// complete; the two files of a pair are both written and synced before either is
// renamed. A call that fails therefore leaves every file as it was before the
// call (a call that adds to a combined file leaves the objects added before), and
// shows one message. Face entries are checked against the vertex count before
// anything is written. Numbers are written with "." as decimal mark.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <span>
#include <string>

namespace OpenGL_binary_models {

// The message shown, followed by the failure's description, when an export fails.
inline constexpr const char* kFacetFileError = "An error occurred while writing the facet file: ";

// Modes of a call.
inline constexpr std::int32_t kFacetSingleFile = -1;   // one complete file
inline constexpr std::int32_t kFacetOpenCombined = 0;  // open a combined file: headers only
inline constexpr std::int32_t kFacetCloseCombined = -2; // close a combined file: trailers only
// 1 or more: add one object to the open combined file.

// The face table faces(corner, face): `rows` entries per face (the table's first
// dimension, 3 or 4), face after face; each entry a vertex number counted from 0.
// An empty table is allowed wherever no face is read.
struct FaceTable {
    std::span<const std::int32_t> entries;
    std::int32_t rows = 3;
};

// Everything a writer takes: the driver's arguments and its corners per face.
struct FacetExport {
    std::string path;
    std::int32_t item = 0;              // index in ThreeD_Graphic_Item_List; 0: no item
    std::string name;                   // object name
    std::int32_t vertex_count = 0;
    std::int32_t face_count = 0;
    FaceTable faces;
    std::span<const double> vertices;   // x, y, z per vertex, vertex 1 first
    std::int16_t has_vertex_values = 0; // Basic boolean: a texture position per vertex
    std::span<const float> vertex_values;
    std::int32_t mode = kFacetSingleFile;
    std::string property_name;
    float property_value = -1.0f;
    std::string property_code;
    std::int32_t corners = 3;           // corners per face, 3 or 4

    // Entry of corner c (1 to corners) of face f (1 to face_count).
    std::int32_t corner(std::int32_t c, std::int32_t f) const {
        return faces.entries[static_cast<std::size_t>(f - 1) * static_cast<std::size_t>(faces.rows) +
                             static_cast<std::size_t>(c - 1)];
    }
    // Coordinate `axis` (0 x, 1 y, 2 z) of vertex v counted from 1.
    double vertex(std::int32_t axis, std::int32_t v) const {
        return vertices[3 * static_cast<std::size_t>(v - 1) + static_cast<std::size_t>(axis)];
    }
    // The vertex that a face entry stands for (entry + 1).
    double corner_vertex(std::int32_t axis, std::int32_t c, std::int32_t f) const {
        return vertex(axis, corner(c, f) + 1);
    }
    // Triangles the faces make: one per face, two per four-corner face.
    std::int64_t triangle_count() const {
        const std::int64_t faces_written = face_count > 0 ? face_count : 0;
        return corners == 4 ? 2 * faces_written : faces_written;
    }
};

// Writes one facet body to `path` in the format of its extension (compared in
// upper case). `object_count` and `vertex_base` are the running counts of a
// combined DTM pair, kept by the caller between calls. Failures are reported to
// the user ("An error occurred while writing the facet file: " and the reason)
// and not passed on.
void export_facets(const std::string& path, std::int32_t item, const std::string& name, std::int32_t vertex_count,
                   std::int32_t face_count, const FaceTable& faces, std::span<const double> vertices,
                   std::int16_t has_vertex_values, std::span<const float> vertex_values, std::int32_t mode,
                   const std::string& property_name, float property_value, const std::string& property_code,
                   std::int32_t& object_count, std::int32_t& vertex_base);

// The corners per face the writers use: 3 for the opening and closing calls of a
// combined file and when there are no faces, else the table's rows.
std::int32_t corners_per_face(std::int32_t mode, std::int32_t face_count, const FaceTable& faces);

// The local date and time written into the binary headers. Tests pin it; an
// empty function puts the system clock back.
using ExportClock = std::function<std::tm()>;
void set_export_clock(ExportClock clock);
std::tm export_clock_now();

} // namespace OpenGL_binary_models
