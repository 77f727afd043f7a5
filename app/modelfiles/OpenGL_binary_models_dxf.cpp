// The DXF facet export.
#include "app/modelfiles/OpenGL_binary_models_dxf.h"

#include <algorithm>
#include <stdexcept>

#include "app/modelfiles/FacetWriter.h"
#include "app/modelfiles/Module_DXF_defs.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MeshBuffer.h"
#include "app/scene/WorldDisplay.h"
#include "base/BasicNumbers.h"
#include "base/Cp1252.h"
#include "common/foundation/UTIL_numeric.h"

namespace OpenGL_binary_models {

namespace {

using modelfiles::FacetFile;
using modelfiles::FacetWriter;

constexpr int kExtentDecimals = 2;
constexpr int kFaceDecimals = 2;

// A printed integer: a blank, the digits, a blank.
void put_colour(FacetWriter& out, std::int32_t number) {
    out.line(" 62");
    out.text(" ").integer(number).text(" ").end_line();
}

// Writes the header up to the opening of the ENTITIES section and leaves that section open, so
// entities can follow at once or in later calls. The extents come from the world display's model
// limits, not from the body being exported.
void write_header(FacetWriter& out, const std::string& layer, const std::array<float, 4>& colour) {
    const view3d::WorldDisplay& w = view3d::world_display();
    out.line("  0");
    out.line("SECTION");
    out.line("  2");
    out.line("HEADER");
    const char* const extents[2] = {"$EXTMIN", "$EXTMAX"};
    for (int e = 0; e < 2; ++e) {
        const std::array<double, 3>& corner = e == 0 ? w.ModelMin : w.ModelMax;
        out.line("  9");
        out.line(extents[e]);
        const char* const codes[3] = {" 10", " 20", " 30"};
        for (std::size_t a = 0; a < 3; ++a) {
            out.line(codes[a]);
            out.fixed(corner[a], kExtentDecimals).text(" ").end_line();
        }
    }
    out.line("  0");
    out.line("ENDSEC");
    // An unnamed body gets no layer table. The layer must already be in code page 1252, as
    // write_dxf_facets prepares it.
    if (!layer.empty()) {
        for (const char* text : {"  0", "SECTION", "  2", "TABLES", "  0", "TABLE", "  2", "LAYER", " 70", "  1", "  0",
                                 "LAYER", "  2"})
            out.line(text);
        out.line(layer);
        // A negative red component marks a colour that is not set, and the layer then carries no
        // colour number.
        if (colour[0] >= 0) put_colour(out, dxf_colour_number(colour[0], colour[1], colour[2]));
        for (const char* text : {"  0", "ENDTAB", "  0", "ENDSEC"}) out.line(text);
    }
    for (const char* text : {"  0", "SECTION", "  2", "ENTITIES"}) out.line(text);
}

void write_faces(FacetWriter& out, const FacetExport& body, const std::string& layer) {
    // Faces and corners count from 1 here, as corner_vertex is called throughout this loop.
    for (std::int32_t f = 1; f <= body.face_count; ++f) {
        out.line("  0");
        out.line("3DFACE");
        out.line("  8");
        out.line(layer);
        for (std::int32_t c = 1; c <= 3; ++c) {
            const char digit = static_cast<char>('0' + c - 1);
            for (int axis = 0; axis < 3; ++axis) {
                // The group code is built from a blank, the axis digit and the corner digit: x of
                // corner 1 is " 10", y of corner 2 is " 21", z of corner 3 is " 32". The array has
                // no terminating zero, hence the explicit length in the string_view.
                const char code[3] = {' ', static_cast<char>('1' + axis), digit};
                out.line(std::string_view(code, 3));
                out.fixed(body.corner_vertex(axis, c, f), kFaceDecimals).end_line();
            }
        }
        // A 3DFACE is written with four corners whatever the body has, so a triangle repeats its
        // third corner as the fourth.
        const std::int32_t last = body.corners == 4 ? 4 : 3;
        const char* const codes[3] = {" 13", " 23", " 33"};
        for (int axis = 0; axis < 3; ++axis) {
            out.line(codes[axis]);
            out.fixed(body.corner_vertex(axis, last, f), kFaceDecimals).end_line();
        }
    }
}

void write_polylines(FacetWriter& out, const std::string& layer) {
    const LineCollection& lines = line_collection();
    std::int32_t last_colour = 0;
    for (std::int32_t l = 0; l < lines.line_count; ++l) {
        // Each line is a pair of entries: the number of its first point, counted from 1, and its
        // point count. With first 5 and count 3 the loop below writes points 5, 6 and 7, whose
        // coordinates start at offsets 12, 15 and 18. check_collected_lines must have accepted
        // these ranges beforehand, since nothing is tested here.
        const std::int32_t first = lines.lines[2 * static_cast<std::size_t>(l)];
        const std::int32_t count = lines.lines[2 * static_cast<std::size_t>(l) + 1];
        // A single point makes no polyline; check_collected_lines passes over the same short
        // lines.
        if (count < 2) continue;
        const auto colour_of = [&](std::int32_t point, bool& set) {
            const std::size_t at = 3 * static_cast<std::size_t>(point - 1);
            // A negative red component means the point has no colour of its own. The flag is
            // needed because the packed value 0 is also a valid colour, black.
            set = lines.point_colours[at] >= 0;
            return set ? UTIL::rgb_from_unit_floats(lines.point_colours[at], lines.point_colours[at + 1],
                                                    lines.point_colours[at + 2])
                       : 0;
        };
        out.line("  0");
        out.line("POLYLINE");
        out.line("  8");
        out.line(layer);
        bool set = false;
        const std::int32_t start_colour = colour_of(first, set);
        if (set) {
            // Remembering the polyline's colour keeps the first vertex from repeating it, as that
            // vertex is the same point.
            last_colour = start_colour;
            put_colour(out, Module_DXF_defs::nearest_dxf_colour_index(start_colour));
        }
        out.line(" 66");
        out.line("  1");
        for (std::int32_t p = first; p < first + count; ++p) {
            const std::size_t at = 3 * static_cast<std::size_t>(p - 1);
            out.line("  0");
            out.line("VERTEX");
            out.line("  8");
            out.line(layer);
            out.line(" 10");
            out.line(base::print_form(lines.points[at]));
            out.line(" 20");
            out.line(base::print_form(lines.points[at + 1]));
            out.line(" 30");
            out.line(base::print_form(lines.points[at + 2]));
            const std::int32_t colour = colour_of(p, set);
            // The packed colours are compared, not the DXF numbers, so two slightly different
            // colours can write the same number twice in a row.
            if (set && colour != last_colour) {
                put_colour(out, Module_DXF_defs::nearest_dxf_colour_index(colour));
                last_colour = colour;
            }
        }
        out.line("  0");
        out.line("SEQEND");
        out.line("  8");
        out.line(layer);
    }
}

// Every collected line must lie within the collected points.
void check_collected_lines() {
    const LineCollection& lines = line_collection();
    // The usable point count is the smallest of the stated count and what the coordinate and
    // colour arrays can supply at three values a point.
    const std::int64_t points = std::min<std::int64_t>(lines.point_count, static_cast<std::int64_t>(
                                                          std::min(lines.points.size(), lines.point_colours.size()) / 3));
    if (lines.line_count < 0 || static_cast<std::size_t>(lines.line_count) * 2 > lines.lines.size())
        throw std::out_of_range("the collected lines are incomplete");
    for (std::int32_t l = 0; l < lines.line_count; ++l) {
        // Held in 64 bits so that first + count - 1 cannot overflow. With 10 points, first 8 and
        // count 3 ends at 10 and passes; count 4 ends at 11 and throws.
        const std::int64_t first = lines.lines[2 * static_cast<std::size_t>(l)];
        const std::int64_t count = lines.lines[2 * static_cast<std::size_t>(l) + 1];
        if (count >= 2 && (first < 1 || first + count - 1 > points))
            throw std::out_of_range("collected line " + std::to_string(l + 1) + " runs past the collected points");
    }
}

} // namespace

// Depends on init_dxf_colour_table having run; with the table still empty the answer is 1.
std::int32_t dxf_colour_number(float red, float green, float blue) {
    return Module_DXF_defs::nearest_dxf_colour_index(UTIL::rgb_from_unit_floats(red, green, blue));
}

// A combined drawing takes one call with mode 0, one call with mode 1 or more per body, and a last
// one with mode -2. Mode -1 satisfies all three conditions below and does the whole drawing in one
// call.
void write_dxf_facets(const FacetExport& body) {
    const bool creating = body.mode == kFacetSingleFile || body.mode == kFacetOpenCombined;
    const bool entities = body.mode == kFacetSingleFile || body.mode >= 1;
    const bool closing = body.mode < 0;
    const std::string layer = base::utf8_to_cp1252(body.name);
    // Runs before the file object is made, so incomplete lines are reported by an exception before
    // any output starts.
    if (entities) check_collected_lines();
    // A call that writes the header starts from an empty file; the others carry on from the
    // existing content, which the earlier calls must have produced.
    FacetFile file(body.path, creating ? base::AtomicStart::empty : base::AtomicStart::existing_content);
    FacetWriter& out = file.out();
    if (creating) write_header(out, layer, graphics::drawing_state().current_colour);
    if (entities) {
        if (body.face_count >= 1) write_faces(out, body, layer);
        // Polylines come from the shared line collection, not from the body, so whatever is
        // collected at the time of the call goes onto this body's layer.
        if (line_collection().line_count >= 1) write_polylines(out, layer);
    }
    if (closing) {
        for (const char* text : {"  0", "ENDSEC", "  0", "EOF"}) out.line(text);
    }
    file.commit();
}

} // namespace OpenGL_binary_models
