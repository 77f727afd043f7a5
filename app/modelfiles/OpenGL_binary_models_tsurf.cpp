// The GOCAD TSurf export.
#include "app/modelfiles/OpenGL_binary_models_tsurf.h"

#include "app/modelfiles/FacetWriter.h"
#include "app/modelfiles/OpenGL_binary_models_facet_listings.h"
#include "base/BasicNumbers.h"
#include "base/Cp1252.h"

namespace OpenGL_binary_models {

namespace {

using modelfiles::FacetWriter;

// All coordinates, colours and per-vertex values share this number of decimals, so a coordinate of
// 12.34567 keeps only four of its five. The constant value text does not go through it.
constexpr int kDecimals = 4;

} // namespace

// The arguments are gathered into a FacetExport so that vertices, corners and the triangle count
// are read through its accessors. All text is prepared before the file is opened, then one object
// is written from top to bottom and committed.
void write_gocad_tsurf(const std::string& path, std::int32_t item, const std::string& name,
                       std::int32_t vertex_count, std::int32_t corners, std::int32_t face_count,
                       std::span<const double> vertices, const FaceTable& faces, const std::array<float, 4>& colour,
                       std::int16_t has_vertex_values, std::span<const float> vertex_values,
                       const std::string& property_name, float property_value, const std::string& property_code) {
    FacetExport body;
    body.path = path;
    body.vertex_count = vertex_count;
    body.face_count = face_count;
    body.faces = faces;
    body.vertices = vertices;
    body.corners = corners;
    // This check has to come before the file is opened and before the vertex loop, which indexes
    // vertex_values without a test of its own. More values than vertices are accepted and the
    // surplus is ignored.
    if (has_vertex_values != 0 && vertex_values.size() < static_cast<std::size_t>(vertex_count))
        throw std::out_of_range("the body has " + std::to_string(vertex_values.size()) + " vertex values for " +
                                std::to_string(vertex_count) + " vertices");

    const std::string object = base::utf8_to_cp1252(name);
    const std::string property = base::utf8_to_cp1252(property_name);
    const std::string code = base::utf8_to_cp1252(property_code);
    // The class name is written three times: in PROPERTY_CLASSES, in the PROPERTY_CLASS_HEADER
    // line and in that header's name. Taking it from one variable keeps the declaration and its
    // header in agreement when the code is empty.
    const std::string class_name = code.empty() ? "test_sus" : code;
    // The value text that ends every vertex line when there are no per-vertex values.
    const std::string constant_value = property.empty() ? " -1" : base::Str(property_value);

    // The start mode keeps the objects already in the file, and this one follows them. An
    // exception on the way leaves the function before commit() is reached.
    modelfiles::FacetFile file(path, base::AtomicStart::existing_content);
    FacetWriter& out = file.out();
    out.line("GOCAD TSurf 1.0");
    out.line("HEADER {");
    out.line("name: " + object);
    out.line("*painted:");
    out.line("*painted*variable:");
    out.line("ivolmap:false");
    out.line("imap:false");
    // Only red, green and blue are written; the fourth entry of colour, the transparency, has no
    // place in this line.
    out.text("*solid*color:1 ").fixed(colour[0], kDecimals).text(" ").fixed(colour[1], kDecimals).text(" ");
    out.fixed(colour[2], kDecimals).end_line();
    out.line("*mesh:false");
    out.line("*border:false");
    out.text("#No Points: ").integer(vertex_count).end_line();
    // Triangles are counted rather than faces, because the loop below writes two TRGL lines for a
    // four-corner face.
    out.text("#No Faces: ").integer(body.triangle_count()).end_line();
    out.line("}");
    out.line("GOCAD_ORIGINAL_COORDINATE_SYSTEM");
    out.line("NAME Default");
    out.line("AXIS_NAME \"X\" \"Y\" \"Z\"");
    out.line("AXIS_UNIT \"m\" \"m\" \"m\"");
    out.line("ZPOSITIVE Elevation");
    out.line("END_ORIGINAL_COORDINATE_SYSTEM");
    out.line("GEOLOGICAL_FEATURE " + object);
    out.line("GEOLOGICAL_TYPE top");
    // The fallback name depends on the same test as the constant value, so an unnamed property
    // without per-vertex values appears as sus_inverted with -1 at every vertex.
    out.line(property.empty() ? std::string("PROPERTIES sus_inverted") : "PROPERTIES " + property);
    out.line("PROP_LEGAL_RANGES **none**  **none**");
    out.line("NO_DATA_VALUES -99999");
    out.line("PROPERTY_CLASSES " + class_name);
    out.line("PROPERTY_KINDS unknown");
    out.line("PROPERTY_SUBCLASSES QUANTITY Float");
    out.line("ESIZES 1");
    out.line("UNITS None");
    out.line("PROPERTY_CLASS_HEADER Z {");
    out.line("is_z:on");
    out.line("}");
    out.line("PROPERTY_CLASS_HEADER " + class_name + " {");
    out.line("pclip:99");
    out.line("low_clip:-1");
    out.line("high_clip:1");
    out.line("*colormap*nodata:true");
    out.line("colormap: Rainbow");
    out.line("name: " + class_name);
    out.line("}");
    out.line("TFACE");
    // Vertices are numbered from 1, both as PVRTX ids and for body.vertex(), while vertex_values
    // counts from 0 and therefore takes v - 1.
    for (std::int32_t v = 1; v <= vertex_count; ++v) {
        out.text("PVRTX ").integer(v).text(" ");
        out.fixed(body.vertex(0, v), kDecimals).text(" ").fixed(body.vertex(1, v), kDecimals).text(" ");
        out.fixed(body.vertex(2, v), kDecimals);
        if (has_vertex_values != 0)
            out.text(" ").fixed(texture_position_value(item, vertex_values[static_cast<std::size_t>(v - 1)]), kDecimals);
        else
            out.text(constant_value);
        out.end_line();
    }
    for (std::int32_t f = 1; f <= face_count; ++f) {
        // Stored corners count from 0 and PVRTX ids from 1, hence the + 1. Widening to 64 bits
        // first keeps the addition from overflowing.
        const std::int64_t a = std::int64_t{body.corner(1, f)} + 1, c = std::int64_t{body.corner(3, f)} + 1;
        out.text("TRGL ").integer(a).text(" ").integer(std::int64_t{body.corner(2, f)} + 1).text(" ");
        out.integer(c).end_line();
        // The second triangle reuses corners 1 and 3, the shared diagonal, and keeps the turning
        // direction of the first. Stored corners 0, 1, 2, 3 give TRGL 1 2 3 and then TRGL 1 3 4.
        if (corners == 4) {
            out.text("TRGL ").integer(a).text(" ").integer(c).text(" ");
            out.integer(std::int64_t{body.corner(4, f)} + 1).end_line();
        }
    }
    out.line("END");
    file.commit();
}

} // namespace OpenGL_binary_models
