// The ASC, XYZ, M and corner-coordinate listings of a facet body.
#include "app/modelfiles/OpenGL_binary_models_facet_listings.h"

#include <stdexcept>

#include "app/items/OpenGL_display_list_items.h"
#include "app/modelfiles/FacetWriter.h"
#include "app/scene/DrawingState.h"
#include "app/scene/MeshBuffer.h"
#include "base/Cp1252.h"

namespace OpenGL_binary_models {

namespace {

using modelfiles::FacetFile;
using modelfiles::FacetWriter;

constexpr int kCoordinateDecimals = 4;

// x, y and z of a vertex separated by ", ".
void put_point(FacetWriter& out, double x, double y, double z) {
    out.fixed(x, kCoordinateDecimals).text(", ").fixed(y, kCoordinateDecimals).text(", ").fixed(z, kCoordinateDecimals);
}

// Calls `triangle` with the face number and the three corner entries of each
// triangle the faces make.
template <class Triangle>
void for_each_triangle(const FacetExport& body, Triangle triangle) {
    // Corner entries count vertices from 0, so callers add 1 before printing them or passing them
    // to body.vertex. A four-corner face with entries 0, 1, 2, 3 gives (0, 1, 2) and (0, 2, 3),
    // two calls with the same face number and the same winding.
    for (std::int32_t f = 1; f <= body.face_count; ++f) {
        const std::int32_t a = body.corner(1, f), c = body.corner(3, f);
        triangle(f, a, body.corner(2, f), c);
        if (body.corners == 4) triangle(f, a, c, body.corner(4, f));
    }
}

} // namespace

// Without a texture style both ends of the range are 0, and so is the result. With ValueMin 10 and
// ValueMax 50, position 0.25 gives 20.
float texture_position_value(std::int32_t item, float position) {
    const TextureStyle* style = OpenGL_display_list::texture_of(OpenGL_display_list::item(item));
    const double low = style != nullptr ? style->ValueMin : 0.0;
    const double high = style != nullptr ? style->ValueMax : 0.0;
    return static_cast<float>(low + (high - low) * static_cast<double>(position));
}

// Writes the counts ahead of the data, so they must agree with the loops that follow: one Vertex
// line per vertex and one Index line per triangle. The colour is the current drawing colour, its
// fourth component written as the transparency.
void write_asc(const FacetExport& body) {
    const std::array<float, 4>& colour = graphics::drawing_state().current_colour;
    FacetFile file(body.path);
    FacetWriter& out = file.out();
    out.text("Name: ").text(base::utf8_to_cp1252(body.name)).end_line();
    // Fixed at 3 even for four-corner bodies, because for_each_triangle splits their faces.
    out.line("Corners per face: 3");
    out.text("Colour: ").fixed(colour[0], kCoordinateDecimals).text(" ").fixed(colour[1], kCoordinateDecimals);
    out.text(" ").fixed(colour[2], kCoordinateDecimals).end_line();
    out.text("Transparency: ").fixed(colour[3], kCoordinateDecimals).end_line();
    out.text("No Points: ").integer(body.vertex_count).end_line();
    // Counts triangles and not faces, to match the Index lines.
    out.text("No Faces: ").integer(body.triangle_count()).end_line();
    for (std::int32_t v = 1; v <= body.vertex_count; ++v) {
        out.text("Vertex: ");
        put_point(out, body.vertex(0, v), body.vertex(1, v), body.vertex(2, v));
        out.end_line();
    }
    for_each_triangle(body, [&](std::int32_t, std::int32_t a, std::int32_t b, std::int32_t c) {
        // Widened before adding 1, so the sum is formed in 64 bits.
        out.text("Index : ").integer(std::int64_t{a} + 1).text(", ").integer(std::int64_t{b} + 1);
        out.text(", ").integer(std::int64_t{c} + 1).end_line();
    });
    file.commit();
}

void write_xyz(const FacetExport& body) {
    // The item number is tested first, so the item lookup is not made for numbers below 1.
    const bool with_values = body.item >= 1 && body.has_vertex_values != 0 &&
                             OpenGL_display_list::item_texture_kind(OpenGL_display_list::item(body.item)) ==
                                 TextureStyle::kColourTexture;
    // The driver's check_body does not look at the vertex values, so their number is checked here,
    // before the file object is made.
    if (with_values && body.face_count > 0 && body.vertex_values.size() < static_cast<std::size_t>(body.vertex_count))
        throw std::out_of_range("the body has " + std::to_string(body.vertex_values.size()) + " vertex values for " +
                                std::to_string(body.vertex_count) + " vertices");
    const LineCollection& lines = line_collection();
    // Without faces, vertex_count counts collected polyline points instead of body vertices, so it
    // is compared with the collection. A body of 12 against 10 collected points throws.
    if (body.face_count <= 0 && body.vertex_count > lines.point_count)
        throw std::out_of_range("the collected lines hold " + std::to_string(lines.point_count) + " points, not " +
                                std::to_string(body.vertex_count));
    FacetFile file(body.path);
    FacetWriter& out = file.out();
    for (std::int32_t i = 1; i <= body.vertex_count; ++i) {
        out.integer(i).text(", ");
        if (body.face_count <= 0) {
            // Point i starts at offset 3 x (i - 1), so point 4 is read from 9, 10 and 11.
            const std::size_t at = 3 * static_cast<std::size_t>(i - 1);
            put_point(out, lines.points[at], lines.points[at + 1], lines.points[at + 2]);
        } else {
            put_point(out, body.vertex(0, i), body.vertex(1, i), body.vertex(2, i));
            if (with_values) {
                // The stored vertex value is a position along the texture's range; it is turned
                // into the real value before printing. Values count from 0 while i counts from 1.
                const float value = texture_position_value(body.item, body.vertex_values[static_cast<std::size_t>(i - 1)]);
                out.text(", ").fixed(value, kCoordinateDecimals);
            }
        }
        out.end_line();
    }
    file.commit();
}

// A four-corner face yields two lines with the same face number: face 7 with entries 0, 1, 2, 3
// gives "Face 7, 1, 2, 3" and "Face 7, 1, 3, 4". Readers cannot take the number of Face lines as
// the face count.
void write_vertex_face_listing(const FacetExport& body) {
    FacetFile file(body.path);
    FacetWriter& out = file.out();
    for (std::int32_t v = 1; v <= body.vertex_count; ++v) {
        out.text("Vertex ").integer(v).text(", ");
        put_point(out, body.vertex(0, v), body.vertex(1, v), body.vertex(2, v));
        out.end_line();
    }
    for_each_triangle(body, [&](std::int32_t f, std::int32_t a, std::int32_t b, std::int32_t c) {
        out.text("Face ").integer(f).text(", ").integer(std::int64_t{a} + 1).text(", ");
        out.integer(std::int64_t{b} + 1).text(", ").integer(std::int64_t{c} + 1).end_line();
    });
    file.commit();
}

// Puts the nine coordinates of a triangle on one line with no vertex numbers, so a vertex shared
// by several triangles is written again for each of them.
void write_corner_listing(const FacetExport& body) {
    FacetFile file(body.path);
    FacetWriter& out = file.out();
    for_each_triangle(body, [&](std::int32_t, std::int32_t a, std::int32_t b, std::int32_t c) {
        // The entries count from 0 and body.vertex counts from 1, hence the + 1.
        for (const std::int32_t entry : {a, b, c})
            for (int axis = 0; axis < 3; ++axis) out.fixed(body.vertex(axis, entry + 1), kCoordinateDecimals).text(" ");
        out.end_line();
    });
    file.commit();
}

} // namespace OpenGL_binary_models
